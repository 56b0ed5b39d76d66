/*
 * Starts the real service in a background thread for each test and offers helpers that talk to it
 * over HTTP. SetUp binds a free port, waits until the server runs and adds one account; TearDown
 * stops the server and then joins the thread. Time in the service comes from the manual clock, so
 * tests move it by hand to reach expiry and limits. Clients keep no cookies, so a test passes the
 * token from session() to each request that needs it.
 */
#pragma once
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "core/clock.h"
#include "service/server.h"
#include "support/temp_folder.h"

namespace krv::service::testing {

inline constexpr const char* SIGNIN = "/ajax/result.php";
inline constexpr const char* PROFILE = "/vantro/api/krv_vantro_pc_profile.php";

using TempDir = krv::testing::TempFolder;

// The value of the session cookie in a Set-Cookie header ("" when there is none).
inline std::string cookie_token(const std::string& set_cookie) {
    auto start = set_cookie.find("krv_session=");
    if (start == std::string::npos) return {};
    // 12 is the length of "krv_session=". In "krv_session=ab; Path=/" the semicolon is at 14, so
    // two characters are taken; with no semicolon, substr stops at the end of the text.
    start += 12;
    return set_cookie.substr(start, set_cookie.find(';', start) - start);
}

// The service on an ephemeral loopback port, with a manual clock and one account.
class ServiceTest : public ::testing::Test {
protected:
    static constexpr const char* EMAIL = "yayinci@example.com";
    static constexpr const char* PASSWORD = "dogru-sifre";

    // The server works with this clock and log while it runs, so they are declared before it and
    // destroyed after it.
    ManualClock clock;
    TempDir dir;
    std::ostringstream log;
    std::unique_ptr<ServiceServer> server;
    std::thread runner;
    int port = -1;

    ServiceConfig base_config() {
        ServiceConfig config;
        config.db_path = (dir.path / "service.db").string();
        config.port = 0;
        config.session_idle_s = 3600;
        // These 14400 seconds are also the Max-Age that the sign-in test expects in a lasting
        // cookie.
        config.session_max_s = 4 * 3600;
        return config;
    }

    void start(const ServiceConfig& config) {
        server = std::make_unique<ServiceServer>(config, clock, log);
        // Binding happens before the thread starts, so the port is known here and a failed bind
        // ends start() without a thread.
        port = server->bind();
        ASSERT_GT(port, 0);
        runner = std::thread([this] { server->run(); });
        // run() may fail before it listens; do not wait for ever then.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server->is_running() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
        ASSERT_TRUE(server->is_running());
    }

    void SetUp() override {
        start(base_config());
        ASSERT_EQ(server->accounts().add(EMAIL, PASSWORD), AddResult::added);
    }

    void TearDown() override {
        // stop() has to come first, or join() would wait for a run() that does not return. Both
        // checks allow for a SetUp that failed early, and a thread still joinable at destruction
        // would end the whole test program.
        if (server) server->stop();
        if (runner.joinable()) runner.join();
    }

    // Generous transport limits: an 8 MiB body is slow under the sanitizers.
    httplib::Client client() {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(120);
        c.set_write_timeout(120);
        return c;
    }

    httplib::Result sign_in(const std::string& email, const std::string& password, const std::string& cookie = "") {
        httplib::Params form{{"email", email}, {"password", password}, {"ipi", "127.0.0.1"}, {"remember_me", "on"}};
        httplib::Headers headers{{"User-Agent", "Mozilla/5.0"}};
        if (!cookie.empty()) headers.emplace("Cookie", "krv_session=" + cookie);
        return client().Post(SIGNIN, headers, form);
    }

    // Signs in and returns the session token.
    std::string session(const std::string& email = EMAIL, const std::string& password = PASSWORD) {
        auto res = sign_in(email, password);
        EXPECT_TRUE(res);
        // An empty string stands for a failed request or an answer without the session cookie, so
        // callers that depend on the token check it.
        return res ? cookie_token(res->get_header_value("Set-Cookie")) : std::string();
    }

    httplib::Result profile_request(const std::string& body, const std::string& token) {
        httplib::Headers headers{{"Accept", "application/json"}, {"X-KRV-Vantro-PC-Client", "1"}};
        // The unrelated cookie in front makes the server find its own among several.
        if (!token.empty()) headers.emplace("Cookie", "theme=dark; krv_session=" + token);
        return client().Post(PROFILE, headers, body, "application/json");
    }
};

}  // namespace krv::service::testing
