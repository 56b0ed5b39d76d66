#include "app/korvane_launcher.h"

namespace krv {

// The mappings panel is built elsewhere; until then a rebuild has nothing to do.
void KorvaneLauncher::build_mappings_panel() {}

}  // namespace krv
