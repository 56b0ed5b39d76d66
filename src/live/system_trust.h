#pragma once
#include <openssl/ssl.h>

namespace krv::live {

// Makes a TLS client context trust the system's certificate authorities. On Windows these are
// the certificate stores ("ROOT" and "CA"), which OpenSSL does not read by itself (it has no
// bundle there); elsewhere OpenSSL's default bundle and folder. Returns how many certificates
// were taken from the Windows stores (0 elsewhere, and 0 when a store cannot be opened: the
// context then trusts nothing and every server is refused).
int use_system_trust(SSL_CTX* ctx);

}  // namespace krv::live
