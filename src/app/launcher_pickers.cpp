/*
 * Builds the picker controllers around one shared token set and pixmap object, both declared
 * before the controllers and so constructed first.
 */
#include "app/launcher_pickers.h"

namespace krv {

LauncherPickers::LauncherPickers(Deps deps)
    : _gift_pixmaps(deps.gift_images),
      _gift(deps.parent, deps.catalogue, _gift_pixmaps, _tokens, deps.timers),
      _action(deps.parent, deps.state, _tokens, deps.timers),
      _key(deps.parent, _tokens, deps.timers),
      _sound(deps.parent, deps.sounds, deps.preview) {}

}  // namespace krv
