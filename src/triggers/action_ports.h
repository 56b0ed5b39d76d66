#pragma once
#include <functional>
#include <string>

#include "state/records.h"
#include "triggers/action_state.h"

namespace krv {

// What the action worker needs from sound playback. The program adapts the sound part's
// player and mixer to it; tests record the calls.
class ActionSound {
public:
    virtual ~ActionSound() = default;
    // Plays a sound by name at volume 0..100 and returns when it ended or when cancelled()
    // turned true (polled every 0.05 s). While it plays, the channel (or the music flag) is
    // recorded in `audio`. Throws when the sound cannot be decoded.
    virtual void play_sound_blocking(const std::string& sound, int volume, const std::function<bool()>& cancelled,
                                     ActionAudioState& audio) = 0;
    virtual void halt_channel(int channel) = 0;
    virtual bool mixer_open() const = 0;
    virtual void halt_music() = 0;
    // Stops whatever the operating system's WAV player plays (the playback fallback).
    virtual void stop_wav_player() = 0;
};

// What the trigger parts need from the action queue.
class ActionRunner {
public:
    virtual ~ActionRunner() = default;
    // One live item of the action with repeat max(1, count), or 1 when count is not a number.
    virtual void trigger_action(const Json& action, const std::string& label, const Json& count,
                                const std::string& viewer_id) = 0;
    virtual bool is_action_deleted(const std::string& action_id) const = 0;
};

// A JSON count read as a repeat: integers as themselves, other numbers truncated, texts of
// an integer parsed; anything else nothing.
std::optional<long long> json_as_integer(const Json& value);
// max(1, count), or 1 when the count is not a number.
long long repeat_from_count(const Json& count);

}  // namespace krv
