#pragma once
// The rooms the measurements play, each remembering when its frames left the relay.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frame_source.h"

namespace krv::bench {

// When each measured frame was written to the socket (steady clock), by its mark.
class SendLog {
public:
    void sent(int mark, std::chrono::steady_clock::time_point at);
    std::vector<std::pair<int, std::chrono::steady_clock::time_point>> entries() const;

private:
    mutable std::mutex _mutex;
    std::vector<std::pair<int, std::chrono::steady_clock::time_point>> _entries;
};

// A frame with a mark (>= 0: measured; -1: not).
struct MarkedFrame {
    livesim::TimedFrame frame;
    int mark = -1;
};

// Plays frames in time order. The server asks for the next frame once the previous one is
// written, so that request times the previous frame's sending.
class MarkedSource : public livesim::FrameSource {
public:
    MarkedSource(std::vector<MarkedFrame> frames, std::shared_ptr<SendLog> log)
        : _frames(std::move(frames)), _log(std::move(log)) {}
    std::optional<livesim::TimedFrame> next() override;

private:
    std::vector<MarkedFrame> _frames;
    std::shared_ptr<SendLog> _log;
    std::size_t _next = 0;
};

// `gifts` single Roses (marks 0..gifts-1) from distinct viewers, `spacing_s` apart from `first_s`.
std::vector<MarkedFrame> gift_room(int gifts, double first_s, double spacing_s);
// `comments` readable comments (marks 0..) from distinct viewers; the texts by comment_text().
std::vector<MarkedFrame> comment_room(int comments, double first_s, double spacing_s);
std::string comment_text(int mark);

// A generated flood: `per_second` mixed events (comments, likes, unmapped gifts, follows,
// shares) for `seconds`, from `first_s`; then the room stays open. Mark 0 is the first
// event's sending, mark 1 the last one's.
class FloodSource : public livesim::FrameSource {
public:
    FloodSource(double per_second, double seconds, double first_s, std::shared_ptr<SendLog> log);
    std::optional<livesim::TimedFrame> next() override;

private:
    double _per_second, _first_s;
    long long _count, _next = -1;
    std::shared_ptr<SendLog> _log;
};

}  // namespace krv::bench
