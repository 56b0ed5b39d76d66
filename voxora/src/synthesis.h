#pragma once
#include <string>

namespace voxora {

struct SynthesisParams {
    std::string text;
    std::string voice;
    std::string rate;
    std::string pitch;
    std::string volume;
    double connect_timeout_s = 8.0;
    double receive_timeout_s = 20.0;
    std::string mp3_path;
};

// Synthesizes the text and writes the MP3 file; throws Failure.
void synthesize_to_file(const SynthesisParams& params);

}  // namespace voxora
