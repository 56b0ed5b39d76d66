/*
 * Builds the frame sequences the relay plays and notes when the measured ones were sent. Gift and
 * comment rooms are prepared as lists and played by MarkedSource, while FloodSource makes its
 * events one at a time as they are asked for. Both take a request for the next frame as the sign
 * that the previous one has been written, and log that moment in a SendLog shared with the
 * measurement. The sequences start with a connect message and finish with an end message set 600 s
 * later.
 */
#include "rooms.h"

#include "messages.h"

namespace krv::bench {

using live::EventKind;
using live::WireJson;
using livesim::TimedFrame;

void SendLog::sent(int mark, std::chrono::steady_clock::time_point at) {
    std::lock_guard lock(_mutex);
    _entries.emplace_back(mark, at);
}

// Returns a copy made under the lock, so the caller can go through it while the relay keeps
// adding.
std::vector<std::pair<int, std::chrono::steady_clock::time_point>> SendLog::entries() const {
    std::lock_guard lock(_mutex);
    return _entries;
}

std::optional<TimedFrame> MarkedSource::next() {
    const auto now = std::chrono::steady_clock::now();
    // Logs the frame handed out by the previous call. The first call has none, and unmarked frames
    // (connect, end) are passed over.
    if (_next > 0 && _frames[_next - 1].mark >= 0) _log->sent(_frames[_next - 1].mark, now);
    if (_next >= _frames.size()) return std::nullopt;
    return _frames[_next++].frame;
}

namespace {

// Distinct n give distinct user ids; the base exceeds 32 bits, hence the long long.
WireJson viewer(const std::string& name, long long n) {
    return WireJson{{"user_id", std::to_string(7'100'000'000LL + n)}, {"unique_id", name}, {"nickname", name}};
}

MarkedFrame send_at(double at, std::string text, int mark = -1) {
    return MarkedFrame{TimedFrame{at, TimedFrame::Action::send, std::move(text)}, mark};
}

// The room stays open after its last measured frame; the measurement ends it.
std::vector<MarkedFrame> opened() {
    return {send_at(0.05, livesim::connect_message())};
}

// The end message is due ten minutes after the last event, far beyond the measurements' deadlines,
// so the room does not close under them.
void keep_open(std::vector<MarkedFrame>& frames, double last_s) {
    frames.push_back(send_at(last_s + 600.0, livesim::end_message()));
}

// A complete gift in one frame: a count of 1, not streaking, and the repeat already ended, so no
// later frame belongs to it.
std::string gift_frame(long long id, const std::string& who, long long n, const char* gift_id, const char* name) {
    WireJson gift{{"id", gift_id}, {"name", name}, {"type", 1}, {"diamond_count", 1}, {"repeat_count", 1}};
    return livesim::event_message(EventKind::gift, WireJson{{"id", id},
                                                            {"user", viewer(who, n)},
                                                            {"gift", gift},
                                                            {"repeat_count", 1},
                                                            {"streaking", false},
                                                            {"repeat_end", 1}});
}

}  // namespace

std::vector<MarkedFrame> gift_room(int gifts, double first_s, double spacing_s) {
    auto frames = opened();
    for (int i = 0; i < gifts; ++i) {
        frames.push_back(send_at(first_s + spacing_s * i,
                                 gift_frame(5'000'000 + i, "hediyeci_" + std::to_string(i), i, "eba3a9bb", "Rose"), i));
    }
    keep_open(frames, first_s + spacing_s * gifts);
    return frames;
}

// The mark alone decides the text, so the measurement can rebuild it to find the matching request.
// The name changes fastest: mark 33 gives greeting 33 / 32 = 1 and name 33 % 32 = 1, "Selam Mehmet
// yayın çok güzel". 32 names by 4 greetings make 128 texts before they repeat.
std::string comment_text(int mark) {
    static const char* const NAMES[] = {"Ayşe",  "Mehmet",  "Zeynep", "Ali",   "Elif",   "Can",   "Deniz",  "Ece",
                                        "Burak", "Selin",   "Emre",   "Derya", "Kerem",  "Buse",  "Onur",   "Melis",
                                        "Arda",  "İrem",    "Cem",    "Gizem", "Tolga",  "Pınar", "Umut",   "Sevgi",
                                        "Barış", "Yasemin", "Oğuz",   "Ceren", "Serkan", "Nazlı", "Volkan", "Esra"};
    static const char* const GREETINGS[] = {"Merhaba", "Selam", "İyi akşamlar", "Hoş geldin"};
    constexpr int N = static_cast<int>(std::size(NAMES));
    return std::string(GREETINGS[(mark / N) % 4]) + " " + NAMES[mark % N] + " yayın çok güzel";
}

std::vector<MarkedFrame> comment_room(int comments, double first_s, double spacing_s) {
    auto frames = opened();
    for (int i = 0; i < comments; ++i) {
        const WireJson event{{"id", 6'000'000 + i},
                             {"user", viewer("yorumcu_" + std::to_string(i), 1000 + i)},
                             {"comment", comment_text(i)}};
        frames.push_back(send_at(first_s + spacing_s * i, livesim::event_message(EventKind::comment, event), i));
    }
    keep_open(frames, first_s + spacing_s * comments);
    return frames;
}

FloodSource::FloodSource(double per_second, double seconds, double first_s, std::shared_ptr<SendLog> log)
    : _per_second(per_second),
      _first_s(first_s),
      _count(static_cast<long long>(per_second * seconds)),
      _log(std::move(log)) {}

std::optional<TimedFrame> FloodSource::next() {
    // Starts at -1 for the connect message; 0 to _count - 1 are events, _count is the end message,
    // and anything beyond ends the source.
    const long long i = _next++;
    // Being asked for event 1 means event 0 is written; likewise a request for number _count
    // follows the last event.
    if (i == 1) _log->sent(0, std::chrono::steady_clock::now());
    if (i == _count) _log->sent(1, std::chrono::steady_clock::now());
    if (i < 0) return TimedFrame{0.05, TimedFrame::Action::send, livesim::connect_message()};
    if (i == _count) return TimedFrame{_first_s + 600.0, TimedFrame::Action::send, livesim::end_message()};
    if (i > _count) return std::nullopt;
    // Due times come from the index, so rounding does not add up: at 5000 per second from 4.0 s,
    // event 7500 is due at 5.5 s.
    const double at = _first_s + static_cast<double>(i) / _per_second;
    const long long n = i % 3000;  // 3,000 viewers
    const std::string who = "seyirci_" + std::to_string(n);
    const long long id = 8'000'000 + i;
    std::string text;
    // Out of ten events four are comments, three likes and two gifts; the tenth alternates, 9
    // being a follow and 19 a share.
    switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
            text = livesim::event_message(
                EventKind::comment,
                WireJson{{"id", id}, {"user", viewer(who, n)}, {"comment", "çok güzel yayın " + who}});
            break;
        case 4:
        case 5:
        case 6:
            text =
                livesim::event_message(EventKind::like, WireJson{{"id", id}, {"user", viewer(who, n)}, {"count", 5}});
            break;
        case 7:
        case 8:
            text = gift_frame(id, who, n, "ab12cd34", "Lion");
            break;
        default:
            text = livesim::event_message(i % 20 == 9 ? EventKind::follow : EventKind::share,
                                          WireJson{{"id", id}, {"user", viewer(who, n)}});
    }
    return TimedFrame{at, TimedFrame::Action::send, std::move(text)};
}

}  // namespace krv::bench
