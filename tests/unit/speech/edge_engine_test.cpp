/*
 * Checks the engine that turns one text into sound: it has the text synthesized into a temporary
 * file, plays that through a mixer and deletes the file. Temporary failures start a back-off
 * during which the service is not called, while final ones are only recorded. A scripted
 * synthesizer, a fake mixer and a hand-driven clock replace network, sound and time, so waits and
 * polls can be counted exactly. Between synthesis and playback, and during playback, the engine
 * checks the reading switch and a generation counter, which is how a stop reaches an item already
 * under way.
 */
#include "speech/edge_engine.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fstream>

#include "fake_mixer.h"
#include "speech_fixture.h"

namespace krv::speech {
namespace {

using testing::FakeMixer;
using testing::SpeechFixture;

struct SynthCall {
    std::string text, voice, rate, pitch, volume;
    std::filesystem::path path;
    bool file_existed_empty = false;
    double connect_timeout_s = 0, receive_timeout_s = 0;
};

// Records each request and returns whatever result the test has set. It writes a file even when
// that result is a failure, so the tests can also see that the engine deletes files after failed
// attempts.
class ScriptedSynthesizer final : public Synthesizer {
public:
    bool present() const override { return is_present; }
    SynthesisResult synthesize(const std::string& text, const std::string& voice, const std::string& rate,
                               const std::string& pitch, const std::string& volume,
                               const std::filesystem::path& mp3_path, double connect_timeout_s,
                               double receive_timeout_s) override {
        std::error_code ec;
        // Looks at the file before writing to it, to show that the engine had already created it
        // empty.
        const bool empty = std::filesystem::exists(mp3_path) && std::filesystem::file_size(mp3_path, ec) == 0;
        calls.push_back({text, voice, rate, pitch, volume, mp3_path, empty, connect_timeout_s, receive_timeout_s});
        std::ofstream(mp3_path, std::ios::binary) << "ID3fake";
        // Runs after the file is written and before the engine gets the result, which is the
        // moment for a test to switch reading off or raise the generation.
        if (during) during();
        return result;
    }
    void cancel() override {}
    bool is_present = true;
    SynthesisResult result{true, "", ""};
    std::function<void()> during;
    std::vector<SynthCall> calls;
};

// The engine is built from the temporary path, the synthesizer and the mixer, so it must stay the
// last member.
class EdgeEngineTest : public SpeechFixture {
public:
    EdgeEngineTest() : temp(dir / "tmp"), engine(ctx, synth, mixer, temp) {
        std::filesystem::create_directories(temp);
        set("tts_enabled", true);
        // Without a supported component version the engine refuses to speak before it synthesizes
        // anything.
        engine.set_component_version("7.2.8", true);
    }
    bool temp_is_empty() const { return std::filesystem::is_empty(temp); }
    std::filesystem::path temp;
    ScriptedSynthesizer synth;
    FakeMixer mixer;
    EdgeSpeechEngine engine;
};

TEST_F(EdgeEngineTest, RateAndPitchStrings) {
    struct Case {
        Json value;
        const char* rate;
        const char* pitch;
    };
    // Rate and pitch follow the same rules, so one value is tried in both. Halves go to the even
    // neighbour (2.5 to 2, 3.5 to 4), results are limited to the range from -50 to 50, and what
    // cannot be read as a number becomes 0. Zero keeps its plus sign.
    const std::vector<Case> cases = {
        {0, "+0%", "+0Hz"},
        {73, "+50%", "+50Hz"},
        {-7, "-7%", "-7Hz"},
        {2.5, "+2%", "+2Hz"},
        {3.5, "+4%", "+4Hz"},
        {-73, "-50%", "-50Hz"},
        {"", "+0%", "+0Hz"},
        {nullptr, "+0%", "+0Hz"},
        {"abc", "+0%", "+0Hz"},
        {" 12 ", "+12%", "+12Hz"},
        {Json::array(), "+0%", "+0Hz"},
        // Huge or not-a-number stored values are limited before any integer conversion.
        {1e30, "+50%", "+50Hz"},
        {-1e30, "-50%", "-50Hz"},
        {std::nan(""), "+0%", "+0Hz"},
        {"1e30", "+50%", "+50Hz"},
        {"-1e300", "-50%", "-50Hz"},
        {"nan", "+0%", "+0Hz"},
    };
    for (const auto& c : cases) {
        set("tts_rate_percent", c.value);
        set("tts_pitch_hz", c.value);
        EXPECT_EQ(engine._edge_rate_string(), c.rate) << c.value.dump();
        EXPECT_EQ(engine._edge_pitch_string(), c.pitch) << c.value.dump();
    }
    set("tts_rate_percent", 25);
    set("tts_pitch_hz", -20);
    ASSERT_EQ(engine.speak_edge_blocking("selam", 0.8, std::nullopt, false), SpeakOutcome::success);
    ASSERT_EQ(synth.calls.size(), 1u);
    const SynthCall& call = synth.calls[0];
    EXPECT_EQ(call.voice, "tr-TR-EmelNeural");
    EXPECT_EQ(call.rate, "+25%");
    EXPECT_EQ(call.pitch, "-20Hz");
    // The requested volume of 0.8 is not passed to synthesis, which stays neutral; volume is
    // applied by the mixer during playback.
    EXPECT_EQ(call.volume, "+0%");
    EXPECT_EQ(call.connect_timeout_s, 8.0);
    EXPECT_EQ(call.receive_timeout_s, 20.0);
}

TEST_F(EdgeEngineTest, BackOffTableAndItsRateLimitedDiagnostic) {
    // The wait grows with each failure in a row and stays at 15 seconds once it gets there.
    const std::vector<int> waits = {2, 4, 8, 12, 15, 15};
    std::vector<bool> printed;
    for (int wait : waits) {
        // A longer diagnostic text after the call means that a line was printed.
        const auto before = diagnostics.str().size();
        engine.mark_edge_temporary_error("TimeoutError", "");
        EXPECT_DOUBLE_EQ(engine.edge_blocked_until() - clock.now(), wait);
        EXPECT_EQ(engine.edge_retry_wait_remaining(), wait);
        printed.push_back(diagnostics.str().size() > before);
        clock.advance(8);  // 8 s between failures
    }
    // Printed when at least the newly chosen wait passed since the last line.
    EXPECT_EQ(printed, (std::vector<bool>{true, true, true, false, true, false}));
    EXPECT_EQ(engine.edge_last_error(), "TimeoutError");
    EXPECT_NE(diagnostics.str().find("[KRV TTS] Edge Türkçe ses geçici olarak erişilemiyor. 2 sn sonra aynı mesaj "
                                     "otomatik tekrar denenecek.\n"),
              std::string::npos);

    // A success clears the error and the failure count, so the next failure starts again at 2
    // seconds and not at 15.
    engine.mark_edge_healthy();
    EXPECT_EQ(engine.edge_retry_wait_remaining(), 0);
    EXPECT_EQ(engine.edge_last_error(), "");
    engine.mark_edge_temporary_error("ClientConnectorError", "Cannot connect :: ");
    EXPECT_EQ(engine.edge_retry_wait_remaining(), 2);
    // The separator and space at the end of the message are trimmed. With an empty message, as
    // above, the kind stands alone without a colon.
    EXPECT_EQ(engine.edge_last_error(), "ClientConnectorError: Cannot connect");
    clock.advance(0.5);
    EXPECT_EQ(engine.edge_retry_wait_remaining(), 2);  // 1.5 rounds to the even 2
    clock.advance(1.0);
    // Rounding makes this read 0 while half a second is still left; the exact end is in
    // edge_blocked_until.
    EXPECT_EQ(engine.edge_retry_wait_remaining(), 0);  // 0.5 rounds to 0
    clock.advance(5);
    EXPECT_EQ(engine.edge_retry_wait_remaining(), 0);
}

TEST(TemporaryTtsError, ClassifiesByTheWordList) {
    struct Case {
        const char* kind;
        const char* message;
        bool temporary;
    };
    // Both the kind and the message are searched, so a telling kind is enough when the message is
    // empty. Errors that waiting cannot cure, such as an unwritable file or an outdated component,
    // must come out as final, or the same item would be tried again and again.
    const std::vector<Case> cases = {
        {"TimeoutError", "", true},
        {"WSServerHandshakeError", "Invalid response status 403", true},
        {"HttpError", "status 429 Too Many Requests", true},
        {"ConnectionError", "Connection refused by peer", true},
        {"NetError", "Temporary failure in name resolution", true},
        {"VoxoraException", "general", true},
        {"NoAudioReceived", "", true},
        {"StreamError", "unexpected EOF", true},
        {"SkewAdjustmentError", "bad date", true},
        {"OSError", "cannot write file /nope/out.mp3", false},
        {"ValueError", "unsupported voice", false},
        {"RuntimeError", "voxora güncel değil (kurulu: 7.2.7). Gerekli sürüm: 7.2.8 veya üzeri.", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_temporary_tts_error(c.kind, c.message), c.temporary) << c.kind;
}

TEST_F(EdgeEngineTest, OutcomesAndTheTemporaryFileIsAlwaysDeleted) {
    // Warm-up: synthesized into a fresh empty krv_tts_*.mp3, healthy, nothing played.
    engine.mark_edge_temporary_error("TimeoutError", "x");
    // The failure above set a wait of 2 seconds; 3 are let pass, because the engine would
    // otherwise answer retry_later without synthesizing.
    clock.advance(3);
    EXPECT_EQ(engine.speak_edge_blocking("Sistem hazır.", 0.8, 0, false), SpeakOutcome::success);
    ASSERT_EQ(synth.calls.size(), 1u);
    EXPECT_TRUE(synth.calls[0].file_existed_empty);
    const std::string name = synth.calls[0].path.filename().string();
    // rfind with position 0 looks only at the start of the name, so this is a prefix check.
    EXPECT_EQ(name.rfind("krv_tts_", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".mp3");
    EXPECT_EQ(synth.calls[0].path.parent_path(), temp);
    EXPECT_TRUE(mixer.played.empty());
    // The successful warm-up also wiped out the failure recorded at the top, although nothing was
    // played.
    EXPECT_EQ(engine.edge_failure_count(), 0);
    EXPECT_TRUE(temp_is_empty());

    // Played to its end at the given volume (limited to 0..1).
    EXPECT_EQ(engine.speak_edge_blocking("selam", 1.7, 0, true), SpeakOutcome::success);
    EXPECT_EQ(mixer.volumes.back(), 1.0);
    EXPECT_EQ(mixer.releases, 1);
    EXPECT_TRUE(temp_is_empty());

    // A temporary failure starts the back-off; while it lasts the service is not called.
    synth.result = {false, "WSServerHandshakeError", "Invalid response status 503"};
    EXPECT_EQ(engine.speak_edge_blocking("selam", 0.8, 0, true), SpeakOutcome::retry_later);
    EXPECT_EQ(engine.edge_retry_wait_remaining(), 2);
    const auto calls = synth.calls.size();
    EXPECT_EQ(engine.speak_edge_blocking("selam", 0.8, 0, true), SpeakOutcome::retry_later);
    // The count has not moved, so the second retry_later came from the back-off and not from
    // another failed call.
    EXPECT_EQ(synth.calls.size(), calls);
    EXPECT_TRUE(temp_is_empty());

    // A final failure is recorded and reported, the back-off left as it was.
    clock.advance(3);
    synth.result = {false, "OSError", "  cannot write file " + std::string(200, 'z') + "  "};
    EXPECT_EQ(engine.speak_edge_blocking("selam", 0.8, 0, true), SpeakOutcome::failed);
    // The message is trimmed and then cut to 140 characters. "cannot write file " takes 18 of
    // them, leaving 122 for the z's, and the kind in front is not counted.
    const std::string expected = "OSError: cannot write file " + std::string(140 - 18, 'z');
    EXPECT_EQ(engine.edge_last_error(), expected);
    EXPECT_NE(diagnostics.str().find("[KRV TTS] " + expected + "\n"), std::string::npos);
    // Still 1 from the temporary failure before it: a final error does not lengthen the back-off.
    EXPECT_EQ(engine.edge_failure_count(), 1);
    EXPECT_TRUE(temp_is_empty());
    EXPECT_EQ(mixer.played.size(), 1u);

    // Nothing speakable, or the component not ready: no synthesis at all.
    synth.result = {true, "", ""};
    const auto before = synth.calls.size();
    EXPECT_EQ(engine.speak_edge_blocking("\U0001F600 !!", 0.8, 0, true), SpeakOutcome::failed);
    engine.set_component_version("7.2.7", false);
    EXPECT_EQ(engine.speak_edge_blocking("selam", 0.8, 0, true), SpeakOutcome::failed);
    EXPECT_EQ(synth.calls.size(), before);
    drain_ui();
    EXPECT_GT(status.engine_status, 0);
}

TEST_F(EdgeEngineTest, SwitchOffOrStopDuringSynthesisPlaysNothing) {
    synth.during = [&] { set("tts_enabled", false); };
    EXPECT_EQ(engine.speak_edge_blocking("selam", 0.8, 0, true), SpeakOutcome::failed);
    set("tts_enabled", true);
    // Raising the generation marks the item as outdated, since it was started with the number 0.
    // Reading had to be switched on again first, or the switch would end the item before this hook
    // ran.
    synth.during = [&] { generation.fetch_add(1); };
    EXPECT_EQ(engine.speak_edge_blocking("selam", 0.8, 0, true), SpeakOutcome::failed);
    EXPECT_TRUE(mixer.played.empty());
    EXPECT_TRUE(temp_is_empty());
}

TEST_F(EdgeEngineTest, StopDuringPlaybackEndsItWithinOnePoll) {
    // Long enough that the sound cannot end by itself before the stop arrives.
    mixer.plays_for_polls = 1000;
    double stopped_at = 0;
    sleeper.on_sleep = [&] {
        if (sleeper.sleeps == 10) {
            stopped_at = clock.now();
            generation.fetch_add(1);
        }
    };
    const double start = clock.now();
    EXPECT_EQ(engine.speak_edge_blocking("uzun bir yorum", 0.8, 0, true), SpeakOutcome::failed);
    EXPECT_EQ(mixer.halts, 1);
    EXPECT_LE(clock.now() - stopped_at, 0.02 + 1e-6);
    // Ten sleeps of 0.02 s put the stop at 0.2 s on the fake clock. The small tolerance only
    // covers floating-point addition.
    EXPECT_NEAR(stopped_at - start, 10 * 0.02, 1e-6);
    EXPECT_TRUE(temp_is_empty());
    EXPECT_EQ(mixer.releases, 1);

    // A stop from outside (stop_tts) halts the channel itself; the item still ends false.
    sleeper.on_sleep = [&] {
        // The sleep counter is not reset and went past 10 in the first half, so 15 falls within
        // this second playback.
        if (sleeper.sleeps == 15) {
            generation.fetch_add(1);
            engine.stop_speech_channel();
        }
    };
    // The generation was raised above, so the item must carry the current number; with 0 it would
    // be outdated before it began.
    EXPECT_EQ(engine.speak_edge_blocking("uzun bir yorum", 0.8, generation.load(), true), SpeakOutcome::failed);
    // Only one more halt: the stop from outside made it, and the playback loop did not repeat it.
    EXPECT_EQ(mixer.halts, 2);
    engine.stop_speech_channel();  // nothing plays: harmless
    EXPECT_EQ(mixer.halts, 2);
}

TEST_F(EdgeEngineTest, PlaybackWithoutMixerChannelOrFile) {
    const auto file = dir / "x.mp3";
    std::ofstream(file) << "x";
    mixer.no_channel = true;
    EXPECT_TRUE(engine._play_tts_mp3_blocking(file, 0.5, std::nullopt));  // nothing was played
    mixer.no_channel = false;
    mixer.fail_load = true;
    EXPECT_FALSE(engine._play_tts_mp3_blocking(file, 0.5, std::nullopt));
    mixer.is_available = false;
    EXPECT_FALSE(engine._play_tts_mp3_blocking(file, 0.5, std::nullopt));
    // The mixer faults are cleared below and the sound is made long, so closing the application is
    // the only cause left for the false result.
    app_closing = true;
    mixer.is_available = true;
    mixer.fail_load = false;
    mixer.plays_for_polls = 100;
    EXPECT_FALSE(engine._play_tts_mp3_blocking(file, 0.5, std::nullopt));
}

}  // namespace
}  // namespace krv::speech
