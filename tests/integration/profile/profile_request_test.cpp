// The profile request: every answer the program must refuse, and a real export and import
// through the service stand-in with two signed-in accounts.
#include <gtest/gtest.h>

#include "integration/net/loopback_server.h"
#include "integration/service/service_fixture.h"
#include "net/account_signin.h"
#include "net/profile_transfer.h"

namespace krv::net {
namespace {

using krv::testing::LoopbackServer;
using krv::testing::SilentListener;

// The remaining settings, such as the time-out, keep their defaults unless a test changes them.
ProfileApiSettings settings_for(const std::string& base) {
    return {.service_url = base, .product_url = base + "/vantro", .app_version = "1.1.13"};
}

TEST(ProfileRequest, RefusesEveryAnswerThatIsNotASuccessObject) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::string error;  // "" for success
    };
    // Builds a valid object of exactly the largest accepted size. The opening part is 18 bytes,
    // the padding is the limit minus 20, and the closing quote and brace add the last 2.
    const std::string eight_mib_object = [] {
        std::string s = R"({"ok":true,"pad":")";
        s += std::string(PROFILE_MAX_ANSWER_BYTES - s.size() - 2, 'x');
        return s + "\"}";
    }();
    // The rows also fix the order of the checks. A 3xx status is refused even when the body says
    // ok, and size is judged before content: one trailing space keeps the JSON valid but makes it
    // too large. After that, ok decides by its value: 0, null or a missing member means failure,
    // while 1 succeeds even with status 500. A service message is passed on trimmed and cut to 300
    // characters.
    const Case cases[] = {
        {"302", 302, R"({"ok":true})", PROFILE_REDIRECTED},
        {"301", 301, "", PROFILE_REDIRECTED},
        {"399", 399, R"({"ok":true})", PROFILE_REDIRECTED},
        {"8 MiB exactly", 200, eight_mib_object, ""},
        {"8 MiB + 1", 200, eight_mib_object + " ", PROFILE_TOO_LARGE},
        {"not JSON", 200, "<html>giriş</html>", PROFILE_NOT_JSON},
        {"empty", 200, "", PROFILE_NOT_JSON},
        {"nested 100000 deep", 200, std::string(100000, '[') + std::string(100000, ']'), PROFILE_NOT_JSON},
        {"an array", 200, "[1,2]", PROFILE_NOT_OBJECT},
        {"a text", 200, "\"ok\"", PROFILE_NOT_OBJECT},
        {"login", 401, R"({"ok":false,"status":"login","message":"başka"})", PROFILE_LOGIN},
        {"a message", 404, R"({"ok":0,"status":"not_found","message":" Kod bulunamadı. "})", "Kod bulunamadı."},
        {"no message", 400, R"({"ok":false,"status":"x"})", PROFILE_NOT_DONE},
        {"empty message", 400, R"({"ok":null,"message":""})", PROFILE_NOT_DONE},
        {"no ok", 200, R"({"code":"KRV-AAAA-AAAA-AAAA"})", PROFILE_NOT_DONE},
        {"long message", 400, R"({"ok":false,"message":")" + std::string(1000, 'u') + "\"}", std::string(300, 'u')},
        {"ok with another status", 500, R"({"ok":1})", ""},
    };
    for (const auto& c : cases) {
        LoopbackServer server;
        server.server.Post(PROFILE_PATH, [&](const httplib::Request&, httplib::Response& res) {
            res.status = c.status;
            // Gives the client somewhere to go, so the redirect rows also show that it stays and
            // reports the redirect instead.
            if (c.status >= 300 && c.status < 400) res.set_header("Location", "/giris");
            res.set_content(c.body, "application/json");
        });
        server.start();
        HttpClient http;
        const auto r = _profile_api_request(http, settings_for("http://127.0.0.1:" + std::to_string(server.port)),
                                            "import", Json{{"code", "KRV-AAAA-AAAA-AAAA"}});
        EXPECT_EQ(r.error, c.error) << c.what;
        // An answer is present exactly when the error is empty, so callers can test either one.
        EXPECT_EQ(r.answer.has_value(), c.error.empty()) << c.what;
    }
}

TEST(ProfileRequest, TransportFailuresHaveTheirOwnTexts) {
    SilentListener silent;
    HttpClient http;
    auto settings = settings_for("http://127.0.0.1:" + std::to_string(silent.port));
    // The silent listener accepts the connection but never answers, so this is how long the call
    // waits before it reports a time-out.
    settings.timeout_s = 0.5;
    EXPECT_EQ(_profile_api_request(http, settings, "export", Json::object()).error, PROFILE_TIMED_OUT);
    // Here the connection itself is refused, which has a text of its own.
    EXPECT_EQ(_profile_api_request(http, settings_for(krv::testing::closed_port_url()), "export", Json::object()).error,
              PROFILE_NO_CONNECTION);
}

TEST(ProfileRequest, SendsTheHeadersAndTheOperationFirst) {
    LoopbackServer server;
    httplib::Request seen;
    server.server.Post(PROFILE_PATH, [&](const httplib::Request& req, httplib::Response& res) {
        // Copies the whole request out of the handler so it can be checked after the call has
        // returned.
        seen = req;
        res.set_content(R"({"ok":true,"code":"KRV-ABCD-EFGH-JK23"})", "application/json");
    });
    server.start();
    HttpClient http;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port);
    const auto r = _profile_api_request(http, settings_for(base), "import", Json{{"code", "KRV-ABCD-EFGH-JK23"}});
    ASSERT_TRUE(r.answer) << r.error;
    // The version in the middle comes from settings_for().
    EXPECT_EQ(seen.get_header_value("User-Agent"), "KRV-Vantro-PC/1.1.13 Mozilla/5.0");
    EXPECT_EQ(seen.get_header_value("Referer"), base + "/vantro");
    EXPECT_EQ(seen.get_header_value("Accept"), "application/json");
    EXPECT_EQ(seen.get_header_value("X-KRV-Vantro-PC-Client"), "1");
    EXPECT_EQ(seen.get_header_value("Content-Type"), "application/json");
    // The text is compared exactly, so operation must come before the caller's own members. A JSON
    // type that sorts its keys would put code first and fail here.
    EXPECT_EQ(seen.body, R"({"operation":"import","code":"KRV-ABCD-EFGH-JK23"})");
}

// Adds sign-in to the service fixture; the port, server and folder used here come from that base
// class.
class ProfileAgainstService : public krv::service::testing::ServiceTest {
protected:
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    bool sign_in_with(HttpClient& http, const std::string& email, const std::string& password) {
        std::ostringstream diag;
        // Only the session left in http outlives this function. With no protector and the save
        // flag off, nothing is remembered on disk, and the diagnostics are dropped.
        AccountSignin signin(http, SigninSettings{.service_url = base()}, dir.path / "config.json", nullptr, diag);
        return signin.php_login(email, password, false);
    }
};

TEST_F(ProfileAgainstService, OneAccountExportsAndAnotherImportsTheProfileWithItsSound) {
    // Three clients mean three separate cookie stores: the exporting account, the importing
    // account, and one that never signs in.
    HttpClient owner_http, other_http, nobody_http;
    ASSERT_TRUE(sign_in_with(owner_http, EMAIL, PASSWORD));
    ASSERT_EQ(server->accounts().add("moderator@example.com", "baska-sifre"), krv::service::AddResult::added);
    ASSERT_TRUE(sign_in_with(other_http, "moderator@example.com", "baska-sifre"));

    const std::filesystem::path own = dir.path / "own.wav";
    // The length is given because the text contains zero bytes; without it the string would end
    // after RIFF and one more byte. The 20 bytes are 4 + 4 + 12.
    const std::string wav("RIFF\x10\0\0\0WAVEfmt data", 20);
    // The temporary stream closes here, so the sound is on disk before the export reads it.
    std::ofstream(own, std::ios::binary) << wav;
    ProfileSnapshot snap;
    // The sound name must be the one the lookup below knows, and the mapping refers to this action
    // by its id, a1.
    snap.actions.push_back(make_action_record("a1", "Gül", true, "ctrl+1", "own.wav", 90));
    snap.mappings.push_back({{"id", "m1"}, {"trigger_type", "Takip"}, {"action_id", "a1"}});
    snap.settings = default_settings();
    snap.settings["like_min"] = 400;
    // Resolves a sound name to a file on disk. It holds own by reference, so own has to live until
    // the last export below.
    ProfileSoundSource sounds{[&](const std::string& n) -> std::optional<std::filesystem::path> {
                                  if (n == "own.wav") return own;
                                  return std::nullopt;
                              },
                              {}};
    const ExportOutcome exported = run_profile_export(owner_http, settings_for(base()), snap, sounds, clock);
    ASSERT_TRUE(exported.error.empty()) << exported.error;
    EXPECT_TRUE(is_transfer_code(exported.code)) << exported.code;

    const ImportOutcome imported = run_profile_import(other_http, settings_for(base()), exported.code, clock);
    // Stops the test when there is no profile, since the following lines read through it.
    ASSERT_TRUE(imported.profile) << imported.error;
    EXPECT_EQ(imported.profile->actions[0]["name"], "Gül");
    EXPECT_EQ(imported.profile->mappings.size(), 1u);
    EXPECT_EQ(imported.profile->settings["like_min"], 400);
    ASSERT_EQ(imported.profile->sound_files.size(), 1u);
    // Compares every byte, including the zeros, so the sound must survive the trip through the
    // service unchanged.
    EXPECT_EQ(imported.profile->sound_files[0].second, wav);

    // A well-formed code nobody has: the service's own words. No session: sign in again.
    EXPECT_EQ(run_profile_import(other_http, settings_for(base()), "KRV-ZZZZ-ZZZZ-ZZZZ", clock).error,
              "Bu paylaşım koduna ait ayar bulunamadı.");
    // The same code has just worked for the other account, so the missing session is what causes
    // the refusal.
    EXPECT_EQ(run_profile_import(nobody_http, settings_for(base()), exported.code, clock).error, PROFILE_LOGIN);
    EXPECT_EQ(run_profile_export(nobody_http, settings_for(base()), snap, sounds, clock).error, PROFILE_LOGIN);
}

}  // namespace
}  // namespace krv::net
