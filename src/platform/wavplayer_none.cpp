#ifndef _WIN32
#include "platform/wavplayer.h"

namespace krv {

// Outside Windows there is no system WAV player; the mixer is the only way to play.
std::unique_ptr<WavPlayer> make_os_wav_player() {
    return nullptr;
}

}  // namespace krv
#endif
