/*
 * Builds a complete update scene in a temporary folder: a component service on its own thread, a
 * fake voice service, and the loader, engine, worker and updater wired to them. A test usually
 * calls publish() to put a signed release in the components folder, then run_update(), which
 * starts the job, waits for it and runs its completion on the test's thread. Only after that are
 * the update error and the view's records settled. Both the voice address and the server thread
 * outlive a single call, so TearDown has to undo them.
 */
#pragma once
// The chat-reading parts of the program around a voice component update: an outdated copy
// (7.2.7) in the app-data folder, nothing shipped beside the program, the service stand-in
// serving the releases a test publishes, and the fake voice service answering syntheses.
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <thread>

#include "core/file_bytes.h"
#include "fakes/voice/fake_voice_service.h"
#include "service/component_store.h"
#include "service/server.h"
#include "speech/component_manifest.h"
#include "speech/component_update.h"
#include "unit/speech/speech_fixture.h"

namespace krv::speech::testing {

namespace fs = std::filesystem;

// A missing file reads as an empty string, so a comparison does not tell the two apart.
inline std::string read_bytes(const fs::path& path) {
    return read_file_bytes(path).value_or(std::string());
}

// Replaces the whole content. The temporary stream closes at the end of the statement, so the
// bytes are in the file when this returns.
inline void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline fs::path release_dir(const char* version) {
    return fs::path(VOXORA_RELEASES_DIR) / version;
}

// The program side has no mixer: only warm-ups (which play nothing) are spoken here.
class NoMixer final : public SpeechMixer {
public:
    bool available() override { return false; }
    std::optional<int> play_once(const fs::path&, double) override { return std::nullopt; }
    bool busy(int) override { return false; }
    void halt(int) override {}
    void release(int) override {}
};

// Keeps the notices in order and counts the other calls, so a test can tell a silent job, which
// gives no notice, from one the user asked for.
class RecordingUpdateView final : public ComponentUpdateView {
public:
    void notify(const std::string& text) override { notices.push_back(text); }
    void show_update_checking() override { ++checking; }
    void update_tts_engine_status() override { ++engine_status; }
    std::vector<std::string> notices;
    int checking = 0;
    int engine_status = 0;
};

class UpdateFixture : public SpeechFixture {
protected:
    void SetUp() override {
        root = dir / "update";
        install_dir = root / "appdata" / "voxora";
        program_dir = root / "program";
        components = root / "components";
        fs::create_directories(install_dir);
        fs::create_directories(program_dir);
        // Needs install_dir to exist already, as copying a file does not create its folder.
        copy_release("7.2.7", install_dir);
        keys = make_publisher_keys();
        secret_key_file = root / "publisher.secret";
        write_bytes(secret_key_file, keys.secret_key + "\n");
        ::chmod(secret_key_file.c_str(), 0600);
        ::setenv("KRV_VOICE_URL", voice.url().c_str(), 1);

        service::ServiceConfig config;
        config.db_path = (root / "service.sqlite").string();
        // Port 0 asks for a free port. bind() returns the real one, which make_updater() puts into
        // the service address, so binding has to come before the updater is built.
        config.port = 0;
        config.components_dir = components.string();
        server = std::make_unique<service::ServiceServer>(config, clock, service_log);
        port = server->bind();
        ASSERT_GT(port, 0);
        // run() occupies its thread until stop(). The loop below waits until the server reports
        // that it is running, so no test starts a job too early.
        server_thread = std::thread([this] { server->run(); });
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));

        // The order of the folders matters: a usable copy in install_dir wins, and program_dir is
        // the fallback.
        voxora = std::make_unique<VoxoraComponent>(std::vector<fs::path>{install_dir, program_dir}, diagnostics,
                                                   install_dir);
        engine = std::make_unique<EdgeSpeechEngine>(ctx, *voxora, mixer, dir);
        // With false the queue is not worked off in the background: a test can look at a queued
        // warm-up and then run it with handle_next_item().
        worker = std::make_unique<SpeechWorker>(ctx, *engine, false);
        make_updater(VOXORA_UPDATE_TOOL);
    }
    void TearDown() override {
        // Goes against the order of building, since the updater was given the worker, the engine
        // and the loader, and the worker was given the engine.
        updater.reset();
        worker.reset();
        engine.reset();
        voxora.reset();
        // Has to precede the join, which would otherwise wait for a run() that does not return.
        server->stop();
        server_thread.join();
        ::unsetenv("KRV_VOICE_URL");
    }

    // Takes the library and its metadata together, as the version tests compare both files with
    // the release.
    void copy_release(const char* version, const fs::path& folder) {
        fs::copy_file(voxora_library_path(release_dir(version)), voxora_library_path(folder),
                      fs::copy_options::overwrite_existing);
        fs::copy_file(release_dir(version) / "voxora.json", folder / "voxora.json",
                      fs::copy_options::overwrite_existing);
    }

    // A job started the way the program starts it, with `run_child` standing in for the
    // child process when given.
    void make_updater(const fs::path& tool, double time_limit_s = 60.0,
                      ComponentUpdater::ChildRunner run_child = platform::run_child_process) {
        // Without this the new updater would be built while the old one still held the same parts,
        // because assignment destroys the old object last.
        updater.reset();
        updater = std::make_unique<ComponentUpdater>(
            ComponentUpdater::Deps{.voxora = *voxora,
                                   .engine = *engine,
                                   .worker = *worker,
                                   .state = store,
                                   .ui = ui,
                                   .clock = clock,
                                   .internet_online = online,
                                   .app_closing = app_closing,
                                   .view = view,
                                   .run_child = std::move(run_child)},
            ComponentUpdateSettings{.tool = tool,
                                    .install_dir = install_dir,
                                    .service_url = "http://127.0.0.1:" + std::to_string(port),
                                    .public_key = keys.public_key,
                                    .time_limit_s = time_limit_s});
        updater->measure_component_version();
    }

    // Publishes a built release with the publisher's command, as the maker would.
    void publish(const char* build, const std::string& version, const fs::path& key_file = {},
                 const std::string& more_options = {}) {
        // The build and the version are separate: publish("7.2.9", "7.2.5") signs the 7.2.9
        // library as 7.2.5. An empty key_file means the fixture's own key. The extra options stay
        // unquoted so that the shell splits "--valid-days 0" into two arguments.
        const std::string cmd = std::string("'") + KRV_SERVICE_BIN + "' voxora publish --file '" +
                                voxora_library_path(release_dir(build)).string() + "' --version " + version +
                                " --signing-key '" + (key_file.empty() ? secret_key_file : key_file).string() +
                                "' --components '" + components.string() + "' " + more_options + " >/dev/null";
        // A fatal failure here leaves only this helper; the calling test goes on.
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

    // Starts a job and runs its completion on this (the UI) thread.
    void run_update(bool silent) {
        // When the retry back-off holds a silent start back, no job runs; the wait still succeeds
        // and the earlier error stays in place.
        updater->start_voxora_auto_update(silent);
        ASSERT_TRUE(updater->wait_job(120));
        drain_ui();
    }

    fs::path root, install_dir, program_dir, components, secret_key_file;
    PublisherKeys keys;
    std::ostringstream service_log;
    std::unique_ptr<service::ServiceServer> server;
    std::thread server_thread;
    int port = 0;
    fakes::FakeVoiceService voice;
    NoMixer mixer;
    RecordingUpdateView view;
    // Read by the updater when a job is started; a test sets it to false to play a machine without
    // a connection.
    std::atomic<bool> online{true};
    std::unique_ptr<VoxoraComponent> voxora;
    std::unique_ptr<EdgeSpeechEngine> engine;
    std::unique_ptr<SpeechWorker> worker;
    std::unique_ptr<ComponentUpdater> updater;
};

}  // namespace krv::speech::testing
