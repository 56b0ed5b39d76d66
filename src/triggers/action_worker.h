#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/ui_task_queue.h"
#include "platform/keyboard.h"
#include "state/state_store.h"
#include "triggers/action_ports.h"
#include "triggers/action_queue.h"
#include "triggers/action_state.h"

namespace krv {

inline constexpr const char* ACTION_TEST_DONE_MESSAGE = "Aksiyon testi tamamlandı.";

// The action queue and its single worker thread: per repetition the action's keys, then its
// sound to the end, then 0.08 s. Runs never overlap.
class ActionWorker final : public ActionRunner {
public:
    // Posted to the UI thread when a test item finishes: (generation, action id, message).
    using TestCompletion = std::function<void(long long, const std::string&, const std::string&)>;

    struct Flags {
        const std::atomic<bool>& app_closing;
        const std::atomic<bool>& internet_online;
    };

    ActionWorker(StateStore& state, KeyboardSimulator& keyboard, ActionSound& sound, UiPoster& ui, Flags flags,
                 const ActionTestState& tests, TestCompletion on_test_complete, SleepFn sleep = sleep_seconds);
    // Ends the worker: it notices within 0.25 s when idle, and before the next step when busy.
    ~ActionWorker() override;
    ActionWorker(const ActionWorker&) = delete;
    ActionWorker& operator=(const ActionWorker&) = delete;

    void trigger_action(const Json& action, const std::string& label, const Json& count,
                        const std::string& viewer_id) override;
    bool is_action_deleted(const std::string& action_id) const override {
        return _deleted_action_ids.contains(action_id);
    }

    // The enqueue gate; puts at most one item. Refused items are dropped silently.
    void enqueue_action(const Json& action, const Json& repeat,
                        std::optional<long long> test_generation = std::nullopt);
    void ensure_action_worker();

    void _clear_action_queue() { _action_queue.clear(); }
    void _purge_action_from_queue(const std::string& action_id) { _action_queue.purge_action(action_id); }
    void _purge_test_actions_from_queue(const std::optional<std::string>& action_id = std::nullopt) {
        _action_queue.purge_test_actions(action_id);
    }
    // Cuts the sound of the repetition in progress; with an id, only when that action runs.
    void stop_current_action_audio(const std::optional<std::string>& action_id = std::nullopt);

    // Deleting an action adds its id; a connection start or a profile import clears them.
    DeletedActionIds& deleted_action_ids() { return _deleted_action_ids; }
    const ActionQueue& action_queue() const { return _action_queue; }
    std::string current_action_id() const { return _audio.current_action(); }
    bool worker_started() const { return _action_worker_started.load(); }

private:
    void _run();
    void _run_item(const ActionItem& item);
    bool _available(const std::string& id) const;
    bool _test_current(const ActionItem& item) const;
    bool _must_stop() const;

    StateStore& _state;
    KeyboardSimulator& _keyboard;
    ActionSound& _sound;
    UiPoster& _ui;
    Flags _flags;
    const ActionTestState& _tests;
    TestCompletion _on_test_complete;
    SleepFn _sleep;

    ActionQueue _action_queue;
    DeletedActionIds _deleted_action_ids;
    ActionAudioState _audio;
    std::mutex _start_mutex;
    std::atomic<bool> _action_worker_started{false};
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

}  // namespace krv
