// The TLS connection trusts only verified certificates for the host it asked for.
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <thread>

#include "voxora_fixture.h"

namespace krv::testing {
namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Completes TLS handshakes on loopback with a self-signed certificate for 127.0.0.1, then hangs up.
class TlsListener {
public:
    // Port 0 lets the system pick a free port, which url() reads back. The acceptor is already
    // listening when the constructor ends, so a client may connect before the thread reaches
    // accept.
    TlsListener() : _ctx(ssl::context::tls_server), _acceptor(_ioc, {asio::ip::make_address("127.0.0.1"), 0}) {
        _ctx.use_certificate_chain_file(VOXORA_TEST_CERT);
        _ctx.use_private_key_file(VOXORA_TEST_KEY, ssl::context::pem);
        _thread = std::thread([this] {
            for (;;) {
                ssl::stream<tcp::socket> stream(_ioc, _ctx);
                boost::system::error_code ec;
                _acceptor.accept(stream.next_layer(), ec);
                // The destructor wakes a blocked accept; the error or the flag then ends the loop.
                // A client that rejects the certificate only fails its handshake, and the loop
                // takes the next connection.
                if (ec || _stopping) return;
                stream.handshake(ssl::stream_base::server, ec);
                if (!ec) stream.shutdown(ec);
            }
        });
    }
    ~TlsListener() {
        // Set before the socket is shut down, so that the woken thread already sees it.
        _stopping = true;
        ::shutdown(_acceptor.native_handle(), SHUT_RDWR);
        // The thread uses the context and the acceptor, so it must end before the members are
        // destroyed.
        _thread.join();
    }
    std::string url(const std::string& host) const {
        return "wss://" + host + ":" + std::to_string(_acceptor.local_endpoint().port()) + "/v1";
    }

private:
    asio::io_context _ioc;
    ssl::context _ctx;
    tcp::acceptor _acceptor;
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

using VoxoraTlsTest = VoxoraTest;

// The library was opened with the fake service's address, so the cases work only if the changed
// environment is read by the call itself.
TEST_F(VoxoraTlsTest, CertificatesAreVerifiedForTheHost) {
    TlsListener listener;
    const struct {
        const char* host;
        bool trust_test_authority;
        const char* kind;
    } cases[] = {
        {"127.0.0.1", false, "ClientConnectorError"},   // self-signed, not trusted
        {"localhost", true, "ClientConnectorError"},    // trusted, but issued for another name
        {"127.0.0.1", true, "WSServerHandshakeError"},  // TLS passes; the listener then hangs up
    };
    for (const auto& c : cases) {
        setenv("KRV_VOICE_URL", listener.url(c.host).c_str(), 1);
        if (c.trust_test_authority) {
            setenv("KRV_CA_BUNDLE", VOXORA_TEST_CERT, 1);
        } else {
            unsetenv("KRV_CA_BUNDLE");
        }
        const auto r = synth("Merhaba", "+0%", "+0Hz", 3.0, 3.0);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.kind, c.kind) << c.host << ": " << r.message;
        // The message is checked too, because the kind alone does not say that it was the TLS step
        // that failed.
        if (std::string(c.kind) == "ClientConnectorError") {
            EXPECT_NE(r.message.find("TLS handshake failed"), std::string::npos) << r.message;
        }
    }
    // The environment belongs to the whole process: left set, it would make later tests trust this
    // certificate. TearDown clears the address.
    unsetenv("KRV_CA_BUNDLE");
}

}  // namespace
}  // namespace krv::testing
