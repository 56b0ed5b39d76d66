/*
 * Runs RelayClient against an in-process simulated relay and checks what its handlers receive and
 * how connect() ends. A test registers rooms, scripted frame by frame or generated from a seed,
 * then lets ConnectRun call connect() on a second thread. Handlers run on that thread while the
 * test thread waits, or stops the client or the server. The outcome comes back through the run's
 * future: a null exception_ptr for a normal return, otherwise whatever connect() threw.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "live_sim_server.h"
#include "messages.h"
#include "relay_fixture.h"

namespace krv::live {
namespace {

using livesim::TimedFrame;
using testing::ConnectRun;
using testing::Recorder;

// Times are in seconds. Several frames may share one time; the tests rely on them going out in the
// order listed.
TimedFrame send_at(double at, std::string text) {
    return {at, TimedFrame::Action::send, std::move(text)};
}

// is_moderator is present only under "$dict", so a test that reads it through to_dict() shows that
// the nested form is the one used.
WireJson comment_event(long long id, const std::string& text) {
    WireJson user{{"unique_id", "ayse"}, {"$dict", {{"unique_id", "ayse"}, {"is_moderator", true}}}};
    return WireJson{{"id", id}, {"comment", text}, {"user", user}};
}

class RelayClientTest : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port, so base_url() is meaningful only after this call.
    void SetUp() override { sim.start(0); }

    // Declared before sim, which writes to it: members are destroyed in reverse order, so the log
    // outlives the server.
    std::ostringstream sim_log;
    livesim::LiveSimServer sim{sim_log};
    std::ostringstream diag;
};

TEST_F(RelayClientTest, DeliversConnectThenEventsInOrderAndSkipsMalformedFrames) {
    sim.add_scenario_room("scripted",
                          {
                              send_at(0.05, livesim::connect_message()),
                              send_at(0.05, livesim::event_message(EventKind::comment, comment_event(1, "Merhaba 👋"))),
                              send_at(0.1, "this is not json"),
                              send_at(0.1, R"({"type":"dance"})"),
                              send_at(0.1, R"({"type":"event","kind":"teleport","event":{}})"),
                              send_at(0.1, livesim::event_message(EventKind::gift, {{"gift", {{"name", "Rose"}}}})),
                              send_at(0.1, livesim::connect_message()),  // a second connect is not delivered
                              send_at(0.15, livesim::event_message(EventKind::like, {{"count", 15}})),
                              send_at(0.15, livesim::event_message(EventKind::comment, comment_event(2, "Selam"))),
                              send_at(0.2, livesim::end_message()),
                          });
    RelayClient client(sim.base_url(), "scripted", diag);
    Recorder recorder;
    recorder.attach(client);
    // The constructor starts connect() at once, so handlers must be attached before this line.
    // Declaring run last also matters when an ASSERT returns early: run is destroyed first, and
    // its std::async future blocks until connect() is over, so client and recorder stay alive for
    // the handlers.
    ConnectRun run(client);
    // Checked before done.get(), which would otherwise wait without a limit.
    ASSERT_TRUE(run.finished());
    EXPECT_EQ(run.done.get(), nullptr) << "the room's end returns normally";

    auto events = recorder.events();
    std::vector<EventKind> kinds;
    for (const auto& [k, v] : events) kinds.push_back(k);
    EXPECT_EQ(kinds, (std::vector<EventKind>{EventKind::connect, EventKind::comment, EventKind::gift, EventKind::like,
                                             EventKind::comment}));
    EXPECT_TRUE(events[0].second.is_null());
    EXPECT_EQ(events[1].second.attr("comment").to_text(), "Merhaba 👋");
    EXPECT_TRUE(events[1].second.attr("user").to_dict()->key("is_moderator").as_bool());
    EXPECT_EQ(events[2].second.attr("gift").attr("name").to_text(), "Rose");
    EXPECT_EQ(events[4].second.attr("id").to_int(), 2);
    for (auto id : recorder.threads()) EXPECT_EQ(id, run.thread) << "handlers run on connect()'s thread";

    std::string lines = diag.str();
    // Ten frames are scripted: five reach handlers, one ends the room, and four are skipped: the
    // plain text, the unknown type, the unknown kind and the repeated connect.
    EXPECT_EQ(testing::count_lines_with(lines, "[KRV LIVE] skipped"), 4u) << lines;
    EXPECT_EQ(lines.find("this is not json"), std::string::npos) << "frame contents stay out of the log";
}

TEST_F(RelayClientTest, AFailingHandlerLosesItsEventButNotTheRoom) {
    sim.add_scenario_room(
        "r", {send_at(0, livesim::connect_message()), send_at(0, livesim::event_message(EventKind::follow, {{"n", 1}})),
              send_at(0, livesim::event_message(EventKind::follow, {{"n", 2}})), send_at(0, livesim::end_message())});
    ServiceSettings settings;
    settings.live_url = sim.base_url();
    // The factory is a temporary that is gone after this statement, so the client must not depend
    // on it staying alive.
    auto made = RelayClientFactory(settings, diag).create("r");
    Client& client = *made;
    std::vector<long long> seen;
    client.on(EventKind::follow, [&](const Value& v) {
        // The value is stored before the throw, so seen shows that the failing call did happen. No
        // lock is needed, because the test reads seen only after connect() has finished.
        seen.push_back(*v.attr("n").to_int());
        if (seen.size() == 1) throw std::runtime_error("boom");
    });
    ConnectRun run(client);
    ASSERT_TRUE(run.finished());
    EXPECT_EQ(run.done.get(), nullptr);
    EXPECT_EQ(seen, (std::vector<long long>{1, 2}));
    EXPECT_EQ(testing::count_lines_with(diag.str(), "[KRV LIVE] a follow handler failed: std::runtime_error: boom"), 1u)
        << diag.str();
}

enum class Raised { user_not_found, live_not_found, other };

// An exception_ptr reveals its type only when rethrown. The specific catches must stay ahead of
// std::exception, and the pointer must not be null, which the caller asserts first.
Raised classify(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const UserNotFound&) {
        return Raised::user_not_found;
    } catch (const LiveNotFound&) {
        return Raised::live_not_found;
    } catch (const std::exception&) {
        return Raised::other;
    }
}

TEST_F(RelayClientTest, FailuresRaiseTheirKinds) {
    // A known user who is not live gives LiveNotFound, while a name the server has never heard of
    // gives UserNotFound.
    sim.add_offline_user("uyuyan");
    sim.add_scenario_room("limited", {send_at(0.05, livesim::error_message("rate_limited", "slow down"))});
    std::ostringstream idle_log;
    livesim::LiveSimServer gone(idle_log);
    // Starting on port 0 and then stopping yields a port number that was in use a moment ago and
    // now has no listener.
    std::string gone_url = "ws://127.0.0.1:" + std::to_string(gone.start(0));
    gone.stop();  // nothing listens there any more

    struct Case {
        std::string base;
        std::string room;
        Raised expected;
    } cases[] = {
        {sim.base_url(), "boyle_biri_yok", Raised::user_not_found},
        {sim.base_url(), "uyuyan", Raised::live_not_found},
        {sim.base_url(), "limited", Raised::other},
        {"wss://127.0.0.1:" + std::to_string(sim.port()), "demo", Raised::other},  // no TLS there
        {gone_url, "demo", Raised::other},
        {"ws://relay.example.org", "demo", Raised::other},  // refused before any traffic
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base + " " + c.room);
        RelayClient client(c.base, c.room, diag);
        Recorder recorder;
        recorder.attach(client);
        ConnectRun run(client);
        ASSERT_TRUE(run.finished());
        auto failure = run.done.get();
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(classify(failure), c.expected);
        EXPECT_TRUE(recorder.events().empty()) << "no connect event for a failed room";
    }
}

TEST_F(RelayClientTest, StopFromAnotherThreadEndsConnectWithoutFailure) {
    sim.add_generated_room("demo", {.seed = 7, .connect_delay_s = 0.05, .actions_per_s = 50});
    RelayClient client(sim.base_url(), "demo", diag);
    Recorder recorder;
    recorder.attach(client);
    ConnectRun run(client);
    ASSERT_TRUE(recorder.wait_for_count(5));
    // Called while connect() is busy on the other thread; the null result below separates a
    // requested stop from a lost connection.
    client.stop();
    ASSERT_TRUE(run.finished());
    EXPECT_EQ(run.done.get(), nullptr);
    EXPECT_EQ(recorder.events().front().first, EventKind::connect);

    RelayClient stopped_early(sim.base_url(), "demo", diag);
    // A stop that comes before connect() must be remembered, so that the later connect() returns
    // normally instead of staying in the room.
    stopped_early.stop();
    ConnectRun early(stopped_early);
    ASSERT_TRUE(early.finished());
    EXPECT_EQ(early.done.get(), nullptr);
}

TEST_F(RelayClientTest, ARelayThatGoesAwayMidRoomRaisesConnectionLost) {
    sim.add_scenario_room("cut", {send_at(0, livesim::connect_message()),
                                  send_at(0, livesim::event_message(EventKind::like, {{"count", 1}})),
                                  {0.05, TimedFrame::Action::drop, ""}});
    sim.add_generated_room("demo", {.seed = 3, .connect_delay_s = 0.05, .actions_per_s = 50});

    {
        RelayClient client(sim.base_url(), "cut", diag);
        Recorder recorder;
        recorder.attach(client);
        ConnectRun run(client);
        ASSERT_TRUE(run.finished());
        auto failure = run.done.get();
        ASSERT_NE(failure, nullptr);
        EXPECT_THROW(std::rethrow_exception(failure), ConnectionLost);
        // The connect and like events sent before the drop are still delivered.
        EXPECT_EQ(recorder.events().size(), 2u);
    }
    {
        RelayClient client(sim.base_url(), "demo", diag);
        Recorder recorder;
        recorder.attach(client);
        ConnectRun run(client);
        // Waiting for events proves the room is open, so stopping the server tests a loss in
        // mid-room and not a failed opening.
        ASSERT_TRUE(recorder.wait_for_count(3));
        sim.stop();
        ASSERT_TRUE(run.finished());
        auto failure = run.done.get();
        ASSERT_NE(failure, nullptr);
        EXPECT_THROW(std::rethrow_exception(failure), ConnectionLost);
    }
}

}  // namespace
}  // namespace krv::live
