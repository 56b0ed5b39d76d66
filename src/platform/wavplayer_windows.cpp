#ifdef _WIN32
#include <mmsystem.h>
#include <windows.h>

#include "platform/wavplayer.h"

namespace krv {

namespace {

class WindowsWavPlayer final : public WavPlayer {
public:
    bool play_bytes_blocking(const std::string& wav_bytes) override {
        return PlaySoundA(wav_bytes.data(), nullptr, SND_MEMORY | SND_SYNC | SND_NODEFAULT) != FALSE;
    }
    bool play_file_blocking(const std::filesystem::path& path) override {
        return PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_NODEFAULT) != FALSE;
    }
    bool play_file_async(const std::filesystem::path& path) override {
        return PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT) != FALSE;
    }
    void stop() override { PlaySoundW(nullptr, nullptr, 0); }
};

}  // namespace

std::unique_ptr<WavPlayer> make_os_wav_player() {
    return std::make_unique<WindowsWavPlayer>();
}

}  // namespace krv
#endif
