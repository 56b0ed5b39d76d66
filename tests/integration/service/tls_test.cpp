/*
 * Checks the rule that plain HTTP is served only on loopback, first on bare configurations without
 * a server, then on a running service with a certificate. The TLS fixture creates a self-signed
 * certificate with the openssl command, which must be installed, and starts the inherited server
 * with it.
 */
#include <httplib.h>

#include <cstdlib>

#include "service_fixture.h"

namespace krv::service::testing {
namespace {

TEST(ServiceConfigTest, PlainHttpOnlyOnLoopback) {
    struct Case {
        const char* host;
        bool tls;
        bool servable;
    } cases[] = {
        {"127.0.0.1", false, true},    {"127.8.9.10", false, true}, {"localhost", false, true},    {"::1", false, true},
        {"[::1]", false, true},        {"0.0.0.0", false, false},   {"192.168.1.5", false, false}, {"::", false, false},
        {"example.com", false, false}, {"0.0.0.0", true, true},
    };
    // config_problem returns a description of what is wrong, so an empty string means the
    // configuration can be served. x.pem is never created here: the TLS row needs only that both
    // paths are set.
    for (const auto& c : cases) {
        ServiceConfig config;
        config.host = c.host;
        if (c.tls) config.cert_path = config.key_path = "x.pem";
        EXPECT_EQ(config_problem(config).empty(), c.servable) << c.host << (c.tls ? " with TLS" : "");
    }
    ServiceConfig half;
    half.cert_path = "cert.pem";
    EXPECT_FALSE(config_problem(half).empty()) << "a certificate without its key";
}

class TlsServiceTest : public ServiceTest {
protected:
    // Replaces the base SetUp without calling it, because that would start a server without TLS.
    // The files must exist before start(), and the account has to be added here again. With -nodes
    // the key has no passphrase, so nothing prompts for one.
    void SetUp() override {
        auto cert = dir.path / "cert.pem", key = dir.path / "key.pem";
        std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
            "-subj /CN=127.0.0.1 -keyout '" +
            key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        ServiceConfig config = base_config();
        config.cert_path = cert.string();
        config.key_path = key.string();
        start(config);
        ASSERT_EQ(server->accounts().add(EMAIL, PASSWORD), AddResult::added);
    }
};

TEST_F(TlsServiceTest, CookieIsSecureUnderTls) {
    httplib::SSLClient tls("127.0.0.1", port);
    tls.enable_server_certificate_verification(false);  // a throw-away self-signed certificate
    auto res = tls.Post(SIGNIN, httplib::Params{{"email", EMAIL}, {"password", PASSWORD}});
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find("olumlu"), std::string::npos);
    std::string cookie = res->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos);
    // The inherited client() speaks plain HTTP, so it gets no valid response and the result
    // converts to false.
    EXPECT_FALSE(client().Get("/")) << "no plain HTTP on a TLS port";
}

}  // namespace
}  // namespace krv::service::testing
