/*
 * Loads a speech file as one chunk, starts it on a free channel and keeps the chunk in _playing
 * under the channel number until release; _mutex guards that map, not the mixer calls.
 */
#include "speech/mixer_speech_output.h"

namespace krv::speech {

std::optional<int> MixerSpeechOutput::play_once(const std::filesystem::path& file, double volume) {
    _mixer.ensure_open();
    std::shared_ptr<sound::MixerChunk> chunk = _mixer.load_chunk(file);
    _mixer.set_chunk_volume(*chunk, volume);
    const int channel = _mixer.play_chunk(*chunk);
    if (channel == sound::AudioMixer::NO_CHANNEL) return std::nullopt;
    std::lock_guard lock(_mutex);
    _playing[channel] = std::move(chunk);
    return channel;
}

void MixerSpeechOutput::release(int channel) {
    std::shared_ptr<sound::MixerChunk> chunk;
    {
        std::lock_guard lock(_mutex);
        auto it = _playing.find(channel);
        // A channel that was released already or never stored is ignored, so releasing twice does
        // nothing.
        if (it == _playing.end()) return;
        chunk = std::move(it->second);
        _playing.erase(it);
    }
    // Freed outside the lock: freeing a chunk may wait for the mixer.
}

}  // namespace krv::speech
