/*
 * Answers speech requests on a loopback port from one background thread, which takes a connection,
 * serves it to its end and then accepts the next. Each upgrade request is parsed, paired with the
 * next queued failure and recorded, then either refused over plain HTTP or upgraded to a WebSocket
 * turn. Test threads queue failures, shift the clock and read records through state shared under
 * one mutex. Its condition variable announces new records and also cuts the serving thread's timed
 * pauses short at shutdown.
 */
#include "fakes/voice/fake_voice_service.h"

#include <openssl/evp.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>

#include "fakes/voice/fake_voice_mp3.h"

namespace krv::fakes {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

double unix_now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string http_date(double unix_seconds) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Returns what lies between the first `open` and the first `close` after it. A missing marker
// gives an empty string, the same as an empty value.
std::string between(const std::string& s, const std::string& open, const std::string& close) {
    const auto a = s.find(open);
    if (a == std::string::npos) return {};
    const auto b = s.find(close, a + open.size());
    return b == std::string::npos ? std::string() : s.substr(a + open.size(), b - a - open.size());
}

// The ampersand escape must come last: "&amp;lt;" has to become "&lt;", not "<". Searching on from
// pos + 1 keeps a freshly written "&" from being read again, so "&amp;amp;" gives "&amp;".
std::string unescape_xml(std::string s) {
    const std::pair<const char*, const char*> escapes[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : escapes) {
        for (auto pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + 1)) {
            s.replace(pos, std::string(from).size(), to);
        }
    }
    return s;
}

// Matches attributes in single quotes only; anything not found is left empty. The text runs from
// the ">" that ends the opening prosody tag to the last closing tag.
void read_ssml(VoiceRequest& r) {
    const std::string& f = r.ssml_frame;
    r.voice = between(f, "<voice name='", "'>");
    r.pitch = between(f, "pitch='", "'");
    r.rate = between(f, "rate='", "'");
    r.volume = between(f, "volume='", "'");
    const auto open = f.find("<prosody");
    const auto start = open == std::string::npos ? open : f.find('>', open);
    const auto end = f.rfind("</prosody>");
    if (start != std::string::npos && end != std::string::npos && end > start) {
        r.escaped_text = f.substr(start + 1, end - start - 1);
        r.text = unescape_xml(r.escaped_text);
    }
}

std::string text_reply(const std::string& path, const std::string& body) {
    return "X-RequestId:0\r\nContent-Type:application/json; charset=utf-8\r\nPath:" + path + "\r\n\r\n" + body;
}

// The first two bytes give the header length, high byte first, and the body starts right after the
// headers with no blank line. For the path "audio" the headers take 66 bytes, so the frame begins
// 0x00 0x42.
std::string binary_reply(const std::string& path, std::string_view body) {
    const std::string headers = "X-RequestId:0\r\nContent-Type:audio/mpeg\r\nX-StreamId:0\r\nPath:" + path + "\r\n";
    std::string frame;
    frame.push_back(static_cast<char>(headers.size() >> 8));
    frame.push_back(static_cast<char>(headers.size() & 0xFF));
    return frame + headers + std::string(body);
}

}  // namespace

// The name must be passed in lower case, since the keys were lowered when stored. An absent header
// and an empty one both give an empty string.
std::string VoiceRequest::header(const std::string& lower_name) const {
    const auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
}

struct FakeVoiceService::Impl {
    asio::io_context ioc;
    tcp::acceptor acceptor{ioc};
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    // Handle of the connection being served, or -1 between connections. It is a borrowed copy for
    // the destructor's shutdown call; the socket object still owns it.
    int active_socket = -1;
    std::deque<VoiceFailure> failures;
    double clock_offset = 0.0;
    std::chrono::milliseconds slow_delay{1500};
    std::vector<VoiceRequest> requests;
};

FakeVoiceService::FakeVoiceService(std::string token) : _impl(std::make_unique<Impl>()), _token(std::move(token)) {
    // Port 0 lets the system pick a free port, which can be read back only after bind. Listening
    // starts before the thread does, so a client may connect as soon as the constructor returns.
    const tcp::endpoint local(asio::ip::make_address("127.0.0.1"), 0);
    _impl->acceptor.open(local.protocol());
    _impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
    _impl->acceptor.bind(local);
    _impl->acceptor.listen();
    _port = _impl->acceptor.local_endpoint().port();
    _thread = std::thread([this] { _serve(); });
}

FakeVoiceService::~FakeVoiceService() {
    {
        // Setting the flag and shutting the sockets down under one lock pairs with _serve(), which
        // checks the flag and publishes its socket under the same lock. Either the thread sees the
        // stop, or this code sees the socket.
        std::lock_guard lock(_impl->mutex);
        _impl->stopping = true;
        // Wakes a blocked accept or a blocked read on the current connection.
        ::shutdown(_impl->acceptor.native_handle(), SHUT_RDWR);
        if (_impl->active_socket >= 0) ::shutdown(_impl->active_socket, SHUT_RDWR);
    }
    // Ends the timed pauses in _answer(), which no socket shutdown would interrupt. The join must
    // follow, because the thread uses _impl until it returns.
    _impl->changed.notify_all();
    _thread.join();
}

std::string FakeVoiceService::url() const {
    return "ws://127.0.0.1:" + std::to_string(_port) + "/consumer/speech/synthesize/readaloud/edge/v1";
}

// Each connection whose upgrade request is read uses up one entry: after fail_next(unavailable,
// 2), two connections get 503 and the third is answered normally.
void FakeVoiceService::fail_next(VoiceFailure failure, int times) {
    std::lock_guard lock(_impl->mutex);
    for (int i = 0; i < times; ++i) _impl->failures.push_back(failure);
}

// Replaces the earlier offset rather than adding to it. Both the digest check and the Date header
// follow it, from the next request read.
void FakeVoiceService::set_clock_offset(double seconds) {
    std::lock_guard lock(_impl->mutex);
    _impl->clock_offset = seconds;
}

void FakeVoiceService::set_slow_delay(std::chrono::milliseconds delay) {
    std::lock_guard lock(_impl->mutex);
    _impl->slow_delay = delay;
}

std::vector<VoiceRequest> FakeVoiceService::requests() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->requests;
}

// Counts over the service's whole life, not from the moment of the call, so earlier turns count
// too. Refused connections have no SSML and are left out.
bool FakeVoiceService::wait_for_ssml(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(_impl->mutex);
    return _impl->changed.wait_for(lock, timeout, [&] {
        return std::count_if(_impl->requests.begin(), _impl->requests.end(), [](const VoiceRequest& r) {
                   return !r.ssml_frame.empty();
               }) >= static_cast<std::ptrdiff_t>(count);
    });
}

const std::string& FakeVoiceService::answer_mp3() {
    // The explicit size keeps zero bytes in the audio from ending the string early.
    static const std::string mp3(reinterpret_cast<const char*>(FAKE_VOICE_MP3), sizeof FAKE_VOICE_MP3);
    return mp3;
}

std::string FakeVoiceService::expected_gec(double unix_seconds, const std::string& token) {
    // Works in whole seconds, rounded down to a multiple of 300, and scales by ten million only
    // afterwards. For Unix time 1000 the sum is 11644474600, which rounds to 11644474500 and is
    // hashed as "116444745000000000" followed by the token. The result is 64 upper-case hex
    // digits.
    auto ticks = static_cast<unsigned long long>(std::floor(unix_seconds + 11644473600.0));
    ticks -= ticks % 300;
    const std::string input = std::to_string(ticks * 10000000ULL) + token;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(input.data(), input.size(), digest, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0x0F]);
    }
    return out;
}

void FakeVoiceService::_serve() {
    for (;;) {
        tcp::socket socket(_impl->ioc);
        error_code ec;
        _impl->acceptor.accept(socket, ec);
        {
            std::lock_guard lock(_impl->mutex);
            // The stop flag is tested before the error because shutdown makes accept fail; in the
            // other order the loop would retry forever and the destructor's join would hang.
            if (_impl->stopping) return;
            if (ec) continue;
            _impl->active_socket = socket.native_handle();
        }
        socket.set_option(tcp::no_delay(true), ec);
        try {
            _answer(std::move(socket));
        } catch (const std::exception&) {
            // The client went away or the service is stopping: the next connection is unaffected.
        }
        std::lock_guard lock(_impl->mutex);
        _impl->active_socket = -1;
    }
}

std::size_t FakeVoiceService::_record(VoiceRequest request) {
    std::lock_guard lock(_impl->mutex);
    _impl->requests.push_back(std::move(request));
    _impl->changed.notify_all();
    // The index stays valid because records are only ever appended, so _answer() can fill in the
    // frames later.
    return _impl->requests.size() - 1;
}

void FakeVoiceService::_answer(tcp::socket socket) {
    beast::flat_buffer buffer;
    http::request<http::string_body> upgrade;
    // The upgrade is read as plain HTTP so that it can be recorded and refused before any
    // WebSocket exists. A failed read throws to _serve(), leaving no record and using up no queued
    // failure.
    http::read(socket, buffer, upgrade);

    VoiceRequest request;
    request.arrived = std::chrono::steady_clock::now();
    request.target = std::string(upgrade.target());
    for (const auto& field : upgrade)
        request.headers[lower(std::string(field.name_string()))] = std::string(field.value());
    if (const auto q = request.target.find('?'); q != std::string::npos) {
        std::string rest = request.target.substr(q + 1);
        // "a=1&b" gives a = "1" and b = "". Values are kept as sent, without percent-decoding, and
        // a repeated name keeps its last value.
        for (std::size_t pos = 0; pos <= rest.size();) {
            auto amp = rest.find('&', pos);
            if (amp == std::string::npos) amp = rest.size();
            const std::string pair = rest.substr(pos, amp - pos);
            const auto eq = pair.find('=');
            request.query[pair.substr(0, eq)] = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
            pos = amp + 1;
        }
    }

    std::optional<VoiceFailure> failure;
    double service_now = 0.0;
    std::chrono::milliseconds slow_delay{};
    {
        // Takes everything this connection needs in one go, so a setter called during the turn
        // affects later connections only.
        std::lock_guard lock(_impl->mutex);
        if (!_impl->failures.empty()) {
            failure = _impl->failures.front();
            _impl->failures.pop_front();
        }
        service_now = unix_now() + _impl->clock_offset;
        slow_delay = _impl->slow_delay;
    }

    auto refuse = [&](http::status status, bool with_date) {
        http::response<http::string_body> res{status, upgrade.version()};
        if (with_date) res.set(http::field::date, http_date(service_now));
        res.set(http::field::connection, "close");
        res.body() = "refused";
        res.prepare_payload();
        http::write(socket, res);
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
    };
    const auto gec = request.query["Sec-MS-GEC"];
    // Accepts the current five-minute step and the one before, so a digest made just before a
    // boundary still passes: made at 899 and checked at 901, it matches through 601, as both round
    // down to 600.
    const bool gec_ok = gec == expected_gec(service_now, _token) || gec == expected_gec(service_now - 300, _token);
    // Recorded before any refusal, so tests see refused handshakes too. The lookup above has
    // already added an empty Sec-MS-GEC entry if the client sent none.
    const std::size_t index = _record(request);

    // Queued refusals come before the token checks, so they apply even to a request with a bad
    // token. With nothing queued, `failure` is empty and equals none of these values.
    if (failure == VoiceFailure::forbidden_with_date) return refuse(http::status::forbidden, true);
    if (failure == VoiceFailure::forbidden_without_date) return refuse(http::status::forbidden, false);
    if (failure == VoiceFailure::too_many_requests) return refuse(http::status::too_many_requests, true);
    if (failure == VoiceFailure::unavailable) return refuse(http::status::service_unavailable, true);
    if (request.query["TrustedClientToken"] != _token) return refuse(http::status::unauthorized, true);
    if (!gec_ok) return refuse(http::status::forbidden, true);

    // The socket moves into the stream here, so refuse() must not be called beyond this point.
    websocket::stream<tcp::socket> ws(std::move(socket));
    ws.accept(upgrade);
    auto read_text = [&] {
        beast::flat_buffer frame;
        ws.read(frame);
        return beast::buffers_to_string(frame.data());
    };
    const std::string config = read_text();
    const std::string ssml = read_text();
    {
        // The frames are stored before any reply goes out, so a client that has received an answer
        // finds its record complete.
        std::lock_guard lock(_impl->mutex);
        VoiceRequest& r = _impl->requests[index];
        r.config_frame = config;
        r.ssml_frame = ssml;
        read_ssml(r);
        _impl->changed.notify_all();
    }

    auto send = [&](bool text, const std::string& frame) {
        ws.text(text);
        ws.write(asio::buffer(frame));
    };
    // Drops the TCP connection without a WebSocket close frame, so the client sees a broken
    // connection instead of an orderly close.
    if (failure == VoiceFailure::close_socket) {
        error_code ignored;
        ws.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
        ws.next_layer().close(ignored);
        return;
    }
    if (failure == VoiceFailure::slow) {
        std::unique_lock lock(_impl->mutex);
        // Waiting on the condition variable instead of sleeping lets the destructor end the delay
        // at once.
        if (_impl->changed.wait_for(lock, slow_delay, [&] { return _impl->stopping; })) return;
    }
    send(true, text_reply("turn.start", R"({"context":{"serviceTag":"fake"}})"));
    if (failure == VoiceFailure::unknown_path) send(true, text_reply("surprise", "{}"));
    if (failure == VoiceFailure::bad_binary) send(false, binary_reply("video", "xyz"));
    if (failure == VoiceFailure::endless_audio || failure == VoiceFailure::stall_after_first_chunk) {
        // Ends when the client goes away (a write fails) or the service stops.
        const bool endless = failure == VoiceFailure::endless_audio;
        const std::string chunk(32 * 1024, '\xFF');
        const std::string& mp3 = answer_mp3();
        send(false, binary_reply("audio", std::string_view(mp3).substr(0, 1000)));
        for (;;) {
            {
                // The lock is released before the send below; holding it through a blocking write
                // would stall the test's calls and the destructor.
                std::unique_lock lock(_impl->mutex);
                const auto pause = std::chrono::milliseconds(endless ? 2 : 100);
                if (_impl->changed.wait_for(lock, pause, [&] { return _impl->stopping; })) return;
            }
            if (endless) {
                send(false, binary_reply("audio", chunk));
            } else {
                send(true, text_reply("audio.metadata", R"({"Metadata":[]})"));
            }
        }
    }
    // Also true when no failure is queued, and for slow, unknown_path and bad_binary, which go on
    // to deliver the full audio.
    if (failure != VoiceFailure::no_audio) {
        // The audio arrives in several frames, as the real service sends it.
        const std::string& mp3 = answer_mp3();
        for (std::size_t pos = 0; pos < mp3.size(); pos += 1000) {
            send(false, binary_reply("audio", std::string_view(mp3).substr(pos, 1000)));
        }
        send(true, text_reply("audio.metadata", R"({"Metadata":[]})"));
    }
    send(true, text_reply("turn.end", "{}"));
    // Waits for the client's close; any ending is fine.
    error_code ec;
    // Reading until an error also lets the stream answer the client's close frame. Until then this
    // thread stays here, so the next connection waits for this client to finish.
    for (beast::flat_buffer rest; !ec; rest.clear()) ws.read(rest, ec);
}

}  // namespace krv::fakes
