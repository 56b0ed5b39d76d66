// Each way the service can fail reaches the caller as a kind and a message that the speech
// engine classifies correctly (retry later or final).
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>

#include "build_settings.h"
#include "voxora_fixture.h"

namespace krv::testing {
namespace {

using fakes::VoiceFailure;
using VoxoraFailureTest = VoxoraTest;

// One row of the table below: `arrange` prepares the fake service, the other fields state what the
// caller must see. `connections` counts the requests that reach the service, which reveals whether
// a failure was retried.
struct FailureCase {
    const char* name;
    std::function<void(fakes::FakeVoiceService&)> arrange;
    const char* kind;
    const char* message_part;
    std::size_t connections;
};

TEST_F(VoxoraFailureTest, ServiceFailuresAreTemporaryAndNamedByTheirCondition) {
    // Only a 403 with a date leads to a second attempt, so "403 twice" needs two prepared failures
    // and counts two connections. Without the date there is nothing to correct the clock by, and
    // the call ends after one connection with its own kind.
    const FailureCase cases[] = {
        {"429", [](auto& s) { s.fail_next(VoiceFailure::too_many_requests); }, "WSServerHandshakeError",
         "Invalid response status 429", 1},
        {"503", [](auto& s) { s.fail_next(VoiceFailure::unavailable); }, "WSServerHandshakeError",
         "Invalid response status 503", 1},
        {"403 twice", [](auto& s) { s.fail_next(VoiceFailure::forbidden_with_date, 2); }, "WSServerHandshakeError",
         "Invalid response status 403", 2},
        {"403 without Date", [](auto& s) { s.fail_next(VoiceFailure::forbidden_without_date); }, "SkewAdjustmentError",
         "skew", 1},
        {"closed socket", [](auto& s) { s.fail_next(VoiceFailure::close_socket); }, "ServerDisconnectedError",
         "Server disconnected", 1},
        {"no audio", [](auto& s) { s.fail_next(VoiceFailure::no_audio); }, "NoAudioReceived", "No audio received", 1},
        {"unknown path", [](auto& s) { s.fail_next(VoiceFailure::unknown_path); }, "UnknownResponse", "surprise", 1},
        {"binary not audio", [](auto& s) { s.fail_next(VoiceFailure::bad_binary); }, "UnexpectedResponse",
         "Unexpected response", 1},
        {"slow answer",
         [](auto& s) {
             // The answer is held for 3 s while the call below waits only 0.4 s for data, so the
             // receive limit ends it.
             s.set_slow_delay(std::chrono::milliseconds(3000));
             s.fail_next(VoiceFailure::slow);
         },
         "TimeoutError", "timed out", 1},
    };
    for (const auto& c : cases) {
        // A new service for each row starts its request count at zero and carries over no failure
        // prepared for an earlier row.
        fakes::FakeVoiceService fresh;
        // Must come before the call, and the last argument lets it replace the address left by the
        // row before.
        setenv("KRV_VOICE_URL", fresh.url().c_str(), 1);
        c.arrange(fresh);
        const auto r = synth("Merhaba", "+0%", "+0Hz", 3.0, 0.4);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.kind, c.kind) << c.name << ": " << r.message;
        // Only a part is compared, so the rest of the wording may change without breaking the
        // test.
        EXPECT_NE(r.message.find(c.message_part), std::string::npos) << c.name << ": " << r.message;
        EXPECT_TRUE(speech::is_temporary_tts_error(r.kind, r.message)) << c.name << ": " << r.message;
        // A retry too many or too few shows here even when kind and message are right.
        EXPECT_EQ(fresh.requests().size(), c.connections) << c.name;
        EXPECT_EQ(read_all(mp3), "") << c.name << ": a failed call leaves the file empty";
    }
}

TEST_F(VoxoraFailureTest, ConnectionFailuresAreTemporary) {
    namespace asio = boost::asio;
    // Never run: the acceptors only reserve ports, and no handler is needed for that.
    asio::io_context ioc;
    // A port nobody listens on: the acceptor is opened and bound, then closed again.
    asio::ip::tcp::acceptor probe(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    // Binding to port 0 lets the system choose a free port. The number has to be read before the
    // close, while the socket still has an endpoint.
    const auto closed_port = probe.local_endpoint().port();
    probe.close();
    // A listener that never answers the upgrade: the connection deadline ends the wait.
    asio::ip::tcp::acceptor silent(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    // `silent` stays open until the end of the test. The system completes the TCP connection from
    // the listen queue though nobody accepts it, so the client gets through and then waits for an
    // upgrade answer that does not come.
    const auto silent_port = silent.local_endpoint().port();

    // The missing first letter in "onnection refused" lets the text match with either a capital or
    // a small c.
    const struct {
        std::string url;
        const char* kind;
        const char* message_part;
    } cases[] = {
        {"ws://127.0.0.1:" + std::to_string(closed_port) + "/v1", "ClientConnectorError", "onnection refused"},
        {"ws://127.0.0.1:" + std::to_string(silent_port) + "/v1", "TimeoutError", "timed out"},
    };
    for (const auto& c : cases) {
        setenv("KRV_VOICE_URL", c.url.c_str(), 1);
        // The connection limit is 0.4 s and the receive limit 5 s, so a quick time-out can only
        // come from the connection stage.
        const auto r = synth("Merhaba", "+0%", "+0Hz", 0.4, 5.0);
        EXPECT_FALSE(r.ok) << c.url;
        EXPECT_EQ(r.kind, c.kind) << r.message;
        EXPECT_NE(r.message.find(c.message_part), std::string::npos) << r.message;
        EXPECT_TRUE(speech::is_temporary_tts_error(r.kind, r.message)) << r.message;
    }
}

TEST_F(VoxoraFailureTest, LocalProblemsAreFinal) {
    // The target lies in a folder this test does not create, so the output file cannot be opened.
    // Trying again later would not help, hence a final error.
    const auto unwritable = library->synthesize("Merhaba", speech::EDGE_VOICE, "+0%", "+0Hz", speech::EDGE_VOLUME,
                                                dir / "missing" / "out.mp3", 3, 5);
    EXPECT_EQ(unwritable.kind, "FileError") << unwritable.message;
    EXPECT_FALSE(speech::is_temporary_tts_error(unwritable.kind, unwritable.message)) << unwritable.message;

    // Plain WebSocket only to loopback: the token must not travel in the clear.
    for (const char* url : {"ws://192.0.2.1/v1", "http://127.0.0.1/v1", "ws://[::ffff:8.8.8.8]/v1"}) {
        setenv("KRV_VOICE_URL", url, 1);
        const auto r = synth("Merhaba");
        EXPECT_EQ(r.kind, "ValueError") << url << ": " << r.message;
        EXPECT_FALSE(speech::is_temporary_tts_error(r.kind, r.message)) << r.message;
    }

    const auto empty = synth(" \t ");
    EXPECT_EQ(empty.kind, "ValueError");
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(VoxoraFailureTest, ForbiddenWithDateIsRetriedOnceWithTheServicesClock) {
    // The service's clock runs three hours ahead: the first digest is refused with its Date,
    // the corrected one is accepted, and the correction holds for the next piece of a long text.
    service.set_clock_offset(3 * 3600.0);
    std::string text;
    // Seven bytes times 700 gives 4900, more than one request of 4096 bytes holds and less than
    // two, so the text goes out in two pieces.
    for (int i = 0; i < 700; ++i) text += "kelime ";
    const auto r = synth(text);
    ASSERT_TRUE(r.ok) << r.kind << ": " << r.message;

    const auto requests = service.requests();
    // If the correction were forgotten between pieces, the second piece would be refused as well
    // and the count would be higher.
    ASSERT_EQ(requests.size(), 3u) << "one refusal, then two pieces";
    // The refusal came during the handshake, before any text was sent.
    EXPECT_TRUE(requests[0].ssml_frame.empty());
    const double service_now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() + 3 * 3600.0;
    // Starts at 1 because the first request still carried the digest made from the uncorrected
    // clock.
    for (std::size_t i = 1; i < requests.size(); ++i) {
        const auto gec = requests[i].query.at("Sec-MS-GEC");
        // Some time passes between the request and this check, so the digest for 300 s earlier is
        // accepted beside the current one. Without that, a run that crosses a step of the digest
        // would fail by chance.
        EXPECT_TRUE(gec == fakes::FakeVoiceService::expected_gec(service_now, build::VOICE_TOKEN) ||
                    gec == fakes::FakeVoiceService::expected_gec(service_now - 300, build::VOICE_TOKEN));
    }
    // The fake gives the same answer to each piece, and the refused attempt adds no audio, so the
    // file holds exactly two answers.
    EXPECT_EQ(read_all(mp3).size(), 2 * fakes::FakeVoiceService::answer_mp3().size());
}

// The counterpart of the "403 twice" row above: with only one refusal prepared, the second attempt
// goes through and the caller sees no error at all.
TEST_F(VoxoraFailureTest, ASingleRefusalWithDateIsRecoveredFrom) {
    service.fail_next(VoiceFailure::forbidden_with_date);
    const auto r = synth("Merhaba");
    EXPECT_TRUE(r.ok) << r.kind << ": " << r.message;
    // The refusal and the repeated request.
    EXPECT_EQ(service.requests().size(), 2u);
}

}  // namespace
}  // namespace krv::testing
