/*
 * Shows texts on the notice line; both kinds of notice raise one shared counter, which tells a
 * pending clear whether its text is still the newest.
 */
#include "core/notices.h"

namespace krv {

void Notices::notify(const std::string& text) {
    const long long token = ++_notice_generation;
    if (!_view) return;
    _view->show_notice(text, NOTICE_COLOUR);
    _timers.call_later(NOTICE_CLEAR_MS, [this, token] {
        try {
            if (_view && _notice_generation == token) _view->show_notice("", NOTICE_COLOUR);
        } catch (...) {
        }
    });
}

void Notices::set_persistent_notice(const std::string& text, const std::string& colour) {
    ++_notice_generation;
    if (_view) _view->show_notice(text, colour);
}

}  // namespace krv
