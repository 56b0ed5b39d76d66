// One start of the program's chat-reading parts, run by the update tests as a child process
// because a component that takes its loading process down must take down this one, as it
// would the program: the voice component is loaded from the app-data and the shipped folder
// (the start), then, when a tool is given, one update job runs with the real update tool.
//
// krv-voxora-start APP_DATA_FOLDER SHIPPED_FOLDER [TOOL SERVICE_URL PUBLIC_KEY]
// Prints "start: {version}|{folder}|{load notice}", and after a job "update: {error}" and
// "loaded: {version}|{folder}|{load notice}".
#include <iostream>

#include "core/clock.h"
#include "core/ui_task_queue.h"
#include "speech/component_update.h"
#include "speech/edge_engine.h"
#include "speech/speech_worker.h"
#include "speech/voxora_loader.h"
#include "state/state_store.h"

namespace {

using namespace krv;
using namespace krv::speech;

class NoMixer final : public SpeechMixer {
public:
    bool available() override { return false; }
    std::optional<int> play_once(const std::filesystem::path&, double) override { return std::nullopt; }
    bool busy(int) override { return false; }
    void halt(int) override {}
    void release(int) override {}
};

class NoStatus final : public SpeechStatusView, public ComponentUpdateView {
public:
    void update_tts_status_label() override {}
    void update_tts_engine_status() override {}
    void notify(const std::string&) override {}
    void show_update_checking() override {}
};

void report(const char* what, const VoxoraComponent& voxora) {
    std::cout << what << ": " << voxora.version_text() << '|' << voxora.loaded_folder().string() << '|'
              << voxora.load_notice() << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 6) {
        std::cerr << "usage: krv-voxora-start APP_DATA SHIPPED [TOOL SERVICE_URL PUBLIC_KEY]\n";
        return 2;
    }
    const std::filesystem::path app_data = argv[1];
    std::ostringstream diagnostics;
    SystemClock clock;
    StateStore store(app_data.parent_path() / "launcher_config.json", clock);
    UiTaskQueue ui(diagnostics);
    ThreadSleeper sleeper;
    NoStatus status;
    SpeechGeneration generation{0};
    std::atomic<bool> app_closing{false};
    std::atomic<bool> online{true};
    SpeechContext ctx{store, clock, sleeper, ui, status, generation, app_closing, diagnostics};

    VoxoraComponent voxora({app_data, argv[2]}, std::cout, app_data);
    report("start", voxora);
    if (argc == 3) return 0;

    NoMixer mixer;
    EdgeSpeechEngine engine(ctx, voxora, mixer);
    SpeechWorker worker(ctx, engine, false);
    ComponentUpdater updater(
        {.voxora = voxora,
         .engine = engine,
         .worker = worker,
         .state = store,
         .ui = ui,
         .clock = clock,
         .internet_online = online,
         .app_closing = app_closing,
         .view = status},
        {.tool = argv[3], .install_dir = app_data, .service_url = argv[4], .public_key = argv[5], .ca_bundle = {}});
    updater.start_voxora_auto_update(true);
    if (!updater.wait_job(120)) return 3;
    while (ui.drain_pass() > 0) {
    }
    std::cout << "update: " << updater.update_error() << std::endl;
    report("loaded", voxora);
    return 0;
}
