// The voice component update: the update tool run as a child process against the service
// stand-in, verification of what it is offered, and the running parts afterwards.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <nlohmann/json.hpp>

#include "speech/chat_reading_status.h"
#include "speech/component_history.h"
#include "speech/component_install.h"
#include "speech/component_trial.h"
#include "update_fixture.h"

namespace krv::speech::testing {
namespace {

class UpdateJobTest : public UpdateFixture {
protected:
    // The app-data folder still holds exactly the outdated copy, and it is still the loaded one.
    void expect_old_copy_untouched() {
        EXPECT_EQ(read_bytes(voxora_library_path(install_dir)), read_bytes(voxora_library_path(release_dir("7.2.7"))));
        EXPECT_EQ(read_bytes(install_dir / "voxora.json"), read_bytes(release_dir("7.2.7") / "voxora.json"));
        EXPECT_EQ(std::distance(fs::directory_iterator(install_dir), fs::directory_iterator()), 2);
        EXPECT_EQ(voxora->version_text(), "7.2.7");
        EXPECT_EQ(voxora->reported_version(), "7.2.7");
        EXPECT_FALSE(engine->voxora_ready());
    }
    // One start of the program in a process of its own (it may die loading the component),
    // with an update job after it when `update` is set.
    platform::ChildProcessResult start_program(bool update) {
        platform::ChildProcessRequest request;
        request.program = VOXORA_START_PROGRAM;
        request.args = {install_dir.string(), program_dir.string()};
        if (update) {
            request.args.insert(request.args.end(),
                                {VOXORA_UPDATE_TOOL, "http://127.0.0.1:" + std::to_string(port), keys.public_key});
        }
        request.time_limit_s = 120;
        return platform::run_child_process(request);
    }
    fs::path script(const std::string& name, const std::string& body) {
        const fs::path path = root / name;
        write_bytes(path, "#!/bin/sh\n" + body);
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
};

TEST_F(UpdateJobTest, AnOutdatedCopyIsReplacedAndSpeaksWithoutARestart) {
    publish("7.2.9", "7.2.9");
    ASSERT_EQ(voxora->version_text(), "7.2.7");
    ASSERT_FALSE(engine->voxora_ready());
    set("tts_enabled", true);
    engine->mark_edge_temporary_error("TimeoutError", "timed out");
    ASSERT_GT(engine->edge_blocked_until(), 0.0);

    updater->start_voxora_auto_update(true);
    EXPECT_TRUE(updater->update_in_progress());
    EXPECT_EQ(view.checking, 1);
    updater->start_voxora_auto_update(false);  // a second start while one runs does nothing
    EXPECT_EQ(view.checking, 1);
    ASSERT_TRUE(updater->wait_job(120));
    drain_ui();

    EXPECT_FALSE(updater->update_in_progress());
    EXPECT_EQ(updater->update_error(), "") << service_log.str();
    // The new build itself is loaded (it reports its own version), from the app-data folder;
    // it passed its trial, so the kept old copy and the trial mark are gone: the library, its
    // metadata and the folder's history remain.
    EXPECT_EQ(voxora->version_text(), "7.2.9");
    EXPECT_EQ(voxora->reported_version(), "7.2.9");
    EXPECT_EQ(voxora->loaded_folder(), install_dir);
    EXPECT_EQ(std::distance(fs::directory_iterator(install_dir), fs::directory_iterator()), 3);
    EXPECT_TRUE(fs::exists(install_dir / COMPONENT_HISTORY_FILE));
    EXPECT_EQ(voxora->load_notice(), "");
    EXPECT_TRUE(engine->voxora_ready());
    EXPECT_EQ(engine->edge_version_text(), "7.2.9");
    // The back-off is cleared entirely and, chat reading being on, a warm-up is queued.
    EXPECT_EQ(engine->edge_blocked_until(), 0.0);
    EXPECT_EQ(engine->edge_failure_count(), 0);
    EXPECT_EQ(engine->edge_last_error(), "");
    EXPECT_TRUE(worker->tts_warmup_in_progress());
    EXPECT_EQ(worker->queued(), 1u);
    EXPECT_GE(view.engine_status, 1);
    EXPECT_TRUE(view.notices.empty());  // silent

    // The running parts speak through the new copy.
    ASSERT_TRUE(worker->handle_next_item());
    ASSERT_TRUE(voice.wait_for_ssml(1, std::chrono::seconds(10)));
    EXPECT_EQ(voice.requests().at(0).text, "Sistem hazır.");
    EXPECT_FALSE(worker->tts_warmup_in_progress());
}

TEST_F(UpdateJobTest, AReleaseThatFailsVerificationInstallsNothing) {
    const fs::path stranger_key = root / "stranger.secret";
    write_bytes(stranger_key, make_publisher_keys().secret_key);
    const struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* error;
    } cases[] = {
        {"tampered file",
         [&] {
             publish("7.2.9", "7.2.9");
             const fs::path file = *fs::directory_iterator(components / "files");
             std::string bytes = read_bytes(file);
             bytes[bytes.size() / 2] ^= 0x5a;
             write_bytes(file, bytes);
         },
         "İndirilen dosyanın SHA-256 özeti bildirimdekiyle uyuşmuyor."},
        {"signed by another key", [&] { publish("7.2.9", "7.2.9", stranger_key); },
         "Güncelleme bildiriminin imzası geçersiz."},
        {"wrong size",
         [&] {
             publish("7.2.9", "7.2.9");
             const fs::path file = *fs::directory_iterator(components / "files");
             std::string bytes = read_bytes(file);
             write_bytes(file, bytes.substr(0, bytes.size() - 100));
         },
         "İndirilen dosyanın boyutu bildirimdekiyle uyuşmuyor"},
        {"too old a version", [&] { publish("7.2.9", "7.2.5"); },
         "Sunulan voxora sürümü (7.2.5) desteklenmiyor; en az 7.2.8 gerekli."},
        {"expired", [&] { publish("7.2.9", "7.2.9", {}, "--valid-days 0"); }, MANIFEST_EXPIRED_ERROR},
        {"signed without an expiry",
         [&] {
             publish("7.2.9", "7.2.9");
             auto doc = nlohmann::json::parse(read_bytes(components / "manifest.json"));
             auto text = nlohmann::ordered_json::parse(doc["manifest"].get<std::string>());
             text.erase("expires");
             write_bytes(components / "manifest.json", sign_manifest_text(text.dump(), keys.secret_key));
         },
         "Güncelleme bildirimi eksik ya da bozuk."},
        {"manifest over 1 MiB",
         [&] {
             publish("7.2.9", "7.2.9");
             // Still a valid signed document: only its size is wrong.
             std::string document = read_bytes(components / "manifest.json");
             document.resize(MANIFEST_MAX_DOCUMENT_BYTES + 1, ' ');
             write_bytes(components / "manifest.json", document);
         },
         "Güncelleme bildirimi alınamadı: "},
        {"nothing published", [] {}, "Güncelleme bildirimi alınamadı (HTTP 404)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(components);
        c.prepare();
        view.notices.clear();
        run_update(false);
        EXPECT_EQ(updater->update_error().rfind(c.error, 0), 0u) << updater->update_error();
        ASSERT_EQ(view.notices.size(), 1u);
        EXPECT_EQ(view.notices[0], "Edge TTS otomatik güncellenemedi: " + updater->update_error());
        expect_old_copy_untouched();
    }
}

TEST_F(UpdateJobTest, TheToolNeverInstallsBelowTheInstalledVersion) {
    publish("7.2.9", "7.2.9");
    const auto run_tool = [&](const std::string& installed) {
        const std::string cmd = std::string("'") + VOXORA_UPDATE_TOOL +
                                "' --service http://127.0.0.1:" + std::to_string(port) + " --dest '" +
                                install_dir.string() + "' --public-key " + keys.public_key + " --installed " +
                                installed + " > '" + (root / "out").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        return std::make_pair(WEXITSTATUS(status), platform::last_output_line(read_bytes(root / "out")));
    };
    EXPECT_EQ(run_tool("7.3.0"), std::make_pair(1, std::string("Sunulan voxora sürümü (7.2.9) kurulu sürümden (7.3.0) "
                                                               "eski; sürüm düşürülmez.")));
    expect_old_copy_untouched();
    EXPECT_EQ(run_tool("v7.2.9"), std::make_pair(0, std::string("voxora v7.2.9 zaten güncel.")));
    expect_old_copy_untouched();
}

TEST_F(UpdateJobTest, ANewCopyThatKillsTheProgramWhileLoadingIsUndoneAtTheNextStart) {
    const struct Case {
        const char* build;
        fs::path old_copy;  // where the 7.2.7 copy the program had lies
    } cases[] = {
        {"crash-on-load", install_dir},     // kept aside by the install, put back
        {"crash-on-version", program_dir},  // shipped: the crashing copy is taken away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        for (const auto& folder : {install_dir, program_dir, components}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        copy_release("7.2.7", c.old_copy);
        publish(c.build, "7.3.0");

        // The update installs the release and the reload dies loading it.
        const auto updating = start_program(true);
        ASSERT_EQ(updating.ending, platform::ChildProcessResult::Ending::exited);
        EXPECT_EQ(updating.exit_code, 128 + SIGABRT) << updating.output;

        // The next start finds the trial mark: the old copy is used again, and says so.
        const std::string undone = "7.2.7|" + c.old_copy.string() + "|" + TRIAL_ROLLBACK_NOTICE;
        const auto next = start_program(false);
        EXPECT_EQ(next.exit_code, 0) << next.output;
        EXPECT_NE(next.output.find("start: " + undone + "\n"), std::string::npos) << next.output;
        EXPECT_FALSE(fs::exists(install_dir / TRIAL_MARK_FILE));

        // The release that failed is never installed again; the start after that is clean.
        const auto again = start_program(true);
        EXPECT_EQ(again.exit_code, 0) << again.output;
        EXPECT_NE(again.output.find("start: 7.2.7|" + c.old_copy.string() + "|\n"), std::string::npos) << again.output;
        EXPECT_NE(again.output.find("update: Sunulan voxora sürümü (7.3.0) bu bilgisayarda yüklenemedi; yeniden "
                                    "kurulmaz.\n"),
                  std::string::npos)
            << again.output;
        EXPECT_EQ(read_bytes(voxora_library_path(c.old_copy)), read_bytes(voxora_library_path(release_dir("7.2.7"))));
        for (const auto& entry : fs::directory_iterator(install_dir)) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "libvoxora.so" || name == "voxora.json" || name == COMPONENT_HISTORY_FILE) << name;
        }
    }
}

TEST_F(UpdateJobTest, WithNoCopyLoadedNoReleaseBelowTheHighestEverInstalledIsInstalled) {
    publish("7.2.9", "7.2.9");
    run_update(true);
    ASSERT_EQ(voxora->version_text(), "7.2.9");
    // The copy goes (a cleaner, the user): the program has none loaded and says so to the tool.
    fs::remove(voxora_library_path(install_dir));
    fs::remove(install_dir / "voxora.json");
    voxora->reload();
    ASSERT_FALSE(voxora->present());

    publish("7.2.9", "7.2.8");  // an older signed release served again
    run_update(true);
    EXPECT_EQ(updater->update_error(),
              "Sunulan voxora sürümü (7.2.8) daha önce kurulan sürümden (7.2.9) eski; sürüm düşürülmez.");
    EXPECT_FALSE(voxora->present());
    EXPECT_FALSE(fs::exists(voxora_library_path(install_dir)));
}

TEST_F(UpdateJobTest, ACopyOtherUsersCouldChangeIsNotLoaded) {
    publish("7.2.9", "7.2.9");
    run_update(true);
    ASSERT_EQ(voxora->loaded_folder(), install_dir);
    copy_release("7.2.7", program_dir);  // the shipped copy is all that is left then
    const fs::path library = voxora_library_path(install_dir);
    const fs::path metadata = install_dir / "voxora.json";
    const struct Case {
        fs::path path;
        std::function<void()> change;
        const char* reason;
    } cases[] = {
        {install_dir, [&] { ::chmod(install_dir.c_str(), 0775); }, "başka kullanıcılarca değiştirilebilir."},
        {install_dir, [&] { ::chmod(install_dir.c_str(), 0757); }, "başka kullanıcılarca değiştirilebilir."},
        {library, [&] { ::chmod(library.c_str(), 0646); }, "başka kullanıcılarca değiştirilebilir."},
        {metadata, [&] { ::chmod(metadata.c_str(), 0664); }, "başka kullanıcılarca değiştirilebilir."},
        {install_dir, [&] { ASSERT_EQ(::chown(install_dir.c_str(), 65534, 65534), 0); }, "başka bir kullanıcıya ait."},
        {library, [&] { ASSERT_EQ(::chown(library.c_str(), 65534, 65534), 0); }, "başka bir kullanıcıya ait."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string() + " " + c.reason);
        struct stat before {};
        ASSERT_EQ(::stat(c.path.c_str(), &before), 0);
        if (std::string(c.reason).find("ait") != std::string::npos && ::geteuid() != 0) continue;  // needs root
        c.change();
        voxora->reload();  // as at the next start
        updater->measure_component_version();
        EXPECT_EQ(voxora->loaded_folder(), program_dir);
        EXPECT_EQ(voxora->load_notice(), "Edge TTS bileşeni yüklenmedi: " + c.path.string() + " " + c.reason);
        EXPECT_EQ(engine_status_text({.component_ready = voxora->supported(), .load_notice = voxora->load_notice()}),
                  (StatusText{voxora->load_notice(), STATUS_ERROR_COLOUR}));
        ::chmod(c.path.c_str(), before.st_mode & 07777);
        ASSERT_EQ(::chown(c.path.c_str(), before.st_uid, before.st_gid), 0);
        voxora->reload();
        EXPECT_EQ(voxora->loaded_folder(), install_dir);
        EXPECT_EQ(voxora->load_notice(), "");
    }
}

TEST_F(UpdateJobTest, HowTheToolEndedGivesTheErrorText) {
    const struct Case {
        const char* name;
        std::string body;
        std::string error;
    } cases[] = {
        {"hangs", "echo başladı\nsleep 30\n", UPDATE_TIMEOUT_ERROR},
        {"fails with output", "echo ilk satır\necho 'son satır'\necho\nexit 3\n", "son satır"},
        {"fails with a long line", "printf '%0300d\\n' 7\nexit 1\n", std::string(220, '0')},
        {"fails silently", "exit 4\n", "krv-voxora-update çıkış kodu: 4"},
        {"succeeds without installing", "exit 0\n", "Güncelleme tamamlandı ancak voxora sürümü 7.2.7."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_updater(script("tool.sh", c.body), /*time_limit_s=*/1.0);
        const auto started = std::chrono::steady_clock::now();
        run_update(true);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(updater->update_error(), c.error);
        EXPECT_TRUE(view.notices.empty());
        expect_old_copy_untouched();
    }

    make_updater(root / "no-such-tool");
    run_update(true);
    EXPECT_EQ(updater->update_error().rfind("OSError: no-such-tool başlatılamadı", 0), 0u) << updater->update_error();

    // Without any component, a tool that reports success leaves the version unreadable.
    fs::remove_all(install_dir);
    voxora->reload();
    make_updater(script("tool.sh", "exit 0\n"));
    run_update(true);
    EXPECT_EQ(updater->update_error(), "Güncelleme tamamlandı ancak voxora sürümü okunamadı.");
}

TEST_F(UpdateJobTest, OfflineStartsAndTheRetryBackOff) {
    int runs = 0;
    bool succeed = false;
    const auto runner = [&](const platform::ChildProcessRequest&) {
        ++runs;
        // Installed the way the tool installs (never over the loaded file in place).
        if (succeed) install_component(install_dir, read_bytes(voxora_library_path(release_dir("7.2.9"))), "7.2.9");
        platform::ChildProcessResult r;
        r.ending = platform::ChildProcessResult::Ending::exited;
        r.exit_code = succeed ? 0 : 1;
        r.output = "Güncelleme sunucusuna ulaşılamadı.\n";
        return r;
    };
    make_updater(VOXORA_UPDATE_TOOL, 60.0, runner);

    online = false;
    updater->start_voxora_auto_update(true);
    EXPECT_TRUE(view.notices.empty());
    updater->start_voxora_auto_update(false);
    EXPECT_EQ(view.notices, std::vector<std::string>{UPDATE_OFFLINE_NOTICE});
    EXPECT_FALSE(updater->update_in_progress());
    EXPECT_EQ(runs, 0);

    // Failed silent jobs are retried after 5 s, then 10 s, 20 s ... at most 5 min apart.
    online = true;
    run_update(true);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(updater->update_error(), "Güncelleme sunucusuna ulaşılamadı.");
    const double waits[] = {5, 10, 20, 40, 80, 160, 300, 300};
    for (double wait : waits) {
        SCOPED_TRACE(wait);
        const int before = runs;
        EXPECT_DOUBLE_EQ(updater->silent_retry_wait(), wait);
        clock.advance(wait - 0.5);
        run_update(true);
        EXPECT_EQ(runs, before) << "too early";
        EXPECT_EQ(updater->update_error(), "Güncelleme sunucusuna ulaşılamadı.");  // still shown meanwhile
        clock.advance(0.5);
        run_update(true);
        EXPECT_EQ(runs, before + 1);
    }
    // The user's voice test does not wait, and starts the back-off afresh.
    run_update(false);
    EXPECT_EQ(runs, 10);
    EXPECT_DOUBLE_EQ(updater->silent_retry_wait(), 5.0);

    succeed = true;
    run_update(false);
    EXPECT_EQ(updater->update_error(), "");
    EXPECT_EQ(updater->silent_retry_wait(), 0.0);
    EXPECT_EQ(view.notices.back(), "Edge Türkçe ses hazır • voxora 7.2.9");
    EXPECT_TRUE(engine->voxora_ready());
    EXPECT_FALSE(worker->tts_warmup_in_progress());  // chat reading is off: no warm-up
}

}  // namespace
}  // namespace krv::speech::testing
