// The system's trust: a loopback server whose certificate no system authority issued is
// refused, and the same server is accepted once its certificate is trusted on purpose (so the
// refusal is the trust's doing). On Windows the trust comes from the certificate stores.
#include "core/system_trust.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <memory>
#include <thread>

namespace krv::live {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A self-signed certificate for 127.0.0.1, made in memory for this run.
struct TestCertificate {
    // Each pointer carries its OpenSSL free function, so key and certificate are released with the
    // struct.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_EC_gen("P-256"), &EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> cert{X509_new(), &X509_free};

    TestCertificate() {
        X509* x = cert.get();
        // X.509 versions count from zero, so 2 means version 3, the one that allows the extensions
        // added below.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from a minute ago to an hour ahead, so the handshakes of this run fall well inside
        // the period.
        X509_gmtime_adj(X509_getm_notBefore(x), -60);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, key.get());
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("krv-test"), -1, -1,
                                   0);
        // Issuer and subject are the same name, which together with signing by its own key makes
        // the certificate self-signed.
        X509_set_issuer_name(x, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        for (const auto& [nid, value] :
             {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(x, ext, -1);
            // X509_add_ext stores a copy, so the extension made here must still be freed.
            X509_EXTENSION_free(ext);
        }
        // Signing comes last because the signature covers the fields and extensions set above.
        X509_sign(x, key.get(), EVP_sha256());
    }
};

// Serves one TLS handshake on a loopback port with the certificate.
class OneHandshakeServer {
public:
    explicit OneHandshakeServer(const TestCertificate& certificate) {
        SSL_CTX_use_certificate(_tls.native_handle(), certificate.cert.get());
        SSL_CTX_use_PrivateKey(_tls.native_handle(), certificate.key.get());
        // The acceptor is already listening when the thread starts, so a client may connect as
        // soon as the constructor returns, even before accept() is reached.
        _thread = std::thread([this] {
            asio::ssl::stream<tcp::socket> stream(_io, _tls);
            boost::system::error_code ec;
            _acceptor.accept(stream.next_layer(), ec);
            if (!ec) stream.handshake(asio::ssl::stream_base::server, ec);  // fails when the client refuses
        });
    }
    // The join waits for the single accept and handshake, so a client has to connect before the
    // server is destroyed.
    ~OneHandshakeServer() { _thread.join(); }
    unsigned short port() const { return _acceptor.local_endpoint().port(); }

private:
    asio::io_context _io;
    asio::ssl::context _tls{asio::ssl::context::tls_server};
    // Port 0 lets the system pick a free port, which port() then reports.
    tcp::acceptor _acceptor{_io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::thread _thread;
};

TEST(SystemTrust, AServerNoSystemAuthorityIssuedIsRefused) {
    const TestCertificate certificate;
    // Both rounds differ only in the added certificate, so a refusal in the first and success in
    // the second can be put down to trust.
    for (const bool trusted_on_purpose : {false, true}) {
        OneHandshakeServer server(certificate);
        asio::io_context io;
        asio::ssl::context tls(asio::ssl::context::tls_client);
        tls.set_verify_mode(asio::ssl::verify_peer);
        const int from_stores = use_system_trust(tls.native_handle());
#ifdef _WIN32
        EXPECT_GT(from_stores, 0) << "the Windows certificate stores gave no authority";
#else
        EXPECT_EQ(from_stores, 0);
#endif
        if (trusted_on_purpose)
            X509_STORE_add_cert(SSL_CTX_get_cert_store(tls.native_handle()), certificate.cert.get());
        asio::ssl::stream<tcp::socket> client(io, tls);
        // Checks the name as well as the chain, so the trusted round also needs the certificate's
        // address entry to match.
        client.set_verify_callback(asio::ssl::host_name_verification("127.0.0.1"));
        client.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
        boost::system::error_code ec;
        client.handshake(asio::ssl::stream_base::client, ec);
        EXPECT_EQ(!ec, trusted_on_purpose) << ec.message();
        // Closing the socket ends a read the server's handshake may still be waiting on, so the
        // join in its destructor can return.
        client.next_layer().close();
    }
}

}  // namespace
}  // namespace krv::live
