#include "net/http_client.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "loopback_server.h"

namespace krv::net {
namespace {

using krv::testing::LoopbackServer;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = http.server;
        s.Get("/login", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=" + req.get_param_value("who") + "; Path=/; HttpOnly");
            res.set_content("ok", "text/plain");
        });
        s.Get("/whoami", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        s.Get("/big", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.get_param_value("n")), 'b'), "text/plain");
        });
        s.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 303;
            res.set_header("Location", "/seen?body=" + std::to_string(req.body.size()));
        });
        s.Get("/seen", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("GET " + req.get_param_value("body"), "text/plain");
        });
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        s.Get("/away", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://example.com/");  // plain http off loopback
        });
        http.start();
    }
    HttpRequest get(const std::string& path) {
        HttpRequest r;
        r.url = http.url(path);
        r.timeout_s = 5;
        return r;
    }
    LoopbackServer http;
};

TEST_F(HttpClientTest, CookieStoreIsSharedAcrossThreadsAndCleared) {
    HttpClient client;
    ASSERT_EQ(client.perform(get("/login?who=alice")).status, 200);
    EXPECT_EQ(client.cookie_count(), 1u);

    std::vector<std::thread> threads;
    std::atomic<int> seen{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i)
                if (client.perform(get("/whoami")).body == "session=alice") ++seen;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(seen, 20);

    EXPECT_TRUE(client.clear_cookies());
    EXPECT_EQ(client.cookie_count(), 0u);
    EXPECT_EQ(client.perform(get("/whoami")).body, "");

    HttpClient cookieless(HttpClientOptions{.keep_cookies = false});
    cookieless.perform(get("/login?who=bob"));
    EXPECT_EQ(cookieless.perform(get("/whoami")).body, "");
}

TEST_F(HttpClientTest, BodyLimit) {
    HttpClient client(HttpClientOptions{.max_body_bytes = 1000});
    const auto fits = client.perform(get("/big?n=1000"));
    EXPECT_TRUE(fits.answered());
    EXPECT_EQ(fits.body.size(), 1000u);
    const auto over = client.perform(get("/big?n=1001"));
    EXPECT_FALSE(over.answered());
    EXPECT_TRUE(over.body.empty());
    EXPECT_NE(over.error.find("1000"), std::string::npos) << over.error;
}

TEST_F(HttpClientTest, RedirectsOnAndOff) {
    HttpClient client;
    HttpRequest post = get("/form");
    post.method = "POST";
    post.body = "a=1";
    post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    const auto stay = client.perform(post);
    EXPECT_EQ(stay.status, 303);

    post.follow_redirects = true;
    const auto followed = client.perform(post);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "GET 3");  // 303 continues as a GET; the body went to the first hop
    EXPECT_EQ(followed.final_url, http.url("/seen?body=3"));

    HttpRequest loop = get("/loop");
    loop.follow_redirects = true;
    EXPECT_EQ(client.perform(loop).error, "too many redirects");
}

TEST_F(HttpClientTest, PlainHttpOffLoopbackIsRefusedOnEveryHop) {
    HttpClient client;
    HttpRequest direct;
    direct.url = "http://example.com/";
    const auto refused = client.perform(direct);
    EXPECT_FALSE(refused.answered());
    EXPECT_NE(refused.error.find("plain http refused"), std::string::npos);

    HttpRequest hop = get("/away");
    hop.follow_redirects = true;
    const auto hop_refused = client.perform(hop);
    EXPECT_FALSE(hop_refused.answered());
    EXPECT_NE(hop_refused.error.find("plain http refused"), std::string::npos);
}

TEST_F(HttpClientTest, ClosedClientRefusesWork) {
    HttpClient client;
    client.close();
    const auto r = client.perform(get("/whoami"));
    EXPECT_EQ(r.error, "client closed");
    EXPECT_FALSE(client.clear_cookies());
}

}  // namespace
}  // namespace krv::net
