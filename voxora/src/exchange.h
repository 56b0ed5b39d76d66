#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "endpoint.h"
#include "failure.h"

namespace voxora {

struct Timeouts {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds receive;
    unsigned long cancel_at_start = 0;  // cancel_count() when the synthesis began
};

// voxora_cancel() ends every exchange that started before it: each exchange remembers the
// cancel count it began with and gives up when the count moves.
unsigned long cancel_count();
void cancel_all();

// One request on one fresh connection: the handshake, the config and SSML frames, and the
// replies up to "turn.end".
struct ExchangeRequest {
    std::string target;  // path and query string
    std::vector<std::pair<std::string, std::string>> headers;
    std::string config_frame;
    std::string ssml_frame;
};

// The handshake was answered with an HTTP status instead of the upgrade.
class HandshakeRefused : public Failure {
public:
    HandshakeRefused(int status, std::optional<std::string> date)
        : Failure(KIND_HANDSHAKE, "Invalid response status " + std::to_string(status)),
          status(status),
          date(std::move(date)) {}
    int status;
    std::optional<std::string> date;  // the answer's Date header
};

// Returns the MP3 bytes of the turn; throws Failure (HandshakeRefused for an HTTP status answer).
std::string run_exchange(const Endpoint& endpoint, const ExchangeRequest& request, const Timeouts& timeouts);

}  // namespace voxora
