#pragma once
#include <ostream>

#include "core/log.h"
#include "service/accounts.h"
#include "service/rate_limiter.h"
#include "service/sessions.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace krv::service {

// The sign-in form: fields `email` and `password`. Valid credentials answer "olumlu" with a
// fresh session cookie; anything else answers a text without that word. Failures are counted
// per client address and per e-mail address, and a blocked key is refused unchecked.
class SignInHandler {
public:
    SignInHandler(AccountStore& accounts, SessionStore& sessions, RateLimiter& by_client, RateLimiter& by_email,
                  bool secure_cookie, const Log& log);

    void handle(const httplib::Request& request, httplib::Response& response);

private:
    AccountStore& _accounts;
    SessionStore& _sessions;
    RateLimiter& _by_client;
    RateLimiter& _by_email;
    bool _secure_cookie;
    Log _log;
};

}  // namespace krv::service
