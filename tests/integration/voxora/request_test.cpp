// What the component sends: the address with its token and time digest, the handshake headers,
// the two text frames and the SSML, against the fake service on loopback.
#include <chrono>
#include <regex>

#include "build_settings.h"
#include "voxora_fixture.h"

namespace krv::testing {
namespace {

// Uses the wall clock, not a steady one, because expected_gec works from Unix time. The fraction
// of a second is kept.
double unix_now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Holds two capture groups, weekday and month. A pattern that embeds it once therefore finds its
// own first group at m[3], and adding a group here would shift the index in the tests below.
const std::string JS_DATE =
    R"((Sun|Mon|Tue|Wed|Thu|Fri|Sat) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d\d \d{4} \d\d:\d\d:\d\d GMT\+0000 \(Coordinated Universal Time\))";

using VoxoraRequestTest = VoxoraTest;

// Two calls are made because a fresh connection id can only be shown by comparing two requests.
// The clock readings around them bracket the moment at which each digest was made.
TEST_F(VoxoraRequestTest, AddressCarriesTokenTimeDigestVersionAndFreshConnectionIds) {
    const double before = unix_now();
    ASSERT_TRUE(synth("Merhaba").ok);
    ASSERT_TRUE(synth("Tekrar").ok);
    const double after = unix_now();

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        // Cuts the query off, so the path must match in full and not just as a prefix.
        EXPECT_EQ(r.target.substr(0, r.target.find('?')), "/consumer/speech/synthesize/readaloud/edge/v1");
        EXPECT_EQ(r.query.at("TrustedClientToken"), build::VOICE_TOKEN);
        const std::string gec = r.query.at("Sec-MS-GEC");
        // regex_match needs the whole string to fit: 63 digits, or one lower-case letter, would
        // fail.
        EXPECT_TRUE(std::regex_match(gec, std::regex("[0-9A-F]{64}"))) << gec;
        // The digest depends on the time, so it may change while the two calls run. Either end of
        // the bracket is accepted.
        EXPECT_TRUE(gec == fakes::FakeVoiceService::expected_gec(before, build::VOICE_TOKEN) ||
                    gec == fakes::FakeVoiceService::expected_gec(after, build::VOICE_TOKEN));
        EXPECT_EQ(r.query.at("Sec-MS-GEC-Version"), std::string("1-") + build::VOICE_CHROMIUM_VERSION);
        EXPECT_TRUE(std::regex_match(r.query.at("ConnectionId"), std::regex("[0-9a-f]{32}")));
    }
    EXPECT_NE(requests[0].query.at("ConnectionId"), requests[1].query.at("ConnectionId"));
}

TEST_F(VoxoraRequestTest, HandshakeHeadersPassAsADesktopEdge) {
    ASSERT_TRUE(synth("Merhaba").ok);
    const auto r = service.requests().at(0);
    EXPECT_EQ(r.header("pragma"), "no-cache");
    EXPECT_EQ(r.header("cache-control"), "no-cache");
    EXPECT_EQ(r.header("origin"), "chrome-extension://jdiccldimpdaibmpdkjnbmckianbfold");
    EXPECT_EQ(r.header("accept-encoding"), "gzip, deflate, br");
    EXPECT_EQ(r.header("accept-language"), "en-US,en;q=0.9");
    const std::string version = build::VOICE_CHROMIUM_VERSION;
    const std::string major = version.substr(0, version.find('.'));
    const std::string agent = r.header("user-agent");
    EXPECT_NE(agent.find("Windows NT 10.0; Win64; x64"), std::string::npos) << agent;
    EXPECT_NE(agent.find("Chrome/" + major + "."), std::string::npos) << agent;
    EXPECT_NE(agent.find("Edg/" + major + "."), std::string::npos) << agent;
    EXPECT_EQ(r.header("upgrade"), "websocket");
}

TEST_F(VoxoraRequestTest, FramesAndSsmlCarryVoiceProsodyAndTheAudioComesBackWhole) {
    ASSERT_TRUE(synth("Merhaba dünya", "+25%", "-20Hz").ok);
    const auto r = service.requests().at(0);

    // The dot in (.*) matches no line break, so the JSON must be one line, followed by exactly one
    // CRLF that ends the frame.
    const std::regex config("X-Timestamp:" + JS_DATE +
                            "\r\nContent-Type:application/json; charset=utf-8\r\nPath:speech\\.config\r\n\r\n(.*)\r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.config_frame, m, config)) << r.config_frame;
    EXPECT_EQ(m[3].str(), R"({"context":{"synthesis":{"audio":{"metadataoptions":{"sentenceBoundaryEnabled":"false",)"
                          R"("wordBoundaryEnabled":"true"},"outputFormat":"audio-24khz-48kbitrate-mono-mp3"}}}})");

    // Unlike the config frame, the date here is followed by a Z and nothing may come after the
    // body. The match results point into r, which is a copy of the request and outlives them.
    const std::regex ssml_head("X-RequestId:[0-9a-f]{32}\r\nContent-Type:application/ssml\\+xml\r\nX-Timestamp:" +
                               JS_DATE + "Z\r\nPath:ssml\r\n\r\n(.*)");
    ASSERT_TRUE(std::regex_match(r.ssml_frame, m, ssml_head)) << r.ssml_frame;
    EXPECT_EQ(m[3].str(),
              "<speak version='1.0' xmlns='http://www.w3.org/2001/10/synthesis' xml:lang='en-US'>"
              "<voice name='Microsoft Server Speech Text to Speech Voice (tr-TR, EmelNeural)'>"
              "<prosody pitch='-20Hz' rate='+25%' volume='+0%'>Merhaba dünya</prosody></voice></speak>");
    EXPECT_EQ(r.text, "Merhaba dünya");

    // SetUp left this file empty, so the bytes compared here were written by this call.
    EXPECT_EQ(read_all(mp3), fakes::FakeVoiceService::answer_mp3());
}

// The third text tries to close the prosody element and open another voice, and must arrive as
// plain characters. A control character and a tab each become one space, and the byte FF, which is
// not valid UTF-8, becomes U+FFFD (EF BF BD).
TEST_F(VoxoraRequestTest, TextIsEscapedAndCleanedForTheSsml) {
    struct Case {
        std::string text, escaped;
    } cases[] = {
        {"<&>\"'", "&lt;&amp;&gt;&quot;&apos;"},
        {"Tom & Jerry's <b>", "Tom &amp; Jerry&apos;s &lt;b&gt;"},
        {"x</prosody><voice name='y'>", "x&lt;/prosody&gt;&lt;voice name=&apos;y&apos;&gt;"},
        {"satır\x01sonu\tçok", "satır sonu çok"},
        {"bozuk \xff bayt", "bozuk \xEF\xBF\xBD bayt"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(synth(c.text).ok) << c.text;
        // The service keeps the requests of all passes, so the last one belongs to this text.
        EXPECT_EQ(service.requests().back().escaped_text, c.escaped) << c.text;
    }
}

// Each case spoils one argument and leaves the others valid, so a refusal can be traced to it. The
// first rate begins as a valid one, which a check of the prefix alone would let through.
TEST_F(VoxoraRequestTest, ParametersThatCouldBreakTheSsmlAreRefusedBeforeAnyRequest) {
    struct Case {
        std::string voice, rate, pitch, volume;
        double connect_s;
    } cases[] = {
        {speech::EDGE_VOICE, "+0%' volume='+90%", "+0Hz", "+0%", 3},
        {speech::EDGE_VOICE, "fast", "+0Hz", "+0%", 3},
        {speech::EDGE_VOICE, "+0%", "+0%", "+0%", 3},
        {speech::EDGE_VOICE, "+0%", "+0Hz", "loud", 3},
        {"tr-TR-Emel'Neural", "+0%", "+0Hz", "+0%", 3},
        {speech::EDGE_VOICE, "+0%", "+0Hz", "+0%", 0},
    };
    for (const auto& c : cases) {
        // Calls the library directly because synth() fixes the voice and the volume.
        const auto r = library->synthesize("Merhaba", c.voice, c.rate, c.pitch, c.volume, mp3, c.connect_s, 5);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.kind, "ValueError") << c.rate << c.pitch << c.voice;
        EXPECT_FALSE(speech::is_temporary_tts_error(r.kind, r.message)) << r.message;
    }
    // Checked once after the loop, so a request sent by any of the cases would show.
    EXPECT_TRUE(service.requests().empty());
}

}  // namespace
}  // namespace krv::testing
