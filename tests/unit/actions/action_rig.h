/*
 * Supplies tests with a wired action chain and the means to steer it. The worker runs on its own
 * thread in real time, while the UI timers move when tick() advances the manual clock. Tasks
 * posted for the UI run when tick(), settle() or idle() drains the queue, or when a test drains it
 * itself. Keys and sounds share one event log, so their order can be compared. The chain is
 * declared after the parts it refers to, so it is built after them and destroyed before them.
 */
#pragma once
// The program's action chain (commands, test runs, queue and worker) over a real state store, with
// a manual clock for the UI-thread timers, a recording keyboard and a sound that can be held.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "core/notices.h"
#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "platform/keyboard_recording.h"
#include "state/state_store.h"
#include "support/notice_line.h"
#include "support/temp_folder.h"
#include "triggers/action_chain.h"

namespace krv::testing {

// A sound that "plays" until cancelled, halted, or released by the test (hold false).
class HoldingSound final : public ActionSound {
public:
    explicit HoldingSound(RecordingKeyboard& events) : _events(events) {}
    void play_sound_blocking(const std::string& sound, int, const std::function<bool()>& cancelled,
                             ActionAudioState& audio) override {
        audio.set_channel(1);
        _events.add_event("sound:" + sound);
        playing = true;
        while (hold.load() && !halted.load() && !cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // With hold false the loop ends at once and just the sound event is logged; the cut event
        // is added for a halt or a cancel, not for a release by the test.
        if (halted.load() || cancelled()) _events.add_event("cut:" + sound);
        // Cleared so that this halt does not cut the next sound as well. playing falls last, so a
        // test that sees it false also finds the cut event in the log.
        halted = false;
        playing = false;
    }
    void halt_channel(int) override { halted = true; }
    bool mixer_open() const override { return true; }
    void halt_music() override { halted = true; }
    void stop_wav_player() override {}

    // Atomic because the test thread sets and reads these while the worker thread is inside
    // play_sound_blocking().
    std::atomic<bool> hold{false};
    std::atomic<bool> halted{false};
    std::atomic<bool> playing{false};

private:
    RecordingKeyboard& _events;
};

class RecordingCommandsView final : public ActionCommandsView {
public:
    void show_popup(const std::string& title, const std::string& message) override {
        popups.push_back(title + ": " + message);
    }
    void rebuild_action_panels() override {
        ++rebuilds;
        // Empty unless a test sets it, and calling an empty std::function would throw.
        if (on_rebuild) on_rebuild();
    }
    std::vector<std::string> popups;
    int rebuilds = 0;
    std::function<void()> on_rebuild;
};

class RecordingButtons final : public ActionTestButtons {
public:
    void set_test_button(const std::string& text, bool enabled) override {
        texts.push_back(text);
        test_enabled = enabled;
    }
    void set_stop_enabled(bool enabled) override { stop_enabled = enabled; }
    std::vector<std::string> texts;
    bool test_enabled = true;
    bool stop_enabled = false;
};

struct ActionRig {
    explicit ActionRig(const std::string& tag = "actions") : dir(tag) { notices.attach(&notice_view); }

    // Moves the manual clock in steps, running the UI tasks the timers post.
    void tick(double seconds) {
        // The small margin keeps rounding from adding a step. tick(1) makes four steps of 0.25,
        // and tick(0.3) makes two, so the clock moves by 0.5.
        for (double t = 0; t < seconds - 1e-9; t += 0.25) {
            scheduler.advance(0.25);
            // A task may post another, so the queue is drained until a pass reports zero.
            while (ui.drain_pass() > 0) {
            }
        }
    }
    // Real-time wait for the worker, running the UI tasks it posts.
    template <class F>
    bool settle(F cond, double seconds = 10) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            while (ui.drain_pass() > 0) {
            }
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // One last check, for a condition that came true during the final sleep.
        return cond();
    }
    // The worker is idle and every posted task has run.
    bool idle() {
        return settle([&] {
            // ui.size() is checked as well because the worker can post a task between the drain in
            // settle() and this test.
            return !sound.playing.load() && worker.action_queue().size() == 0 && worker.current_action_id().empty() &&
                   ui.size() == 0;
        });
    }
    Json action(const std::string& id) const { return state.get_action_by_id(id).value_or(Json()); }
    Json record(const std::string& id) const {
        return state.read([&](const StateStore::Collections& c) {
            for (const Json& a : c.actions)
                if (a.value("id", Json()) == id) return a;
            return Json();
        });
    }
    // Replaces both lists: without a second argument the mappings are emptied.
    void set(Json actions, Json mappings = Json::array()) {
        state.update([&](StateStore::Collections& c) {
            c.actions = std::move(actions);
            c.mappings = std::move(mappings);
        });
    }
    std::vector<std::string> queued() const {
        std::vector<std::string> out;
        // A test run of a appears as a/test, a live one as a.
        for (const auto& item : worker.action_queue().snapshot())
            out.push_back(item.action_id + (item.is_test() ? "/test" : ""));
        return out;
    }

    TempFolder dir;
    ManualClock clock;
    ManualScheduler scheduler{clock};
    std::ostringstream diag;
    UiTaskQueue ui{diag};
    SchedulerUiTimers timers{scheduler, ui};
    Notices notices{timers};
    RecordingNoticeLine notice_view;
    StateStore state{dir / "launcher_config.json", clock};
    RecordingKeyboard keys;
    HoldingSound sound{keys};
    std::atomic<bool> closing{false};
    std::atomic<bool> online{true};
    RecordingCommandsView view;
    std::vector<std::string> forgotten;
    // Read anew at each call and fixed until a test changes it, so ids taken from this clock can
    // be predicted.
    long long ns = 1'765'000'000'000'000'000;
    // sleep returns at once, so pauses the chain takes through it cost no real time.
    ActionChain chain{{.state = state,
                       .keyboard = keys,
                       .sound = sound,
                       .ui = ui,
                       .timers = timers,
                       .notices = notices,
                       .view = view,
                       .app_closing = closing,
                       .internet_online = online,
                       .forget_fire_count = [this](const std::string& id) { forgotten.push_back(id); },
                       .now_ns = [this] { return ns; },
                       .sleep = [](double) {}}};
    ActionWorker& worker = chain.worker;
    ActionTests& tests = chain.tests;
    ActionCommands& commands = chain.commands;
};

}  // namespace krv::testing
