// The state file and the app-data folder through the program's own start-up and the user's
// edits. A file the program cannot read and a folder it cannot write need a user other than
// the test's (root reads and writes anything): those runs start the program as `nobody`.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "e2e/program_fixture.h"
#include "support/child_program.h"
#include "support/temp_folder.h"

namespace {

using krv::testing::ChildProgram;

constexpr uid_t NOBODY = 65534;
constexpr const char* SETPRIV = "/usr/bin/setpriv";

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct stat stat_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st;
}

unsigned mode_of(const fs::path& p) {
    return stat_of(p).st_mode & 07777;
}

void chown_tree(const fs::path& p, uid_t uid) {
    ::lchown(p.c_str(), uid, uid);
    if (fs::is_directory(p) && !fs::is_symlink(p)) {
        for (const auto& e : fs::directory_iterator(p)) chown_tree(e.path(), uid);
    }
}

const std::string STATE = R"json({
  "actions": [{"id": "a1", "name": "Gül", "enabled": true, "keys": "", "sound": "Ses Yok", "sound_volume": 80}],
  "mappings": [],
  "settings": {"tiktok_username": "yayinci"}
})json";

class StateFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = krv::testing::make_temp_folder("e2e-state");
        app_data = dir / "Korvane";
        state_file = app_data / "launcher_config.json";
        fs::create_directories(app_data);
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The service stand-in with the program's remembered sign-in, so the dashboard comes up.
    void sign_in_ready() {
        port = free_port();
        service = start_service_with_account(dir, port);
        ASSERT_NE(service, nullptr);
    }
    // The program as `user` (the test's own user when it is -1); its step files go in `dir`.
    std::unique_ptr<ChildProgram> start(int user = -1) {
        std::vector<std::string> argv = {KRV_STATE_CHILD, dir.string()};
        if (user >= 0) {
            const std::string id = std::to_string(user);
            argv.insert(argv.begin(),
                        {SETPRIV, "--reuid=" + id, "--regid=" + id, "--clear-groups", "--pdeathsig=SIGKILL", "--"});
        }
        return std::make_unique<ChildProgram>(
            argv,
            krv::testing::environment_with({"APPDATA=" + dir.string(), "HOME=" + dir.string(),
                                            "KRV_SERVICE_URL=http://127.0.0.1:" + std::to_string(port),
                                            "KRV_TIKTOK_PROBE_URL=http://127.0.0.1:9/",
                                            std::string("KRV_RESOURCE_DIR=") + KRV_TEST_RESOURCES,
                                            "QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR"}));
    }
    void step(int n) { std::ofstream(dir / ("step" + std::to_string(n))).put('\n'); }
    static bool can_switch_user() { return ::geteuid() == 0 && ::access(SETPRIV, X_OK) == 0; }

    fs::path dir, app_data, state_file;
    int port = 9;
    std::unique_ptr<ServiceProcess> service;
};

}  // namespace

// A state file the program may not read could not be copied aside either: the program warns,
// keeps warning on the dashboard, and leaves the file exactly as it was through the start-up
// save and an edit.
TEST_F(StateFilesTest, AStateFileThatCannotBeReadIsNeverReplaced) {
    if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run the program as another user";
    sign_in_ready();
    std::ofstream(state_file) << STATE;
    chown_tree(app_data, NOBODY);
    ::chown(state_file.c_str(), 0, 0);
    fs::permissions(state_file, fs::perms::owner_read | fs::perms::owner_write);

    auto program = start(NOBODY);
    ASSERT_TRUE(program->wait_for_line("DASHBOARD", 60)) << program->output;
    EXPECT_TRUE(
        program->wait_for_line("POPUP Uyarı|Ayar dosyası okunamadı. Bu oturumdaki değişiklikler kaydedilmeyecek.", 20))
        << program->output;
    EXPECT_TRUE(program->wait_for_line("NOTICE AYARLAR KAYDEDİLMİYOR — Ayar dosyası okunamadı.", 20))
        << program->output;
    step(1);
    ASSERT_TRUE(program->wait_for_line("EDITED 1", 20)) << program->output;

    EXPECT_EQ(read_file(state_file), STATE);
    EXPECT_EQ(stat_of(state_file).st_uid, 0u);
    EXPECT_EQ(mode_of(state_file), 0600u);
    for (const auto& e : fs::directory_iterator(app_data)) {
        EXPECT_EQ(e.path().filename().string().find("launcher_config.json.tmp"), std::string::npos) << e.path();
    }
}

// A save into a folder that has become read-only fails: the notice says so, the change lives on
// in memory, and the next save that works writes it and takes the notice away.
TEST_F(StateFilesTest, AFailedSaveIsShownUntilASaveWorks) {
    if (!can_switch_user()) GTEST_SKIP() << "needs root and setpriv to run the program as another user";
    sign_in_ready();
    std::ofstream(state_file) << STATE;
    chown_tree(app_data, NOBODY);

    auto program = start(NOBODY);
    ASSERT_TRUE(program->wait_for_line("DASHBOARD", 60)) << program->output;
    const std::string started = read_file(state_file);
    fs::permissions(app_data, fs::perms::owner_read | fs::perms::owner_exec);
    step(1);
    ASSERT_TRUE(program->wait_for_line("EDITED 1", 20)) << program->output;
    EXPECT_TRUE(program->wait_for_line("NOTICE AYARLAR KAYDEDİLEMEDİ — Değişiklik yalnız bu oturumda geçerli.", 20))
        << program->output;
    EXPECT_EQ(read_file(state_file), started);

    fs::permissions(app_data, fs::perms::owner_all);
    step(2);
    ASSERT_TRUE(program->wait_for_line("EDITED 2", 20)) << program->output;
    // An empty notice line after the good save (not one left by some earlier notice's clearing).
    const auto edited = program->output.find("EDITED 2\n");
    for (int s = 0; s < 20 && program->output.find("\nNOTICE \n", edited) == std::string::npos; ++s) {
        program->wait_for_line_starting("\x01", 1);  // no such line: reads for a second
    }
    EXPECT_NE(program->output.find("\nNOTICE \n", edited), std::string::npos) << program->output;
    const auto saved = nlohmann::json::parse(read_file(state_file), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["settings"]["tts_read_username"], true) << "the failed change was kept in memory";
    EXPECT_EQ(saved["settings"]["tts_spam_filter"], true);
}

// Files an earlier version left readable by everyone are made private at start, and the state
// file, a link to a file the user made read-only, is saved through the link keeping that mode.
TEST_F(StateFilesTest, TheAppDataFolderAndItsFilesAreTheOwnersAlone) {
    fs::permissions(app_data, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    std::ofstream(app_data / "config.json") << R"({"email": "yayinci@krv.local", "password": "eski"})";
    fs::permissions(app_data / "config.json",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(dir / "yedek");
    std::ofstream(dir / "yedek" / "ayarlar.json") << STATE;
    fs::permissions(dir / "yedek" / "ayarlar.json", fs::perms::owner_read);
    fs::create_symlink("../yedek/ayarlar.json", state_file);

    auto program = start();
    ASSERT_TRUE(program->wait_for_line_starting("[KRV APP] sound pack:", 60)) << program->output;

    EXPECT_EQ(mode_of(app_data), 0700u);
    EXPECT_EQ(mode_of(app_data / "config.json"), 0600u);
    ASSERT_TRUE(fs::is_symlink(state_file)) << "the link was replaced by a file";
    EXPECT_EQ(mode_of(dir / "yedek" / "ayarlar.json"), 0400u);
    const auto saved = nlohmann::json::parse(read_file(dir / "yedek" / "ayarlar.json"), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["actions"][0]["name"], "Gül");
    EXPECT_TRUE(saved["settings"].contains("tts_blocked_terms")) << "the start-up save did not reach the file";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "yedek"), fs::directory_iterator()), 1);
}
