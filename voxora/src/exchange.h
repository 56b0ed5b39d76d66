#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "endpoint.h"
#include "failure.h"

namespace voxora {

// The most audio one synthesis may bring, all pieces together: hours of speech, far beyond any
// text the program speaks, yet a bound on the memory a misbehaving service can make us take.
inline constexpr std::size_t MAX_AUDIO_BYTES = 16 * 1024 * 1024;

struct Timeouts {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds receive;
    unsigned long cancel_at_start = 0;  // cancel_count() when the synthesis began
    // The whole synthesis (every piece, every wait) ends by `overall_end`, `overall` after its
    // start: a service that keeps answering without ever finishing cannot hold the caller.
    std::chrono::milliseconds overall = std::chrono::milliseconds::max();
    std::chrono::steady_clock::time_point overall_end = std::chrono::steady_clock::time_point::max();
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

// Returns the MP3 bytes of the turn, at most `max_audio` of them (what is left of
// MAX_AUDIO_BYTES); throws Failure (HandshakeRefused for an HTTP status answer, KIND_AUDIO_LIMIT
// past `max_audio`, KIND_TIMEOUT past the overall end).
std::string run_exchange(const Endpoint& endpoint, const ExchangeRequest& request, const Timeouts& timeouts,
                         std::size_t max_audio);

}  // namespace voxora
