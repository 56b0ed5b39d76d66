#pragma once
#include <atomic>
#include <functional>
#include <string>

#include "core/notices.h"
#include "core/ui_task_queue.h"
#include "core/ui_timers.h"
#include "platform/keyboard.h"
#include "state/state_store.h"
#include "triggers/action_commands.h"
#include "triggers/action_ports.h"
#include "triggers/action_state.h"
#include "triggers/action_tests.h"
#include "triggers/action_worker.h"

namespace krv {

// The action queue with its worker, the action test runs and the action commands, wired to
// each other: a finished test item reaches the test runs, and the commands change the queue
// and the tests. The program, the tests and the benchmarks build it alike; they differ in the
// keyboard, the sound, the sleep between steps and the clock that makes new ids.
class ActionChain {
public:
    struct Deps {
        StateStore& state;
        KeyboardSimulator& keyboard;
        ActionSound& sound;
        UiPoster& ui;
        UiTimers& timers;
        Notices& notices;
        ActionCommandsView& view;
        const std::atomic<bool>& app_closing;
        const std::atomic<bool>& internet_online;
        // Forgets an action's fire counter (gift aggregation).
        std::function<void(const std::string&)> forget_fire_count;
        ActionCommands::NanoClock now_ns = ActionCommands::system_nanoseconds;
        SleepFn sleep = sleep_seconds;
    };

    explicit ActionChain(Deps deps);
    ActionChain(const ActionChain&) = delete;
    ActionChain& operator=(const ActionChain&) = delete;

    ActionTestState test_state;  // read by the worker, written by the test runs
    ActionWorker worker;
    ActionTests tests;
    ActionCommands commands;
};

}  // namespace krv
