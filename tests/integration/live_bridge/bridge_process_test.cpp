// The program's side of the live bridge: finding it, starting it as a child, reading the port
// it announces, its failures as texts for the user, restarting it, and stopping it. A small
// shell script stands in for Node.js, so these run without it.
#include "live/bridge_process.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "live/live_clients.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using krv::live::BridgeLaunch;
using krv::live::BridgeProcess;
using krv::live::ClientUnavailable;
using krv::live::EventKind;
using krv::live::LiveClients;

// Kept apart from the start-failure texts below: here the bridge did start and announce its port,
// but answered the connection with 401.
constexpr const char* REFUSED_TEXT = "Bağlantı hatası: canlı yayın köprüsü bağlantıyı reddetti.";

// A loopback server that answers one HTTP request with 401; the request is in `request` once
// the server is gone.
class RefusingServer {
public:
    // Listens before it returns, so a client may connect as soon as it knows the port, even if the
    // thread has not reached accept yet. Any failing socket call throws, which ends the test
    // early.
    explicit RefusingServer(std::string& request) : _fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(_fd, 4) != 0 ||
            ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("no loopback port");
        port = ntohs(addr.sin_port);
        // The thread writes straight into the caller's string, which must therefore outlive the
        // server and be read only after the destructor has joined the thread.
        _thread = std::thread([this, &request] {
            const int c = ::accept(_fd, nullptr, nullptr);
            if (c < 0) return;
            char buf[1024];
            // A request may arrive in pieces. The search covers everything gathered so far, so a
            // blank line split between two reads is still found.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            const std::string answer = "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            [[maybe_unused]] auto written = ::write(c, answer.data(), answer.size());
            ::close(c);
        });
    }
    ~RefusingServer() {
        ::shutdown(_fd, SHUT_RDWR);  // wakes an accept still waiting
        // Joined before the descriptor is closed, because the thread may still be using it in
        // accept.
        _thread.join();
        ::close(_fd);
    }
    int port = 0;

private:
    int _fd;
    std::thread _thread;
};

// Sets environment variables for one test and takes them back.
class Environment {
public:
    // Replaces an existing value. Only the pointer to the name is kept, so the name must outlive
    // this object, as a string literal does.
    void set(const char* name, const std::string& value) {
        _names.push_back(name);
        ::setenv(name, value.c_str(), 1);
    }
    // Removes the variables instead of putting earlier values back.
    ~Environment() {
        for (const char* name : _names) ::unsetenv(name);
    }

private:
    std::vector<const char*> _names;
};

// With this address LiveClients starts the bridge itself as a child, which the tests using
// KRV_NODE rely on.
krv::ServiceSettings bridge_settings() {
    krv::ServiceSettings settings;
    settings.live_url = krv::ServiceSettings::LIVE_BRIDGE_ADDRESS;
    return settings;
}

class BridgeProcessTest : public ::testing::Test {
protected:
    // The scripts standing in for Node.js never run main.js; it is there so that the folder passes
    // for a bridge.
    void SetUp() override {
        dir = krv::testing::make_temp_folder("bridge-proc");
        fs::create_directories(dir / "bridge" / "src");
        std::ofstream(dir / "bridge" / "src" / "main.js") << "// stand-in\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    // A stand-in for Node.js running the bridge: the body gets the bridge's arguments.
    std::string fake_node(const std::string& body) {
        // Numbered, because one test may need several scripts at once: the table of failures
        // writes node-1 to node-5, and a shared name would leave only the last body.
        const fs::path p = dir / ("node-" + std::to_string(++_scripts));
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        // The script is started as a program, so it needs the execute permission.
        fs::permissions(p, fs::perms::owner_all);
        return p.string();
    }
    BridgeLaunch launch(const std::string& node, double timeout = 5.0) {
        return BridgeLaunch{.node = node, .bridge_dir = dir / "bridge", .start_timeout_s = timeout};
    }
    // Turns the outcome into a text to compare. An unexpected success gives "(started)", which
    // matches no expected message; exceptions of other types pass through and fail the test.
    static std::string failure(BridgeProcess& bridge) {
        try {
            bridge.ensure_started();
        } catch (const ClientUnavailable& e) {
            return e.what();
        }
        return "(started)";
    }

    fs::path dir;
    // Collects the program's diagnostics, including the child's copied lines. As a fixture member
    // it outlives each BridgeProcess that a test body creates with it.
    std::ostringstream diag;

private:
    int _scripts = 0;
};

// Announces a port, records its pid and arguments, and lives as long as its input is open.
constexpr const char* SERVING = R"(echo "$$" > "$(dirname "$0")/pid"
echo "$@" > "$(dirname "$0")/args"
echo "[KRV BRIDGE] using the scripted fake source"
echo "starting up"
echo "listening on ws://127.0.0.1:4321"
cat > /dev/null
echo "[KRV BRIDGE] stdin closed")";

TEST_F(BridgeProcessTest, StartsOnceReadsThePortCopiesItsLinesAndStopsWithItsPipe) {
    BridgeProcess bridge(launch(fake_node(SERVING)), diag);
    // Nothing listens on 4321; the script only prints the line. The address therefore shows that
    // the announcement was read, past two other lines, and not that a connection was made.
    EXPECT_EQ(bridge.ensure_started(), "ws://127.0.0.1:4321");
    EXPECT_EQ(bridge.ensure_started(), "ws://127.0.0.1:4321");  // the same child
    std::ifstream args_file(dir / "args");
    std::string args;
    std::getline(args_file, args);
    // The script path comes first, as Node.js expects it, then the bridge's own options. Port 0
    // leaves the choice to the child, which is why it has to announce one.
    EXPECT_EQ(args, (dir / "bridge" / "src" / "main.js").string() + " --port 0 --parent-pipe");
    int pid = 0;
    std::ifstream(dir / "pid") >> pid;
    // A pid of 0 would mean the file was not read, and kill would then address the test's own
    // process group and succeed.
    ASSERT_GT(pid, 0);
    bridge.stop();
    // Signal 0 delivers nothing and also succeeds for a zombie, so a failure here shows that the
    // child was waited for as well.
    EXPECT_NE(::kill(pid, 0), 0);  // gone, and reaped
    const std::string out = diag.str();
    EXPECT_NE(out.find("[KRV BRIDGE] using the scripted fake source\n"), std::string::npos) << out;
    // The script prints this line without the prefix, so the program must have added it.
    EXPECT_NE(out.find("[KRV BRIDGE] starting up\n"), std::string::npos) << out;
    // The script prints this only after cat sees the end of its input, so it proves that stop()
    // closed the pipe and let the child finish by itself.
    EXPECT_NE(out.find("[KRV BRIDGE] stdin closed\n"), std::string::npos) << out;
}

TEST_F(BridgeProcessTest, ABridgeThatDiedIsStartedAgain) {
    BridgeProcess bridge(launch(fake_node(SERVING)), diag);
    ASSERT_EQ(bridge.ensure_started(), "ws://127.0.0.1:4321");
    int first = 0;
    std::ifstream(dir / "pid") >> first;
    ::kill(first, SIGKILL);
    // Gives the killed child time to end, so the next call finds it dead and does not return the
    // old address.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(bridge.ensure_started(), "ws://127.0.0.1:4321");
    int second = 0;
    std::ifstream(dir / "pid") >> second;
    // The announced address is the same both times, so only the pid, which each run writes over
    // the last, tells a new child from the old one.
    EXPECT_NE(first, second);
}

// Exit status 3 stands for missing packages and 4 for an old Node.js, each with its own text. Any
// other exit and a silent child share the general one: "exit 1" and "sleep 30" both end in
// "başlatılamadı".
TEST_F(BridgeProcessTest, EachFailureGivesItsTextForTheUser) {
    struct Case {
        const char* what;
        std::string node;
        bool bridge_present;
        double timeout;
        const char* text;
    };
    const Case cases[] = {
        {"no Node.js on the PATH", "krv-no-such-node-program", true, 5,
         "Bağlantı hatası: Node.js bulunamadı (canlı yayın için Node.js 20 veya üstü gerekli)."},
        {"no bridge folder", fake_node(SERVING), false, 5,
         "Bağlantı hatası: canlı yayın köprüsü bulunamadı, programı yeniden kurun."},
        {"npm packages missing", fake_node("echo '[KRV BRIDGE] cannot load the event source'; exit 3"), true, 5,
         "Bağlantı hatası: canlı yayın köprüsünün kurulumu eksik."},
        {"Node.js too old", fake_node("exit 4"), true, 5,
         "Bağlantı hatası: Node.js sürümü eski (20 veya üstü gerekli)."},
        {"crashes", fake_node("echo boom >&2; exit 1"), true, 5, "Bağlantı hatası: canlı yayın köprüsü başlatılamadı."},
        {"never announces a port", fake_node("exec sleep 30"), true, 0.5,
         "Bağlantı hatası: canlı yayın köprüsü başlatılamadı."},
    };
    for (const auto& c : cases) {
        BridgeLaunch l = launch(c.node, c.timeout);
        // This folder is never created, so the search for the bridge fails although the node
        // script itself would work.
        if (!c.bridge_present) l.bridge_dir = dir / "missing";
        BridgeProcess bridge(l, diag);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(failure(bridge), c.text) << c.what << "\n" << diag.str();
        // Four seconds is less than the 5-second start timeout, so a child that exits must be
        // noticed by its exit and not by the timeout. The silent case has its own limit of 0.5
        // seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4)) << c.what;
    }
    // The crashing script writes this to standard error, so that stream is copied with the prefix
    // too.
    EXPECT_NE(diag.str().find("[KRV BRIDGE] boom\n"), std::string::npos) << diag.str();
}

TEST_F(BridgeProcessTest, StopDuringAStartEndsItAtOnce) {
    // The child never announces a port, and the 20-second timeout is far above the 5 seconds
    // allowed below, so only stop() can end the wait in time.
    BridgeProcess bridge(launch(fake_node("exec sleep 30"), 20), diag);
    std::string text;
    // ensure_started() blocks until the start is decided, so it needs a thread of its own for
    // stop() to be called meanwhile. The text is read only after the join.
    std::thread starter([&] { text = failure(bridge); });
    // Lets the starter get as far as waiting for the port; stopping earlier would not test an
    // interrupted start.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto begin = std::chrono::steady_clock::now();
    bridge.stop();
    starter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_EQ(text, "Bağlantı hatası: canlı yayın köprüsü başlatılamadı.");
}

// The program hands the bridge a fresh token through its environment (never its arguments) and
// presents it on every connection; a bridge that refuses it gives the user its own text.
TEST_F(BridgeProcessTest, TheTokenGoesThroughTheEnvironmentAndARefusalHasItsText) {
    // Declared outside the block because the server's thread fills it until the server is
    // destroyed at the block's end; the checks come after that.
    std::string request;
    std::string text = "(no failure)";
    {
        RefusingServer server(request);
        Environment env;
        // The script saves the token and the arguments it was given, then announces the refusing
        // server's port as its own, so the client connects there and gets the 401. The final cat
        // keeps the child alive until its input closes.
        env.set("KRV_NODE", fake_node("printf '%s' \"$KRV_BRIDGE_TOKEN\" > \"$(dirname \"$0\")/token\"\n"
                                      "echo \"$@\" > \"$(dirname \"$0\")/args\"\n"
                                      "echo 'listening on ws://127.0.0.1:" +
                                      std::to_string(server.port) + "'\ncat > /dev/null"));
        env.set("KRV_LIVE_BRIDGE_DIR", (dir / "bridge").string());
        env.set("KRV_BRIDGE_TOKEN", "inherited");  // replaced, not passed on
        // Created after env and so destroyed before it: the variables stay set for as long as the
        // clients exist.
        LiveClients clients(bridge_settings(), {}, diag);
        auto client = clients.create("ayse");
        try {
            client->connect();
        } catch (const ClientUnavailable& e) {
            text = e.what();
        }
        clients.stop_bridge();
    }
    EXPECT_EQ(text, REFUSED_TEXT) << diag.str();
    std::string token;
    std::ifstream(dir / "token") >> token;
    // The token is 64 lowercase hexadecimal digits. The inherited value has 9 characters, so
    // passing it on would fail here.
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    // The line breaks on both sides make this match a whole header line, with nothing after the
    // token.
    EXPECT_NE(request.find("\r\nAuthorization: Bearer " + token + "\r\n"), std::string::npos) << request;
    std::string args;
    std::getline(std::ifstream(dir / "args"), args);
    EXPECT_EQ(args.find(token), std::string::npos);
}

// The real bridge (Node.js with its npm packages, a scripted room) serves the program that
// started it.
TEST_F(BridgeProcessTest, TheRealBridgeServesTheProgramThatStartedIt) {
    const fs::path bridge_dir = KRV_SOURCE_BRIDGE;
    const fs::path node = krv::live::find_in_path("node");
    // The ws folder serves as the sign that the npm packages are installed; without it or Node.js
    // the test is skipped, not failed.
    if (node.empty() || !fs::exists(bridge_dir / "node_modules" / "ws"))
        GTEST_SKIP() << "needs Node.js and the bridge's npm packages (scripts/setup)";
    // A room of three events. The last one, streamEnd, is what lets connect() return, so a script
    // without it would leave the test waiting.
    std::ofstream(dir / "rooms.json") << R"({"rooms": {"acik": {"events": [
        {"at": 0.01, "event": "connected"},
        {"at": 0.02, "event": "chat", "data": {"comment": "merhaba"}},
        {"at": 0.05, "event": "streamEnd"}]}}})";
    Environment env;
    env.set("KRV_NODE", node.string());
    env.set("KRV_LIVE_BRIDGE_DIR", bridge_dir.string());
    env.set("KRV_BRIDGE_SOURCE", "fake:" + (dir / "rooms.json").string());
    LiveClients clients(bridge_settings(), {}, diag);
    auto client = clients.create("acik");
    bool connected = false;
    std::vector<std::string> comments;
    // Both handlers are registered before connect(), because that call delivers the events and
    // returns only when the room has ended.
    client->on(EventKind::connect, [&](const krv::live::Value&) { connected = true; });
    client->on(EventKind::comment,
               [&](const krv::live::Value& event) { comments.push_back(event.attr("comment").to_text()); });
    EXPECT_NO_THROW(client->connect()) << diag.str();  // returns at the room's end
    clients.stop_bridge();
    EXPECT_TRUE(connected);
    EXPECT_EQ(comments, std::vector<std::string>{"merhaba"});
}

TEST_F(BridgeProcessTest, TheBridgeIsFoundFromItsSettingOrTheInstalledTree) {
    const fs::path program = dir / "prefix" / "bin";
    const fs::path installed = dir / "prefix" / "lib" / "krv-vantro" / "live-bridge";
    ::unsetenv("KRV_LIVE_BRIDGE_DIR");
    // The variable is cleared first, since the environment of the test run may hold one; unset, it
    // has to read as an empty path.
    EXPECT_EQ(krv::live::bridge_search(program).setting, fs::path());
    fs::create_directories(installed / "src");
    std::ofstream(installed / "src" / "main.js") << "//\n";
    // The installed folder is worked out from the program's own: from prefix/bin up one level and
    // into lib/krv-vantro/live-bridge.
    EXPECT_EQ(krv::live::find_live_bridge_dir(program), installed);
    ::setenv("KRV_LIVE_BRIDGE_DIR", (dir / "bridge").c_str(), 1);
    // Both folders exist now, so this shows that the setting wins over the installed tree.
    EXPECT_EQ(krv::live::find_live_bridge_dir(program), dir / "bridge");
    ::unsetenv("KRV_LIVE_BRIDGE_DIR");
}

// The source tree is searched only by a development build's program in its own bin folder:
// never by a build made without the option, nor by an installed copy of a development build.
TEST_F(BridgeProcessTest, OnlyADevelopmentBuildRunFromItsBinFolderSearchesTheSources) {
    const fs::path build_bin = dir / "build" / "bin";
    const fs::path installed_bin = dir / "prefix" / "bin";
    // Neither this folder nor the two library folders below are created, yet they are expected in
    // the results: live_bridge_dirs lists candidates without checking that they exist.
    const fs::path sources = dir / "src-tree" / "tools" / "live-bridge";
    fs::create_directories(build_bin);
    fs::create_directories(installed_bin);
    const fs::path installed = dir / "prefix" / "lib" / "krv-vantro" / "live-bridge";
    const fs::path beside_build = dir / "build" / "lib" / "krv-vantro" / "live-bridge";
    struct Case {
        const char* what;
        krv::live::BridgeSearch search;
        std::vector<fs::path> dirs;
    };
    // The order within each list counts, as it is the order of search: the setting, then the
    // library folder beside the program's bin folder, then the sources. The spelling
    // build/bin/../bin must count as build/bin, so comparing the paths as plain text would lose
    // the sources there.
    const Case cases[] = {
        {"option off, program in the build", {.program_dir = build_bin}, {beside_build}},
        {"option off, with the setting",
         {.setting = dir / "mine", .program_dir = build_bin},
         {dir / "mine", beside_build}},
        {"option on, program in the build",
         {.program_dir = build_bin, .dev_bridge_dir = sources, .dev_program_dir = build_bin},
         {beside_build, sources}},
        {"option on, the same folder by another spelling",
         {.program_dir = dir / "build" / "bin" / ".." / "bin", .dev_bridge_dir = sources, .dev_program_dir = build_bin},
         {beside_build, sources}},
        {"option on, installed copy",
         {.program_dir = installed_bin, .dev_bridge_dir = sources, .dev_program_dir = build_bin},
         {installed}},
        {"option on, build folder gone",
         {.program_dir = installed_bin, .dev_bridge_dir = sources, .dev_program_dir = dir / "gone"},
         {installed}},
    };
    for (const auto& c : cases) EXPECT_EQ(krv::live::live_bridge_dirs(c.search), c.dirs) << c.what;
}

}  // namespace
