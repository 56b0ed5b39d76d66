/*
 * Sends HttpClient requests over real sockets to httplib servers on loopback ports and checks what
 * a caller sees: status, body, final address and error text. The fixture registers its routes and
 * starts a server before each test; get() builds a request for one of them, which the test may
 * alter before handing it to perform(). The handlers echo what reached them, so cookies, methods
 * and body sizes can be checked from the client side. The two-origin redirect test runs its own
 * pair of servers and also records what the second one received.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "loopback_server.h"

namespace krv::net {
namespace {

using krv::testing::LoopbackServer;

class HttpClientTest : public ::testing::Test {
protected:
    // Routes are registered before start(), because from then on another thread reads the handler
    // lists. gtest builds a new fixture for each test, so no cookie or port carries over.
    void SetUp() override {
        auto& s = http.server;
        s.Get("/login", [](const httplib::Request& req, httplib::Response& res) {
            // The session value comes from the query, so /login?who=alice sets session=alice.
            // Path=/ makes the cookie apply to /whoami as well.
            res.set_header("Set-Cookie", "session=" + req.get_param_value("who") + "; Path=/; HttpOnly");
            res.set_content("ok", "text/plain");
        });
        s.Get("/whoami", [](const httplib::Request& req, httplib::Response& res) {
            // A request without a Cookie header gives an empty body, which is how the tests see
            // that no cookie was sent.
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        s.Get("/big", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::stoul(req.get_param_value("n")), 'b'), "text/plain");
        });
        s.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 303;
            // The address carries the size of the body that reached this hop, and /seen repeats
            // it, so the final answer shows what the first hop received.
            res.set_header("Location", "/seen?body=" + std::to_string(req.body.size()));
        });
        s.Get("/seen", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("GET " + req.get_param_value("body"), "text/plain");
        });
        // Points at itself, so following it can end only through the client's own limit.
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        s.Get("/away", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://example.com/");  // plain http off loopback
        });
        http.start();
    }
    // Leaves follow_redirects at its default; tests that need redirects followed switch it on
    // themselves.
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

    // Four threads with five requests each give 20 matches only if every request carries the
    // cookie set on the main thread. The threads only count; the comparison waits until they are
    // joined.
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
    // Asks the server too, so the store must really be empty and not just report a count of 0.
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
    // The limit is inclusive: 1000 bytes pass and 1001 fail. The oversized answer fails as a
    // whole, with no cut-off body left behind, and the error text names the limit.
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
    // Without following, the 303 itself is the answer, not an error.
    const auto stay = client.perform(post);
    EXPECT_EQ(stay.status, 303);

    // The first hop receives the three bytes of a=1 and redirects to /seen?body=3, hence the 3 in
    // the body and in the final address.
    post.follow_redirects = true;
    const auto followed = client.perform(post);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body, "GET 3");  // 303 continues as a GET; the body went to the first hop
    EXPECT_EQ(followed.final_url, http.url("/seen?body=3"));

    HttpRequest loop = get("/loop");
    loop.follow_redirects = true;
    EXPECT_EQ(client.perform(loop).error, "too many redirects");
}

// Two origins on two loopback ports: a body (a password) follows a redirect only within its
// own origin; redirects that drop the body go on as before.
TEST(HttpClientRedirect, BodyFollowsOnlyWithinItsOrigin) {
    LoopbackServer first, second;
    // Guards second_saw, which the second server's threads append to and the test thread reads and
    // clears.
    std::mutex mutex;
    std::vector<std::string> second_saw;
    const auto echo = [](const httplib::Request& req, httplib::Response& res) {
        // Method, space, body: a GET without a body comes back as "GET " with the trailing space.
        res.set_content(req.method + " " + req.body, "text/plain");
    };
    const auto recorded_echo = [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        second_saw.push_back(req.method + " " + req.body);
        echo(req, res);
    };
    // /to/<status>/<where>
    const auto redirect = [&](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        const std::string where = req.matches[2];
        // Built on each request, because the ports are known only after both servers have started.
        // The path /to/307/other yields status 307 and the address stored under "other".
        const std::map<std::string, std::string> targets = {
            {"relative", "/echo"},
            {"self", first.url("/echo")},
            {"localhost", "http://localhost:" + std::to_string(first.port) + "/echo"},  // another host name
            {"other", second.url("/echo")},
        };
        res.set_header("Location", targets.at(where));
    };
    first.server.Get("/echo", echo);
    first.server.Post("/echo", echo);
    first.server.Get(R"(/to/(\d+)/(\w+))", redirect);
    first.server.Post(R"(/to/(\d+)/(\w+))", redirect);
    second.server.Get("/echo", recorded_echo);
    second.server.Post("/echo", recorded_echo);
    first.start();
    second.start();

    // 307 and 308 repeat the POST with its body, so they are refused when the target is another
    // port or even another name for the same machine. 302 and 303 turn the POST into a GET without
    // a body and may cross over, as may a 307 on a GET.
    const struct {
        const char* method;
        const char* path;
        const char* want_body;  // nullptr: refused, no answer
        std::vector<std::string> second_saw;
    } cases[] = {
        {"POST", "/to/307/other", nullptr, {}},
        {"POST", "/to/308/other", nullptr, {}},
        {"POST", "/to/307/localhost", nullptr, {}},
        {"POST", "/to/307/relative", "POST password=secret", {}},
        {"POST", "/to/308/self", "POST password=secret", {}},
        {"POST", "/to/302/other", "GET ", {"GET "}},
        {"POST", "/to/303/other", "GET ", {"GET "}},
        {"GET", "/to/307/other", "GET ", {"GET "}},
    };
    HttpClient client;
    for (const auto& c : cases) {
        HttpRequest request;
        request.method = c.method;
        request.url = first.url(c.path);
        request.timeout_s = 5;
        request.follow_redirects = true;
        if (request.method == "POST") {
            request.body = "password=secret";
            request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        }
        const auto response = client.perform(request);
        const std::string label = std::string(c.method) + " " + c.path;
        if (c.want_body) {
            EXPECT_EQ(response.status, 200) << label << ": " << response.error;
            EXPECT_EQ(response.body, c.want_body) << label;
        } else {
            EXPECT_FALSE(response.answered()) << label;
            EXPECT_NE(response.error.find("another origin"), std::string::npos) << label << ": " << response.error;
        }
        std::lock_guard lock(mutex);
        // For a refused redirect to the second server, the empty list shows that the request never
        // arrived there, not merely that its answer was dropped. Clearing the list afterwards
        // keeps the cases independent.
        EXPECT_EQ(second_saw, c.second_saw) << label;
        second_saw.clear();
    }
}

TEST_F(HttpClientTest, PlainHttpOffLoopbackIsRefusedOnEveryHop) {
    HttpClient client;
    HttpRequest direct;
    direct.url = "http://example.com/";
    const auto refused = client.perform(direct);
    EXPECT_FALSE(refused.answered());
    EXPECT_NE(refused.error.find("plain http refused"), std::string::npos);

    // The first hop is on loopback and allowed, so this refusal must come from checking the
    // redirect's target.
    HttpRequest hop = get("/away");
    hop.follow_redirects = true;
    const auto hop_refused = client.perform(hop);
    EXPECT_FALSE(hop_refused.answered());
    EXPECT_NE(hop_refused.error.find("plain http refused"), std::string::npos);
}

TEST_F(HttpClientTest, ClosedClientRefusesWork) {
    HttpClient client;
    client.close();
    // Work after close() comes back as an ordinary response with an error text, and
    // clear_cookies() reports false.
    const auto r = client.perform(get("/whoami"));
    EXPECT_EQ(r.error, "client closed");
    EXPECT_FALSE(client.clear_cookies());
}

}  // namespace
}  // namespace krv::net
