#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/ui_task_queue.h"
#include "platform/wavplayer.h"
#include "sound/action_audio.h"
#include "sound/audio_mixer.h"
#include "sound/sound_library.h"
#include "sound/sound_ui.h"
#include "state/records.h"

namespace krv::sound {

inline constexpr double DEFAULT_ACTION_VOLUME = 80.0;
inline constexpr double PLAYBACK_POLL_SECONDS = 0.05;

// Action volume (0..100 slider, larger values allowed) to a mixer level: clamp to 0..200,
// divide by 100. The mixer plays anything from 1.0 up at full level.
double action_volume_level(double volume);

// An action record's `sound_volume`: 80 when absent or null, the number when it is one;
// throws std::invalid_argument for anything else (the worker then abandons the item).
double action_volume_from_record(const Json& sound_volume);

// Action sounds, played one at a time by the action worker.
class SoundPlayer {
public:
    using CancelTest = std::function<bool()>;

    // mixer: null when the program has none; os_wav: null where the platform has no WAV
    // player. messages are reached only through tasks posted to ui.
    SoundPlayer(const SoundLibrary& library, AudioMixer* mixer, WavPlayer* os_wav, UiPoster& ui,
                SoundMessages& messages, ActionAudio& action_audio)
        : _library(library),
          _mixer(mixer),
          _os_wav(os_wav),
          _ui(ui),
          _messages(messages),
          _action_audio(action_audio) {}

    // Plays the sound on the calling thread and returns when it has ended, was cancelled
    // (cancel is asked every 0.05 s) or failed. A name that no folder holds posts the notice
    // "Ses dosyasi bulunamadi: {name}". When the mixer fails, the system WAV player plays
    // ".wav" files at their own level and without cancelling; otherwise nothing plays.
    void play_sound_blocking(const std::string& name, double volume = DEFAULT_ACTION_VOLUME,
                             const CancelTest& cancel = {});

    // The sound steps of stopping the current action's sound: its channel or the music, and
    // the system WAV player; then the record is cleared. Any thread.
    void stop_action_audio();
    // Halts the music and every channel when the mixer is open, and the system WAV player.
    void stop_every_sound();

private:
    bool _play_with_mixer(const std::filesystem::path& path, bool mp3_type, double level, const CancelTest& cancel);
    void _play_fallback(const std::filesystem::path& path, bool mp3_type);

    const SoundLibrary& _library;
    AudioMixer* _mixer;
    WavPlayer* _os_wav;
    UiPoster& _ui;
    SoundMessages& _messages;
    ActionAudio& _action_audio;
};

}  // namespace krv::sound
