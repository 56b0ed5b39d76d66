#ifdef _WIN32
// The system WAV player on the waveOut interface: one buffer per sound, written whole to the
// default output, and a new sound ends the one before it.
#include <windows.h>
// windows.h first: the multimedia header builds on its types.
#include <mmsystem.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "core/file_bytes.h"
#include "core/wav_chunks.h"
#include "platform/wavplayer.h"

namespace krv {

namespace {

class WindowsWavPlayer final : public WavPlayer {
public:
    ~WindowsWavPlayer() override { stop(); }

    bool play_bytes_blocking(const std::string& wav_bytes) override { return _play(wav_bytes); }

    bool play_file_blocking(const std::filesystem::path& path) override {
        const auto bytes = read_file_bytes(path);
        return bytes && _play(*bytes);
    }

    bool play_file_async(const std::filesystem::path& path) override {
        stop();
        auto bytes = read_file_bytes(path);
        if (!bytes || !find_wav_chunks(*bytes)) return false;
        _async = std::thread([this, wav = std::move(*bytes)] { _play(wav); });
        return true;
    }

    void stop() override {
        {
            std::lock_guard lock(_mutex);
            ++_stops;
            if (_device) waveOutReset(_device);  // marks the playing buffer done
        }
        if (_async.joinable() && _async.get_id() != std::this_thread::get_id()) _async.join();
    }

private:
    // Plays the WAV to its end or until stopped; false when it cannot be played.
    bool _play(const std::string& wav) {
        std::uint64_t stops_at_start = 0;
        {
            std::lock_guard lock(_mutex);
            stops_at_start = _stops;
        }
        const auto chunks = find_wav_chunks(wav);
        if (!chunks || chunks->format.size() < 16 || chunks->data_offset >= wav.size()) return false;
        // The format chunk is a WAVEFORMATEX (16 bytes for plain PCM, which has no cbSize).
        std::string format(std::max(chunks->format.size(), sizeof(WAVEFORMATEX)), '\0');
        std::memcpy(format.data(), chunks->format.data(), chunks->format.size());
        auto* wave_format = reinterpret_cast<WAVEFORMATEX*>(format.data());
        if (chunks->format.size() < sizeof(WAVEFORMATEX)) wave_format->cbSize = 0;
        const std::size_t size = std::min<std::size_t>(chunks->data_size, wav.size() - chunks->data_offset);

        HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!done) return false;
        HWAVEOUT device = nullptr;
        if (waveOutOpen(&device, WAVE_MAPPER, wave_format, reinterpret_cast<DWORD_PTR>(done), 0, CALLBACK_EVENT) !=
            MMSYSERR_NOERROR) {
            CloseHandle(done);
            return false;
        }
        {
            std::lock_guard lock(_mutex);
            if (_device) waveOutReset(_device);  // one sound at a time
            _device = device;
            if (_stops != stops_at_start) {  // stopped while the device was opening
                _device = nullptr;
                waveOutClose(device);
                CloseHandle(done);
                return false;
            }
        }
        WAVEHDR header{};
        header.lpData = const_cast<char*>(wav.data() + chunks->data_offset);
        header.dwBufferLength = static_cast<DWORD>(size);
        bool played = false;
        if (waveOutPrepareHeader(device, &header, sizeof header) == MMSYSERR_NOERROR) {
            played = waveOutWrite(device, &header, sizeof header) == MMSYSERR_NOERROR;
            while (played && !(header.dwFlags & WHDR_DONE)) WaitForSingleObject(done, 50);
            waveOutUnprepareHeader(device, &header, sizeof header);
        }
        {
            std::lock_guard lock(_mutex);
            if (_device == device) _device = nullptr;
        }
        waveOutClose(device);
        CloseHandle(done);
        return played;
    }

    std::mutex _mutex;
    HWAVEOUT _device = nullptr;  // the one playing, under _mutex
    std::uint64_t _stops = 0;    // stop() calls so far, under _mutex
    std::thread _async;
};

}  // namespace

std::unique_ptr<WavPlayer> make_os_wav_player() {
    return std::make_unique<WindowsWavPlayer>();
}

}  // namespace krv
#endif
