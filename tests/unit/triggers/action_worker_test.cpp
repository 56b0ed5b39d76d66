/*
 * Drives an ActionWorker on its real thread and checks what it does from one shared list of
 * events. Keys, sounds, sleeps and audio stops are recorded instead of performed, so their order
 * can be compared exactly. A test queues items, then queues a sentinel action whose sound is "END"
 * and waits for it; by then the items queued earlier have run. Changes in the middle of an item
 * are made from a hook that runs inside the recorded sound, on the worker thread.
 */
#include "triggers/action_worker.h"

#include <gtest/gtest.h>

#include <future>
#include <sstream>

#include "core/ui_task_queue.h"
#include "platform/keyboard_recording.h"
#include "trigger_fixtures.h"

namespace krv {
namespace {

using namespace krv::testing;

// Records plays into the keyboard's event list, so keys, sounds and sleeps share one order.
// A hook may run inside a play (on the worker thread) to change the world mid-item.
class RecordingSound final : public ActionSound {
public:
    explicit RecordingSound(RecordingKeyboard& events) : _events(events) {}
    void play_sound_blocking(const std::string& sound, int volume, const std::function<bool()>& cancelled,
                             ActionAudioState& audio) override {
        // The sentinel returns before the hook and before a channel is set, so it leaves no other
        // trace. A promise can be fulfilled just once, so each rig can play "END" a single time.
        if (sound == "END") {
            _events.add_event("END");
            done.set_value();
            return;
        }
        // The channel is set before the hook runs, so a test that holds the sound inside the hook
        // can already have it halted.
        audio.set_channel(3);
        _events.add_event("sound:" + sound + "@" + std::to_string(volume));
        if (hook) hook();
        // Asked after the hook, so that a change made by the hook is visible in the answer.
        if (cancelled()) _events.add_event("cancelled");
        if (sound == "bad") throw std::runtime_error("undecodable");
    }
    void halt_channel(int channel) override { _events.add_event("halt:" + std::to_string(channel)); }
    bool mixer_open() const override { return true; }
    void halt_music() override { _events.add_event("halt:music"); }
    void stop_wav_player() override { _events.add_event("stop:wav"); }

    std::function<void()> hook;
    std::promise<void> done;

private:
    RecordingKeyboard& _events;
};

// Everything one worker needs, with the recorders; usable inside a table of cases.
struct WorkerRig {
    // Tests change these records by position: a is 0 and b is 1. The sentinel "end" has no keys,
    // so it adds no key events.
    WorkerRig() {
        set_state(state,
                  Json::array({action("a", "A", true, "ctrl+1", "boom.mp3", 70), action("b", "B", true, "x"),
                               action("off", "Off", false, "y"), action("end", "End", true, "", "END")}),
                  Json::array());
    }
    // Queues the sentinel and waits until the worker reaches it (everything before has run);
    // returns the events before it.
    std::vector<std::string> run_until_idle() {
        // The sentinel goes through the same gate as other items: the rig must be online and not
        // closing here, or the wait below runs into its time limit.
        worker.enqueue_action(state.get_action_by_id("end").value(), 1);
        EXPECT_EQ(sound.done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        auto ev = events.events();
        // Cuts from "END" onwards, because the pause after the sentinel may or may not have been
        // recorded by now.
        ev.erase(std::find(ev.begin(), ev.end(), "END"), ev.end());
        return ev;
    }
    // Waits until the running item has ended (its repetition was seen to start).
    void wait_item_end() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // An empty id means that no item is running. After 20 seconds the loop just gives up
        // without failing; the checks that follow have to notice.
        while (!worker.current_action_id().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    ManualClock clock;
    StateStore state{std::filesystem::temp_directory_path() / "krv-worker-unused.json", clock};
    RecordingKeyboard events;
    RecordingSound sound{events};
    std::ostringstream diag;
    UiTaskQueue ui{diag};
    std::atomic<bool> closing{false};
    std::atomic<bool> online{true};
    ActionTestState tests;
    std::vector<std::string> completions;
    // Declared last so that it is destroyed first, while the state, recorders and flags it refers
    // to still exist.
    ActionWorker worker{state,
                        events,
                        sound,
                        ui,
                        {closing, online},
                        tests,
                        [this](long long gen, const std::string& id, const std::string& msg) {
                            completions.push_back(std::to_string(gen) + ":" + id + ":" + msg);
                        },
                        [this](double s) { events.add_event("sleep:" + std::to_string(s).substr(0, 4)); }};
};

class ActionWorkerTest : public ::testing::Test, public WorkerRig {};

TEST_F(ActionWorkerTest, EachRepetitionPressesKeysThenPlaysSoundThenPauses) {
    worker.trigger_action(state.get_action_by_id("a").value(), "Rose", 2, "ayse");
    // Keys are released in the reverse of the order they were pressed. The recorder keeps four
    // characters of a sleep, so 0.1 s reads "0.10". The pause of 0.08 s follows the last
    // repetition too, which is why two repetitions are simply this list twice.
    const std::vector<std::string> one = {"down:ctrl",         "down:1",    "sleep:0.10", "up:1", "up:ctrl",
                                          "sound:boom.mp3@70", "sleep:0.08"};
    std::vector<std::string> want = one;
    want.insert(want.end(), one.begin(), one.end());
    EXPECT_EQ(run_until_idle(), want);
}

TEST_F(ActionWorkerTest, RepeatCountsBelowOneOrNotNumbersRunOnce) {
    // Four triggers and one direct enqueue, each run once, make the five presses of x counted
    // below.
    for (Json count : {Json(0), Json(-3), Json("x"), Json(nullptr)})
        worker.trigger_action(state.get_action_by_id("b").value(), "", count, "");
    worker.enqueue_action(state.get_action_by_id("b").value(), Json("x"));
    auto ev = run_until_idle();
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "down:x"), 5);
}

TEST_F(ActionWorkerTest, EnqueueGateRefusesWithoutEffect) {
    online.store(false);
    worker.trigger_action(state.get_action_by_id("a").value(), "", 1, "");
    // A refused item does not even start the worker thread, so the gate is checked before the
    // thread is created.
    EXPECT_FALSE(worker.worker_started());
    online.store(true);
    closing.store(true);
    worker.trigger_action(state.get_action_by_id("a").value(), "", 1, "");
    closing.store(false);
    // Each call below breaks one condition while the rig is online and not closing. What counts is
    // the record in the state: the "off" record handed in says enabled, but the stored one does
    // not.
    worker.enqueue_action(Json::object(), 1);              // no id
    worker.enqueue_action(Json("a"), 1);                   // not a record
    worker.enqueue_action(action("off", "Off", true), 1);  // disabled in the state
    worker.enqueue_action(action("ghost", "Ghost"), 1);    // not in the list
    // The action b is still in the state and enabled, so the list of deleted ids alone is what
    // refuses it.
    worker.deleted_action_ids().add("b");
    worker.enqueue_action(state.get_action_by_id("b").value(), 1);  // deleted
    EXPECT_FALSE(worker.worker_started());
    EXPECT_EQ(worker.action_queue().size(), 0u);
}

TEST(ActionQueuePurge, KeepsOrderAndLiveItems) {
    ActionQueue q;
    // The third value is the test generation; items without one are ordinary runs. Both a and b
    // appear in both forms, so a purge that ignores the difference shows up.
    const std::vector<ActionItem> items = {
        {"a", 1, std::nullopt}, {"a", 1, 7}, {"b", 2, std::nullopt}, {"b", 1, 7}, {"c", 3, std::nullopt}};
    for (const auto& it : items) q.put(it);
    // Takes out {"a", 1, 7} and leaves both the ordinary run of a and the test run of b. The call
    // without an id then removes the test run of b as well.
    q.purge_test_actions("a");
    EXPECT_EQ(q.snapshot(), (std::vector<ActionItem>{items[0], items[2], items[3], items[4]}));
    q.purge_test_actions();
    EXPECT_EQ(q.snapshot(), (std::vector<ActionItem>{items[0], items[2], items[4]}));
    // An empty id is no wildcard here, unlike purge_test_actions without an id: a and c are still
    // queued afterwards.
    q.purge_action("");
    q.purge_action("b");
    EXPECT_EQ(q.snapshot(), (std::vector<ActionItem>{items[0], items[4]}));
    q.clear();
    EXPECT_EQ(q.size(), 0u);
}

TEST_F(ActionWorkerTest, ChangesBetweenRepetitionsTakeEffect) {
    struct Case {
        const char* what;
        std::function<void(WorkerRig&)> change;
        std::vector<std::string> tail;  // events after the first sound
    };
    // The item has two repetitions and the change lands inside the first sound, so each tail
    // begins with what is left of that repetition. After the edit the second one presses f5 and
    // plays nothing, as "Ses Yok" is no sound. Going offline does not cancel the playing sound,
    // hence no "cancelled" there, but it does prevent the second repetition.
    const std::vector<Case> cases = {
        {"edited: next repetition uses new keys, sound and volume",
         [](WorkerRig& t) {
             t.state.update([](StateStore::Collections& c) {
                 c.actions[0]["keys"] = "f5";
                 c.actions[0]["sound"] = "Ses Yok";
             });
         },
         {"sleep:0.08", "down:f5", "sleep:0.10", "up:f5", "sleep:0.08"}},
        {"disabled: sound cancelled, no further repetition",
         [](WorkerRig& t) { t.state.update([](StateStore::Collections& c) { c.actions[0]["enabled"] = false; }); },
         {"cancelled", "sleep:0.08"}},
        {"deleted",
         [](WorkerRig& t) {
             t.worker.deleted_action_ids().add("a");
             t.state.update([](StateStore::Collections& c) { c.actions.erase(0); });
         },
         {"cancelled", "sleep:0.08"}},
        {"offline", [](WorkerRig& t) { t.online.store(false); }, {"sleep:0.08"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new rig, because the change stays in its state and its sentinel works
        // once.
        WorkerRig t;
        bool first = true;
        std::promise<void> changed;
        t.sound.hook = [&] {
            // Changes the world in the first play alone; a second set_value on the promise would
            // throw on the worker thread.
            if (std::exchange(first, false)) {
                c.change(t);
                changed.set_value();
            }
        };
        t.worker.trigger_action(t.state.get_action_by_id("a").value(), "", 2, "");
        ASSERT_EQ(changed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        // The item must have ended before the rig goes online again, or its second repetition
        // could still run in the offline case.
        t.wait_item_end();
        t.online.store(true);  // the sentinel must pass the gate
        auto ev = t.run_until_idle();
        auto first_sound = std::find(ev.begin(), ev.end(), "sound:boom.mp3@70");
        ASSERT_NE(first_sound, ev.end());
        EXPECT_EQ(std::vector<std::string>(first_sound + 1, ev.end()), c.tail);
    }
}

TEST_F(ActionWorkerTest, TestItemsRunOnlyWhileTheirTestIsCurrent) {
    tests._action_test_active = true;
    tests._action_test_generation = 4;
    tests._action_test_action_id.set("b");
    worker.enqueue_action(state.get_action_by_id("b").value(), 1, 3);  // stale generation: skipped, no notice
    worker.enqueue_action(state.get_action_by_id("a").value(), 1, 4);  // another action: skipped
    worker.enqueue_action(state.get_action_by_id("b").value(), 1, 4);
    // The sentinel carries no generation, so it runs as an ordinary item although a test is
    // active.
    auto ev = run_until_idle();
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "down:x"), 1);
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "down:ctrl"), 0);
    // Completions go through the UI queue, so they are looked at after it has been drained.
    ui.drain_pass();
    // Every test item reports; the test part ignores the ones whose generation or action differ.
    EXPECT_EQ(completions, (std::vector<std::string>{"3:b:Aksiyon testi tamamlandı.", "4:a:Aksiyon testi tamamlandı.",
                                                     "4:b:Aksiyon testi tamamlandı."}));
}

TEST_F(ActionWorkerTest, FailureAbandonsOnlyThatItem) {
    // Position 0 is a and position 1 is b. The action q is added further down, after the worker
    // may already have started.
    state.update([](StateStore::Collections& c) {
        c.actions[0]["sound"] = "bad";
        c.actions[1]["sound_volume"] = "loud";
    });
    events.reject = {"q"};  // set before the worker runs: it reads the list as it presses
    worker.trigger_action(state.get_action_by_id("a").value(), "", 3, "");
    worker.trigger_action(state.get_action_by_id("b").value(), "", 1, "");
    state.update([](StateStore::Collections& c) { c.actions.push_back(action("q", "Q", true, "ctrl+q", "boom.mp3")); });
    worker.trigger_action(state.get_action_by_id("q").value(), "", 2, "");
    auto ev = run_until_idle();
    // The action a was asked for three repetitions; one play shows that the exception ended the
    // item and not just the repetition.
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "sound:bad@70"), 1) << "the undecodable sound ends its item";
    // No key of b was pressed, so the volume is read before the keys.
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "down:x"), 0) << "a malformed volume ends its item";
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "sound:boom.mp3@80"), 0) << "a rejected key ends its item";
    // "END" is reported from inside the sentinel's own play, so its id may still be the current
    // one at this point.
    wait_item_end();
    EXPECT_EQ(worker.current_action_id(), "");
}

TEST_F(ActionWorkerTest, StopCurrentActionAudio) {
    std::promise<void> playing, release;
    // Holds the worker inside the sound until the test lets go. While it waits there, new events
    // can come from the test's own calls alone, so the list can be compared exactly.
    sound.hook = [&] {
        playing.set_value();
        release.get_future().wait();
    };
    worker.trigger_action(state.get_action_by_id("a").value(), "", 1, "");
    ASSERT_EQ(playing.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const auto before = events.events().size();
    worker.stop_current_action_audio("b");  // another action: nothing
    EXPECT_EQ(events.events().size(), before);
    // The two calls together halt channel 3 once but stop the wav player twice: the second finds
    // no channel left to halt.
    worker.stop_current_action_audio("a");
    worker.stop_current_action_audio();
    auto ev = events.events();
    EXPECT_EQ(std::vector<std::string>(ev.begin() + before, ev.end()),
              (std::vector<std::string>{"halt:3", "stop:wav", "stop:wav"}));
    // The worker is still blocked in the hook and could not reach the sentinel without this.
    release.set_value();
    run_until_idle();
}

}  // namespace
}  // namespace krv
