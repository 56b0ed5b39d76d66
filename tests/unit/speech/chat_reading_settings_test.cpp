/*
 * Checks what the chat reading controls do when they are moved: they change the store, save it or
 * leave it unsaved, drive the speech worker and report to the comment log. The scripted engine
 * records calls instead of making sound, and the tests empty the worker's queue by hand, so queue
 * lengths and spoken texts are exact. Two test functions are covered as well, one running a typed
 * comment through the chat gate and one speaking a fixed sentence. The last tests check the two
 * status labels as plain functions from a state to a text and a colour.
 */
#include "speech/chat_reading_settings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "live/viewer_info.h"
#include "scripted_engine.h"
#include "speech/chat_reading_status.h"
#include "speech_fixture.h"
#include "support/recording_logs.h"

namespace krv::speech {
namespace {

// The members build on one another from top to bottom: worker needs engine, gate needs scopes, and
// settings takes worker, gate and the two atomics. Keep settings last, because members are
// initialised in declaration order.
class ChatReadingSettingsTest : public testing::SpeechFixture {
protected:
    testing::ScriptedEngine engine;
    SpeechWorker worker{ctx, engine, false};
    krv::testing::RecordingLogs logs;
    live::AudienceScopes scopes{store};
    ChatGate gate{store, scopes, clock};
    std::atomic<double> enabled_at{0.0};
    std::atomic<bool> online{true};
    ChatReadingSettings settings{store, clock, worker, gate, status, logs, enabled_at, online};

    // Reads the state file through a new store, so it shows what was saved. Comparing it with
    // store.setting tells a saved change from one that is only in memory.
    Json saved_setting(const std::string& key) {
        StateStore reread(dir / "launcher_config.json", clock);
        reread.load_state();
        return reread.setting(key);
    }
    // Works off the whole queue first, then lists the texts of calls made with play set, which
    // leaves out warm-ups. The engine keeps its record, so the result covers everything played
    // since the test began.
    std::vector<std::string> spoken() {
        std::vector<std::string> out;
        while (worker.handle_next_item()) {
        }
        for (const auto& c : engine.calls_copy()) {
            if (c.play) out.push_back(c.text);
        }
        return out;
    }
};

TEST_F(ChatReadingSettingsTest, SwitchingOnDropsTheOldQueueWarmsUpAndMarksTheMoment) {
    set("tts_enabled", true);
    // Queued while reading is already on, so that switching on again has something old to drop.
    worker.speak("eski yorum");
    clock.set(1'766'000'000.0);

    settings.on_tts_change(true);
    EXPECT_DOUBLE_EQ(enabled_at.load(), 1'766'000'000.0);
    EXPECT_EQ(saved_setting("tts_enabled"), true);
    EXPECT_EQ(logs.texts(EventLog::comment),
              std::vector<std::string>{"[SİSTEM] Siri hazırlanıyor - yeni yorumlar kuyrukta korunacak"});
    EXPECT_TRUE(worker.tts_worker_started());
    // Two items here would mean the old comment survived. The count is taken before spoken()
    // because that call empties the queue.
    ASSERT_EQ(worker.queued(), 1u);  // only the warm-up, which plays nothing
    EXPECT_TRUE(spoken().empty());
    EXPECT_EQ(engine.calls_copy().size(), 1u);
    EXPECT_GE(status.engine_status, 1);
}

TEST_F(ChatReadingSettingsTest, SwitchingOffSilencesAndEmptiesTheQueue) {
    settings.on_tts_change(true);
    worker.speak("okunacak yorum");
    // Taken after switching on, so that a stop made by that step is not mistaken for the one
    // expected below.
    const int stops = engine.stops;

    settings.on_tts_change(false);
    EXPECT_EQ(worker.queued(), 0u);
    EXPECT_EQ(engine.stops, stops + 1);
    EXPECT_EQ(saved_setting("tts_enabled"), false);
    EXPECT_EQ(logs.texts(EventLog::comment).back(), "[SİSTEM] Siri Kapalı - ses anında durduruldu");
    // With reading off, speak refuses the text at the door, so nothing can pile up and be read
    // later.
    worker.speak("artık okunmaz");
    EXPECT_EQ(worker.queued(), 0u);
}

TEST_F(ChatReadingSettingsTest, SlidersAndSwitchesAreStoredAndSavedAtOnce) {
    // The slider works in percent while the store holds a fraction, so 35 is saved as 0.35.
    settings.on_tts_volume(35);
    settings.on_tts_rate_percent(-25.5);  // halves go to the even neighbour
    // Pitch rounds like the rate: 10.5 lies halfway and goes to the even 10, as -25.5 went to -26.
    settings.on_tts_pitch_change(10.5);
    settings.store_choice("tts_scope", "Moderatörler");
    EXPECT_DOUBLE_EQ(saved_setting("tts_volume").get<double>(), 0.35);
    EXPECT_EQ(saved_setting("tts_rate_percent"), -26);
    EXPECT_EQ(saved_setting("tts_pitch_hz"), 10);
    EXPECT_EQ(saved_setting("tts_scope"), "Moderatörler");
    EXPECT_TRUE(worker.tts_worker_started());

    // The factor in brackets is 1 plus the percentage over 100, so -26% gives 0.74x.
    EXPECT_EQ(tts_rate_label_text(store), "Hız: -26%  (0.74x)");
    EXPECT_EQ(tts_pitch_label_text(store), "Pitch: +10  •  Daha ince");
    set("tts_rate_percent", "");
    set("tts_pitch_hz", -10);
    EXPECT_EQ(tts_rate_label_text(store), "Hız: +0%  (1.00x)");
    EXPECT_EQ(tts_pitch_label_text(store), "Pitch: -10  •  Daha kalın");

    // Stored values beyond the sliders' range read as the range's ends, never as garbage.
    const struct {
        // One value is written to both settings in each row. Numbers, and text that parses as a
        // number, are limited to the range from -50 to 50, while NaN reads as 0.
        Json value;
        const char* rate;
        const char* pitch;
    } extremes[] = {
        {1e30, "Hız: +50%  (1.50x)", "Pitch: +50  •  Daha ince"},
        {-1e30, "Hız: -50%  (0.50x)", "Pitch: -50  •  Daha kalın"},
        {std::nan(""), "Hız: +0%  (1.00x)", "Pitch: +0  •  Normal"},
        {"1e30", "Hız: +50%  (1.50x)", "Pitch: +50  •  Daha ince"},
    };
    for (const auto& c : extremes) {
        set("tts_rate_percent", c.value);
        set("tts_pitch_hz", c.value);
        EXPECT_EQ(tts_rate_label_text(store), c.rate) << c.value.dump();
        EXPECT_EQ(tts_pitch_label_text(store), c.pitch) << c.value.dump();
    }
    set("tts_rate", 1e30);
    set("tts_enabled", true);
    set("tts_volume", 0.5);
    // The rate and pitch still hold the last extreme row and tts_rate holds 1e30, so this also
    // shows that a voice test copes with such stored values.
    EXPECT_EQ(settings.test_tts_voice(true, true, {}), VoiceTestOutcome::speaking);
    // The list covers the whole test, so it also shows that moving the sliders spoke nothing.
    EXPECT_EQ(spoken(), std::vector<std::string>{TTS_VOICE_TEST_SENTENCE});
}

TEST_F(ChatReadingSettingsTest, ChatTestTable) {
    struct Case {
        const char* name;
        std::string comment;
        bool enabled;
        std::string scope;
        bool moderator;
        bool online;
        bool allowed;
        const char* reason;
        const char* user;
    };
    // Each refused row has one thing wrong and is otherwise acceptable, so the reason can come
    // only from that. The two moderator rows differ in the box alone, which changes both the
    // result and the user name.
    const Case cases[] = {
        {"empty", "   ", true, "Herkes", false, true, false, REASON_EMPTY, "Testuser"},
        {"switched off", "merhaba", false, "Herkes", false, true, false, REASON_DISABLED, "Testuser"},
        {"moderators only", "merhaba", true, "Moderatörler", false, true, false, REASON_SCOPE, "Testuser"},
        {"moderator box", "merhaba", true, "Moderatörler", true, true, true, REASON_OK, "TestMod"},
        {"offline", "merhaba", true, "Herkes", false, false, false, REASON_OFFLINE, "Testuser"},
        {"blocked term", "siktir git", true, "Herkes", false, true, false, REASON_PROFANITY, "Testuser"},
    };
    for (const auto& c : cases) {
        // settings was given this atomic in the fixture, and it sees the new value without being
        // rebuilt.
        online = c.online;
        ChatTestControls controls;
        controls.comment = c.comment;
        controls.enabled = c.enabled;
        controls.scope = c.scope;
        controls.moderator = c.moderator;
        const auto r = settings.run_tts_chat_test(controls);
        // The result is optional, so this must hold before the lines below read through it.
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->allowed, c.allowed) << c.name;
        EXPECT_EQ(r->reason, c.reason) << c.name;
        EXPECT_EQ(r->user_id, c.user) << c.name;
    }
    // The controls reached the settings (unsaved) and only the allowed test was spoken.
    EXPECT_EQ(store.setting("tts_enabled"), true);
    // Trying a comment out writes the controls into the store but not into the file, unlike
    // on_tts_change, which saves at once.
    EXPECT_NE(saved_setting("tts_enabled"), true);
    // The offline row is missing here as well: a test that is refused for being offline queues
    // nothing.
    EXPECT_EQ(spoken(), std::vector<std::string>{"merhaba"});
    EXPECT_FALSE(settings.run_tts_chat_test(ChatTestControls{}));  // no entry, nothing happens
}

TEST_F(ChatReadingSettingsTest, ChatTestCutsTo300CharactersCountsSpamAndReadsTheTermsBox) {
    ChatTestControls controls;
    controls.enabled = true;
    controls.spam_filter = true;
    controls.blocked_terms_text = "muz, elma";
    controls.comment = std::string(400, 'a');
    auto r = settings.run_tts_chat_test(controls);
    EXPECT_EQ(r->comment, std::string(300, 'a'));
    // The box text is parsed into a list and stored before the comment is judged, which is why the
    // next test is refused for "elma".
    EXPECT_EQ(store.setting("tts_blocked_terms"), Json::array({"muz", "elma"}));

    controls.comment = "elma yedim";
    EXPECT_EQ(settings.run_tts_chat_test(controls)->reason, REASON_PROFANITY);
    controls.comment = "tekrar tekrar";
    std::vector<std::string> reasons;
    // Test comments go through the gate's spam count like real ones. The two earlier comments had
    // other texts and do not add to this one, so copies 1 to 3 pass and the fourth is refused.
    for (int i = 0; i < 4; ++i) reasons.push_back(settings.run_tts_chat_test(controls)->reason);
    EXPECT_EQ(reasons, (std::vector<std::string>{REASON_OK, REASON_OK, REASON_OK, REASON_SPAM}));

    // An empty comment is shown as a placeholder, so the line keeps its shape of time, verdict,
    // user, comment and reason.
    EXPECT_EQ(tts_test_log_line("12:34:56", false, "Testuser", "", REASON_EMPTY),
              "[12:34:56] ENGELLENDİ • Testuser: (boş) • Boş mesaj");
    EXPECT_EQ(tts_test_log_line("08:00:01", true, "TestMod", "selam", REASON_OK),
              "[08:00:01] OKUNUR • TestMod: selam • Kurallara uygun");
}

TEST_F(ChatReadingSettingsTest, VoiceTestRefusesOfflineOffOrWithoutComponentElseSpeaks) {
    int cleared = 0;
    auto clear = [&] { ++cleared; };
    online = false;
    // The first argument is the reading switch and the second says whether the component is ready.
    // Each of the three refusals has just one condition failing.
    EXPECT_EQ(settings.test_tts_voice(true, true, clear), VoiceTestOutcome::offline);
    online = true;
    EXPECT_EQ(settings.test_tts_voice(false, true, clear), VoiceTestOutcome::switched_off);
    EXPECT_EQ(settings.test_tts_voice(true, false, clear), VoiceTestOutcome::component_not_ready);
    // A refusal must leave everything alone: the callback is not run and nothing is queued.
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(worker.queued(), 0u);

    set("tts_volume", 0.6);
    clock.set(1'766'000'100.0);
    EXPECT_EQ(settings.test_tts_voice(true, true, clear), VoiceTestOutcome::speaking);
    EXPECT_EQ(cleared, 1);
    // A voice test sets the switched-on moment to the current clock time, just as switching
    // reading on does.
    EXPECT_DOUBLE_EQ(enabled_at.load(), 1'766'000'100.0);
    EXPECT_EQ(spoken(), std::vector<std::string>{TTS_VOICE_TEST_SENTENCE});
    // The stored volume reaches the engine unchanged with the spoken sentence.
    EXPECT_DOUBLE_EQ(engine.calls_copy().back().volume, 0.6);
}

TEST(ChatReadingStatus, StatusLabelRowsInOrder) {
    struct Case {
        ChatReadingState state;
        StatusText expected;
    };
    // The first matching rule wins, so the rows also set values that belong to later rules. The
    // first one is off while preparing and with 12 seconds left, and must still read as off; the
    // second shows that preparing beats the wait.
    const Case cases[] = {
        {{false, true, 12, false, true}, {"Siri: Kapalı", "#ff6b6b"}},
        {{true, true, 12, false, true}, {"Siri: Hazırlanıyor...", "#e0a84c"}},
        {{true, false, 12, false, true}, {"Siri: Yeniden bağlanıyor (12 sn)", "#e0a84c"}},
        {{true, false, 0, false, true}, {"Siri: Ses servisi bekleniyor...", "#e0a84c"}},
        {{true, false, 0, true, true}, {"Siri: Otomatik yeniden denenecek", "#e0a84c"}},
        {{true, false, 0, true, false}, {"Siri: Açık ve hazır", "#2ecc71"}},
    };
    for (const auto& c : cases) EXPECT_EQ(tts_status_text(c.state), c.expected) << c.expected.text;
}

TEST(ChatReadingStatus, EngineLabelRowsInOrder) {
    const std::string long_error(200, 'e');
    struct Case {
        EngineState state;
        StatusText expected;
    };
    // As above, earlier rules win: the first row carries an error text and a wait, yet shows the
    // update in progress. The error in the second row is cut from 200 characters to 120, and an
    // empty version reads as not installed.
    const Case cases[] = {
        {{true, false, "x", "", 5, true}, {"Edge Türkçe ses hazırlanıyor • otomatik güncelleniyor...", "#e0a84c"}},
        {{false, false, long_error, "7.2.7", 5, true},
         {"Edge TTS güncellenemedi • " + std::string(120, 'e'), "#e74c3c"}},
        {{false, false, "", "7.2.7", 0, false}, {"Edge Türkçe ses hazırlanıyor • mevcut: 7.2.7", "#e0a84c"}},
        {{false, false, "", "", 0, false}, {"Edge Türkçe ses hazırlanıyor • mevcut: kurulu değil", "#e0a84c"}},
        {{false, true, "", "7.2.8", 8, true},
         {"Emel Neural sabit • Edge geçici olarak erişilemiyor • 8 sn sonra otomatik deneme", "#e0a84c"}},
        {{false, true, "", "7.2.8", 0, true}, {"Emel Neural sabit • ses servisi önceden hazırlanıyor...", "#e0a84c"}},
        {{false, true, "", "7.2.8", 0, false}, {"Aktif: Türkçe Edge • Emel Neural (Sabit) • voxora 7.2.8", "#2ecc71"}},
    };
    for (const auto& c : cases) EXPECT_EQ(engine_status_text(c.state), c.expected) << c.expected.text;
}

}  // namespace
}  // namespace krv::speech
