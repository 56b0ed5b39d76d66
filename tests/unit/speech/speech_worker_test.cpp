/*
 * Drives the speech worker against a scripted engine on a manual clock, so a 90-second wait costs
 * no real time. The first fixture lets tests take items one at a time with handle_next_item() and
 * then read the engine's call log, the status counters or the diagnostics text. The second runs a
 * real thread, so its test synchronises through the engine's mutex and condition variable. Items
 * carry the generation that was current when they were queued, and raising it makes the older ones
 * stale.
 */
#include "speech/speech_worker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "scripted_engine.h"
#include "speech_fixture.h"

namespace krv::speech {
namespace {

using testing::ScriptedEngine;
using testing::SpeakCall;
using testing::SpeechFixture;

class SpeechWorkerTest : public SpeechFixture {
protected:
    SpeechWorkerTest() { set("tts_enabled", true); }
    ScriptedEngine engine;
    // With false, items stay queued until the test calls handle_next_item(), which makes queue
    // lengths exact. The engine is declared above because members are built in declaration order
    // and the worker is constructed from it.
    SpeechWorker worker{ctx, engine, false};
};

TEST_F(SpeechWorkerTest, SpeakQueuesOnlySpeakableTextWhileOn) {
    set("tts_enabled", false);
    worker.speak("merhaba");
    EXPECT_EQ(worker.queued(), 0u);
    EXPECT_FALSE(worker.tts_worker_started());

    set("tts_enabled", true);
    worker.speak("\U0001F600\U0001F389");
    worker.speak("?!...");
    EXPECT_EQ(worker.queued(), 0u);

    // The engine receives prepared text: "gg" becomes "ge ge", "@" becomes "et" and the double
    // space collapses to one.
    worker.speak("gg  @ali", 0.35, 200);
    ASSERT_EQ(worker.queued(), 1u);
    EXPECT_TRUE(worker.tts_worker_started());
    ASSERT_TRUE(worker.handle_next_item());
    auto calls = engine.calls_copy();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "ge ge et ali");
    EXPECT_DOUBLE_EQ(calls[0].volume, 0.35);
    EXPECT_TRUE(calls[0].play);
}

TEST_F(SpeechWorkerTest, QueueKeepsTheNewestFortyComments) {
    // One more than the queue holds: the 41st comment pushes out "yorum 1", so 2 to 41 remain, in
    // order.
    for (int i = 1; i <= 41; ++i) worker.speak("yorum " + std::to_string(i));
    EXPECT_EQ(worker.queued(), 40u);
    while (worker.handle_next_item()) {
    }
    auto calls = engine.calls_copy();
    ASSERT_EQ(calls.size(), 40u);
    EXPECT_EQ(calls.front().text, "yorum 2");
    EXPECT_EQ(calls.back().text, "yorum 41");
}

TEST_F(SpeechWorkerTest, WarmupSynthesizesWithoutPlayingAndIsNotDoubled) {
    set("tts_volume", 0.6);
    worker.start_tts_warmup();
    worker.start_tts_warmup();
    EXPECT_EQ(worker.queued(), 1u);
    EXPECT_TRUE(worker.tts_warmup_in_progress());
    EXPECT_EQ(status.status_label, 1);  // refreshed at once, once

    worker.handle_next_item();
    auto calls = engine.calls_copy();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Sistem hazır.");
    EXPECT_FALSE(calls[0].play);
    EXPECT_DOUBLE_EQ(calls[0].volume, 0.6);
    EXPECT_FALSE(worker.tts_warmup_in_progress());
    // The label refresh after the warm-up is expected once the UI task queue has been drained,
    // bringing the count from 1 to 2.
    drain_ui();
    EXPECT_EQ(status.status_label, 2);

    // A stop leaves an unhandled warm-up's mark set until a newer warm-up is queued.
    worker.start_tts_warmup();
    worker.stop_tts();
    EXPECT_TRUE(worker.tts_warmup_in_progress());
    // The leftover mark must not block a new warm-up, unlike the mark of one still waiting in the
    // queue, which made the second call above a no-op.
    worker.start_tts_warmup();
    EXPECT_EQ(worker.queued(), 1u);

    set("tts_enabled", false);
    worker.stop_tts();
    worker.start_tts_warmup();
    EXPECT_EQ(worker.queued(), 0u);
}

TEST_F(SpeechWorkerTest, ItemsOfAnOlderGenerationAreSkipped) {
    worker.speak("eski");
    // "eski" was queued under generation 0. Raising it to 1 makes that item stale, so handling it
    // must not reach the engine.
    generation.fetch_add(1);
    worker.speak("yeni");
    while (worker.handle_next_item()) {
    }
    auto calls = engine.calls_copy();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "yeni");
    EXPECT_EQ(calls[0].generation, 1);
}

TEST_F(SpeechWorkerTest, RetryLaterOutcomesAreRetriedAfterTheBackOff) {
    // Success at the third attempt: spoken once, after waiting out both back-offs.
    int backoff = 0;
    engine.remaining = [&] { return backoff; };
    engine.on_speak = [&](const SpeakCall&) {
        const auto n = engine.calls_copy().size();
        // The running call is already in the log, so n is 1 on the first attempt: it sets a
        // back-off of 2 s, the second sets 4 s, and the third succeeds.
        if (n < 3) {
            backoff = n == 1 ? 2 : 4;
            return SpeakOutcome::retry_later;
        }
        return SpeakOutcome::success;
    };
    const double start = clock.now();
    worker.speak("selam");
    worker.handle_next_item();
    EXPECT_EQ(engine.calls_copy().size(), 3u);
    // Each back-off is waited out (plus 0.2 s) after the outcome and again before the next
    // attempt while the engine still reports seconds left.
    EXPECT_GE(clock.now() - start, 2 + 4);

    // Six retry-later outcomes drop the item; the next item is handled normally.
    engine.on_speak = [](const SpeakCall&) { return SpeakOutcome::retry_later; };
    // The first half left 4 here, which the engine would go on reporting as seconds still to wait.
    backoff = 0;
    worker.speak("bir");
    worker.speak("iki");
    worker.handle_next_item();
    // Three calls for "selam" plus six for "bir". The next item then makes the tenth.
    EXPECT_EQ(engine.calls_copy().size(), 3u + 6u);
    // Empties the callback, so the engine falls back to its outcome queue, which is empty and
    // therefore yields success.
    engine.on_speak = nullptr;
    worker.handle_next_item();
    auto calls = engine.calls_copy();
    ASSERT_EQ(calls.size(), 10u);
    EXPECT_EQ(calls.back().text, "iki");
}

TEST_F(SpeechWorkerTest, SwitchingOffDuringABackOffEndsTheWaitWithinATenthOfASecond) {
    engine.remaining = [] { return 15; };
    engine.on_speak = [](const SpeakCall&) { return SpeakOutcome::retry_later; };
    const double start = clock.now();
    double switched_off_at = 0;
    sleeper.on_sleep = [&] {
        // Runs after each sleep step; the zero check keeps the first moment past 3.03 s and
        // switches speech off once.
        if (switched_off_at == 0 && clock.now() - start >= 3.03) {
            switched_off_at = clock.now();
            set("tts_enabled", false);
        }
    };
    worker.speak("bekle");
    worker.handle_next_item();
    EXPECT_GT(switched_off_at, 0);
    // The wait started before the first attempt (15 s left), so nothing was spoken.
    EXPECT_TRUE(engine.calls_copy().empty());
    // The hook fires after the clock has moved, so the worker has at most one more 0.1 s of
    // waiting before it must notice the switch. The tiny margin absorbs floating-point rounding.
    EXPECT_LE(clock.now() - switched_off_at, 0.1 + 1e-6);
}

TEST_F(SpeechWorkerTest, InterruptibleWaitTable) {
    EXPECT_TRUE(worker._wait_tts_interruptible(0.35, 0));
    // The current generation is 0, so a wait on behalf of 5 reports an interruption.
    EXPECT_FALSE(worker._wait_tts_interruptible(1, 5));  // another generation
    const double t = clock.now();
    EXPECT_TRUE(worker._wait_tts_interruptible(-3, 0));
    // NaN makes ordered comparisons false, so it needs its own case: like a negative time, it must
    // count as a finished wait and leave the clock untouched.
    EXPECT_TRUE(worker._wait_tts_interruptible(std::nan(""), 0));
    EXPECT_EQ(clock.now(), t);
}

TEST_F(SpeechWorkerTest, EngineNotReadyForNinetySecondsDropsTheItem) {
    engine.ready = false;
    worker.speak("bir");
    worker.speak("iki");
    const double start = clock.now();
    worker.handle_next_item();
    const double first_wait = clock.now() - start;
    EXPECT_GT(first_wait, 90.0);
    // The limit may be overshot by one 0.2 s step, since time moves here in whole sleeps.
    EXPECT_LE(first_wait, 90.0 + 0.2 + 1e-6);
    EXPECT_TRUE(engine.calls_copy().empty());
    drain_ui();
    EXPECT_EQ(status.engine_status, 1);

    // The next item waits its own 90 s; readiness within it lets it speak.
    const double second_start = clock.now();
    // The engine turns ready 30 s into the second item's wait. Measuring from second_start shows
    // that the first item's 90 s are not charged to it.
    sleeper.on_sleep = [&] {
        if (clock.now() - second_start >= 30) engine.ready = true;
    };
    worker.handle_next_item();
    auto calls = engine.calls_copy();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "iki");
    EXPECT_NEAR(clock.now() - second_start, 30.0, 0.2 + 1e-6);
}

TEST_F(SpeechWorkerTest, AnUnexpectedErrorIsReportedAndTheWorkerGoesOn) {
    engine.on_speak = [](const SpeakCall& call) -> SpeakOutcome {
        if (call.text == "Sistem hazır.") throw std::runtime_error(std::string(300, 'e'));
        return SpeakOutcome::success;
    };
    worker.start_tts_warmup();
    worker.speak("sonraki");
    worker.handle_next_item();
    // The mark must be cleared even when synthesis throws, or the warm-up would look as if it were
    // still running.
    EXPECT_FALSE(worker.tts_warmup_in_progress());
    // The 300-character message is cut to its first 160 characters, after the exception's type
    // name.
    EXPECT_EQ(diagnostics.str(), "[KRV TTS WORKER] std::runtime_error: " + std::string(160, 'e') + "\n");
    worker.handle_next_item();
    EXPECT_EQ(engine.calls_copy().back().text, "sonraki");
}

// The real worker thread: a stop while an item plays silences it and drops what was queued.
class SpeechWorkerThreadTest : public SpeechFixture {
protected:
    SpeechWorkerThreadTest() { set("tts_enabled", true); }
    ScriptedEngine engine;
};

TEST_F(SpeechWorkerThreadTest, StopDuringPlaybackSilencesItAndDropsTheQueue) {
    bool playing = false;
    engine.on_speak = [&](const SpeakCall& call) {
        if (call.text != "bir") return SpeakOutcome::success;
        // Possible because the engine calls this callback without holding its mutex. The same
        // mutex guards playing, which the test thread reads, and wait() releases it so that
        // stop_speech_channel() can raise stops.
        std::unique_lock lock(engine.mutex);
        playing = true;
        engine.cv.notify_all();
        engine.cv.wait(lock, [&] { return engine.stops > 0; });  // plays until stopped
        return SpeakOutcome::failed;
    };
    // Declared after playing, so it is destroyed before the variable its callback refers to.
    SpeechWorker worker(ctx, engine);
    worker.speak("bir");
    {
        std::unique_lock lock(engine.mutex);
        // Makes sure "bir" is being spoken, not merely queued, before the stop; otherwise the stop
        // could drop it too. The 10 s limit turns a hang into a failure.
        ASSERT_TRUE(engine.cv.wait_for(lock, std::chrono::seconds(10), [&] { return playing; }));
    }
    worker.speak("iki");
    worker.stop_tts();
    worker.speak("üç");
    // The log is complete only after the worker has finished "üç", which was queued after the stop
    // and so must survive it.
    ASSERT_TRUE(worker.wait_idle(10));
    std::vector<std::string> texts;
    for (const auto& c : engine.calls_copy()) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"bir", "üç"}));
    EXPECT_EQ(engine.stops, 1);
    EXPECT_EQ(engine.cancels, 1);
}

}  // namespace
}  // namespace krv::speech
