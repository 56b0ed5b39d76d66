#pragma once
#include <filesystem>
#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

#include "core/log.h"
#include "net/http_client.h"
#include "platform/protect.h"

namespace krv::net {

inline constexpr const char* SIGNIN_PATH = "/ajax/result.php";
inline constexpr const char* SIGNIN_SUCCESS_MARKER = "olumlu";
inline constexpr double SIGNIN_TIMEOUT_S = 15.0;

struct SigninSettings {
    std::string service_url;  // base address of the maker's web service
    double timeout_s = SIGNIN_TIMEOUT_S;
};

// The account sign-in against the maker's web service. The session cookies stay in the
// shared client for profile sharing. Calls block for the request (at most the time-out).
class AccountSignin {
public:
    // protector may be null when the machine offers no protection: nothing is remembered then.
    AccountSignin(HttpClient& shared_http, SigninSettings settings, std::filesystem::path signin_file,
                  platform::DataProtector* protector, const Log& diagnostics);

    // Signs in; on success sets user_email and, with save, remembers the sign-in.
    bool php_login(std::string_view email, std::string_view password, bool save = true);
    // Writes the sign-in file in protected form; false when that is impossible.
    bool save_credentials(std::string_view email, std::string_view password);
    // The stored sign-in: true when signed in (show the dashboard), false otherwise (show
    // the sign-in screen). A file with a clear password is rewritten protected at once.
    bool check_auto_login();
    // Sign-out after the runtime stopped: forgets the address, the cookies and the file.
    void logout();

    std::string user_email() const;
    const std::filesystem::path& signin_file() const { return _signin_file; }

private:
    HttpClient& _http;
    SigninSettings _settings;
    std::filesystem::path _signin_file;
    platform::DataProtector* _protector;
    Log _log;
    mutable std::mutex _email_mutex;  // profile sharing reads the address from its worker
    std::string _user_email;
};

// application/x-www-form-urlencoded body of the fields, in the given order.
std::string form_encode(std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

}  // namespace krv::net
