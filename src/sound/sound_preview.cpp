/*
 * Plays a chosen sound for listening without blocking the UI, so what is playing must be
 * remembered after the call returns. The backend, channel and chunk fields hold that state: a
 * successful start sets them and stop_sound_preview resets them. The slider level is kept between
 * previews and applied on the mixer's channel.
 */
#include "sound/sound_preview.h"

#include <algorithm>

#include "sound/sound_names.h"

namespace krv::sound {

bool SoundPreview::play_sound_preview(const std::string& name) {
    if (is_no_sound(name)) {
        stop_sound_preview();
        _messages.show_popup("Bilgi", MSG_PICK_SOUND);
        return false;
    }
    const std::optional<std::filesystem::path> path = _library.resolve_sound_path(name);
    // Returns before the stop below, so a preview already running goes on when the new name isn't
    // found.
    if (!path) {
        _messages.show_popup("Uyarı", MSG_PREVIEW_NOT_FOUND);
        return false;
    }
    stop_sound_preview();
    if (_mixer && _play_with_mixer(*path)) return true;
    if (_os_wav && lower_extension(*path) == ".wav") {
        try {
            // The slider level isn't passed on here: only the mixer path uses it.
            if (_os_wav->play_file_async(*path)) {
                _preview_backend = Backend::os_wav;
                return true;
            }
        } catch (...) {
        }
    }
    _messages.show_popup("Uyarı", MSG_PREVIEW_UNPLAYABLE);
    return false;
}

bool SoundPreview::_play_with_mixer(const std::filesystem::path& path) {
    try {
        _mixer->ensure_open();
        if (_mixer->channel_count() < AudioMixer::PREVIEW_MIN_CHANNELS) {
            _mixer->set_channel_count(AudioMixer::PREVIEW_MIN_CHANNELS);
        }
        // This is a count, not an index: reserving channel 0 takes 1.
        _mixer->reserve_channels(AudioMixer::PREVIEW_CHANNEL + 1);
        auto chunk = _mixer->load_chunk(path);
        // Set before playing, so the sound starts at the slider's level.
        _mixer->set_channel_volume(AudioMixer::PREVIEW_CHANNEL, std::min(_preview_volume, 1.0));
        const int channel = _mixer->play_chunk(*chunk, AudioMixer::PREVIEW_CHANNEL);
        if (channel == AudioMixer::NO_CHANNEL) return false;
        // State is stored only once a channel was given, so a failed start leaves the backend at
        // none.
        _preview_sound = std::move(chunk);
        _preview_channel = channel;
        _preview_backend = Backend::mixer;
        return true;
    } catch (...) {
        return false;
    }
}

void SoundPreview::stop_sound_preview() {
    try {
        // The channel is halted before the chunk is released below, since the mixer may still be
        // reading its samples.
        if (_preview_backend == Backend::mixer && _mixer && _preview_channel) _mixer->halt_channel(*_preview_channel);
        if (_preview_backend == Backend::os_wav && _os_wav) _os_wav->stop();
    } catch (...) {
    }
    _preview_backend = Backend::none;
    _preview_channel.reset();
    _preview_sound.reset();
}

void SoundPreview::on_action_volume_change(double slider_value) {
    // A slider at 150 is kept as 1.5, while the channel gets 1.0.
    _preview_volume = std::clamp(slider_value / 100.0, 0.0, 2.0);
    apply_preview_volume();
}

void SoundPreview::apply_preview_volume() {
    // Without a mixer preview the new level is only remembered, and the next one starts with it.
    if (!_mixer || !_preview_channel) return;
    try {
        _mixer->set_channel_volume(*_preview_channel, std::min(_preview_volume, 1.0));
    } catch (...) {
    }
}

}  // namespace krv::sound
