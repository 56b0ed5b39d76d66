/*
 * Checks the two steps that a relay client takes before it can act on anything: building a room's
 * endpoint from a base address and a room name, and turning a JSON text frame into a typed
 * message. The parser reports failure through an empty result together with a reason string
 * supplied by the caller, so both are examined. The endpoint builder throws instead, and a case
 * without expected parts stands for that.
 */
#include <gtest/gtest.h>

#include <optional>

#include "live/relay_client.h"

namespace krv::live {
namespace {

TEST(RelayMessage, ParsesEveryMessageType) {
    std::string reason;
    auto connect = parse_relay_message(R"({"type":"connect"})", reason);
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->type, RelayMessage::Type::connect);

    auto end = parse_relay_message(R"({"type":"end"})", reason);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->type, RelayMessage::Type::end);

    auto event = parse_relay_message(R"({"type":"event","kind":"sub_notify","event":{"sub_month":3}})", reason);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, RelayMessage::Type::event);
    EXPECT_EQ(event->kind, EventKind::sub_notify);
    EXPECT_EQ(event->event.attr("sub_month").to_int(), 3);

    auto error = parse_relay_message(R"({"type":"error","error":"live_not_found","message":"not live"})", reason);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->error, "live_not_found");
    EXPECT_EQ(error->message, "not live");

    // An error frame without a code still parses, and its code falls back to "unknown" instead of
    // staying empty.
    auto bare_error = parse_relay_message(R"({"type":"error"})", reason);
    ASSERT_TRUE(bare_error);
    EXPECT_EQ(bare_error->error, "unknown");
}

TEST(RelayMessage, RejectsMalformedFramesWithAReason) {
    const char* frames[] = {
        "not json",
        "[1,2]",
        R"({})",
        R"({"type":5})",
        R"({"type":"dance"})",
        R"({"type":"event","kind":"dance","event":{}})",
        R"({"type":"event","kind":"connect","event":{}})",  // connect is a message, not an event kind
        R"({"type":"event","event":{}})",
        R"({"type":"event","kind":"gift"})",
    };
    for (const char* frame : frames) {
        SCOPED_TRACE(frame);
        // Declared inside the loop so that a reason left by the previous frame cannot satisfy the
        // check for this one.
        std::string reason;
        EXPECT_FALSE(parse_relay_message(frame, reason));
        EXPECT_FALSE(reason.empty());
    }
}

TEST(RelayMessage, FramesNestedTooDeeplyAreRefusedWithAReason) {
    // Opens and closes the same number of brackets, so the text is valid JSON and only its depth
    // can get it refused. The two enclosing objects count as well: 200 brackets make 202 levels,
    // which is under 256.
    auto frame = [](std::size_t levels) {
        return R"({"type":"event","kind":"gift","event":{"gift":)" + std::string(levels, '[') +
               std::string(levels, ']') + "}}";
    };
    std::string reason;
    // About 40 KB, far under the frame limit, and far deeper than any event.
    EXPECT_FALSE(parse_relay_message(frame(20000), reason));
    EXPECT_NE(reason.find("nested deeper than 256 levels"), std::string::npos) << reason;
    reason.clear();
    EXPECT_TRUE(parse_relay_message(frame(200), reason)) << reason;
}

TEST(RelayMessage, EveryEventKindHasAWireName) {
    // The list is written by hand, so a new kind is covered only once it is added here.
    for (auto kind : {EventKind::comment, EventKind::gift, EventKind::like, EventKind::follow, EventKind::share,
                      EventKind::subscribe, EventKind::sub_notify}) {
        EXPECT_EQ(event_kind_from_name(event_kind_name(kind)), kind);
    }
}

struct EndpointCase {
    const char* base;
    const char* name;
    std::optional<RelayEndpoint> expected;  // empty: refused
};

TEST(RelayEndpoint, BuildsTheRoomAddressOrRefusesTheBase) {
    const EndpointCase cases[] = {
        {"ws://127.0.0.1:8766", "demo", RelayEndpoint{false, "127.0.0.1", "8766", "/rooms/demo"}},
        {"WS://localhost:9/relay/", "a b/../x", RelayEndpoint{false, "localhost", "9", "/relay/rooms/a%20b%2F..%2Fx"}},
        {"ws://[::1]:9000", "..", RelayEndpoint{false, "::1", "9000", "/rooms/%2E%2E"}},
        {"ws://127.8.9.10", "çağla", RelayEndpoint{false, "127.8.9.10", "80", "/rooms/%C3%A7a%C4%9Fla"}},
        {"wss://live.example.org", "demo", RelayEndpoint{true, "live.example.org", "443", "/rooms/demo"}},
        {"wss://10.1.2.3:4443/x", "demo", RelayEndpoint{true, "10.1.2.3", "4443", "/x/rooms/demo"}},
        {"ws://live.example.org", "demo", std::nullopt},  // plain text off the machine
        {"ws://10.0.0.1:8766", "demo", std::nullopt},
        {"http://127.0.0.1:8766", "demo", std::nullopt},
        {"ws://127.0.0.1:99999", "demo", std::nullopt},
        {"ws://127.0.0.1:", "demo", RelayEndpoint{false, "127.0.0.1", "80", "/rooms/demo"}},
        {"ws://user@127.0.0.1", "demo", std::nullopt},
        {"ws://127.0.0.1/?q=1", "demo", std::nullopt},
        {"ws://", "demo", std::nullopt},
        {"ws://[::1", "demo", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.name);
        if (!c.expected) {
            EXPECT_THROW(RelayEndpoint::for_room(c.base, c.name), std::invalid_argument);
            continue;
        }
        auto ep = RelayEndpoint::for_room(c.base, c.name);
        EXPECT_EQ(ep.tls, c.expected->tls);
        EXPECT_EQ(ep.host, c.expected->host);
        EXPECT_EQ(ep.port, c.expected->port);
        EXPECT_EQ(ep.target, c.expected->target);
    }
}

}  // namespace
}  // namespace krv::live
