#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/service_settings.h"
#include "live/live_client.h"
#include "live/value_json.h"

namespace boost::asio {
class io_context;
}

namespace krv::live {

// The relay's address of one room: ws:// (loopback hosts only) or wss://.
struct RelayEndpoint {
    bool tls = false;
    std::string host;
    std::string port;
    std::string target;  // path of the room, percent-encoded

    // Builds "{base}/rooms/{unique_id}"; throws std::invalid_argument for a base address that
    // is not ws:// or wss://, has no host, or is plain ws:// to a host that is not loopback.
    static RelayEndpoint for_room(std::string_view base_url, std::string_view unique_id);
};

// Percent-encodes every byte except the unreserved characters, so a name stays one path segment.
std::string percent_encode_segment(std::string_view s);

// The kind names used on the wire.
std::string_view event_kind_name(EventKind kind);
std::optional<EventKind> event_kind_from_name(std::string_view name);

// One decoded server message. A frame that is not a valid message gives an empty result
// with the reason filled in.
struct RelayMessage {
    enum class Type { connect, event, error, end };
    Type type = Type::end;
    EventKind kind = EventKind::connect;  // events
    Value event;                          // events
    std::string error;                    // errors: "user_not_found", "live_not_found" or another code
    std::string message;                  // errors: a human-readable text, may be empty
};
std::optional<RelayMessage> parse_relay_message(std::string_view frame, std::string& reason);

// The room's connection was lost without the relay's end message (the relay went away,
// or the network failed); a failure of the third kind.
class ConnectionLost : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The relay turned the WebSocket upgrade away with HTTP 401: it does not accept our token.
class RelayRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RelayOptions {
    std::string ca_bundle;            // PEM file for wss://; empty: the system's trust store
    std::string bearer_token = {};    // sent as "Authorization: Bearer {token}" when not empty
    double connect_timeout_s = 10.0;  // TCP connect, TLS and WebSocket handshakes
    double idle_timeout_s = 20.0;     // silence (answered pings count) before the link is lost
    std::size_t max_message_bytes = 1u << 20;
};

// A live client over the relay's WebSocket. connect() runs the whole connection on the
// calling thread; handlers run there, one at a time, in arrival order. stop() and close()
// may be called from any thread; connect() then returns (without raising) promptly.
// Diagnostics go to `diag`, one line each, prefixed "[KRV LIVE] ".
class RelayClient : public Client {
public:
    RelayClient(std::string base_url, std::string unique_id, const Log& diag, RelayOptions options = {});
    ~RelayClient() override;

    void on(EventKind kind, EventHandler handler) override;
    void connect() override;
    void stop() override;
    void close() override { stop(); }

    const std::string& unique_id() const { return _unique_id; }

private:
    void _dispatch(EventKind kind, const Value& event);
    void _diag(const std::string& line);

    std::string _base_url;
    std::string _unique_id;
    Log _log;
    RelayOptions _options;
    std::map<EventKind, EventHandler> _handlers;  // registered before connect()

    std::mutex _run_mutex;  // guards _stop_requested and _running
    bool _stop_requested = false;
    boost::asio::io_context* _running = nullptr;
};

// Makes relay clients for the configured base address (ServiceSettings::live_url).
class RelayClientFactory : public ClientFactory {
public:
    RelayClientFactory(std::string base_url, Log diag, RelayOptions options = {});
    // The program's factory: live_url and ca_bundle of the service settings.
    RelayClientFactory(const ServiceSettings& settings, const Log& diag);
    std::unique_ptr<Client> create(const std::string& unique_id) override;

private:
    std::string _base_url;
    Log _log;
    RelayOptions _options;
};

}  // namespace krv::live
