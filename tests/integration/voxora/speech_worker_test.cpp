// The speech worker, the engine and the component against a service that never finishes its
// answer: endless audio is dropped as a final failure, a stalled turn times out and is tried
// again after the back-off, and a stop cancels the synthesis under way.
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <sstream>

#include "fakes/voice/fake_voice_service.h"
#include "speech/edge_engine.h"
#include "speech/speech_worker.h"
#include "speech/voxora_loader.h"
#include "unit/speech/fake_mixer.h"
#include "unit/speech/speech_fixture.h"

namespace krv::speech {
namespace {

using fakes::VoiceFailure;

class WorkerAgainstServiceTest : public testing::SpeechFixture {
protected:
    WorkerAgainstServiceTest() {
        setenv("KRV_VOICE_URL", service.url().c_str(), 1);
        set("tts_enabled", true);
    }
    ~WorkerAgainstServiceTest() override {
        // A call a test left under way ends before the parts it uses go.
        set("tts_enabled", false);
        generation.fetch_add(1);
        component.cancel();
        worker.reset();
        unsetenv("KRV_VOICE_URL");
    }

    // The engine with these time-outs (the component's overall bound grows from them) and its worker.
    void start(EdgeTimeouts timeouts) {
        engine = std::make_unique<EdgeSpeechEngine>(ctx, component, mixer, dir, timeouts);
        engine->set_component_version("7.2.8", true);
        worker = std::make_unique<SpeechWorker>(ctx, *engine);
    }

    std::ostringstream component_log;
    fakes::FakeVoiceService service;
    VoxoraComponent component{{VOXORA_TEST_DIR}, component_log};
    testing::FakeMixer mixer;
    std::unique_ptr<EdgeSpeechEngine> engine;
    std::unique_ptr<SpeechWorker> worker;
};

TEST_F(WorkerAgainstServiceTest, EndlessAudioIsAFinalFailureAndIsNotRetried) {
    service.fail_next(VoiceFailure::endless_audio, TTS_MAX_ATTEMPTS);
    start({3.0, 5.0});
    worker->speak("Merhaba");
    ASSERT_TRUE(worker->wait_idle(30)) << "the synthesis did not end by itself";
    EXPECT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(engine->edge_failure_count(), 0) << "no back-off: " << engine->edge_last_error();
    EXPECT_NE(engine->edge_last_error().find("AudioLimitExceeded"), std::string::npos) << engine->edge_last_error();
    EXPECT_NE(diagnostics.str().find("[KRV TTS] AudioLimitExceeded: "), std::string::npos) << diagnostics.str();
    EXPECT_TRUE(mixer.played.empty());
}

TEST_F(WorkerAgainstServiceTest, AStalledTurnTimesOutAndIsTriedAgainAfterTheBackOff) {
    service.fail_next(VoiceFailure::stall_after_first_chunk, TTS_MAX_ATTEMPTS);
    start({1.0, 0.5});
    worker->speak("Merhaba");
    ASSERT_TRUE(service.wait_for_ssml(2, std::chrono::seconds(30))) << "the first attempt did not end";
    EXPECT_GE(engine->edge_failure_count(), 1);
    EXPECT_NE(engine->edge_last_error().find("TimeoutError"), std::string::npos) << engine->edge_last_error();
    EXPECT_TRUE(mixer.played.empty());
}

TEST_F(WorkerAgainstServiceTest, StopCancelsTheSynthesisUnderWayAndPlaysNothing) {
    service.fail_next(VoiceFailure::stall_after_first_chunk);
    start({30.0, 30.0});  // only the cancel can end the stalled call within the wait below
    worker->speak("Merhaba");
    ASSERT_TRUE(service.wait_for_ssml(1, std::chrono::seconds(10)));
    worker->stop_tts();
    ASSERT_TRUE(worker->wait_idle(20)) << "the stop did not end the synthesis";
    EXPECT_TRUE(mixer.played.empty());
    EXPECT_EQ(engine->edge_last_error(), "") << "a stop is no failure of the service";
    EXPECT_EQ(diagnostics.str().find("[KRV TTS]"), std::string::npos) << diagnostics.str();

    // What is said after the stop is synthesized and played as usual.
    worker->speak("Tekrar merhaba");
    ASSERT_TRUE(worker->wait_idle(20));
    EXPECT_EQ(mixer.played.size(), 1u) << engine->edge_last_error();
}

}  // namespace
}  // namespace krv::speech
