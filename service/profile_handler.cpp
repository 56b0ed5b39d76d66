/*
 * Answers profile export and import requests with JSON. A request must pass the session check,
 * then parse as an object, then name a known operation; the first step that fails writes the
 * answer and ends it. Export stores the profile text and returns a code, and import exchanges a
 * code for that text. The size limit is applied at export, so import does not check it again.
 */
#include "service/profile_handler.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

#include "core/json_read.h"
#include "core/text_fold.h"
#include "service/session_cookie.h"
#include "service/tokens.h"

namespace krv::service {

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* JSON_TYPE = "application/json; charset=utf-8";
// Import puts the stored text between this head and a closing brace, and export counts the same
// parts. The head has 21 bytes, so the profile {} makes an answer of 21 + 2 + 1 = 24.
constexpr std::string_view IMPORT_ANSWER_HEAD = R"({"ok":true,"profile":)";

}  // namespace

void set_failure(httplib::Response& response, int http_status, const char* status, const char* message) {
    response.status = http_status;
    Json answer;
    answer["ok"] = false;
    answer["status"] = status;
    answer["message"] = message;
    response.set_content(answer.dump(), JSON_TYPE);
}

ProfileHandler::ProfileHandler(SessionStore& sessions, ProfileStore& profiles, std::size_t max_answer_bytes,
                               const Log& log)
    : _sessions(sessions), _profiles(profiles), _max_answer_bytes(max_answer_bytes), _log(log.area("KRV SERVICE")) {}

void ProfileHandler::handle(const httplib::Request& request, httplib::Response& response) {
    // Set before the first return, so failures carry it too.
    response.set_header("Cache-Control", "no-store");
    auto account = _sessions.resolve(session_token_from_cookie_header(request.get_header_value("Cookie")));
    if (!account) {
        set_failure(response, 401, "login", "Oturum doğrulanamadı. Yeniden giriş yapın.");
        return;
    }
    auto parsed = krv::parse_json_limited<Json>(request.body);
    // Valid JSON that is not an object, such as [] or 3, is refused here because the code below
    // looks up members by name.
    if (!parsed || !parsed->is_object()) {
        set_failure(response, 400, "bad_request", "Geçersiz istek.");
        return;
    }
    const Json& body = *parsed;
    // A missing operation becomes null, matches neither name and ends as an unknown operation.
    const Json& operation = body.contains("operation") ? body["operation"] : Json();
    if (operation == "export") return _export(*account, body, response);
    if (operation == "import") return _import(*account, body, response);
    set_failure(response, 400, "bad_request", "Bilinmeyen işlem.");
}

void ProfileHandler::_export(AccountId account, const Json& body, httplib::Response& response) {
    if (!body.contains("profile") || !body["profile"].is_object()) {
        set_failure(response, 400, "bad_profile", "Paylaşılacak ayarlar eksik ya da geçersiz.");
        return;
    }
    std::string profile = body["profile"].dump();
    // A profile that could never be handed back within the answer limit must not get a code.
    if (IMPORT_ANSWER_HEAD.size() + profile.size() + 1 > _max_answer_bytes) {
        set_failure(response, 413, "too_large", "Ayarlar paylaşım sınırını aşıyor.");
        return;
    }
    std::string code = _profiles.save(account, profile);
    Json answer;
    answer["ok"] = true;
    answer["code"] = code;
    response.set_content(answer.dump(), JSON_TYPE);
    // The log gets the account and the size, but neither the code nor the settings.
    _log.line("profile exported by account " + std::to_string(account) + " (" + std::to_string(profile.size()) +
              " bytes)");
}

void ProfileHandler::_import(AccountId account, const Json& body, httplib::Response& response) {
    std::string code;
    // A missing or non-string code stays empty and goes through the same format check.
    if (body.contains("code") && body["code"].is_string()) code = trim(body["code"].get<std::string>());
    // Codes may be typed in lower case. The unsigned char parameter matters, as toupper() is
    // undefined for negative values.
    std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::toupper(c); });
    if (!is_transfer_code(code)) {
        set_failure(response, 400, "invalid_code", "Paylaşım kodu biçimi geçersiz.");
        return;
    }
    // The code alone selects the profile; the account signed in here need not be the one that
    // exported it.
    auto profile = _profiles.load_by_code(code);
    if (!profile) {
        set_failure(response, 404, "not_found", "Bu paylaşım koduna ait ayar bulunamadı.");
        return;
    }
    std::string answer;
    answer.reserve(IMPORT_ANSWER_HEAD.size() + profile->size() + 1);
    // Export saved the output of dump(), so the text is inserted as it is, without parsing it
    // again.
    answer.append(IMPORT_ANSWER_HEAD).append(*profile).push_back('}');
    response.set_content(std::move(answer), JSON_TYPE);
    _log.line("profile imported by account " + std::to_string(account));
}

}  // namespace krv::service
