// krv-live-sim: serves simulated live rooms on a loopback port.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "live_sim_server.h"
#include "scenario.h"

namespace {

// The defaults are written out by hand. When one changes in main or GeneratorOptions, this text
// has to change with it.
constexpr const char* USAGE = R"(usage: krv-live-sim [options]
  --port N              port on 127.0.0.1 (default 8766; 0 picks a free one)
  --room NAME           a room of generated traffic (repeatable)
  --scenario NAME=FILE  a room played from a scenario file (repeatable)
  --offline NAME        a user that exists but is not live (repeatable)
  --seed N              seed of the generated traffic (default 1)
  --rate R              new viewer actions per second in generated rooms (default 4)
  --connect-delay S     seconds before the connect message in generated rooms (default 0.5)
  --duration S          generated rooms end after S seconds (default: never)
  --duplicates P        share of frames delivered twice, 0..1 (default 0.08)
Any other name is a user that does not exist. The bound address is printed as
"listening on ws://127.0.0.1:PORT"; SIGINT or SIGTERM stops the simulator.
)";

// Exit code 2 marks a wrong command line; failures while loading rooms or starting the server
// return 1.
[[noreturn]] void fail(const std::string& message) {
    std::cerr << "krv-live-sim: " << message << "\n" << USAGE;
    std::exit(2);
}

double to_number(std::string_view option, const std::string& text) {
    try {
        std::size_t used = 0;
        double v = std::stod(text, &used);
        // stod stops at the first character it cannot read, so the length check refuses "4x",
        // where it used 1 of 2 characters. NaN fails the comparison with 0.
        if (used == text.size() && v >= 0) return v;
    } catch (const std::exception&) {
    }
    fail(std::string(option) + " needs a number >= 0, got '" + text + "'");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace krv::livesim;
    std::vector<std::string> args(argv + 1, argv + argc);
    long port = 8766;
    GeneratorOptions generated;
    std::vector<std::string> generated_rooms, offline_users;
    std::vector<std::pair<std::string, std::string>> scenarios;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            std::cout << USAGE;
            return 0;
        }
        // All options apart from help take a value, so a last argument without one is an error
        // whatever its name.
        if (i + 1 >= args.size()) fail("unknown option or missing value: " + a);
        const std::string& v = args[++i];
        if (a == "--port") {
            double p = to_number(a, v);
            // The range is tested first so that the cast to long is valid. The cast then exposes
            // fractions: 80.5 becomes 80 and no longer matches.
            if (p > 65535 || p != static_cast<long>(p)) fail("--port needs 0..65535");
            port = static_cast<long>(p);
        } else if (a == "--room") {
            generated_rooms.push_back(v);
        } else if (a == "--offline") {
            offline_users.push_back(v);
        } else if (a == "--scenario") {
            auto eq = v.find('=');
            // Splits at the first equals sign, so the file name may contain more: "demo=a=b.txt"
            // is room demo with file a=b.txt. An empty name is refused.
            if (eq == std::string::npos || eq == 0) fail("--scenario needs NAME=FILE");
            scenarios.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--seed") {
            generated.seed = static_cast<std::uint64_t>(to_number(a, v));
        } else if (a == "--rate") {
            generated.actions_per_s = to_number(a, v);
            // to_number lets 0 through, which a rate cannot be.
            if (generated.actions_per_s <= 0) fail("--rate needs a number > 0");
        } else if (a == "--connect-delay") {
            generated.connect_delay_s = to_number(a, v);
        } else if (a == "--duration") {
            generated.end_after_s = to_number(a, v);
        } else if (a == "--duplicates") {
            generated.duplicate_share = to_number(a, v);
            if (generated.duplicate_share > 1) fail("--duplicates needs 0..1");
        } else {
            fail("unknown option " + a);
        }
    }

    // Block the stop signals before any thread starts, then wait for one on this thread.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // New threads inherit this mask, so the serving thread will not take the signal and it stays
    // pending for sigwait below.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    LiveSimServer server(std::cout);
    try {
        // Rooms are added after all options are read, so --seed or --rate applies to generated
        // rooms named earlier on the command line too. If a name is given twice, the later loop
        // wins: a scenario replaces an offline user, which replaces a generated room.
        for (const auto& name : generated_rooms) server.add_generated_room(name, generated);
        for (const auto& name : offline_users) server.add_offline_user(name);
        for (const auto& [name, path] : scenarios) server.add_scenario_room(name, load_scenario_file(path));
        server.start(static_cast<std::uint16_t>(port));
    } catch (const std::exception& e) {
        std::cerr << "krv-live-sim: " << e.what() << "\n";
        return 1;
    }
    // Printed after start() so that port 0 shows the real number, and flushed so that a program
    // reading the output through a pipe sees it at once.
    std::cout << "listening on " << server.base_url() << std::endl;
    int signal = 0;
    sigwait(&stop_signals, &signal);
    server.stop();
    return 0;
}
