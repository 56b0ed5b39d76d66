#include "app/launcher_pickers.h"

namespace krv {

LauncherPickers::LauncherPickers(Parts parts)
    : _gift_pixmaps(parts.gift_images),
      _gift(parts.parent, parts.catalogue, _gift_pixmaps, _tokens, parts.timers),
      _action(parts.parent, parts.state, _tokens, parts.timers),
      _key(parts.parent, _tokens, parts.timers),
      _sound(parts.parent, parts.sounds, parts.preview) {}

}  // namespace krv
