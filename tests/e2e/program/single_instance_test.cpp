// The shipped program started twice on one app-data folder: the second start brings the first
// copy forward and ends without touching the folder; a lock left by a killed copy is taken
// over; a folder where no lock can be made still lets the program start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "e2e/program_fixture.h"
#include "support/child_program.h"
#include "support/temp_folder.h"
#include "support/xvfb_display.h"  // last: Xlib's macros

namespace {

using krv::testing::ChildProgram;

const std::string ALREADY_RUNNING_LINE = "[KRV APP] KRV VANTRO PC zaten çalışıyor; açık pencere öne getirildi.";
const std::string ASKED_FORWARD_LINE = "[KRV APP] another start asked this copy to bring its window forward";
// The last line of the start-up report: the launcher is built and its event loop is next.
const std::string STARTED_LINE = "[KRV APP] voice component: ";

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a rewrite would change even with the same bytes: the file's inode and time stamp.
std::string file_identity(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + bytes_of(p);
}

// Reads an ended program's output to its end.
void read_to_end(ChildProgram& program) {
    program.wait_for_line_starting(std::string(1, '\0'), 5);
}

// Closes a program the way a session's log-out does, so that it removes its socket.
void close_program(ChildProgram& program) {
    ::kill(program.pid(), SIGTERM);
    EXPECT_TRUE(program.wait_exit(10.0).has_value()) << "still running 10 s after SIGTERM";
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = krv::testing::make_temp_folder("e2e-instance");
        fs::create_directories(app_data());
        port = free_port();
        service = start_service_with_account(dir, port);
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override {
        service.reset();
        ::chmod(app_data().c_str(), 0755);
        fs::remove_all(dir);
    }

    fs::path app_data() const { return dir / "Korvane"; }

    // The program itself, on `display` (offscreen when empty); `wrapper` runs it (e.g. as
    // another user).
    std::unique_ptr<ChildProgram> start_program(const std::string& display,
                                                const std::vector<std::string>& wrapper = {}) {
        std::vector<std::string> argv = wrapper;
        argv.push_back(KRV_PROGRAM_BIN);
        std::vector<std::string> env = {"APPDATA=" + dir.string(),
                                        "KRV_SERVICE_URL=http://127.0.0.1:" + std::to_string(port),
                                        "KRV_TIKTOK_PROBE_URL=http://127.0.0.1:9/",
                                        std::string("KRV_RESOURCE_DIR=") + KRV_TEST_RESOURCES, "SDL_AUDIODRIVER=dummy"};
        if (display.empty()) {
            env.push_back("QT_QPA_PLATFORM=offscreen");
        } else {
            env.insert(env.end(), {"QT_QPA_PLATFORM", "DISPLAY=" + display});
        }
        return std::make_unique<ChildProgram>(argv, krv::testing::environment_with(env));
    }

    fs::path dir;
    int port = 0;
    std::unique_ptr<ServiceProcess> service;
};

TEST_F(SingleInstanceTest, ASecondStartBringsTheFirstForwardAndEndsWithoutTouchingTheFolder) {
    if (!krv::testing::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    krv::testing::XvfbDisplay x;
    ASSERT_NE(x.display, nullptr);
    auto first = start_program(x.name);
    ASSERT_TRUE(first->wait_for_line_starting(STARTED_LINE, 60)) << first->output;
    // Signed in (the remembered password is rewritten protected): the first copy's own
    // start-up writes are over.
    ASSERT_TRUE(wait_for(
        [&] { return bytes_of(app_data() / "config.json").find("Uzun-Gizli-Sifre-42") == std::string::npos; }, 30));
    const std::string state_before = file_identity(app_data() / "launcher_config.json");
    ASSERT_NE(state_before, "missing");

    auto second = start_program(x.name);
    const auto status = second->wait_exit(20.0);
    ASSERT_TRUE(status.has_value()) << "the second start still runs: " << second->output;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3) << *status;
    read_to_end(*second);
    EXPECT_EQ(second->output, ALREADY_RUNNING_LINE + "\n");
    EXPECT_TRUE(first->wait_for_line(ASKED_FORWARD_LINE, 10)) << first->output;
    EXPECT_EQ(file_identity(app_data() / "launcher_config.json"), state_before);
    EXPECT_FALSE(first->wait_exit(0).has_value()) << "the first copy ended";
    close_program(*first);
}

TEST_F(SingleInstanceTest, ALockLeftByAKilledCopyIsTakenOver) {
    if (!krv::testing::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    krv::testing::XvfbDisplay x;
    ASSERT_NE(x.display, nullptr);
    {
        auto killed = start_program(x.name);
        ASSERT_TRUE(killed->wait_for_line_starting(STARTED_LINE, 60)) << killed->output;
        ::kill(killed->pid(), SIGKILL);
        ASSERT_TRUE(killed->wait_exit(10.0).has_value());
    }
    ASSERT_TRUE(fs::exists(app_data() / "krv-vantro.lock"));

    auto next = start_program(x.name);
    EXPECT_TRUE(next->wait_for_line_starting(STARTED_LINE, 60)) << next->output;
    EXPECT_EQ(next->output.find("single-copy lock"), std::string::npos) << next->output;
    // The lock it took over is a real one: a further start is turned away.
    auto third = start_program(x.name);
    const auto status = third->wait_exit(20.0);
    ASSERT_TRUE(status.has_value()) << third->output;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 3) << *status << " " << third->output;
    EXPECT_TRUE(next->wait_for_line(ASKED_FORWARD_LINE, 10)) << next->output;
    close_program(*next);
}

TEST_F(SingleInstanceTest, AFolderWhereNoLockCanBeMadeStillLetsTheProgramStart) {
    // Root writes anyway, so the program runs as an unprivileged user when the test is root.
    std::vector<std::string> wrapper;
    if (::geteuid() == 0) wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    ASSERT_EQ(::chmod(app_data().c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    auto program = start_program("", wrapper);
    EXPECT_TRUE(program->wait_for_line("[KRV APP] single-copy lock not made in " + app_data().string() +
                                           " (no permission to write there); starting without the lock",
                                       30))
        << program->output;
    EXPECT_TRUE(program->wait_for_line_starting(STARTED_LINE, 60)) << program->output;
    EXPECT_FALSE(fs::exists(app_data() / "krv-vantro.lock"));
}

}  // namespace
