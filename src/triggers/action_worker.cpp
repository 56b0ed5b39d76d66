/*
 * Turns accepted action requests into queue items and plays them one after another on a background
 * thread. Requests pass the gate in enqueue_action, which starts the thread on first need; the
 * thread takes an item, then presses keys, plays the sound and pauses for each repetition.
 * Conditions checked at the gate are checked again during a run, because the flags, the deleted
 * ids and the test generation can change while an item waits. The audio state links the thread,
 * which names the current action there, with stop_current_action_audio, which reads it to decide
 * what to halt.
 */
#include "triggers/action_worker.h"

#include <cmath>
#include <stdexcept>

#include "core/text_fold.h"
#include "state/record_types.h"

namespace krv {

namespace {

constexpr double IDLE_WAIT_S = 0.25;
constexpr double BETWEEN_REPETITIONS_S = 0.08;
constexpr int DEFAULT_VOLUME = 80;

// A null volume gives 80 and 150 is clamped to 100. An unreadable one throws, which _run catches,
// so the whole item is abandoned.
int volume_of(const Action& action) {
    if (action.sound_volume.is_null()) return DEFAULT_VOLUME;
    auto v = json_as_integer(action.sound_volume);
    if (!v) throw std::invalid_argument(action_field::SOUND_VOLUME);
    return static_cast<int>(std::clamp<long long>(*v, 0, 100));
}

}  // namespace

// Floats lose their fraction (2.9 gives 2) and text must be an integer throughout: " 12 " gives
// 12, while "12abc" parses only 2 of its 5 characters and gives nothing. Booleans and null give
// nothing too.
std::optional<long long> json_as_integer(const Json& value) {
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number_float()) {
        double d = value.get<double>();
        // 9e18 lies below the long long maximum of about 9.22e18, so the cast that follows stays
        // in range.
        if (!std::isfinite(d) || std::abs(d) > 9e18) return std::nullopt;
        return static_cast<long long>(d);
    }
    if (value.is_string()) {
        std::string text = trim(value.get<std::string>());
        if (text.empty()) return std::nullopt;
        try {
            std::size_t used = 0;
            long long v = std::stoll(text, &used);
            if (used == text.size()) return v;
        } catch (...) {
        }
    }
    return std::nullopt;
}

long long repeat_from_count(const Json& count) {
    auto v = json_as_integer(count);
    return v ? std::max(1LL, *v) : 1;
}

ActionWorker::ActionWorker(StateStore& state, KeyboardSimulator& keyboard, ActionSound& sound, UiPoster& ui,
                           Flags flags, const ActionTestState& tests, TestCompletion on_test_complete, SleepFn sleep)
    : _state(state),
      _keyboard(keyboard),
      _sound(sound),
      _ui(ui),
      _flags(flags),
      _tests(tests),
      _on_test_complete(std::move(on_test_complete)),
      _sleep(std::move(sleep)) {}

// The flag must be set before the wake-up, or the woken thread could go back to waiting. Joining
// here keeps the members alive until the thread has finished with them.
ActionWorker::~ActionWorker() {
    _stopping.store(true);
    _action_queue.wake_all();
    if (_thread.joinable()) _thread.join();
}

void ActionWorker::trigger_action(const Json& action, const std::string&, const Json& count, const std::string&) {
    enqueue_action(action, Json(repeat_from_count(count)));
}

void ActionWorker::enqueue_action(const Json& action, const Json& repeat, std::optional<long long> test_generation) {
    if (_flags.app_closing.load() || !_flags.internet_online.load()) return;
    if (!action.is_object()) return;
    std::string id = Action::id_of(action);
    if (id.empty() || !_available(id) || _deleted_action_ids.contains(id)) return;
    ensure_action_worker();
    auto r = json_as_integer(repeat);
    _action_queue.put(ActionItem{id, r.value_or(1), test_generation});
}

void ActionWorker::ensure_action_worker() {
    // Without the lock two callers could both start a thread, and assigning over a joinable
    // std::thread terminates the program.
    std::lock_guard lock(_start_mutex);
    if (_action_worker_started.load()) return;
    _thread = std::thread([this] { _run(); });
    _action_worker_started.store(true);
}

bool ActionWorker::_available(const std::string& id) const {
    return _state.get_action_by_id(id).has_value() && !_deleted_action_ids.contains(id);
}

bool ActionWorker::_test_current(const ActionItem& item) const {
    // The generation is dereferenced unchecked, so callers ask is_test() first.
    return _tests._action_test_active.load() && *item.test_generation == _tests._action_test_generation.load();
}

bool ActionWorker::_must_stop() const {
    return _stopping.load() || _flags.app_closing.load();
}

void ActionWorker::_run() {
    while (!_must_stop()) {
        auto item = _action_queue.take(IDLE_WAIT_S);
        if (!item) continue;
        try {
            _run_item(*item);
        } catch (...) {
            // A rejected key, an undecodable sound or a malformed volume abandons the item.
        }
        _audio.set_current_action("");
        _audio.forget_audio();
        if (item->is_test() && !item->action_id.empty() && !_must_stop()) {
            // The callback, generation and id are copied, since the item is gone when the UI
            // thread runs this.
            _ui.post_ui([cb = _on_test_complete, gen = *item->test_generation, id = item->action_id] {
                if (cb) cb(gen, id, ACTION_TEST_DONE_MESSAGE);
            });
        }
    }
}

void ActionWorker::_run_item(const ActionItem& item) {
    const std::string& id = item.action_id;
    if (id.empty()) return;
    if (item.is_test() && (!_test_current(item) || _tests._action_test_action_id.get() != id)) return;
    if (!_available(id)) return;
    const long long repeats = std::max(1LL, item.repeat);
    auto cancelled = [&] {
        if (_stopping.load()) return true;
        return item.is_test() ? !_test_current(item) : !_available(id);
    };
    for (long long i = 0; i < repeats; ++i) {
        if (_must_stop() || !_flags.internet_online.load()) return;
        if (item.is_test() && !_test_current(item)) return;
        // Read afresh for each repetition, so an edit or deletion made during a long repeat takes
        // effect at the next one.
        const auto record = _state.get_action_by_id(id);
        if (!record || _deleted_action_ids.contains(id)) return;
        _audio.set_current_action(id);
        const Action action = Action::from_json(*record);
        const std::string& keys = action.keys;
        const std::string& sound = action.sound;
        const int volume = volume_of(action);
        if (!keys.empty() && !simulate_keys_blocking(_keyboard, keys, _sleep)) return;
        // Key presses take time, and the action may have been deleted meanwhile.
        if (!_available(id)) return;
        if (!sound.empty() && sound != NO_SOUND) _sound.play_sound_blocking(sound, volume, cancelled, _audio);
        _sleep(BETWEEN_REPETITIONS_S);
    }
}

void ActionWorker::stop_current_action_audio(const std::optional<std::string>& action_id) {
    std::string current = _audio.current_action();
    // A different running action is left alone; with no current action the halt goes ahead even
    // when an id is given.
    if (action_id && !current.empty() && *action_id != current) return;
    if (auto channel = _audio.channel()) _sound.halt_channel(*channel);
    if (_audio.music() && _sound.mixer_open()) _sound.halt_music();
    _sound.stop_wav_player();
    _audio.forget_audio();
}

}  // namespace krv
