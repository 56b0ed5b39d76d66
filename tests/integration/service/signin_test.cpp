/*
 * Checks sign-in from the outside: which credentials are accepted, what the session cookie looks
 * like and how repeated failures are limited. Most tests post the form to the fixture's server,
 * where each request comes from the same loopback address. The per-address limit needs several
 * client addresses, so that test builds its own stores, limiters and handler and calls the handler
 * without a network. Success is recognised by a word in the body, as well as by the cookie or
 * status.
 */
#include <httplib.h>

#include <regex>

#include "service/signin_handler.h"
#include "service_fixture.h"

namespace krv::service::testing {
namespace {

// The result must hold a response, because it is dereferenced unchecked. The cast keeps tolower
// defined for the bytes of non-ASCII text, which are negative where char is signed.
bool says_olumlu(const httplib::Result& res) {
    std::string body = res->body;
    for (auto& c : body) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return body.find("olumlu") != std::string::npos;
}

using SignInTest = ServiceTest;

TEST_F(SignInTest, AnswersOlumluWithAFreshCookieOnlyForValidCredentials) {
    struct Case {
        const char* email;
        const char* password;
        bool ok;
    } cases[] = {
        {EMAIL, PASSWORD, true},
        {"  YayinCI@Example.COM \t", PASSWORD, true},  // compared trimmed and lower-cased
        {EMAIL, "yanlis", false},
        {EMAIL, "", false},
        {EMAIL, "DOGRU-SIFRE", false},  // passwords are not folded
        {"baskasi@example.com", PASSWORD, false},
        {"", "", false},
    };
    // The rows share one client address, and five failures block it, so valid rows belong before
    // the wrong ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.password);
        auto res = sign_in(c.email, c.password);
        ASSERT_TRUE(res);
        EXPECT_EQ(says_olumlu(res), c.ok);
        EXPECT_EQ(res->has_header("Set-Cookie"), c.ok);
    }
    EXPECT_EQ(log.str().find(PASSWORD), std::string::npos) << "passwords never reach the log";
}

TEST_F(SignInTest, CookieIsHttpOnlyLaxNotSecureOverPlainHttpAndRotatesAtEverySignIn) {
    auto first = sign_in(EMAIL, PASSWORD);
    ASSERT_TRUE(first);
    std::string cookie = first->get_header_value("Set-Cookie");
    std::string token = cookie_token(cookie);
    EXPECT_TRUE(std::regex_match(token, std::regex("[0-9a-f]{64}"))) << cookie;
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("; SameSite=Lax"), std::string::npos);
    EXPECT_NE(cookie.find("; Path=/"), std::string::npos);
    EXPECT_NE(cookie.find("; Max-Age=14400"), std::string::npos) << "remember_me asks for a lasting cookie";
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);
    EXPECT_EQ(log.str().find(token), std::string::npos) << "tokens never reach the log";

    // The old token goes along as a cookie, as a browser would send it, so this sign-in replaces a
    // session instead of merely adding one.
    auto second = sign_in(EMAIL, PASSWORD, token);
    ASSERT_TRUE(second);
    std::string rotated = cookie_token(second->get_header_value("Set-Cookie"));
    EXPECT_NE(rotated, token);
    auto old_answer = profile_request(R"({"operation":"import","code":"KRV-AAAA-AAAA-AAAA"})", token);
    EXPECT_NE(old_answer->body.find(R"("status":"login")"), std::string::npos) << "the replaced session is gone";
    auto new_answer = profile_request(R"({"operation":"import","code":"KRV-AAAA-AAAA-AAAA"})", rotated);
    // The code is unknown, so the import still fails; what counts is that it does not fail for
    // want of a session.
    EXPECT_EQ(new_answer->body.find(R"("status":"login")"), std::string::npos);
}

TEST_F(SignInTest, WithoutRememberMeTheCookieLastsForTheBrowserSession) {
    // Built by hand because sign_in() always sends remember_me.
    httplib::Params form{{"email", EMAIL}, {"password", PASSWORD}, {"ipi", "127.0.0.1"}};
    auto res = client().Post(SIGNIN, form);
    ASSERT_TRUE(res);
    EXPECT_TRUE(says_olumlu(res));
    EXPECT_EQ(res->get_header_value("Set-Cookie").find("Max-Age"), std::string::npos);
}

TEST_F(SignInTest, FailuresFromOneClientAreLimitedAndTheLimitSlidesAway) {
    // Five failures against different addresses from the same client.
    for (int i = 0; i < 5; ++i) {
        // A new address each time keeps the per-address count at one, so only the per-client limit
        // can cause the block. The fifth failure is still answered with 401; the next attempt gets
        // 429.
        auto res = sign_in("kimse" + std::to_string(i) + "@example.com", "x");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 401);
    }
    auto blocked = sign_in(EMAIL, PASSWORD);
    ASSERT_TRUE(blocked);
    EXPECT_FALSE(says_olumlu(blocked)) << "a blocked client is refused even with the right password";
    EXPECT_EQ(blocked->status, 429);
    // The manual clock has not moved since the failures, so the full 15 * 60 seconds remain.
    EXPECT_EQ(blocked->get_header_value("Retry-After"), "900");

    clock.advance(15 * 60 - 1);
    // At 899 s the block still holds. This refused attempt must not lengthen it, or the sign-in
    // one second later would fail too.
    EXPECT_FALSE(says_olumlu(sign_in(EMAIL, PASSWORD)));
    clock.advance(1);
    EXPECT_TRUE(says_olumlu(sign_in(EMAIL, PASSWORD)));
}

// Requests are handed to the handler directly so that they can come from several peers.
TEST_F(SignInTest, FailuresAgainstOneAddressAreLimitedWhateverTheClient) {
    ManualClock handler_clock;
    TempDir other;
    Database db((other.path / "db").string());
    AccountStore accounts(db, handler_clock);
    SessionStore sessions(db, handler_clock, 3600, 7200);
    // Both limiters allow five failures in 900 s, as separate objects, so the two counts can be
    // filled independently.
    RateLimiter by_client(handler_clock, 5, 900), by_email(handler_clock, 5, 900);
    std::ostringstream handler_log;
    SignInHandler handler(accounts, sessions, by_client, by_email, false, handler_log);
    ASSERT_EQ(accounts.add(EMAIL, PASSWORD), AddResult::added);
    ASSERT_EQ(accounts.add("ikinci@example.com", PASSWORD), AddResult::added);

    auto attempt = [&](const std::string& peer, const std::string& email, const std::string& password) {
        httplib::Request request;
        // Normally the HTTP server fills this in from the connection; setting it by hand lets each
        // attempt come from another peer.
        request.remote_addr = peer;
        request.params = {{"email", email}, {"password", password}};
        httplib::Response response;
        handler.handle(request, response);
        return response;
    };
    // Each of the five peers fails once, far from its own limit, while the count for the one
    // address reaches five.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(attempt("10.0.0." + std::to_string(i), EMAIL, "x").status, 401);
    // The blank and the capitals must not open a fresh count, so the limiter has to see the same
    // normalised address as the account lookup.
    auto refused = attempt("10.0.0.99", " " + std::string("YAYINCI@example.com"), PASSWORD);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body.find("olumlu"), std::string::npos);
    EXPECT_NE(attempt("10.0.0.99", "ikinci@example.com", PASSWORD).body.find("olumlu"), std::string::npos)
        << "other addresses stay open";
    handler_clock.advance(900);
    EXPECT_NE(attempt("10.0.0.99", EMAIL, PASSWORD).body.find("olumlu"), std::string::npos);
}

}  // namespace
}  // namespace krv::service::testing
