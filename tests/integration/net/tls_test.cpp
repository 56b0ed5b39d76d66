/*
 * Checks over real TLS connections that HttpClient accepts a server only when the certificate's
 * issuer is trusted and its name matches the host. Certificates are made on the spot with the
 * openssl command-line tool, served by a short-lived local server, and requested with different CA
 * bundle settings.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "net/http_client.h"
#include "support/temp_folder.h"

namespace krv::net {
namespace {

namespace fs = std::filesystem;

// A self-signed certificate made for this run, naming the given subject alternative name.
fs::path make_certificate(const fs::path& dir, const std::string& name, const std::string& san) {
    const auto key = dir / (name + ".key");
    const auto cert = dir / (name + ".pem");
    const std::string cmd =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
        "-subj /CN=krv-test -addext subjectAltName=" +
        san + " -keyout '" + key.string() + "' -out '" + cert.string() + "' 2>/dev/null";
    // Needs openssl on the search path. A failure is recorded but does not stop the function.
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // The path has no extension; callers add .pem or .key to it.
    return dir / name;
}

class TlsServer {
public:
    explicit TlsServer(const fs::path& base)
        : server((base.string() + ".pem").c_str(), (base.string() + ".key").c_str()) {
        server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("tls", "text/plain"); });
        // Binding before the thread starts means the port is known once the constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TlsServer() {
        // stop() makes the listening call return, so join() can finish; destroying a thread that
        // is still joinable would end the program.
        server.stop();
        thread.join();
    }
    httplib::SSLServer server;
    int port = 0;
    std::thread thread;
};

TEST(HttpClientTls, CertificateAndNameAreVerified) {
    const fs::path dir = krv::testing::make_temp_folder("tls");
    const auto right = make_certificate(dir, "right", "IP:127.0.0.1");
    const auto wrong_name = make_certificate(dir, "wrong", "DNS:service.example");

    const struct {
        fs::path served;
        std::string ca_bundle;
        bool answered;
    } cases[] = {
        {right, "", false},                                 // unknown issuer: system store refuses it
        {right, right.string() + ".pem", true},             // the CA bundle setting trusts it
        {wrong_name, wrong_name.string() + ".pem", false},  // trusted, but not for this host
        {right, wrong_name.string() + ".pem", false},       // another issuer
    };
    for (const auto& c : cases) {
        // A new server and client for each row, so no connection or trust setting carries over
        // from the row before.
        TlsServer tls(c.served);
        HttpClient client(HttpClientOptions{.ca_bundle = c.ca_bundle});
        HttpRequest request;
        request.url = "https://127.0.0.1:" + std::to_string(tls.port) + "/";
        request.timeout_s = 5;
        const auto response = client.perform(request);
        EXPECT_EQ(response.answered(), c.answered) << c.served << " / " << c.ca_bundle << ": " << response.error;
        if (c.answered) {
            EXPECT_EQ(response.body, "tls");
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace krv::net
