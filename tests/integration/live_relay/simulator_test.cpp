/*
 * Checks the simulated relay itself, from its traffic source up to the finished program. Seeded
 * generators are drained and their frames examined for repeatability, timing and awkward event
 * shapes, and scenario text is parsed into timed frames. An in-process server is then probed over
 * plain HTTP. The last test spawns the simulator as a child process, joins its room with
 * RelayClient, Recorder and ConnectRun, and kills the child to see how connect() ends.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "live/value_json.h"
#include "live_sim_server.h"
#include "relay_fixture.h"
#include "scenario.h"
#include "state/blocked_terms.h"
#include "traffic_generator.h"

// POSIX leaves this declaration to the program; it is passed to posix_spawn so that the child gets
// the same environment.
extern char** environ;

namespace krv::livesim {
namespace {

using live::WireJson;

// Ends only when next() returns nothing, so the generator's options need an end_after_s. The
// generator is used up afterwards.
std::vector<TimedFrame> drain(TrafficGenerator& g) {
    std::vector<TimedFrame> frames;
    while (auto f = g.next()) frames.push_back(*f);
    return frames;
}

TEST(TrafficGenerator, SameSeedSameTrafficAndTheRoomEnds) {
    GeneratorOptions options{.seed = 11, .connect_delay_s = 1.5, .actions_per_s = 20, .end_after_s = 30};
    TrafficGenerator a(options), b(options);
    auto frames = drain(a);
    auto again = drain(b);
    ASSERT_EQ(frames.size(), again.size());
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i].text, again[i].text);

    options.seed = 12;
    TrafficGenerator other(options);
    // Frame 0 is the connect message whatever the seed, so a later frame is compared.
    EXPECT_NE(drain(other)[5].text, frames[5].text);

    EXPECT_EQ(frames.front().text, R"({"type":"connect"})");
    EXPECT_EQ(frames.front().at, 1.5) << "the connect message waits for the delay";
    EXPECT_EQ(frames.back().text, R"({"type":"end"})");
    // The room's length counts from the connect message: 1.5 + 30 = 31.5.
    EXPECT_DOUBLE_EQ(frames.back().at, 31.5);
    for (std::size_t i = 1; i < frames.size(); ++i) ASSERT_LE(frames[i - 1].at, frames[i].at);
}

// What the handlers will meet in generated traffic, checked over a long stretch of one seed.
TEST(TrafficGenerator, ProducesTheTrafficTheHandlersMustCope) {
    // Roughly 10 * 600 = 6000 actions, enough for the rare cases to turn up. The fixed seed keeps
    // the counts the same from run to run.
    TrafficGenerator g({.seed = 5, .actions_per_s = 10, .end_after_s = 600});
    std::map<std::string, int> kinds;
    std::map<std::string, double> first_seen;
    int redelivered_later = 0, repeated_at_once = 0, shares_without_id = 0, profane = 0, announcements = 0;
    int flag_mods = 0, badge_mods = 0, finished_combos = 0, totals = 0, id_only_in_common = 0;
    std::map<std::string, long long> combo_count;  // viewer|gift -> last repeat_count of a running combo
    std::map<std::string, double> last_follow;
    int quick_refollows = 0;
    std::string previous;
    for (const auto& f : drain(g)) {
        auto m = WireJson::parse(f.text);
        if (m["type"] != "event") continue;
        if (f.text == previous) ++repeated_at_once;
        // emplace keeps an existing entry, so it->second stays the time of the first sighting. A
        // frame first seen at 10.0 counts as redelivered at 12.5, but not at 10.1.
        auto [it, fresh] = first_seen.emplace(f.text, f.at);
        if (!fresh && f.at - it->second >= 2.0) ++redelivered_later;
        previous = f.text;
        // Repeats stop here, or a redelivered streak update would break the rising count checked
        // below.
        if (!fresh) continue;

        std::string kind = m["kind"];
        // Indexing a const object cannot add a missing key, so optional fields are tested with
        // contains() first.
        const WireJson& e = m["event"];
        ++kinds[kind];
        std::string viewer = e["user"]["unique_id"];
        // Moderators are marked in two ways, by a flag on the user or by a badge, and the traffic
        // must contain both.
        if (e["user"].value("is_moderator", false)) ++flag_mods;
        if (e["user"]["badges"].dump().find("Moderator") != std::string::npos) ++badge_mods;
        if (e.contains("id") && e["id"] == 0 && e["common"]["msg_id"].is_string()) ++id_only_in_common;
        if (kind == "comment") {
            std::string text = e["comment"];
            for (auto term : DEFAULT_TTS_BLOCKED_TERMS)
                if (text.find(term) != std::string::npos) {
                    ++profane;
                    // A comment with several blocked terms counts once.
                    break;
                }
            // Matches texts such as "Rose x5". Finding " x" first guarantees that back() has a
            // character to read, and the cast keeps bytes of non-ASCII letters from reaching
            // isdigit as negative values.
            if (text.find(" x") != std::string::npos && std::isdigit(static_cast<unsigned char>(text.back())))
                ++announcements;
        } else if (kind == "like") {
            ASSERT_GE(e["count"].get<int>(), 1);
            ASSERT_LE(e["count"].get<int>(), 15);
        } else if (kind == "share" && !e.contains("id")) {
            ++shares_without_id;
        } else if (kind == "follow") {
            // count() comes first because operator[] would insert a time of 0 for a new viewer.
            // The gap runs from the viewer's latest follow: 10.0 then 13.0 is quick, 10.0 then
            // 15.0 is not.
            if (last_follow.count(viewer) && f.at - last_follow[viewer] < 4.0) ++quick_refollows;
            last_follow[viewer] = f.at;
        } else if (kind == "gift") {
            const WireJson& gift = e["gift"];
            std::string key = viewer + "|" + gift["id"].get<std::string>();
            if (gift.contains("total_count")) {
                ++totals;
            } else if (gift["type"] == 1) {
                long long count = e["repeat_count"];
                if (e["streaking"] == true) {
                    // A new key reads as 0, so a combo must open with 1. Updates of 1, 2 and 3 are
                    // then closed by a final event with 4.
                    EXPECT_EQ(count, combo_count[key] + 1) << "streak updates rise one by one";
                    combo_count[key] = count;
                } else {
                    // The end marker may be a number or a boolean, and both forms are accepted.
                    EXPECT_TRUE(e["repeat_end"] == 1 || e["repeat_end"] == true);
                    EXPECT_EQ(count, combo_count[key] + 1);
                    // Forgetting the finished combo lets the same viewer start the same gift again
                    // from 1.
                    combo_count.erase(key);
                    ++finished_combos;
                }
            } else {
                EXPECT_EQ(e["streaking"], false);
            }
        }
    }
    for (const char* kind : {"comment", "gift", "like", "follow", "share", "subscribe", "sub_notify"})
        EXPECT_GT(kinds[kind], 0) << kind;
    EXPECT_GT(kinds["comment"], kinds["subscribe"]);
    for (int n : {redelivered_later, repeated_at_once, shares_without_id, profane, announcements, flag_mods, badge_mods,
                  finished_combos, totals, id_only_in_common, quick_refollows})
        EXPECT_GT(n, 0);
}

TEST(Scenario, PlaysLinesInTimeOrderAndNamesTheBadLine) {
    std::istringstream good(
        "# a comment line\n"
        "{\"at\": 2, \"send\": {\"type\": \"end\"}}\n"
        "\n"
        "{\"at\": 0.5, \"send\": {\"type\": \"connect\"}}\n"
        "{\"at\": 1, \"raw\": \"not json\"}\n"
        "{\"at\": 1, \"drop\": true}\n");
    auto frames = parse_scenario(good);
    // Six lines give four frames, because the comment and the blank line are skipped. The two
    // frames at 1 keep their order in the text.
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].text, R"({"type":"connect"})");
    EXPECT_EQ(frames[1].text, "not json");
    EXPECT_EQ(frames[2].action, TimedFrame::Action::drop);
    EXPECT_EQ(frames[3].at, 2.0);

    const char* bad[] = {"{\"send\": {}}",
                         "{\"at\": -1, \"drop\": true}",
                         "{\"at\": 1}",
                         "{\"at\": 1, \"raw\": 5}",
                         "[1]",
                         "{\"at\": 1, \"send\": \"connect\"}"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        std::istringstream in(std::string("{\"at\": 0, \"drop\": true}\n") + line + "\n");
        try {
            parse_scenario(in);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

TEST(LiveSimServer, AnswersAPlainRequestForItsRootAndRefusesOtherPaths) {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    std::ostringstream log;
    LiveSimServer sim(log);
    sim.start(0);
    // Uses a bare HTTP client with a fresh connection for each request, since RelayClient cannot
    // send a request without a WebSocket upgrade.
    auto status_of = [&](const std::string& target) {
        asio::io_context ioc;
        asio::ip::tcp::socket socket(ioc);
        socket.connect({asio::ip::make_address("127.0.0.1"), sim.port()});
        http::request<http::empty_body> req{http::verb::get, target, 11};
        req.set(http::field::host, "127.0.0.1");
        http::write(socket, req);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> res;
        http::read(socket, buffer, res);
        return res.result_int();
    };
    EXPECT_EQ(status_of("/"), 200u);
    EXPECT_EQ(status_of("/rooms/demo"), 404u) << "rooms speak WebSocket only";
    EXPECT_EQ(status_of("/other"), 404u);
}

TEST(LiveSimServer, RoomNamesComeFromTheTarget) {
    std::string name;
    EXPECT_TRUE(room_name_from_target("/rooms/demo", name));
    EXPECT_EQ(name, "demo");
    // Escapes decode to UTF-8 bytes, %C3%A7 being "ç", and the query is cut off.
    EXPECT_TRUE(room_name_from_target("/rooms/%C3%A7a%C4%9Fla?x=1", name));
    EXPECT_EQ(name, "çağla");
    // In order: an empty name, a wrong prefix, a second path segment, a cut-off escape and an
    // escape without hex digits.
    for (const char* bad : {"/rooms/", "/room/demo", "/rooms/a/b", "/rooms/%4", "/rooms/%zz"})
        EXPECT_FALSE(room_name_from_target(bad, name)) << bad;
}

// The real program, killed while a viewer is in its room.
TEST(LiveSimProgram, KilledMidRoomEndsConnectWithConnectionLost) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {KRV_LIVE_SIM_PROGRAM, "--port", "0",      "--room", "demo",
                                     "--connect-delay",    "0.05",   "--rate", "40"};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, KRV_LIVE_SIM_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end, or fgets below would never see end of file if the
    // child exited without printing its address.
    close(out[1]);
    FILE* child_out = fdopen(out[0], "r");
    std::string base;
    char line[512];
    while (base.empty() && fgets(line, sizeof line, child_out)) {
        std::string text(line);
        auto at = text.find("listening on ");
        if (at != std::string::npos) base = text.substr(at + 13, text.find_last_not_of("\r\n") - at - 12);
    }
    ASSERT_FALSE(base.empty());

    std::ostringstream diag;
    live::RelayClient client(base, "demo", diag);
    live::testing::Recorder recorder;
    recorder.attach(client);
    live::testing::ConnectRun run(client);
    // Kept in a variable and asserted only after the cleanup, so a timeout here still kills and
    // reaps the child.
    bool got_events = recorder.wait_for_count(3);
    // SIGKILL cannot be caught, so the program has no chance to send an end message.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Also closes out[0], which fdopen took over.
    fclose(child_out);
    ASSERT_TRUE(got_events);
    ASSERT_TRUE(run.finished());
    auto failure = run.done.get();
    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), live::ConnectionLost);
}

}  // namespace
}  // namespace krv::livesim
