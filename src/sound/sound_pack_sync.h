#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

#include "sound/sound_library.h"

namespace krv::sound {

// The start-up copy: every accepted sound of the shipped folders (in folder order) that the
// user sound folder lacks is copied into it, timestamps kept, an existing file never
// replaced, a half-copied file never left under a sound name. A folder or file that fails
// is skipped. Returns how many files were copied. should_stop ends it early.
std::size_t sync_alt_sounds(const SoundLibrary& library, const std::function<bool()>& should_stop = {});

// Runs sync_alt_sounds once on its own thread, so the first start (which copies the whole
// pack) never delays the window. stop() (or destruction) ends it within one block's copy.
class SoundPackSync {
public:
    explicit SoundPackSync(const SoundLibrary& library) : _library(library) {}
    ~SoundPackSync() { stop(); }
    SoundPackSync(const SoundPackSync&) = delete;
    SoundPackSync& operator=(const SoundPackSync&) = delete;

    // Starts the copy; a second call does nothing.
    void start();
    // Asks the copy to end and waits for its thread.
    void stop();
    bool finished() const { return _finished.load(); }

private:
    const SoundLibrary& _library;
    std::thread _thread;
    std::atomic<bool> _stop{false};
    std::atomic<bool> _finished{false};
};

}  // namespace krv::sound
