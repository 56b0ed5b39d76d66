#include "service/signin_handler.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>

#include "service/credentials.h"
#include "service/session_cookie.h"

namespace krv::service {

namespace {

constexpr const char* TEXT_TYPE = "text/plain; charset=utf-8";
constexpr const char* SUCCESS_TEXT = "olumlu";
constexpr const char* FAILURE_TEXT = "hatali: e-posta adresi veya şifre yanlış";
constexpr const char* BLOCKED_TEXT = "hatali: çok fazla hatalı giriş denemesi; biraz sonra yeniden deneyin";

// Addresses typed by strangers end up in the log: keep them on one line and short.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 120)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

}  // namespace

SignInHandler::SignInHandler(AccountStore& accounts, SessionStore& sessions, RateLimiter& by_client,
                             RateLimiter& by_email, bool secure_cookie, const Log& log)
    : _accounts(accounts),
      _sessions(sessions),
      _by_client(by_client),
      _by_email(by_email),
      _secure_cookie(secure_cookie),
      _log(log.area("KRV SERVICE")) {}

void SignInHandler::handle(const httplib::Request& request, httplib::Response& response) {
    // The form's `ipi` field is whatever the client claims; only the socket's peer counts.
    const std::string client = request.remote_addr;
    const std::string email = normalize_email(request.get_param_value("email"));
    const std::string password = request.get_param_value("password");

    double wait = std::max(_by_client.retry_after(client), _by_email.retry_after(email));
    if (wait > 0) {
        _log.line("sign-in refused, too many failures: " + printable(email) + " from " + client);
        response.status = 429;
        response.set_header("Retry-After", std::to_string(static_cast<long>(std::ceil(wait))));
        response.set_content(BLOCKED_TEXT, TEXT_TYPE);
        return;
    }

    // Longer than any real address: refused unchecked, and not kept as a counting key, where
    // it would let a stranger fill the server's memory.
    const bool usable = !email.empty() && email.size() <= MAX_EMAIL_BYTES;
    auto account = usable ? _accounts.authenticate(email, password) : std::nullopt;
    if (!account) {
        _by_client.record_failure(client);
        if (usable) _by_email.record_failure(email);
        _log.line("sign-in failed: " + printable(email) + " from " + client);
        response.status = 401;
        response.set_content(FAILURE_TEXT, TEXT_TYPE);
        return;
    }

    _by_email.reset(email);
    // Rotation: the session the client came with (if any) ends; a new one begins.
    _sessions.revoke(session_token_from_cookie_header(request.get_header_value("Cookie")));
    _sessions.purge_expired();
    std::string token = _sessions.create(*account);
    std::optional<long> max_age;
    if (request.get_param_value("remember_me") == "on") max_age = static_cast<long>(_sessions.max_s());
    response.set_header("Set-Cookie", session_set_cookie(token, max_age, _secure_cookie));
    response.set_header("Cache-Control", "no-store");
    response.set_content(SUCCESS_TEXT, TEXT_TYPE);
    _log.line("sign-in ok: " + printable(email) + " from " + client);
}

}  // namespace krv::service
