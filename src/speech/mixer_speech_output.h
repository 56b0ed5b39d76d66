#pragma once
#include <map>
#include <memory>
#include <mutex>

#include "sound/audio_mixer.h"
#include "speech/speech_mixer.h"

namespace krv::speech {

// Speech playback on the process's shared audio mixer: each speech file is loaded whole and
// played once on a free channel; the loaded sound is kept until the engine releases it.
class MixerSpeechOutput final : public SpeechMixer {
public:
    explicit MixerSpeechOutput(sound::AudioMixer& mixer) : _mixer(mixer) {}

    bool available() override { return true; }
    std::optional<int> play_once(const std::filesystem::path& file, double volume) override;
    bool busy(int channel) override { return _mixer.channel_playing(channel); }
    void halt(int channel) override { _mixer.halt_channel(channel); }
    void release(int channel) override;

private:
    sound::AudioMixer& _mixer;
    std::mutex _mutex;
    std::map<int, std::shared_ptr<sound::MixerChunk>> _playing;
};

}  // namespace krv::speech
