#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace krv::livesim {

// One step of a room, timed from the moment the viewer's connection was accepted.
struct TimedFrame {
    enum class Action {
        send,  // send `text` as one text frame
        drop,  // cut the connection without a close frame, as a crashed relay would
    };
    double at = 0.0;  // seconds since the connection was accepted
    Action action = Action::send;
    std::string text;
};

// The frames of one connection to a room, in time order; nothing more means the room ends
// (the server then closes the WebSocket normally).
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual std::optional<TimedFrame> next() = 0;
};

// Plays a fixed list of frames.
class ListFrameSource : public FrameSource {
public:
    explicit ListFrameSource(std::vector<TimedFrame> frames) : _frames(std::move(frames)) {}
    std::optional<TimedFrame> next() override {
        if (_next >= _frames.size()) return std::nullopt;
        return _frames[_next++];
    }

private:
    std::vector<TimedFrame> _frames;
    std::size_t _next = 0;
};

}  // namespace krv::livesim
