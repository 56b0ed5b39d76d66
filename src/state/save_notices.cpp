/*
 * Shows and clears the save-failure notice, with its state touched only in UI tasks, and repeats
 * the notice that applies when the notice line is rebuilt.
 */
#include "state/save_notices.h"

namespace krv {

void SaveNotices::state_saved(bool saved) {
    _ui.post_ui([this, saved] {
        if (!saved) {
            _last_save_failed = true;
            _show_failure();
            return;
        }
        // Only the failure notice itself is taken away; a newer notice stays.
        if (_last_save_failed && _notices.generation() == _failure_generation) {
            _notices.set_persistent_notice("", NOTICE_COLOUR);
        }
        _last_save_failed = false;
    });
}

void SaveNotices::show_on_new_notice_line(bool saving_suspended) {
    // Suspended saving outranks an earlier failed save.
    if (saving_suspended) {
        _notices.set_persistent_notice(STATE_NOT_SAVING_NOTICE);
    } else if (_last_save_failed) {
        _show_failure();
    }
}

void SaveNotices::_show_failure() {
    _notices.set_persistent_notice(STATE_SAVE_FAILED_NOTICE);
    // Read after the notice is set, so that a later good save can tell whether this notice is
    // still the current one.
    _failure_generation = _notices.generation();
}

}  // namespace krv
