// kill, Ctrl+C and a session's log-out end the program through its normal close path, even
// after its audio has started: connected to a room, a gift's sound playing, the signal ends
// the process within 2 s with exit code 0 and the state file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "gift_events.h"
#include "live_sim_server.h"
#include "program_fixture.h"
#include "support/child_program.h"

namespace {

using F = krv::livesim::TimedFrame;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program as a child process with its own stdout pipe.
krv::testing::ChildProgram start_program(const fs::path& dir, int service_port, const std::string& live_url) {
    return krv::testing::ChildProgram(
        {KRV_SIGNAL_CHILD, "oda"},
        krv::testing::environment_with(
            {"APPDATA=" + dir.string(), "KRV_SERVICE_URL=http://127.0.0.1:" + std::to_string(service_port),
             "KRV_TIKTOK_PROBE_URL=http://127.0.0.1:9/", "KRV_LIVE_URL=" + live_url,
             std::string("KRV_RESOURCE_DIR=") + KRV_TEST_RESOURCES, "QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=disk",
             "SDL_DISKAUDIOFILE=" + (dir / "audio.raw").string()}));
}

class QuitSignalTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("krv-e2e-signal-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Korvane");
        port = free_port();
        service = start_service_with_account(dir, port);
        ASSERT_NE(service, nullptr);
        std::ofstream(dir / "Korvane" / "launcher_config.json") << R"json({
  "actions": [{"id": "a1", "name": "Gül", "enabled": true, "keys": "", "sound": "coin-pickup.mp3", "sound_volume": 80}],
  "mappings": [{"id": "m1", "trigger_type": "Hediye", "gift_key": "Rose|1|eba3a9bb|Rose-1-eba3a9bb.png",
                "gift_name": "Rose (1)", "action_id": "a1"}]
})json";
        // One gift, then a room that stays open: the sound plays while the program is connected.
        sim.add_scenario_room("oda", {F{0.1, F::Action::send, krv::livesim::connect_message()},
                                      F{0.5, F::Action::send, single_rose(1, "ayse")},
                                      F{300.0, F::Action::send, krv::livesim::end_message()}});
        sim.start();
    }
    void TearDown() override {
        sim.stop();
        service.reset();
        fs::remove_all(dir);
    }

    fs::path dir;
    int port = 0;
    std::unique_ptr<ServiceProcess> service;
    std::ostringstream sim_log;
    krv::livesim::LiveSimServer sim{sim_log};
};

}  // namespace

TEST_P(QuitSignalTest, EndsTheConnectedProgramPlayingASoundWithinTwoSeconds) {
    const int signo = GetParam();
    auto program = start_program(dir, port, sim.base_url());
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.wait_for_line("READY", 60)) << program.output;
    EXPECT_GT(fs::file_size(dir / "audio.raw"), 0u) << "the sound should have opened the audio output";
    const std::string state_before = read_file(dir / "Korvane" / "launcher_config.json");

    ASSERT_EQ(::kill(program.pid(), signo), 0);
    const auto status = program.wait_exit(2.0);
    ASSERT_TRUE(status.has_value()) << strsignal(signo) << ": still running 2 s later\n" << program.output;
    ASSERT_TRUE(WIFEXITED(*status)) << strsignal(signo) << ": ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);

    // Nothing is saved at the end: the state file is the one the program wrote at start-up.
    const std::string state_after = read_file(dir / "Korvane" / "launcher_config.json");
    EXPECT_EQ(state_after, state_before);
    const auto parsed = nlohmann::json::parse(state_after, nullptr, false);
    ASSERT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed["actions"][0]["name"], "Gül");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, QuitSignalTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const ::testing::TestParamInfo<int>& info) {
        return std::string(info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
    });
