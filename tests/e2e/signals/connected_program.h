#pragma once
// The program's own main path as a child process, signed in and connected to a simulated
// room: the fixture of the tests that end it from outside (signals, the window's close control).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "e2e/program_fixture.h"
#include "gift_events.h"
#include "live_sim_server.h"
#include "support/child_program.h"
#include "support/temp_folder.h"

namespace {

using F = krv::livesim::TimedFrame;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The program as a child process with its own stdout pipe.
class ProgramProcess : public krv::testing::ChildProgram {
public:
    using Env = std::vector<std::pair<std::string, std::string>>;
    // `env` comes on top of the defaults (offscreen, SDL's disk audio in `dir`).
    ProgramProcess(const fs::path& dir, int service_port, const std::string& live_url, const std::string& room = "oda",
                   const Env& env = {})
        : ChildProgram({KRV_SIGNAL_CHILD, room}, _environment(dir, service_port, live_url, env)) {}

private:
    static std::vector<std::string> _environment(const fs::path& dir, int service_port, const std::string& live_url,
                                                 const Env& env) {
        std::vector<std::string> changes = {"APPDATA=" + dir.string(),
                                            "KRV_SERVICE_URL=http://127.0.0.1:" + std::to_string(service_port),
                                            "KRV_TIKTOK_PROBE_URL=http://127.0.0.1:9/",
                                            "KRV_LIVE_URL=" + live_url,
                                            std::string("KRV_RESOURCE_DIR=") + KRV_TEST_RESOURCES,
                                            "QT_QPA_PLATFORM=offscreen",
                                            "SDL_AUDIODRIVER=disk",
                                            "SDL_DISKAUDIOFILE=" + (dir / "audio.raw").string()};
        for (const auto& [name, value] : env) changes.push_back(name + "=" + value);
        return krv::testing::environment_with(changes);
    }
};

class ConnectedProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = krv::testing::make_temp_folder("e2e-end");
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
