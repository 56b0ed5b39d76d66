#include "live/system_trust.h"

#include <openssl/x509.h>

#include <initializer_list>

#ifdef _WIN32
#include <windows.h>
// <windows.h> first: the certificate API builds on its types.
#include <wincrypt.h>
#endif

namespace krv::live {

int use_system_trust(SSL_CTX* ctx) {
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

}  // namespace krv::live
