/*
 * Runs one action test at a time: a countdown in one-second steps, then a single queued item whose
 * completion comes back through _finish_action_test(). The generation number ties timers and
 * completions to their run. Starting or stopping a test raises it, as does losing the internet
 * after the item was queued, so late callbacks no longer match and do nothing.
 */
#include "triggers/action_tests.h"

#include "state/action_rows.h"
#include "state/record_types.h"

namespace krv {

void ActionTests::test_action_with_delay(const Json& action, std::shared_ptr<ActionTestButtons> buttons) {
    if (action.is_object() && !is_action_enabled(action)) {
        _p.notices.notify(ACTION_TEST_DISABLED_NOTICE);
        return;
    }
    if (!_p.internet_online.load()) {
        _p.notices.set_persistent_notice(ACTION_TEST_OFFLINE_NOTICE);
        return;
    }
    if (!action.is_object()) return;
    if (_p.fields._action_test_active.load()) {
        _p.notices.notify(ACTION_TEST_BUSY_NOTICE);
        return;
    }
    _p.fields._action_test_active = true;
    const long long generation = ++_p.fields._action_test_generation;
    _p.fields._action_test_action_id.set(Action::id_of(action));
    _buttons = std::move(buttons);
    if (_buttons) _buttons->set_stop_enabled(true);
    _action_name = action_display_name(action);
    _run_queued = false;
    _countdown_step(generation, ACTION_TEST_COUNTDOWN_S);
}

void ActionTests::_countdown_step(long long generation, int remaining) {
    if (_p.fields._action_test_generation.load() != generation) return;
    const std::string id = _p.fields._action_test_action_id.get();
    if (_p.app_closing.load()) {
        _finish_action_test(generation, id);
        return;
    }
    // A cleared active flag means the internet was lost meanwhile, even if it is back now.
    if (!_p.internet_online.load() || !_p.fields._action_test_active.load()) {
        // Finishing compares only generation and id, so it still resets the buttons when
        // on_internet_lost() has already cleared the active flag.
        _finish_action_test(generation, id);
        _p.notices.set_persistent_notice(ACTION_TEST_LOST_INTERNET_NOTICE);
        return;
    }
    // get_action_by_id finds enabled actions only: gone and disabled end the test alike.
    const std::optional<Json> action = _p.state.get_action_by_id(id);
    if (!action) {
        _finish_action_test(generation, id, ACTION_TEST_UNAVAILABLE_MESSAGE);
        return;
    }
    if (remaining > 0) {
        if (_buttons) _buttons->set_test_button("TEST " + std::to_string(remaining) + " sn", false);
        _p.notices.notify(_action_name + " testi " + std::to_string(remaining) + " saniye sonra çalışacak.");
        // The timer carries its generation, so a step left over from a stopped test returns at the
        // first check. From 3, the steps show 3, 2 and 1, and the fourth, at 0, queues the run.
        _p.timers.call_later(1000, [this, generation, remaining] { _countdown_step(generation, remaining - 1); });
        return;
    }
    if (_buttons) _buttons->set_test_button(ACTION_TEST_RUNNING_TEXT, false);
    // From here no countdown step is left to notice a lost connection, so on_internet_lost() must
    // close the run itself.
    _run_queued = true;
    _p.worker.enqueue_action(*action, 1, generation);
    _p.notices.notify("TEST çalıştı: " + _action_name);
}

void ActionTests::_reset_buttons() {
    if (_buttons) {
        _buttons->set_test_button(ACTION_TEST_BUTTON_TEXT, true);
        _buttons->set_stop_enabled(false);
    }
    _buttons.reset();
}

void ActionTests::_finish_action_test(long long generation, const std::string& action_id, const std::string& message) {
    if (generation != _p.fields._action_test_generation.load()) return;
    if (action_id != _p.fields._action_test_action_id.get()) return;
    _p.fields._action_test_active = false;
    // Blanking the id makes a repeated completion of a run with a non-empty id fail the check
    // above, so its message is not shown twice.
    _p.fields._action_test_action_id.set("");
    _run_queued = false;
    _reset_buttons();
    if (!message.empty()) _p.notices.notify(message);
}

void ActionTests::stop_action_test(const Json& action) {
    if (!_p.fields._action_test_active.load()) return;
    const std::string id = _p.fields._action_test_action_id.get();
    // An object stops the test only if it is the action under test; any other value stops
    // whichever test is active.
    if (action.is_object() && Action::id_of(action) != id) return;
    // Raised before the audio is stopped, so the completion of the run being cut off is already
    // out of date when it arrives.
    ++_p.fields._action_test_generation;
    _p.fields._action_test_active = false;
    _p.fields._action_test_action_id.set("");
    _run_queued = false;
    _p.worker._purge_test_actions_from_queue(id);
    _p.worker.stop_current_action_audio(id);
    _reset_buttons();
    _p.notices.notify(ACTION_TEST_STOPPED_NOTICE);
}

void ActionTests::on_internet_lost() {
    _p.fields._action_test_active = false;
    // During the countdown the cleared flag is enough: the next step sees it, resets the buttons
    // and shows the notice. Raising the generation here would make that step return early and
    // leave the buttons as they were.
    if (!_run_queued) return;
    // The worker's completion carries the old generation and is ignored from now on.
    ++_p.fields._action_test_generation;
    _p.fields._action_test_action_id.set("");
    _run_queued = false;
    _reset_buttons();
}

}  // namespace krv
