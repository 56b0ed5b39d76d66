#include "app/korvane_launcher.h"

namespace krv {

// Profile sharing opens its window here once it exists; until then the button does nothing.
void KorvaneLauncher::open_profile_transfer_modal() {}

}  // namespace krv
