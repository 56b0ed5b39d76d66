/*
 * Plays an action's sound while the calling thread waits, with the mixer first and the system WAV
 * player as a fallback. _play_with_mixer records the channel or the music in the shared
 * ActionAudio, which lets stop_action_audio halt it from another thread; the waiting loop then
 * sees that playback has ended and returns. Playback errors stay inside the class, so a sound that
 * can't be played doesn't fail the action.
 */
#include "sound/sound_player.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "core/file_bytes.h"
#include "sound/sound_names.h"

namespace krv::sound {

namespace fs = std::filesystem;

namespace {

void poll_wait() {
    std::this_thread::sleep_for(std::chrono::duration<double>(PLAYBACK_POLL_SECONDS));
}

bool cancelled(const SoundPlayer::CancelTest& cancel) {
    // Calling an empty std::function would throw, so a missing test means "not cancelled".
    return cancel && cancel();
}

}  // namespace

double action_volume_level(double volume) {
    // 80 gives 0.8 and 150 gives 1.5; the mixer calls later cap the level at 1.0.
    return std::clamp(volume, 0.0, 200.0) / 100.0;
}

double action_volume_from_record(const Json& sound_volume) {
    if (sound_volume.is_null()) return DEFAULT_ACTION_VOLUME;
    // A boolean counts as the number 1 or 0 on the 0..100 scale, so true gives a level of just
    // 0.01.
    if (sound_volume.is_boolean()) return sound_volume.get<bool>() ? 1.0 : 0.0;
    if (sound_volume.is_number()) return sound_volume.get<double>();
    throw std::invalid_argument("sound_volume is not a number");
}

void SoundPlayer::play_sound_blocking(const std::string& name, double volume, const CancelTest& cancel) {
    if (is_no_sound(name)) return;
    const std::optional<fs::path> path = _library.resolve_sound_path(name);
    if (!path) {
        std::string text = "Ses dosyasi bulunamadi: " + name;
        // The task captures the messages object and a copy of the text, not this player, because
        // it runs later on the UI side.
        SoundMessages& messages = _messages;
        _ui.post_ui([&messages, text] { messages.notify(text); });
        return;
    }
    const double level = action_volume_level(volume);
    const bool mp3_type = is_mp3_type_name(name);
    // True means the mixer dealt with the sound, even if it was cancelled; only a false result
    // leads to the fallback.
    if (_mixer && _play_with_mixer(*path, mp3_type, level, cancel)) return;
    try {
        _play_fallback(*path, mp3_type);
    } catch (...) {
        // The fallback is best effort.
    }
}

bool SoundPlayer::_play_with_mixer(const fs::path& path, bool mp3_type, double level, const CancelTest& cancel) {
    try {
        _mixer->ensure_open();
        if (mp3_type) {
            auto music = _mixer->load_music(path);
            _mixer->set_music_volume(std::min(level, 1.0));
            // Recorded before playback starts, so a stop request arriving in between already finds
            // the music. If starting fails, the entry is taken back before the error goes on to
            // the outer handler.
            _action_audio.set_music();
            try {
                _mixer->play_music_once(*music);
            } catch (...) {
                _action_audio.clear_music();
                throw;
            }
            while (_mixer->music_playing()) {
                if (cancelled(cancel)) {
                    _mixer->halt_music();
                    break;
                }
                poll_wait();
            }
            _action_audio.clear_music();
            return true;
        }
        // The local chunk keeps the sample data alive until the waiting loop below has ended.
        auto chunk = _mixer->load_chunk(path);
        _mixer->set_chunk_volume(*chunk, std::min(level, 1.0));
        const int channel = _mixer->play_chunk(*chunk);
        // Returning false here would send the sound to the system player instead.
        if (channel == AudioMixer::NO_CHANNEL) return true;  // every channel busy: no sound
        _action_audio.set_channel(channel);
        while (_mixer->channel_playing(channel)) {
            if (cancelled(cancel)) {
                _mixer->halt_channel(channel);
                break;
            }
            poll_wait();
        }
        _action_audio.forget_channel(channel);
        return true;
    } catch (...) {
        return false;
    }
}

void SoundPlayer::_play_fallback(const fs::path& path, bool mp3_type) {
    // No simple MP3 player exists besides the mixer, so an MP3 it cannot play stays silent.
    if (mp3_type || !_os_wav || lower_extension(path) != ".wav") return;
    // The system player has no volume control: it gets the file's bytes as they are.
    if (auto bytes = read_file_bytes(path)) {
        _os_wav->play_bytes_blocking(*bytes);
    } else {
        _os_wav->play_file_blocking(path);
    }
}

void SoundPlayer::stop_action_audio() {
    // Works on a snapshot, as the playing thread may change the record meanwhile.
    const ActionAudio::State state = _action_audio.get();
    try {
        if (_mixer && state.channel) _mixer->halt_channel(*state.channel);
        if (_mixer && state.music && _mixer->is_open()) _mixer->halt_music();
    } catch (...) {
    }
    // A separate try block, so an error from the mixer doesn't keep the system player from being
    // stopped.
    try {
        if (_os_wav) _os_wav->stop();
    } catch (...) {
    }
    _action_audio.clear();
}

// Leaves the action record alone; a waiting playback loop removes its own entry once it sees the
// sound has ended.
void SoundPlayer::stop_every_sound() {
    try {
        if (_mixer && _mixer->is_open()) {
            _mixer->halt_music();
            _mixer->halt_all_channels();
        }
    } catch (...) {
    }
    try {
        if (_os_wav) _os_wav->stop();
    } catch (...) {
    }
}

}  // namespace krv::sound
