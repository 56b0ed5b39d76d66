#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

namespace krv::fakes {

// What the fake voice service does with the next connection instead of answering normally.
enum class VoiceFailure {
    forbidden_with_date,     // 403 with the service's Date header
    forbidden_without_date,  // 403 without a Date header
    too_many_requests,       // 429
    unavailable,             // 503
    close_socket,            // closes the connection once the SSML has arrived
    no_audio,                // turn.start and turn.end, no audio
    slow,                    // waits `slow_delay` before answering
    unknown_path,            // a text reply with an unheard-of Path
    bad_binary,              // a binary reply that is not audio
    endless_audio,           // audio frames without end (32 KiB every 2 ms), never "turn.end"
    // One audio frame, then only a metadata message every 100 ms, never "turn.end": every wait
    // for a message is answered, yet the turn never finishes.
    stall_after_first_chunk,
};

// One connection as the service saw it. Refused handshakes are recorded too (no frames then).
struct VoiceRequest {
    std::chrono::steady_clock::time_point arrived;  // when the upgrade request had been read
    std::string target;                             // path and query string
    std::map<std::string, std::string> query;       // query parameters
    std::map<std::string, std::string> headers;     // names lower-cased
    std::string config_frame;
    std::string ssml_frame;
    // Read from the SSML:
    std::string voice;
    std::string rate;
    std::string pitch;
    std::string volume;
    std::string escaped_text;  // as it stands inside <prosody>
    std::string text;          // the same with the five XML escapes resolved

    std::string header(const std::string& lower_name) const;
};

// A loopback WebSocket server speaking the Read Aloud protocol, one connection at a time.
// The service keeps its own clock (the real time plus an offset): a request whose Sec-MS-GEC
// does not match that clock is refused with 403 and the service's Date, as the real one does.
class FakeVoiceService {
public:
    explicit FakeVoiceService(std::string token = "6A5AA1D4EAFF4E9FB37E23D68491D6F4");
    ~FakeVoiceService();
    FakeVoiceService(const FakeVoiceService&) = delete;
    FakeVoiceService& operator=(const FakeVoiceService&) = delete;

    std::uint16_t port() const { return _port; }
    // ws://127.0.0.1:{port}/consumer/speech/synthesize/readaloud/edge/v1
    std::string url() const;

    // Queues failures for the coming connections, in order; later connections answer normally.
    void fail_next(VoiceFailure failure, int times = 1);
    void set_clock_offset(double seconds);
    void set_slow_delay(std::chrono::milliseconds delay);

    std::vector<VoiceRequest> requests() const;
    // Waits until at least `count` requests carried their SSML; false on time-out.
    bool wait_for_ssml(std::size_t count, std::chrono::milliseconds timeout) const;

    // The MP3 sent for every successful turn (0.5 s of 24 kHz mono at 48 kbit/s, no tag frame).
    static const std::string& answer_mp3();
    // The token digest for a moment (seconds since the epoch) as the service checks it.
    static std::string expected_gec(double unix_seconds, const std::string& token);

private:
    struct Impl;
    void _serve();
    void _answer(boost::asio::ip::tcp::socket socket);
    std::size_t _record(VoiceRequest request);

    std::unique_ptr<Impl> _impl;
    std::string _token;
    std::uint16_t _port = 0;
    std::thread _thread;
};

}  // namespace krv::fakes
