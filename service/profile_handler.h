#pragma once
#include <cstddef>
#include <ostream>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "service/profiles.h"
#include "service/sessions.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace krv::service {

// The profile endpoint: a JSON object with "operation" "export" (and "profile") or "import"
// (and "code"), answered with a JSON object whose "ok" tells success. It needs a live session.
class ProfileHandler {
public:
    // No answer may exceed max_answer_bytes, the size the program accepts.
    ProfileHandler(SessionStore& sessions, ProfileStore& profiles, std::size_t max_answer_bytes, const Log& log);

    void handle(const httplib::Request& request, httplib::Response& response);

private:
    void _export(AccountId account, const nlohmann::ordered_json& body, httplib::Response& response);
    void _import(AccountId account, const nlohmann::ordered_json& body, httplib::Response& response);

    SessionStore& _sessions;
    ProfileStore& _profiles;
    std::size_t _max_answer_bytes;
    Log _log;
};

// {"ok": false, "status": status, "message": message} with the given HTTP status.
void set_failure(httplib::Response& response, int http_status, const char* status, const char* message);

}  // namespace krv::service
