/*
 * Checks the internet probe against local servers that answer, refuse, hang or redirect. Each test
 * passes an ordered list of targets and compares the yes-or-no result with the hit counters, which
 * show how far down the list the probe went. The last test needs no network and only checks how
 * the settings are derived.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "loopback_server.h"
#include "net/internet_probe.h"

namespace krv::net {
namespace {

using krv::testing::LoopbackServer;
using krv::testing::SilentListener;

// Down targets cost the whole time-out; answering ones need room on a loaded machine.
constexpr double SHORT_TIMEOUT_S = 0.3;
constexpr double ROOMY_TIMEOUT_S = 5.0;

// Answers "/" with one fixed status and records each visit. The handler keeps a pointer to this
// object, so it must stay where it was built.
struct CountingServer {
    LoopbackServer http;
    std::atomic<int> hits{0};
    // Guards user_agent, which is written on a server thread; hits is atomic and needs no lock.
    std::mutex mutex;
    std::string user_agent;
    std::string seen_user_agent() {
        std::lock_guard lock(mutex);
        return user_agent;
    }
    explicit CountingServer(int status) {
        http.server.Get("/", [this, status](const httplib::Request& req, httplib::Response& res) {
            ++hits;
            std::lock_guard lock(mutex);
            user_agent = req.get_header_value("User-Agent");
            res.status = status;
            // larger than any body the shared client would accept: the probe never reads it
            res.set_content(std::string(9 * 1024 * 1024, 'x'), "text/html");
        });
        http.start();
    }
};

// Builds a new probe for each call; targets are tried in the order given.
bool probe(std::vector<std::string> targets, double timeout_s = ROOMY_TIMEOUT_S) {
    return InternetProbe(ProbeSettings{.targets = std::move(targets), .timeout_s = timeout_s})
        .check_internet_connection();
}

TEST(InternetProbe, AnyStatusCountsAndTheFirstAnswerEndsTheProbe) {
    for (int status : {200, 403, 500}) {
        CountingServer service(status);
        CountingServer tiktok(200);
        EXPECT_TRUE(probe({service.http.url(), tiktok.http.url()})) << status;
        EXPECT_EQ(service.hits, 1);
        // Zero hits on the second target prove that the first answer, even a 403 or 500, ended the
        // probe.
        EXPECT_EQ(tiktok.hits, 0) << status;
        EXPECT_EQ(service.seen_user_agent(), PROBE_USER_AGENT);
    }
}

TEST(InternetProbe, FirstTargetDownSecondUpIsReachable) {
    CountingServer tiktok(200);
    EXPECT_TRUE(probe({krv::testing::closed_port_url(), tiktok.http.url()}));
    EXPECT_EQ(tiktok.hits, 1);

    SilentListener hanging;  // the first target times out instead of refusing
    // The hanging target uses up its one second before the second is tried. The counter runs on
    // from the refused case above, hence 2.
    EXPECT_TRUE(probe({hanging.url(), tiktok.http.url()}, 1.0));
    EXPECT_EQ(tiktok.hits, 2);
}

TEST(InternetProbe, BothDownIsOffline) {
    SilentListener first;
    SilentListener second;
    EXPECT_FALSE(probe({first.url(), second.url()}, SHORT_TIMEOUT_S));
    EXPECT_FALSE(probe({krv::testing::closed_port_url(), krv::testing::closed_port_url()}, SHORT_TIMEOUT_S));
}

TEST(InternetProbe, FollowsRedirects) {
    CountingServer target(204);
    LoopbackServer redirecting;
    redirecting.server.Get(
        "/", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target.http.url()); });
    redirecting.start();
    EXPECT_TRUE(probe({redirecting.url()}));
    // An answer of any status counts, so the true result alone would not prove the redirect was
    // followed; the hit on its target does.
    EXPECT_EQ(target.hits, 1);
}

TEST(InternetProbe, CancelledProbeIsOffline) {
    CountingServer service(200);
    // The flag is set before the call, so the probe must give up without sending anything.
    std::atomic<bool> cancel{true};
    InternetProbe p(ProbeSettings{.targets = {service.http.url()}, .timeout_s = SHORT_TIMEOUT_S});
    EXPECT_FALSE(p.check_internet_connection(&cancel));
    EXPECT_EQ(service.hits, 0);
}

TEST(InternetProbe, TargetsComeFromTheServiceSettings) {
    ServiceSettings s;
    s.service_url = "https://svc.example/";
    s.tiktok_probe_url = "https://www.tiktok.example/";
    // The order matters: the service address is tried first.
    EXPECT_EQ(ProbeSettings::from_service(s).targets,
              (std::vector<std::string>{"https://svc.example/", "https://www.tiktok.example/"}));
    EXPECT_DOUBLE_EQ(ProbeSettings::from_service(s).timeout_s, 3.5);
}

}  // namespace
}  // namespace krv::net
