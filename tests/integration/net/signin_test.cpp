/*
 * Runs AccountSignin against a fake sign-in form and checks three things together: the result
 * returned, the session cookie held by the shared client, and the file that remembers the sign-in.
 * start() plays a new program run with the same folder and key, so a test can sign in, start again
 * and see what the stored file is good for. Failed attempts must leave that file as it was, and a
 * clear-text file must be converted to the protected form.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "loopback_server.h"
#include "net/account_signin.h"
#include "net/signin_file.h"
#include "support/temp_folder.h"

namespace krv::net {
namespace {

namespace fs = std::filesystem;

// A small stand-in for the maker's sign-in form: one account, answers in capitals.
class FakeSigninService {
public:
    // Tests add accounts or change passwords here. Keys are matched exactly, so the address has to
    // arrive already trimmed and in lower case.
    std::map<std::string, std::string> accounts{{"user@example.com", "doğru şifre"}};
    std::string success_body = "Giriş OLUMLU";

    FakeSigninService() {
        http.server.Post("/ajax/result.php", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on a server thread; the lock covers the recorded request fields and
            // the session counter.
            std::lock_guard lock(mutex);
            last_body = req.body;
            last_email = req.get_param_value("email");
            last_headers = {{"User-Agent", req.get_header_value("User-Agent")},
                            {"Referer", req.get_header_value("Referer")}};
            const auto it = accounts.find(last_email);
            // An unknown address and a wrong password get the same answer, and neither sets an
            // error status, so only the text of the body tells success from failure.
            if (it != accounts.end() && it->second == req.get_param_value("password")) {
                // Each successful sign-in gets the next number, so the first one in a test yields
                // PHPSESSID=s1.
                res.set_header("Set-Cookie", "PHPSESSID=s" + std::to_string(++sessions) + "; Path=/; HttpOnly");
                res.set_content(success_body, "text/html");
            } else {
                res.set_content("E-posta veya şifre hatalı", "text/html");
            }
        });
        http.server.Get("/whoami", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        http.start();
    }
    krv::testing::LoopbackServer http;
    std::mutex mutex;
    std::string last_body, last_email;
    std::map<std::string, std::string> last_headers;
    int sessions = 0;
};

class SigninTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = krv::testing::make_temp_folder("signin");
        // The key lives in the test's own folder and the protector is made once per test, so what
        // one start() stores a later one can open.
        auto key = platform::load_or_create_key_file(dir / platform::USER_KEY_FILE_NAME);
        ASSERT_TRUE(key);
        protector = std::make_unique<platform::SecretboxProtector>(platform::KEY_SOURCE_FILE, *key, "test");
    }
    void TearDown() override { fs::remove_all(dir); }

    // A fresh program start: new shared client, new sign-in object, same files.
    std::unique_ptr<AccountSignin> start() {
        // Replacing the client drops its cookies along with it. A sign-in object from an earlier
        // start() is not used after this point.
        client = std::make_unique<HttpClient>();
        return std::make_unique<AccountSignin>(*client, SigninSettings{service.http.url("")}, signin_file(),
                                               protector.get(), diag);
    }
    fs::path signin_file() const { return dir / "config.json"; }
    std::string file_text() const {
        std::ifstream in(signin_file());
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Returns the Cookie header that the shared client sends; empty means it holds no session.
    std::string whoami() {
        HttpRequest r;
        r.url = service.http.url("/whoami");
        return client->perform(r).body;
    }

    FakeSigninService service;
    fs::path dir;
    std::unique_ptr<platform::DataProtector> protector;
    std::unique_ptr<HttpClient> client;
    std::ostringstream diag;
};

TEST_F(SigninTest, AddressIsTrimmedAndLowerCasedEverywhere) {
    auto signin = start();
    ASSERT_TRUE(signin->php_login("  User@Example.COM ", "doğru şifre"));
    EXPECT_EQ(service.last_email, "user@example.com");
    // The exact form text is checked: @ becomes %40, a space becomes +, and ğ becomes its two
    // UTF-8 bytes, %C4%9F.
    EXPECT_EQ(service.last_body,
              "email=user%40example.com&password=do%C4%9Fru+%C5%9Fifre&ipi=127.0.0.1&remember_me=on");
    EXPECT_EQ(service.last_headers["User-Agent"], "Mozilla/5.0");
    // The service address is configured without a trailing slash, yet the Referer carries one.
    EXPECT_EQ(service.last_headers["Referer"], service.http.url("/"));
    EXPECT_EQ(signin->user_email(), "user@example.com");
    EXPECT_EQ(whoami(), "PHPSESSID=s1");  // the session stays in the shared client

    const auto doc = nlohmann::json::parse(file_text());
    EXPECT_EQ(doc["email"], "user@example.com");
    EXPECT_FALSE(doc.contains("password"));
    // Searching the raw text finds the password under whatever member name it might be stored.
    EXPECT_EQ(file_text().find("doğru"), std::string::npos);
}

TEST_F(SigninTest, SuccessMarkerInAnyCaseAndOnlyThere) {
    const struct {
        // The password is right in every case, so the body alone decides. The marker may stand
        // anywhere and in any case; "olumsuz" shares only its first four letters and does not
        // count.
        const char* body;
        bool ok;
    } cases[] = {{"OLUMLU", true}, {"islem olumlu", true}, {"OlUmLu!", true}, {"olumsuz", false}, {"", false}};
    for (const auto& c : cases) {
        service.success_body = c.body;
        auto signin = start();
        EXPECT_EQ(signin->php_login("user@example.com", "doğru şifre", false), c.ok) << c.body;
        EXPECT_EQ(signin->user_email(), c.ok ? "user@example.com" : "");
    }
    EXPECT_FALSE(fs::exists(signin_file()));  // save flag off: nothing remembered
}

TEST_F(SigninTest, FailuresReturnFalseAndKeepTheRememberedFile) {
    auto signin = start();
    ASSERT_TRUE(signin->php_login("user@example.com", "doğru şifre"));
    // Compared as whole text below, so even rewriting the same sign-in with different protected
    // bytes would show.
    const std::string remembered = file_text();

    EXPECT_FALSE(signin->php_login("user@example.com", "yanlış"));
    EXPECT_FALSE(signin->php_login("nobody@example.com", "doğru şifre"));

    // Shares the client and the file with the first object but points at a port where nothing
    // listens, which adds a failed connection to the two rejected sign-ins.
    AccountSignin unreachable(*client, SigninSettings{krv::testing::closed_port_url(), 1.0}, signin_file(),
                              protector.get(), diag);
    EXPECT_FALSE(unreachable.php_login("user@example.com", "doğru şifre"));
    EXPECT_EQ(file_text(), remembered);
}

TEST_F(SigninTest, AFormMovedToAnotherOriginGetsNoPassword) {
    // The sign-in form answers 307 pointing at a service on another port, which would accept it.
    krv::testing::LoopbackServer moved;
    moved.server.Post("/ajax/result.php", [&](const httplib::Request&, httplib::Response& res) {
        // A 307 asks for the same POST again, password included, at the new address.
        res.status = 307;
        res.set_header("Location", service.http.url("/ajax/result.php"));
    });
    moved.start();
    client = std::make_unique<HttpClient>();
    AccountSignin signin(*client, SigninSettings{moved.url("")}, signin_file(), protector.get(), diag);
    EXPECT_FALSE(signin.php_login("user@example.com", "doğru şifre"));
    EXPECT_EQ(signin.user_email(), "");
    EXPECT_FALSE(fs::exists(signin_file()));
    std::lock_guard lock(service.mutex);
    // The service records a body before it checks the account, so an empty one means the form
    // never reached it.
    EXPECT_EQ(service.last_body, "");
}

TEST_F(SigninTest, StoredSigninWhosePasswordChangedFailsAndKeepsTheFile) {
    ASSERT_TRUE(start()->php_login("user@example.com", "doğru şifre"));
    // Changes the password on the service only, so the stored one is now wrong.
    service.accounts["user@example.com"] = "yeni şifre";
    const std::string remembered = file_text();

    auto next_start = start();
    EXPECT_FALSE(next_start->check_auto_login());
    EXPECT_EQ(next_start->user_email(), "");
    // A rejected automatic sign-in does not delete or alter the remembered file.
    EXPECT_EQ(file_text(), remembered);
}

TEST_F(SigninTest, StoredSigninSignsInWithoutRewriting) {
    ASSERT_TRUE(start()->php_login("user@example.com", "doğru şifre"));
    const auto written = fs::last_write_time(signin_file());
    auto next_start = start();
    EXPECT_TRUE(next_start->check_auto_login());
    EXPECT_EQ(next_start->user_email(), "user@example.com");
    // An unchanged write time shows that signing in from a protected file does not save it again.
    EXPECT_EQ(fs::last_write_time(signin_file()), written);
}

TEST_F(SigninTest, ClearTextFileSignsInOnceThenHoldsOnlyTheProtectedForm) {
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is read.
    std::ofstream(signin_file()) << R"({"email": " User@Example.com", "password": "doğru şifre"})";
    auto signin = start();
    EXPECT_TRUE(signin->check_auto_login());
    EXPECT_EQ(signin->user_email(), "user@example.com");

    const std::string text = file_text();
    const auto doc = nlohmann::json::parse(text);
    EXPECT_FALSE(doc.contains("password"));
    EXPECT_TRUE(doc.contains(SIGNIN_PROTECTED_MEMBER));
    EXPECT_EQ(text.find("doğru"), std::string::npos);
    EXPECT_TRUE(start()->check_auto_login());  // and the protected form works next time
}

TEST_F(SigninTest, ClearTextFileIsProtectedEvenWhenTheSigninFails) {
    // This password does not match the account, so the sign-in must fail; the file is still
    // converted, not deleted or left readable.
    std::ofstream(signin_file()) << R"({"email": "user@example.com", "password": "eski şifre"})";
    EXPECT_FALSE(start()->check_auto_login());
    EXPECT_EQ(file_text().find("eski"), std::string::npos);
    EXPECT_TRUE(fs::exists(signin_file()));
}

TEST_F(SigninTest, SignOutForgetsEverythingAndTheNextStartNeedsTheScreen) {
    auto signin = start();
    ASSERT_TRUE(signin->php_login("user@example.com", "doğru şifre"));
    // Makes sure a session exists first; otherwise the empty result after logout() would prove
    // nothing.
    ASSERT_FALSE(whoami().empty());
    signin->logout();
    EXPECT_EQ(signin->user_email(), "");
    EXPECT_EQ(whoami(), "");
    EXPECT_FALSE(fs::exists(signin_file()));
    signin->logout();  // twice is harmless

    // With the file gone there is nothing to sign in with, so the automatic attempt fails.
    EXPECT_FALSE(start()->check_auto_login());
}

TEST_F(SigninTest, UncheckedBoxLeavesAnExistingFileUnchanged) {
    ASSERT_TRUE(start()->php_login("user@example.com", "doğru şifre"));
    const std::string remembered = file_text();
    service.accounts["other@example.com"] = "x";
    // A different account signs in successfully without saving, and the file still holds the first
    // one.
    EXPECT_TRUE(start()->php_login("other@example.com", "x", /*save=*/false));
    EXPECT_EQ(file_text(), remembered);
}

TEST_F(SigninTest, WithoutProtectionNothingIsRemembered) {
    client = std::make_unique<HttpClient>();
    // A null protector means the password cannot be protected. The sign-in itself still works, but
    // no file is written in its place and the diagnostic stream says so.
    AccountSignin signin(*client, SigninSettings{service.http.url("")}, signin_file(), nullptr, diag);
    EXPECT_TRUE(signin.php_login("user@example.com", "doğru şifre"));
    EXPECT_FALSE(fs::exists(signin_file()));
    EXPECT_NE(diag.str().find("[KRV AUTH] sign-in not remembered"), std::string::npos);
}

}  // namespace
}  // namespace krv::net
