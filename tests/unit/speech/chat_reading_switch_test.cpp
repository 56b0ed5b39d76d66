/*
 * Checks the on/off switch for chat reading. Switching on empties the speech queue, records the
 * moment, saves the setting and queues a silent warm-up; switching off stops the sound, empties
 * the queue and saves. The tests work the queue by hand against a scripted engine, so its length
 * is exact.
 */
#include "speech/chat_reading_switch.h"

#include <gtest/gtest.h>

#include "scripted_engine.h"
#include "speech_fixture.h"
#include "support/recording_logs.h"

namespace krv::speech {
namespace {

class ChatReadingSwitchTest : public testing::SpeechFixture {
protected:
    testing::ScriptedEngine engine;
    SpeechWorker worker{ctx, engine, false};
    krv::testing::RecordingLogs logs;
    std::atomic<double> enabled_at{0.0};
    ChatReadingSwitch chat_switch{store, clock, worker, status, logs, enabled_at};

    // A new store on the same file sees only what was saved, not what is held in memory.
    Json saved_setting(const std::string& key) {
        StateStore reread(dir / "launcher_config.json", clock);
        reread.load_state();
        return reread.setting(key);
    }
};

TEST_F(ChatReadingSwitchTest, SwitchingOnDropsTheOldQueueWarmsUpAndMarksTheMoment) {
    set("tts_enabled", true);
    worker.speak("eski yorum");
    clock.set(1'766'000'000.0);

    chat_switch.set_enabled(true);
    EXPECT_DOUBLE_EQ(enabled_at.load(), 1'766'000'000.0);
    EXPECT_EQ(saved_setting("tts_enabled"), true);
    EXPECT_EQ(logs.texts(EventLog::comment),
              std::vector<std::string>{"[SİSTEM] Siri hazırlanıyor - yeni yorumlar kuyrukta korunacak"});
    EXPECT_TRUE(worker.tts_worker_started());
    // Only the warm-up is left: it synthesizes and plays nothing.
    ASSERT_EQ(worker.queued(), 1u);
    while (worker.handle_next_item()) {
    }
    // The record is read after the queue is drained; a single call proves that the old comment
    // never reached the engine.
    const auto calls = engine.calls_copy();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].play);
    EXPECT_GE(status.engine_status, 1);
}

TEST_F(ChatReadingSwitchTest, SwitchingOffSilencesAndEmptiesTheQueue) {
    chat_switch.set_enabled(true);
    worker.speak("okunacak yorum");
    // Switching on may stop the engine too, so only the difference is checked.
    const int stops = engine.stops;
    clock.set(1'766'000'500.0);

    chat_switch.set_enabled(false);
    EXPECT_EQ(worker.queued(), 0u);
    EXPECT_EQ(engine.stops, stops + 1);
    EXPECT_EQ(saved_setting("tts_enabled"), false);
    EXPECT_EQ(logs.texts(EventLog::comment).back(), "[SİSTEM] Siri Kapalı - ses anında durduruldu");
    worker.speak("artık okunmaz");
    EXPECT_EQ(worker.queued(), 0u);
}

}  // namespace
}  // namespace krv::speech
