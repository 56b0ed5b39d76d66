#include "exchange.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cstdlib>

#include "core/system_trust.h"
#include "protocol.h"

namespace voxora {
namespace {

std::atomic<unsigned long> g_cancel_count{0};
constexpr std::chrono::milliseconds CANCEL_POLL{50};
constexpr std::size_t MESSAGE_HEADER_ROOM = 64 * 1024;

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using steady = std::chrono::steady_clock;

std::string seconds_text(std::chrono::milliseconds d) {
    const auto ms = d.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) : std::to_string(static_cast<double>(ms) / 1000.0);
}

// Drives asynchronous operations one at a time on a private io_context, each bounded by a
// deadline; when the deadline passes first, the socket is closed, which ends the operation.
template <class Ws>
class Conversation {
public:
    Conversation(asio::io_context& ioc, Ws& ws, const Endpoint& endpoint, const Timeouts& timeouts,
                 std::size_t max_audio)
        : _ioc(ioc),
          _ws(ws),
          _endpoint(endpoint),
          _timeouts(timeouts),
          _max_audio(max_audio),
          _resolver(ioc),
          _timer(ioc),
          _cancel_at_start(timeouts.cancel_at_start) {
        // One message may not outgrow the audio still allowed (plus room for its header block).
        _ws.read_message_max(max_audio + MESSAGE_HEADER_ROOM);
    }

    std::string run(const ExchangeRequest& request) {
        const auto connect_deadline = steady::now() + _timeouts.connect;
        connect(connect_deadline);
        handshake(request, connect_deadline);
        send(request.config_frame);
        send(request.ssml_frame);
        std::string audio = receive_turn();
        close_quietly();
        return audio;
    }

private:
    // Runs the io_context until `done`; returns true when the deadline ended the wait. Unless
    // `past_overall_end` is allowed, the synthesis's overall end bounds the wait too, and reaching
    // it fails the synthesis with a time-out.
    bool wait(const bool& done, steady::time_point deadline, bool past_overall_end = false) {
        bool timed_out = false;
        const bool overall_first = !past_overall_end && _timeouts.overall_end <= deadline;
        _timer.expires_at(overall_first ? _timeouts.overall_end : deadline);
        _timer.async_wait([&](error_code ec) {
            if (ec || done) return;
            timed_out = true;
            _resolver.cancel();
            error_code ignored;
            beast::get_lowest_layer(_ws).socket().close(ignored);
        });
        _ioc.restart();
        bool cancelled = false;
        while (!done) {
            if (!cancelled && cancel_count() != _cancel_at_start) {
                // Closing the socket ends the pending operation, which then completes.
                cancelled = true;
                _resolver.cancel();
                error_code ignored;
                beast::get_lowest_layer(_ws).socket().close(ignored);
            }
            if (_ioc.run_one_for(CANCEL_POLL) == 0 && _ioc.stopped()) break;
        }
        _timer.cancel();
        _ioc.restart();
        _ioc.poll();  // lets the cancelled timer's handler run while its captures are alive
        if (cancelled) throw Failure(KIND_CANCELLED, "Synthesis cancelled by the program");
        if (timed_out && overall_first) {
            throw Failure(KIND_TIMEOUT, "Synthesis timed out: the service had not finished the text after " +
                                            seconds_text(_timeouts.overall) + " s");
        }
        return timed_out;
    }

    [[noreturn]] static void too_much_audio() {
        throw Failure(KIND_AUDIO_LIMIT, "The service sent more than " + std::to_string(MAX_AUDIO_BYTES >> 20) +
                                            " MiB of audio for one text; the synthesis was stopped");
    }

    [[noreturn]] void connect_timed_out() {
        throw Failure(KIND_TIMEOUT, "Connection to " + _endpoint.authority() + " timed out after " +
                                        seconds_text(_timeouts.connect) + " s");
    }

    [[noreturn]] void cannot_connect(const std::string& why) {
        throw Failure(KIND_CONNECT, "Cannot connect to host " + _endpoint.authority() + " [" + why + "]");
    }

    void connect(steady::time_point deadline) {
        bool done = false;
        error_code ec;
        tcp::resolver::results_type results;
        _resolver.async_resolve(_endpoint.host, _endpoint.port, [&](error_code e, tcp::resolver::results_type r) {
            ec = e;
            results = std::move(r);
            done = true;
        });
        if (wait(done, deadline)) connect_timed_out();
        if (ec) cannot_connect("name resolution failed: " + ec.message());

        std::vector<tcp::endpoint> candidates;
        for (const auto& entry : results) {
            // Plain connections may only reach loopback, whatever the name resolves to.
            if (_endpoint.tls || entry.endpoint().address().is_loopback()) candidates.push_back(entry.endpoint());
        }
        if (candidates.empty()) throw Failure(KIND_VALUE, "Plain ws:// is allowed only to a loopback address");

        done = false;
        beast::get_lowest_layer(_ws).async_connect(candidates, [&](error_code e, const tcp::endpoint&) {
            ec = e;
            done = true;
        });
        if (wait(done, deadline)) connect_timed_out();
        if (ec) cannot_connect(ec.message());
        // The two request frames go out back to back; waiting for an ACK between them costs ~40 ms.
        beast::get_lowest_layer(_ws).socket().set_option(tcp::no_delay(true), ec);
        tls_handshake(deadline);
    }

    void tls_handshake(steady::time_point deadline) {
        if constexpr (!std::is_same_v<typename Ws::next_layer_type, beast::tcp_stream>) {
            auto& tls = _ws.next_layer();
            if (!SSL_set_tlsext_host_name(tls.native_handle(), _endpoint.host.c_str())) {
                cannot_connect("TLS server name rejected");
            }
            tls.set_verify_callback(ssl::host_name_verification(_endpoint.host));
            bool done = false;
            error_code ec;
            tls.async_handshake(ssl::stream_base::client, [&](error_code e) {
                ec = e;
                done = true;
            });
            if (wait(done, deadline)) connect_timed_out();
            if (ec) cannot_connect("TLS handshake failed: " + ec.message());
        }
    }

    void handshake(const ExchangeRequest& request, steady::time_point deadline) {
        auto headers = request.headers;
        _ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& req) {
            for (const auto& [name, value] : headers) req.set(name, value);
        }));
        websocket::response_type response;
        bool done = false;
        error_code ec;
        _ws.async_handshake(response, _endpoint.authority(), request.target, [&](error_code e) {
            ec = e;
            done = true;
        });
        if (wait(done, deadline)) connect_timed_out();
        if (ec == websocket::error::upgrade_declined || (!ec && response.result_int() != 101)) {
            std::optional<std::string> date;
            if (auto it = response.find(http::field::date); it != response.end()) date = std::string(it->value());
            throw HandshakeRefused(static_cast<int>(response.result_int()), std::move(date));
        }
        if (ec) throw Failure(KIND_HANDSHAKE, "WebSocket handshake failed: " + ec.message());
    }

    void send(const std::string& frame) {
        bool done = false;
        error_code ec;
        _ws.text(true);
        _ws.async_write(asio::buffer(frame), [&](error_code e, std::size_t) {
            ec = e;
            done = true;
        });
        if (wait(done, steady::now() + _timeouts.receive)) {
            throw Failure(KIND_TIMEOUT,
                          "Sending to the service timed out after " + seconds_text(_timeouts.receive) + " s");
        }
        if (ec) disconnected(ec);
    }

    [[noreturn]] void disconnected(const error_code& ec) {
        if (ec == websocket::error::closed) {
            throw Failure(KIND_DISCONNECTED, "Server disconnected: connection closed before turn.end");
        }
        if (ec == asio::error::eof || ec == ssl::error::stream_truncated || ec == http::error::end_of_stream) {
            throw Failure(KIND_DISCONNECTED, "Server disconnected: unexpected EOF before turn.end");
        }
        if (ec == asio::error::connection_reset) {
            throw Failure(KIND_DISCONNECTED, "Server disconnected: connection reset by peer");
        }
        throw Failure(KIND_DISCONNECTED, "Server disconnected: WebSocket error: " + ec.message());
    }

    std::string receive_turn() {
        std::string audio;
        for (;;) {
            beast::flat_buffer buffer;
            bool done = false;
            error_code ec;
            _ws.async_read(buffer, [&](error_code e, std::size_t) {
                ec = e;
                done = true;
            });
            if (wait(done, steady::now() + _timeouts.receive)) {
                throw Failure(KIND_TIMEOUT, "Receive timed out: no message from the service for " +
                                                seconds_text(_timeouts.receive) + " s");
            }
            if (ec == websocket::error::message_too_big) too_much_audio();
            if (ec) disconnected(ec);
            const std::string data = beast::buffers_to_string(buffer.data());
            if (_ws.got_text()) {
                const std::string path = header_path(data);
                if (path == "turn.end") break;
                if (path == "turn.start" || path == "audio.metadata" || path == "response") continue;
                throw Failure(KIND_UNKNOWN, "Unknown response from the service: Path " +
                                                (path.empty() ? std::string("missing") : path.substr(0, 60)));
            }
            const auto reply = parse_binary_reply(data);
            if (!reply) throw Failure(KIND_UNEXPECTED, "Unexpected response: malformed binary frame");
            if (reply->path != "audio") {
                throw Failure(KIND_UNEXPECTED,
                              "Unexpected response: binary frame with Path " + reply->path.substr(0, 60));
            }
            if (reply->body.size() > _max_audio - audio.size()) too_much_audio();
            audio.append(reply->body);
        }
        if (audio.empty()) {
            throw Failure(KIND_NO_AUDIO, "No audio received from the service; check the voice and its parameters");
        }
        return audio;
    }

    void close_quietly() {
        bool done = false;
        _ws.async_close(websocket::close_code::normal, [&](error_code) { done = true; });
        // The turn is complete: the overall end no longer matters.
        wait(done, steady::now() + std::min(_timeouts.receive, std::chrono::milliseconds(2000)), true);
    }

    asio::io_context& _ioc;
    Ws& _ws;
    const Endpoint& _endpoint;
    const Timeouts& _timeouts;
    std::size_t _max_audio;
    tcp::resolver _resolver;
    asio::steady_timer _timer;
    unsigned long _cancel_at_start;
};

ssl::context make_tls_context() {
    ssl::context ctx(ssl::context::tls_client);
    ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                    ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    ctx.set_verify_mode(ssl::verify_peer);
    krv::use_system_trust(ctx.native_handle());
    // A self-hoster's own authority, when one is configured, is trusted in addition.
    if (const char* bundle = std::getenv("KRV_CA_BUNDLE"); bundle && *bundle) {
        error_code ec;
        ctx.load_verify_file(bundle, ec);
        if (ec) throw Failure(KIND_VALUE, "The CA bundle of KRV_CA_BUNDLE cannot be read: " + ec.message());
    }
    return ctx;
}

}  // namespace

unsigned long cancel_count() {
    return g_cancel_count.load();
}

void cancel_all() {
    g_cancel_count.fetch_add(1);
}

std::string run_exchange(const Endpoint& endpoint, const ExchangeRequest& request, const Timeouts& timeouts,
                         std::size_t max_audio) {
    asio::io_context ioc;
    if (endpoint.tls) {
        ssl::context ctx = make_tls_context();
        websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(ioc, ctx);
        return Conversation(ioc, ws, endpoint, timeouts, max_audio).run(request);
    }
    websocket::stream<beast::tcp_stream> ws(ioc);
    return Conversation(ioc, ws, endpoint, timeouts, max_audio).run(request);
}

}  // namespace voxora
