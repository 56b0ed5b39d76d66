#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/wavplayer.h"
#include "sound/audio_mixer.h"
#include "sound/sound_library.h"
#include "sound/sound_ui.h"

namespace krv::sound {

inline constexpr const char* MSG_PICK_SOUND = "Dinlemek için bir ses dosyası seçin.";
inline constexpr const char* MSG_PREVIEW_NOT_FOUND = "Ses dosyası bulunamadı.";
inline constexpr const char* MSG_PREVIEW_UNPLAYABLE =
    "Ses oynatılamadı. (SDL2_mixer veya Windows WAV oynatıcısı gerekli)";

// The "Dinle" previews: one at a time, on the mixer's channel 0, at the level of the
// "Ses Seviyesi" slider last moved by the user. UI thread only.
class SoundPreview {
public:
    enum class Backend { none, mixer, os_wav };

    SoundPreview(const SoundLibrary& library, AudioMixer* mixer, WavPlayer* os_wav, SoundMessages& messages)
        : _library(library), _mixer(mixer), _os_wav(os_wav), _messages(messages) {}

    // Stops the current preview and starts this one; true when it started. Refusals are popups.
    bool play_sound_preview(const std::string& name);
    void stop_sound_preview();
    // The sliders' command: preview_volume = value / 100 within 0.0..2.0, applied at once.
    void on_action_volume_change(double slider_value);
    // Sets the preview channel's level to min(preview_volume, 1.0), if there is a preview channel.
    void apply_preview_volume();

    double preview_volume() const { return _preview_volume; }
    Backend preview_backend() const { return _preview_backend; }
    std::optional<int> preview_channel() const { return _preview_channel; }

private:
    bool _play_with_mixer(const std::filesystem::path& path);

    const SoundLibrary& _library;
    AudioMixer* _mixer;
    WavPlayer* _os_wav;
    SoundMessages& _messages;

    double _preview_volume = 1.0;
    Backend _preview_backend = Backend::none;
    std::optional<int> _preview_channel;
    std::shared_ptr<MixerChunk> _preview_sound;  // held while it may play
};

}  // namespace krv::sound
