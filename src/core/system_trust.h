#pragma once
// Header-only, so that each part that speaks TLS (the live relay, the voice component) compiles it
// against the OpenSSL it links; the core itself links no OpenSSL.
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <initializer_list>

#ifdef _WIN32
#include <windows.h>
// <windows.h> first: the certificate API builds on its types.
#include <wincrypt.h>
#endif

namespace krv {

// Makes a TLS client context trust the system's certificate authorities. On Windows these are
// the certificate stores ("ROOT" and "CA"), which OpenSSL does not read by itself (it has no
// bundle there); elsewhere OpenSSL's default bundle and folder. Returns how many certificates
// were taken from the Windows stores (0 elsewhere, and 0 when a store cannot be opened: the
// context then trusts nothing and every server is refused). Windows: link crypt32.
inline int use_system_trust(SSL_CTX* ctx) {
#ifdef _WIN32
    X509_STORE* trust = SSL_CTX_get_cert_store(ctx);
    int added = 0;
    for (const wchar_t* name : {L"ROOT", L"CA"}) {
        HCERTSTORE store = CertOpenSystemStoreW(0, name);
        if (!store) continue;
        PCCERT_CONTEXT cert = nullptr;
        while ((cert = CertEnumCertificatesInStore(store, cert)) != nullptr) {
            const unsigned char* der = cert->pbCertEncoded;
            X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded));
            if (!x509) continue;  // a certificate OpenSSL cannot read is left out, not trusted
            if (X509_STORE_add_cert(trust, x509) == 1) ++added;
            X509_free(x509);
        }
        CertCloseStore(store, 0);
    }
    return added;
#else
    SSL_CTX_set_default_verify_paths(ctx);
    return 0;
#endif
}

}  // namespace krv
