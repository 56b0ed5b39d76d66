#pragma once
#include <mutex>
#include <optional>

namespace krv::sound {

// What the current action sound plays on: written by the action worker while it plays a
// sound, read (and cleared) by the stop of the current action's sound on the UI thread.
class ActionAudio {
public:
    struct State {
        std::optional<int> channel;  // the mixer channel of a WAV-type sound
        bool music = false;          // an MP3-type sound on the music stream
    };

    void set_music() { _set({std::nullopt, true}); }
    void set_channel(int channel) { _set({channel, false}); }
    void clear_music() {
        std::lock_guard lock(_mutex);
        _state.music = false;
    }
    // Forgets the channel only if it is still the one recorded.
    void forget_channel(int channel) {
        std::lock_guard lock(_mutex);
        if (_state.channel == channel) _state.channel.reset();
    }
    void clear() { _set({}); }
    State get() const {
        std::lock_guard lock(_mutex);
        return _state;
    }

private:
    void _set(State state) {
        std::lock_guard lock(_mutex);
        _state = state;
    }

    mutable std::mutex _mutex;
    State _state;
};

}  // namespace krv::sound
