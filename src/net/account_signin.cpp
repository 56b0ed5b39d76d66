/*
 * Signs a user in by posting a form to the web service, and remembers the account for the next
 * start. php_login sends the request through the shared HttpClient, whose cookie store can keep
 * the session, and accepts the sign-in when the reply contains a marker word. The credentials then
 * go to the sign-in file through the DataProtector; check_auto_login reads them back and runs the
 * same php_login. logout clears the address, the cookies and the file.
 */
#include "net/account_signin.h"

#include <ostream>

#include "core/utf8_path.h"
#include "net/email_mask.h"
#include "net/signin_file.h"
#include "net/url_policy.h"

namespace krv::net {
namespace {

// Folds ASCII letters only, so "Olumlu" matches the marker anywhere in the body, while the bytes
// of multi-byte UTF-8 characters pass unchanged.
bool has_success_marker(const std::string& body) {
    std::string lower = body;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find(SIGNIN_SUCCESS_MARKER) != std::string::npos;
}

}  // namespace

std::string form_encode(std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    // Encodes byte by byte: "a+b ş" becomes "a%2Bb+%C5%9F". The bytes must be unsigned, as a
    // negative char would index outside HEX.
    auto put = [&out](std::string_view text) {
        for (unsigned char c : text) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_' || c == '~') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += HEX[c >> 4];
                out += HEX[c & 15];
            }
        }
    };
    for (const auto& [name, value] : fields) {
        // Each finished pair has written at least its "=", so an empty out marks the first pair
        // even when names and values are empty.
        if (!out.empty()) out += '&';
        put(name);
        out += '=';
        put(value);
    }
    return out;
}

AccountSignin::AccountSignin(HttpClient& shared_http, SigninSettings settings, std::filesystem::path signin_file,
                             platform::DataProtector* protector, const Log& diagnostics)
    : _http(shared_http),
      _settings(std::move(settings)),
      _signin_file(std::move(signin_file)),
      _protector(protector),
      _log(diagnostics.area("KRV AUTH")) {}

bool AccountSignin::php_login(std::string_view email, std::string_view password, bool save) {
    const std::string address = normalize_email(email);
    HttpRequest request;
    request.method = "POST";
    request.url = join_url(_settings.service_url, SIGNIN_PATH);
    request.timeout_s = _settings.timeout_s;
    request.connect_timeout_s = _settings.timeout_s;
    request.follow_redirects = true;
    request.headers = {{"User-Agent", "Mozilla/5.0"},
                       {"Referer", join_url(_settings.service_url, "/")},
                       {"Content-Type", "application/x-www-form-urlencoded"}};
    request.body =
        form_encode({{"email", address}, {"password", password}, {"ipi", "127.0.0.1"}, {"remember_me", "on"}});
    const HttpResponse response = _http.perform(request);
    if (!response.answered() || !has_success_marker(response.body)) return false;
    {
        // Held for the assignment only, so user_email() never waits for the network exchange
        // above.
        std::lock_guard lock(_email_mutex);
        _user_email = address;
    }
    // A failed save is only logged; the sign-in itself still counts as successful.
    if (save) save_credentials(address, password);
    return true;
}

bool AccountSignin::save_credentials(std::string_view email, std::string_view password) {
    if (!_protector) {
        _log.line("sign-in not remembered: no password protection available");
        return false;
    }
    if (!write_signin_file(_signin_file, normalize_email(email), password, *_protector)) {
        _log.line("sign-in not remembered: cannot write " + path_to_utf8(_signin_file));
        return false;
    }
    return true;
}

bool AccountSignin::check_auto_login() {
    const auto stored = read_signin_file(_signin_file, _protector);
    if (!stored) return false;
    // A clear password must not stay on disk a moment longer than needed.
    if (stored->held_in_clear && !save_credentials(stored->email, stored->password))
        _log.line("sign-in file still holds a clear password");
    // The file already holds these credentials, so nothing is saved again. A failed sign-in leaves
    // the file in place for the next attempt.
    return php_login(stored->email, stored->password, /*save=*/false);
}

void AccountSignin::logout() {
    {
        std::lock_guard lock(_email_mutex);
        _user_email.clear();
    }
    _http.clear_cookies();
    // With an error code a failing removal does not throw out of the sign-out.
    std::error_code ec;
    std::filesystem::remove(_signin_file, ec);
}

std::string AccountSignin::user_email() const {
    std::lock_guard lock(_email_mutex);
    return _user_email;
}

}  // namespace krv::net
