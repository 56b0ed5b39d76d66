#pragma once
// The program's own main path as a child process, signed in and connected to a simulated
// room: the fixture of the tests that end it from outside (signals, the window's close control).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "gift_events.h"
#include "live_sim_server.h"
#include "program_fixture.h"

namespace {

using F = krv::livesim::TimedFrame;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program as a child process with its own stdout pipe.
class ProgramProcess {
public:
    using Env = std::vector<std::pair<std::string, std::string>>;
    // `env` comes on top of the defaults (offscreen, SDL's disk audio in `dir`).
    ProgramProcess(const fs::path& dir, int service_port, const std::string& live_url, const std::string& room = "oda",
                   const Env& env = {}) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the test
            ::dup2(fds[1], STDOUT_FILENO);
            ::close(fds[0]);
            ::close(fds[1]);
            ::setenv("APPDATA", dir.c_str(), 1);
            ::setenv("KRV_SERVICE_URL", ("http://127.0.0.1:" + std::to_string(service_port)).c_str(), 1);
            ::setenv("KRV_TIKTOK_PROBE_URL", "http://127.0.0.1:9/", 1);
            ::setenv("KRV_LIVE_URL", live_url.c_str(), 1);
            ::setenv("KRV_RESOURCE_DIR", KRV_TEST_RESOURCES, 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("SDL_AUDIODRIVER", "disk", 1);
            ::setenv("SDL_DISKAUDIOFILE", (dir / "audio.raw").c_str(), 1);
            for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
            ::execl(KRV_SIGNAL_CHILD, KRV_SIGNAL_CHILD, room.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        _out = fds[0];
    }
    ~ProgramProcess() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_out >= 0) ::close(_out);
    }

    // Reads the child's output until `line` appears or `seconds` pass.
    bool wait_for_line(const std::string& line, int seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (output.find(line + "\n") == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{_out, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const auto n = ::read(_out, buffer, sizeof buffer);
            if (n <= 0) return false;
            output.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    // Waits up to `seconds` for the child to end; its wait status, or nothing when it still runs.
    std::optional<int> wait_exit(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return status;
            }
            ::usleep(10000);
        } while (std::chrono::steady_clock::now() < until);
        return std::nullopt;
    }

    pid_t pid() const { return _pid; }
    std::string output;

private:
    pid_t _pid = -1;
    int _out = -1;
};

class ConnectedProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("krv-e2e-end-" + std::to_string(::getpid()));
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
        // A room that stays open and quiet.
        sim.add_scenario_room("sessiz", {F{0.1, F::Action::send, krv::livesim::connect_message()},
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
