#pragma once

namespace krv {

// The one neural voice the program speaks with, stored as the "tts_edge_voice" setting.
inline constexpr const char* EDGE_VOICE = "tr-TR-EmelNeural";

}  // namespace krv
