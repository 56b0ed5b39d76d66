/*
 * Drives the delayed test of an action through its countdown, its run on the worker and the ways
 * it can end early, and checks button texts, notices and key or sound events. The fixture loads
 * three actions, start() begins a test with a fresh button recorder, tick() moves the countdown
 * on, and settle() or idle() waits for the worker's thread. Nothing is queued until the countdown
 * ends, so a check on the run itself needs five seconds of ticks first. Several tests note the
 * size of the notice list before a step and compare only what was added after it.
 */
#include "triggers/action_tests.h"

#include <gtest/gtest.h>

#include "action_rig.h"

namespace krv {
namespace {

using namespace krv::testing;

// Starting a test shows the first entry at once; four seconds of ticks add the other four, and the
// fifth second adds the running text after them.
const std::vector<std::string> COUNTDOWN_TEXTS = {"TEST 5 sn", "TEST 4 sn", "TEST 3 sn", "TEST 2 sn", "TEST 1 sn"};

class ActionTestsTest : public ::testing::Test, public ActionRig {
protected:
    // Only "a" has a sound, so the tests that hold playback run it. The body also serves as a
    // reset: GivingUpDuringTheCountdown calls it again to bring back the record a case deleted or
    // disabled.
    void SetUp() override {
        set(Json::array({make_action_record("a", "Gül", true, "ctrl+1", "gul.mp3", 80),
                         make_action_record("b", "Kalp", true, "ctrl+2", NO_SOUND, 80),
                         make_action_record("off", "Kapalı", false, "x", NO_SOUND, 80)}));
    }
    // The recorder comes back even when the test is refused; a refusal shows as a recorder with no
    // texts.
    std::shared_ptr<RecordingButtons> start(const std::string& id) {
        auto buttons = std::make_shared<RecordingButtons>();
        tests.test_action_with_delay(record(id), buttons);
        return buttons;
    }
    // The mark must not be greater than the present number of notices, which holds for a size()
    // taken earlier in the same test.
    std::vector<std::string> notices_since(std::size_t from) const {
        return {notice_view.shown.begin() + static_cast<long>(from), notice_view.shown.end()};
    }
    // The check for no texts comes first because back() on an empty vector is undefined. Buttons
    // of a refused start therefore count as not at rest.
    bool at_rest(const RecordingButtons& b) const {
        return !b.texts.empty() && b.texts.back() == "TEST ÇALIŞTIR" && b.test_enabled && !b.stop_enabled;
    }
};

TEST_F(ActionTestsTest, CountsDownFiveSecondsThenRunsOnceAndReportsCompletion) {
    auto buttons = start("a");
    EXPECT_EQ(buttons->texts, std::vector<std::string>{"TEST 5 sn"});
    EXPECT_TRUE(buttons->stop_enabled);
    EXPECT_FALSE(buttons->test_enabled);
    tick(4.0);
    EXPECT_EQ(buttons->texts, COUNTDOWN_TEXTS);
    EXPECT_TRUE(queued().empty());  // nothing runs before the countdown ends
    EXPECT_FALSE(worker.worker_started());
    tick(1.0);
    // The worker runs on its own thread: on a slow build it may have finished, and its completion
    // been shown, before the tick's last UI pass ends.
    ASSERT_GT(buttons->texts.size(), COUNTDOWN_TEXTS.size());
    EXPECT_EQ(buttons->texts[COUNTDOWN_TEXTS.size()], "ÇALIŞIYOR...");
    ASSERT_TRUE(settle([&] { return !tests.test_active(); }));
    EXPECT_TRUE(at_rest(*buttons));
    // The modifier goes down first and comes up last, and the sound starts only after the keys are
    // released.
    EXPECT_EQ(keys.events(), (std::vector<std::string>{"down:ctrl", "down:1", "up:1", "up:ctrl", "sound:gul.mp3"}));
    // The whole list is compared, so a repeated or extra notice fails the test too.
    EXPECT_EQ(notice_view.shown,
              (std::vector<std::string>{"Gül testi 5 saniye sonra çalışacak.", "Gül testi 4 saniye sonra çalışacak.",
                                        "Gül testi 3 saniye sonra çalışacak.", "Gül testi 2 saniye sonra çalışacak.",
                                        "Gül testi 1 saniye sonra çalışacak.", "TEST çalıştı: Gül",
                                        "Aksiyon testi tamamlandı."}));
    EXPECT_FALSE(tests.test_active());
    EXPECT_EQ(tests.action_under_test(), "");
}

TEST_F(ActionTestsTest, RefusalsLeaveTheRunningTestAlone) {
    auto first = start("a");
    auto second = start("b");
    EXPECT_TRUE(second->texts.empty());
    EXPECT_EQ(notice_view.shown.back(), "Zaten bir aksiyon testi bekliyor.");
    // The notice for a disabled action appears although "a" is still counting down, so that
    // refusal takes precedence over the one for a waiting test.
    auto disabled = start("off");
    EXPECT_EQ(notice_view.shown.back(), "Bu aksiyon devre dışı. Test için önce aktifleştirin.");
    // Stopping from another row does nothing.
    tests.stop_action_test(record("b"));
    EXPECT_TRUE(tests.test_active());
    EXPECT_EQ(tests.action_under_test(), "a");
    tests.stop_action_test(record("a"));
    EXPECT_TRUE(at_rest(*first));

    // The running test was stopped just above, so this refusal can only come from the lost
    // connection.
    online = false;
    auto offline = start("b");
    EXPECT_TRUE(offline->texts.empty());
    EXPECT_EQ(notice_view.shown.back(), "TEST ÇALIŞMAZ — Aktif internet bağlantısı gereklidir.");
    EXPECT_EQ(notice_view.colours.back(), PERSISTENT_NOTICE_COLOUR);
    EXPECT_FALSE(tests.test_active());
}

TEST_F(ActionTestsTest, StopDuringTheCountdownQueuesNothing) {
    auto buttons = start("a");
    // Two of the five seconds pass here, so the later tick of five goes beyond the moment when the
    // run would have been queued.
    tick(2.0);
    const std::size_t mark = notice_view.shown.size();
    tests.stop_action_test(record("a"));
    EXPECT_TRUE(at_rest(*buttons));
    tick(5.0);  // the pending steps do nothing
    EXPECT_EQ(notices_since(mark), std::vector<std::string>{"Aksiyon testi durduruldu."});
    EXPECT_FALSE(worker.worker_started());
    EXPECT_EQ(buttons->texts.back(), "TEST ÇALIŞTIR");
}

TEST_F(ActionTestsTest, StopWhileTheSoundPlaysCutsItAndIgnoresTheCompletion) {
    // Held playback lasts until it is cut or released, which makes the stop land inside the run
    // and not after it.
    sound.hold = true;
    auto buttons = start("a");
    tick(5.0);
    ASSERT_TRUE(settle([&] { return sound.playing.load(); }));
    const std::size_t mark = notice_view.shown.size();
    tests.stop_action_test(record("a"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(keys.events().back(), "cut:gul.mp3");
    EXPECT_EQ(notices_since(mark), std::vector<std::string>{"Aksiyon testi durduruldu."});
    EXPECT_TRUE(at_rest(*buttons));
}

TEST_F(ActionTestsTest, GivingUpDuringTheCountdown) {
    struct Case {
        const char* what;
        std::function<void(ActionTestsTest&)> change;
        std::string notice;
        std::string colour;
    };
    // The last case never sets online to false. The loss is told only through on_internet_lost(),
    // so a countdown step that merely looked at the connection would miss it.
    const Case cases[] = {
        {"deleted", [](ActionTestsTest& t) { t.commands.delete_action(t.record("a")); },
         "TEST İPTAL — Aksiyon kullanılamıyor.", NOTICE_COLOUR},
        {"disabled elsewhere",
         [](ActionTestsTest& t) { t.state.update([](auto& c) { c.actions[0]["enabled"] = false; }); },
         "TEST İPTAL — Aksiyon kullanılamıyor.", NOTICE_COLOUR},
        {"offline", [](ActionTestsTest& t) { t.online = false; }, "TEST İPTAL — İnternet bağlantısı kesildi.",
         PERSISTENT_NOTICE_COLOUR},
        {"offline and back within the second",
         [](ActionTestsTest& t) {
             t.tests.on_internet_lost();
             t.online = true;
         },
         "TEST İPTAL — İnternet bağlantısı kesildi.", PERSISTENT_NOTICE_COLOUR},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so the records and the connection changed by the case
        // before must be restored first.
        SetUp();
        online = true;
        auto buttons = start("a");
        tick(1.0);
        c.change(*this);
        tick(1.0);
        EXPECT_EQ(notice_view.shown.back(), c.notice) << c.what;
        EXPECT_EQ(notice_view.colours.back(), c.colour) << c.what;
        EXPECT_TRUE(at_rest(*buttons)) << c.what;
        EXPECT_FALSE(tests.test_active()) << c.what;
        tick(5.0);
        EXPECT_FALSE(worker.worker_started()) << c.what;
    }
}

TEST_F(ActionTestsTest, GoingOfflineWhileTheRunPlaysReportsNoSuccess) {
    sound.hold = true;
    auto buttons = start("a");
    tick(5.0);
    // Playback starts on the worker's thread, so the test polls for it before it takes the mark
    // and goes offline.
    ASSERT_TRUE(settle([&] { return sound.playing.load(); }));
    const std::size_t mark = notice_view.shown.size();
    // What the offline path does: stop all runtime (queue cleared, every sound stopped), then
    // tell the test runs.
    online = false;
    worker._clear_action_queue();
    worker.stop_current_action_audio();
    tests.on_internet_lost();
    ASSERT_TRUE(idle());
    EXPECT_EQ(keys.events().back(), "cut:gul.mp3");
    EXPECT_TRUE(notices_since(mark).empty());  // no "Aksiyon testi tamamlandı."
    EXPECT_TRUE(at_rest(*buttons));
    EXPECT_FALSE(tests.test_active());
    // Back online, a new test may start.
    online = true;
    sound.hold = false;
    auto again = start("b");
    EXPECT_EQ(again->texts.back(), "TEST 5 sn");
}

TEST_F(ActionTestsTest, ATestBehindLiveRunsWaitsItsTurn) {
    sound.hold = true;
    // The live run of "a" occupies the worker with a held sound, so the test of "b" has to queue
    // behind it.
    worker.trigger_action(record("a"), "", 2, "");
    ASSERT_TRUE(settle([&] { return sound.playing.load(); }));
    auto buttons = start("b");
    tick(5.0);
    EXPECT_EQ(queued(), (std::vector<std::string>{"b/test"}));
    // More time alone does not finish the test: its buttons keep the running text until the held
    // sound is released and the worker reaches it.
    tick(3.0);
    EXPECT_EQ(buttons->texts.back(), "ÇALIŞIYOR...");
    EXPECT_TRUE(tests.test_active());
    sound.hold = false;
    ASSERT_TRUE(settle([&] { return !tests.test_active(); }));
    EXPECT_TRUE(at_rest(*buttons));
    const auto ev = keys.events();
    // Earlier events belong to "a". Since "b" has no sound, its run leaves exactly these four key
    // events at the end.
    EXPECT_EQ(std::vector<std::string>(ev.end() - 4, ev.end()),
              (std::vector<std::string>{"down:ctrl", "down:2", "up:2", "up:ctrl"}));
    EXPECT_EQ(notice_view.shown.back(), "Aksiyon testi tamamlandı.");
}

TEST_F(ActionTestsTest, ShutDownClearsOnlyTheActiveFlag) {
    auto buttons = start("a");
    // The flag drops at once, while the buttons return to rest only with the next countdown step.
    tests.on_app_close();
    closing = true;
    EXPECT_FALSE(tests.test_active());
    EXPECT_EQ(tests.action_under_test(), "a");
    const std::size_t mark = notice_view.shown.size();
    tick(1.0);  // the next step ends the test silently
    EXPECT_TRUE(notices_since(mark).empty());
    EXPECT_TRUE(at_rest(*buttons));
}

}  // namespace
}  // namespace krv
