/*
 * Holds one room's WebSocket connection from address to last message. connect() builds the
 * endpoint, starts a coroutine on an io_context of its own and blocks in run(), so resolving,
 * handshakes, reading and handlers share the calling thread. Frames pass through
 * parse_relay_message() and reach the handlers through _dispatch(). Another thread ends this with
 * stop(), which finds the io_context through _running under _run_mutex. The stop flag is not
 * reset, so a stopped client does not connect again.
 */
#include "live/relay_client.h"

#include <array>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <functional>

#include "core/ascii_text.h"
#include "core/json_read.h"
#include "core/loopback_host.h"
#include "core/system_trust.h"
#include "core/ui_task_queue.h"

namespace krv::live {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr std::array<std::pair<EventKind, std::string_view>, 8> KIND_NAMES = {{
    {EventKind::connect, "connect"},
    {EventKind::comment, "comment"},
    {EventKind::gift, "gift"},
    {EventKind::like, "like"},
    {EventKind::follow, "follow"},
    {EventKind::share, "share"},
    {EventKind::subscribe, "subscribe"},
    {EventKind::sub_notify, "sub_notify"},
}};

// Texts taken from a frame are cut before they reach a diagnostic line.
std::string quoted_short(std::string_view s) {
    return "'" + std::string(s.substr(0, 40)) + "'";
}

bool is_port(std::string_view p) {
    // The length limit keeps std::stoi from overflowing: five digits give at most 99999. "65536"
    // then fails the range test, as does "0", while "00080" is accepted as 80.
    if (p.empty() || p.size() > 5) return false;
    for (char c : p)
        if (c < '0' || c > '9') return false;
    int n = std::stoi(std::string(p));
    return n >= 1 && n <= 65535;
}

// A floating-point duration does not convert to the clock's whole ticks implicitly, hence the
// cast; fractions of a tick are cut off.
std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

// What a running connection needs from its client.
struct SessionContext {
    RelayEndpoint endpoint;
    RelayOptions options;
    std::function<void(EventKind, const Value&)> dispatch;
    std::function<void(const std::string&)> diag;
};

// The code picks the exception type, which callers tell apart; the message is only text and falls
// back to the code when empty. Code "busy" with message "try later" gives "relay error 'busy': try
// later", and without a message "relay error 'busy'".
[[noreturn]] void raise_relay_error(const RelayMessage& m) {
    std::string text = m.message.empty() ? m.error : m.message;
    if (m.error == "user_not_found") throw UserNotFound(text);
    if (m.error == "live_not_found") throw LiveNotFound(text);
    throw std::runtime_error("relay error " + quoted_short(m.error) + (m.message.empty() ? "" : ": " + m.message));
}

// Reads the room until its end; returns on the end message, raises on an error message or a lost link.
template <class Ws>
asio::awaitable<void> read_room(Ws& ws, SessionContext& ctx) {
    // Lets the connect handler run at most once per session. Events are not held back for it: one
    // that arrives before the connect message is dispatched too.
    bool connected = false;
    beast::flat_buffer buffer;
    for (;;) {
        // async_read appends to the buffer, so without this the next frame would be parsed glued
        // to the previous one.
        buffer.clear();
        beast::error_code ec;
        co_await ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
        // An orderly close by the relay also arrives here as an error, so a room counts as
        // properly ended only after an end message.
        if (ec) throw ConnectionLost("live relay connection lost: " + ec.message());
        if (!ws.got_text()) {
            ctx.diag("skipped a binary frame of " + std::to_string(buffer.size()) + " bytes");
            continue;
        }
        std::string reason;
        auto message = parse_relay_message(beast::buffers_to_string(buffer.data()), reason);
        if (!message) {
            // A frame that cannot be decoded costs only itself; the room goes on.
            ctx.diag("skipped a message: " + reason);
            continue;
        }
        switch (message->type) {
            case RelayMessage::Type::connect:
                if (connected) {
                    ctx.diag("skipped a repeated connect message");
                    continue;
                }
                connected = true;
                ctx.dispatch(EventKind::connect, Value());
                break;
            case RelayMessage::Type::event:
                ctx.dispatch(message->kind, message->event);
                break;
            // The relay closes after these; the socket goes with the session, so no wait
            // on a close handshake can hold up the caller.
            case RelayMessage::Type::error:
                // Does not return, so control cannot fall into the end case below.
                raise_relay_error(*message);
            case RelayMessage::Type::end:
                co_return;
        }
    }
}

template <class Ws>
asio::awaitable<void> open_websocket(Ws& ws, SessionContext& ctx) {
    const auto& ep = ctx.endpoint;
    // With pings on, a quiet room stays open while the other side answers. At the default idle
    // limit of 20 seconds a ping goes out after about 10 seconds of silence, and the read fails if
    // nothing at all arrives by 20.
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = seconds(ctx.options.connect_timeout_s);
    timeouts.idle_timeout = seconds(ctx.options.idle_timeout_s);
    timeouts.keep_alive_pings = true;
    ws.set_option(timeouts);
    // The stream keeps this function and calls it when it builds the upgrade request, so the token
    // is captured by value.
    ws.set_option(websocket::stream_base::decorator([token = ctx.options.bearer_token](websocket::request_type& req) {
        req.set(beast::http::field::user_agent, "krv-vantro");
        if (!token.empty()) req.set(beast::http::field::authorization, "Bearer " + token);
    }));
    // A larger message makes the read fail, which read_room() reports as a lost connection, not as
    // a skipped frame.
    ws.read_message_max(ctx.options.max_message_bytes);
    bool v6 = ep.host.find(':') != std::string::npos;
    // The endpoint keeps an IPv6 host without brackets, so they are put back here: host "::1" and
    // port "8080" give "[::1]:8080".
    std::string host_header = (v6 ? "[" + ep.host + "]" : ep.host) + ":" + ep.port;
    websocket::response_type response;
    beast::error_code ec;
    co_await ws.async_handshake(response, host_header, ep.target, asio::redirect_error(asio::use_awaitable, ec));
    // Status 401 alone gets its own type. Another declined status, such as 503, leaves as a
    // system_error and is reworded by run_session().
    if (ec == websocket::error::upgrade_declined && response.result() == beast::http::status::unauthorized)
        throw RelayRefused("the live relay refused the connection (HTTP 401)");
    if (ec) throw boost::system::system_error(ec);
}

asio::awaitable<void> connect_tcp(beast::tcp_stream& stream, SessionContext& ctx) {
    tcp::resolver resolver(co_await asio::this_coro::executor);
    auto results = co_await resolver.async_resolve(ctx.endpoint.host, ctx.endpoint.port, asio::use_awaitable);
    // The timer starts once the name is resolved, so it does not cover the lookup. It stays armed
    // after the connect, and in run_tls() it therefore bounds the TLS handshake as well.
    stream.expires_after(seconds(ctx.options.connect_timeout_s));
    co_await stream.async_connect(results, asio::use_awaitable);
}

asio::awaitable<void> run_plain(SessionContext& ctx) {
    websocket::stream<beast::tcp_stream> ws(co_await asio::this_coro::executor);
    co_await connect_tcp(beast::get_lowest_layer(ws), ctx);
    beast::get_lowest_layer(ws).expires_never();  // the WebSocket's own timeouts take over
    co_await open_websocket(ws, ctx);
    co_await read_room(ws, ctx);
}

asio::awaitable<void> run_tls(SessionContext& ctx) {
    asio::ssl::context tls(asio::ssl::context::tls_client);
    tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                    asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    tls.set_verify_mode(asio::ssl::verify_peer);
    // A configured bundle is used instead of the system's authorities, not in addition to them.
    if (ctx.options.ca_bundle.empty())
        use_system_trust(tls.native_handle());
    else
        tls.load_verify_file(ctx.options.ca_bundle);
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(co_await asio::this_coro::executor, tls);
    const std::string& host = ctx.endpoint.host;
    // Sends the host name in the TLS hello, by which a server with several names picks its
    // certificate. It has to be set before the handshake.
    if (!SSL_set_tlsext_host_name(ws.next_layer().native_handle(), host.c_str()))
        throw std::runtime_error("cannot set the TLS server name");
    // verify_peer alone checks that the certificate chains to a trusted authority; this also
    // requires it to be issued for the host we asked for.
    ws.next_layer().set_verify_callback(asio::ssl::host_name_verification(host));
    co_await connect_tcp(beast::get_lowest_layer(ws), ctx);
    co_await ws.next_layer().async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
    // Must wait until the TLS handshake is over, which the timer still guards. Left armed, it
    // would cut a working room after connect_timeout_s.
    beast::get_lowest_layer(ws).expires_never();
    co_await open_websocket(ws, ctx);
    co_await read_room(ws, ctx);
}

// The typed failures leave unchanged because callers choose their reaction by type; only Boost's
// system_error is turned into a readable text. Read errors never get that far, since read_room()
// has already made them ConnectionLost.
asio::awaitable<void> run_session(SessionContext& ctx) {
    try {
        if (ctx.endpoint.tls)
            co_await run_tls(ctx);
        else
            co_await run_plain(ctx);
    } catch (const UserNotFound&) {
        throw;
    } catch (const LiveNotFound&) {
        throw;
    } catch (const ConnectionLost&) {
        throw;
    } catch (const RelayRefused&) {
        throw;
    } catch (const boost::system::system_error& e) {
        // Resolving, connecting and the handshakes: the relay could not be reached.
        throw std::runtime_error("cannot reach the live relay: " + e.code().message());
    }
}

}  // namespace

std::string percent_encode_segment(std::string_view s) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: a negative char would give a negative index into HEX. Byte 0xC3
    // splits into 12 and 3 and becomes "%C3"; a space becomes "%20".
    for (unsigned char c : s) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        // "." and ".." alone would name a different path.
        if (unreserved && !(c == '.' && (s == "." || s == ".."))) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

RelayEndpoint RelayEndpoint::for_room(std::string_view base_url, std::string_view unique_id) {
    RelayEndpoint ep;
    std::string lowered = ascii_lower(base_url.substr(0, 6));
    std::string_view rest;
    if (lowered.rfind("wss://", 0) == 0) {
        ep.tls = true;
        rest = base_url.substr(6);
    } else if (lowered.rfind("ws://", 0) == 0) {
        rest = base_url.substr(5);
    } else {
        throw std::invalid_argument("live relay address must start with ws:// or wss://");
    }
    auto slash = rest.find('/');
    // Without a slash the position is npos and substr takes the whole rest, so the prefix is
    // empty.
    std::string_view authority = rest.substr(0, slash);
    std::string prefix(slash == std::string_view::npos ? std::string_view{} : rest.substr(slash));
    if (authority.find('@') != std::string_view::npos || prefix.find_first_of("?#") != std::string::npos)
        throw std::invalid_argument("live relay address must not carry credentials, a query or a fragment");
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) throw std::invalid_argument("live relay address has a broken host");
        // The brackets are dropped: "[::1]:8080" gives host "::1" and port "8080".
        ep.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') throw std::invalid_argument("live relay address has a broken host");
            port = after.substr(1);
        }
    } else {
        // The first colon ends the host, so an IPv6 address must come in brackets. A bare "::1"
        // leaves an empty host and is refused below.
        auto colon = authority.find(':');
        ep.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
    }
    if (ep.host.empty()) throw std::invalid_argument("live relay address has no host");
    // Covers a missing port and a colon with nothing after it alike.
    if (port.empty()) port = ep.tls ? "443" : "80";
    if (!is_port(port)) throw std::invalid_argument("live relay address has a bad port");
    ep.port = std::string(port);
    if (!ep.tls && !is_loopback_host(ep.host))
        throw std::invalid_argument("plain ws:// is allowed only to a loopback address; use wss://");
    while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
    // Slashes at the end of the prefix are gone by now, so "/live/" and "/live" both give
    // "/live/rooms/ann" for the name "ann", and an empty prefix gives "/rooms/ann".
    ep.target = prefix + "/rooms/" + percent_encode_segment(unique_id);
    return ep;
}

std::string_view event_kind_name(EventKind kind) {
    for (const auto& [k, name] : KIND_NAMES)
        if (k == kind) return name;
    return "";
}

std::optional<EventKind> event_kind_from_name(std::string_view name) {
    // "connect" is not accepted as an event's kind: such an event would reach the connect handler
    // past the once-only check in read_room().
    for (const auto& [k, n] : KIND_NAMES)
        if (n == name && k != EventKind::connect) return k;
    return std::nullopt;
}

std::optional<RelayMessage> parse_relay_message(std::string_view frame, std::string& reason) {
    // Depth is measured on the raw text, before a tree is built from it. The reasons for this and
    // for broken JSON give the size, not the content.
    if (json_nesting_exceeds(frame)) {
        reason = "nested deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels (" + std::to_string(frame.size()) +
                 " bytes)";
        return std::nullopt;
    }
    auto parsed_frame = parse_json_limited<WireJson>(frame);
    if (!parsed_frame) {
        reason = "not JSON (" + std::to_string(frame.size()) + " bytes)";
        return std::nullopt;
    }
    const WireJson& j = *parsed_frame;
    if (!j.is_object()) {
        reason = "not a JSON object";
        return std::nullopt;
    }
    auto type = j.find("type");
    if (type == j.end() || !type->is_string()) {
        reason = "no message type";
        return std::nullopt;
    }
    // A reference into parsed_frame, valid until this function returns.
    const std::string& t = type->get_ref<const std::string&>();
    RelayMessage m;
    if (t == "connect") {
        m.type = RelayMessage::Type::connect;
    } else if (t == "end") {
        m.type = RelayMessage::Type::end;
    } else if (t == "event") {
        auto kind = j.find("kind");
        // A missing kind, one that is not a string and an unknown name all end in the same
        // refusal. The reason shows the raw JSON, so the number 7 is reported as '7'.
        auto parsed =
            (kind != j.end() && kind->is_string()) ? event_kind_from_name(kind->get<std::string>()) : std::nullopt;
        if (!parsed) {
            reason = "event of unknown kind " + (kind != j.end() ? quoted_short(kind->dump()) : std::string("(none)"));
            return std::nullopt;
        }
        auto event = j.find("event");
        // Only a missing key is refused; an explicit null counts as a value and passes.
        if (event == j.end()) {
            reason = "event without a value";
            return std::nullopt;
        }
        m.type = RelayMessage::Type::event;
        m.kind = *parsed;
        m.event = value_from_json(*event);
    } else if (t == "error") {
        m.type = RelayMessage::Type::error;
        auto code = j.find("error");
        // An error message without a usable code is still an error: it becomes "unknown" and ends
        // the session instead of being skipped.
        m.error = (code != j.end() && code->is_string()) ? code->get<std::string>() : "unknown";
        auto text = j.find("message");
        if (text != j.end() && text->is_string()) m.message = text->get<std::string>();
    } else {
        reason = "unknown message type " + quoted_short(t);
        return std::nullopt;
    }
    return m;
}

RelayClient::RelayClient(std::string base_url, std::string unique_id, const Log& diag, RelayOptions options)
    : _base_url(std::move(base_url)),
      _unique_id(std::move(unique_id)),
      _log(diag.area("KRV LIVE")),
      _options(std::move(options)) {}

RelayClient::~RelayClient() {
    // stop() does not wait for connect() to return, so the owner must let connect() finish before
    // destroying the client.
    stop();
}

void RelayClient::on(EventKind kind, EventHandler handler) {
    // Replaces an earlier handler of the same kind. The map has no lock, so handlers are
    // registered before connect() starts reading it.
    _handlers[kind] = std::move(handler);
}

void RelayClient::_diag(const std::string& line) {
    _log.line(line);
}

void RelayClient::_dispatch(EventKind kind, const Value& event) {
    auto it = _handlers.find(kind);
    // A kind may also be registered with an empty function; calling that would throw.
    if (it == _handlers.end() || !it->second) return;
    try {
        it->second(event);
    } catch (...) {
        // A failing handler loses its event, never the room.
        _diag("a " + std::string(event_kind_name(kind)) + " handler failed: " + describe_current_exception());
    }
}

void RelayClient::connect() {
    // Declared before the io_context because locals die in reverse order: coroutine frames that
    // the io_context destroys still refer to ctx. An address that cannot be used throws here,
    // before any network work.
    SessionContext ctx{RelayEndpoint::for_room(_base_url, _unique_id), _options,
                       [this](EventKind k, const Value& v) { _dispatch(k, v); },
                       [this](const std::string& line) { _diag(line); }};
    // The io_context lives in this frame: when it goes, whatever the session still holds
    // (socket, TLS state) goes with it, also after a stop.
    asio::io_context ioc(1);
    {
        std::lock_guard lock(_run_mutex);
        // Flag and pointer are handled under one lock, so a stop() is never lost: it either came
        // earlier and is seen here, or it finds _running. If it strikes before run() is entered,
        // run() returns at once.
        if (_stop_requested) return;
        _running = &ioc;
    }
    std::exception_ptr failure;
    // Only queues the session; it runs inside run(). The completion handler gets a null pointer
    // when the session ends normally.
    asio::co_spawn(ioc, run_session(ctx), [&failure](std::exception_ptr e) { failure = e; });
    ioc.run();
    bool stopped;
    {
        std::lock_guard lock(_run_mutex);
        // Cleared before the io_context is destroyed, so a later stop() cannot reach a dead
        // object.
        _running = nullptr;
        stopped = _stop_requested;
    }
    if (stopped) return;  // a stop is never a failure
    if (failure) std::rethrow_exception(failure);
}

void RelayClient::stop() {
    std::lock_guard lock(_run_mutex);
    _stop_requested = true;
    // Makes run() return without unwinding the session, whose coroutines are destroyed with the
    // io_context. A handler already running finishes first.
    if (_running) _running->stop();
}

RelayClientFactory::RelayClientFactory(std::string base_url, Log diag, RelayOptions options)
    : _base_url(std::move(base_url)), _log(std::move(diag)), _options(std::move(options)) {}

// Leaves the bearer token empty, so these clients send no Authorization header.
RelayClientFactory::RelayClientFactory(const ServiceSettings& settings, const Log& diag)
    : RelayClientFactory(settings.live_url, diag, RelayOptions{.ca_bundle = settings.ca_bundle}) {}

std::unique_ptr<Client> RelayClientFactory::create(const std::string& unique_id) {
    return std::make_unique<RelayClient>(_base_url, unique_id, _log, _options);
}

}  // namespace krv::live
