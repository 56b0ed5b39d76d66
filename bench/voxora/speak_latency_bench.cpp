// From `speak` to the request's SSML arriving at the fake voice service on loopback: the speech
// queue, the worker's hand-over, the engine's checks, loading nothing new, the component's
// connection, handshake and both frames. Playback is left out (a mixer that plays nothing).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "core/clock.h"
#include "core/ui_task_queue.h"
#include "fakes/voice/fake_voice_service.h"
#include "speech/component_version.h"
#include "speech/edge_engine.h"
#include "speech/speech_worker.h"
#include "speech/voxora_loader.h"
#include "state/state_store.h"

namespace {

using namespace krv;

class SilentMixer final : public speech::SpeechMixer {
public:
    bool available() override { return true; }
    // Zero is a real channel number here, not an empty optional, so the caller gets a started
    // playback that busy() reports as over at once.
    std::optional<int> play_once(const std::filesystem::path&, double) override { return 0; }
    bool busy(int) override { return false; }
    void halt(int) override {}
    void release(int) override {}
};

class NoStatus final : public speech::SpeechStatusView {
public:
    void update_tts_status_label() override {}
    void update_tts_engine_status() override {}
};

void speak_to_request(benchmark::State& state) {
    fakes::FakeVoiceService service;
    // Set before the component object is created; the final 1 replaces a value already in the
    // environment.
    setenv("KRV_VOICE_URL", service.url().c_str(), 1);
    const auto dir = std::filesystem::temp_directory_path() / ("krv_speak_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ostringstream diagnostics;
    SystemClock clock;
    StateStore store(dir / "launcher_config.json", clock);
    store.set_setting("tts_enabled", true);
    speech::ThreadSleeper sleeper;
    UiTaskQueue ui(diagnostics);
    NoStatus status;
    speech::SpeechGeneration generation{0};
    std::atomic<bool> closing{false};
    speech::SpeechContext ctx{store, clock, sleeper, ui, status, generation, closing, diagnostics};
    speech::VoxoraComponent voxora({VOXORA_BENCH_DIR}, diagnostics);
    if (!voxora.present()) {
        state.SkipWithError("component not built");
        return;
    }
    SilentMixer mixer;
    speech::EdgeSpeechEngine engine(ctx, voxora, mixer, dir);
    engine.set_component_version(voxora.version_text(),
                                 speech::voxora_version_is_supported(true, voxora.version_text()));
    speech::SpeechWorker worker(ctx, engine);

    std::size_t sent = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        worker.speak("Merhaba arkadaşlar, bugün yayında neler yapıyoruz?", 0.8, 175);
        // The target is a running total over all iterations: the first waits for 1, the second for
        // 2. Ten seconds without a request ends the run with an error.
        if (!service.wait_for_ssml(++sent, std::chrono::seconds(10))) {
            state.SkipWithError("no request arrived");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // Without this wait the next speak could queue behind the previous utterance, and its
        // measured time would include that work.
        worker.wait_idle(10);  // the answer and the file, outside the measured span
    }
    // The worker is stopped before its engine's folder is deleted.
    worker.stop_tts();
    std::filesystem::remove_all(dir);
}
BENCHMARK(speak_to_request)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
