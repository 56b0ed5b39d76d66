/*
 * Implements the mixer interface on SDL2_mixer, with short effects on numbered channels and longer
 * sounds on the single music stream. ensure_open must succeed before sounds are loaded or played;
 * the other calls pass straight through to SDL_mixer. Loaded sounds are handed out as shared
 * wrappers that free the SDL object with their last holder. Load, open and music start failures
 * become MixerError, while a chunk that finds no channel just returns NO_CHANNEL.
 */
#include "sound/audio_mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/utf8_path.h"

namespace krv::sound {

namespace {

// Owns the Mix_Chunk: it is freed here, so raw must not be freed or kept elsewhere.
class SdlChunk final : public MixerChunk {
public:
    explicit SdlChunk(Mix_Chunk* chunk) : raw(chunk) {}
    ~SdlChunk() override { Mix_FreeChunk(raw); }
    Mix_Chunk* raw;
};

class SdlMusic final : public MixerMusic {
public:
    explicit SdlMusic(Mix_Music* music) : raw(music) {}
    ~SdlMusic() override { Mix_FreeMusic(raw); }
    Mix_Music* raw;
};

[[noreturn]] void fail(const std::string& what) {
    throw MixerError(what + ": " + Mix_GetError());
}

// The cast checks that the chunk came from this kind of mixer before its SDL pointer is used.
Mix_Chunk* raw_chunk(MixerChunk& chunk) {
    auto* sdl = dynamic_cast<SdlChunk*>(&chunk);
    if (!sdl) throw MixerError("chunk of another mixer");
    return sdl->raw;
}

}  // namespace

int mixer_volume_from_level(double level) {
    if (!(level > 0.0)) return 0;  // also NaN
    return static_cast<int>(std::lround(std::min(level, 1.0) * MIX_MAX_VOLUME));
}

SdlAudioMixer::~SdlAudioMixer() {
    std::lock_guard lock(_open_mutex);
    // Playback is halted before the device closes, and the audio subsystem goes last because the
    // mixer runs on it.
    if (_opened) {
        Mix_HaltMusic();
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        Mix_Quit();
    }
    if (_sdl_init) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // With nothing else of SDL in use, also release its process-wide state.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
}

// The lock is held throughout, so a second caller waits and then finds the device open. _opened is
// set last: if a step throws, the next call tries again, and _sdl_init still makes the destructor
// release the subsystem.
void SdlAudioMixer::ensure_open() {
    std::lock_guard lock(_open_mutex);
    if (_opened) return;
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        // SDL would otherwise take SIGINT and SIGTERM for its own quit event, which this program
        // never reads: the program ends on those signals through its own close path.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw MixerError(std::string("audio: ") + SDL_GetError());
        _sdl_init = true;
    }
    Mix_Init(MIX_INIT_MP3);  // a missing decoder shows up when a file fails to load
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, BUFFER_FRAMES) != 0) {
        fail("open audio");
    }
    // An argument of -1 only asks for the current count. Reserving PREVIEW_CHANNEL + 1 channels,
    // here 1, keeps just channel 0 out of the free search.
    if (Mix_AllocateChannels(-1) < PREVIEW_MIN_CHANNELS) Mix_AllocateChannels(PREVIEW_MIN_CHANNELS);
    Mix_ReserveChannels(PREVIEW_CHANNEL + 1);
    _opened = true;
}

bool SdlAudioMixer::is_open() const {
    std::lock_guard lock(_open_mutex);
    return _opened && Mix_QuerySpec(nullptr, nullptr, nullptr) != 0;
}

int SdlAudioMixer::channel_count() const {
    return Mix_AllocateChannels(-1);
}

void SdlAudioMixer::set_channel_count(int channels) {
    Mix_AllocateChannels(channels);
}

void SdlAudioMixer::reserve_channels(int count) {
    Mix_ReserveChannels(count);
}

std::shared_ptr<MixerChunk> SdlAudioMixer::load_chunk(const std::filesystem::path& path) {
    // SDL takes UTF-8 file names on every platform.
    Mix_Chunk* chunk = Mix_LoadWAV(path_to_utf8(path).c_str());
    if (!chunk) fail("load " + path_to_utf8(path.filename()));
    return std::make_shared<SdlChunk>(chunk);
}

void SdlAudioMixer::set_chunk_volume(MixerChunk& chunk, double level) {
    Mix_VolumeChunk(raw_chunk(chunk), mixer_volume_from_level(level));
}

int SdlAudioMixer::play_chunk(MixerChunk& chunk, int channel) {
    // The 0 is the number of repeats, so the chunk plays once.
    int played = Mix_PlayChannel(channel, raw_chunk(chunk), 0);
    return played < 0 ? NO_CHANNEL : played;
}

void SdlAudioMixer::set_channel_volume(int channel, double level) {
    if (channel >= 0) Mix_Volume(channel, mixer_volume_from_level(level));
}

bool SdlAudioMixer::channel_playing(int channel) const {
    return channel >= 0 && Mix_Playing(channel) != 0;
}

void SdlAudioMixer::halt_channel(int channel) {
    // SDL_mixer takes -1 as "all channels", so without this check halting NO_CHANNEL would silence
    // every sound. The volume and playing calls guard against the same meaning.
    if (channel >= 0) Mix_HaltChannel(channel);
}

void SdlAudioMixer::halt_all_channels() {
    Mix_HaltChannel(-1);
}

std::shared_ptr<MixerMusic> SdlAudioMixer::load_music(const std::filesystem::path& path) {
    Mix_Music* music = Mix_LoadMUS(path_to_utf8(path).c_str());
    if (!music) fail("load music " + path_to_utf8(path.filename()));
    return std::make_shared<SdlMusic>(music);
}

void SdlAudioMixer::set_music_volume(double level) {
    Mix_VolumeMusic(mixer_volume_from_level(level));
}

void SdlAudioMixer::play_music_once(MixerMusic& music) {
    auto* sdl = dynamic_cast<SdlMusic*>(&music);
    if (!sdl) throw MixerError("music of another mixer");
    // Unlike the repeat count for chunks, this counts plays: 1 means once.
    if (Mix_PlayMusic(sdl->raw, 1) != 0) fail("play music");
}

bool SdlAudioMixer::music_playing() const {
    return Mix_PlayingMusic() != 0;
}

void SdlAudioMixer::halt_music() {
    Mix_HaltMusic();
}

void SdlAudioMixer::release_thread_state() {
    // Frees only the calling thread's SDL storage, so it has to run on the thread that is ending.
    SDL_TLSCleanup();
}

}  // namespace krv::sound
