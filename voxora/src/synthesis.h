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

// Synthesizes the text and writes the MP3 file; throws Failure. The whole call ends within
// synthesis_allowance_s (a time-out) and takes at most MAX_AUDIO_BYTES of audio (a final failure).
void synthesize_to_file(const SynthesisParams& params);

// The service streams a text's audio at least as fast as it is spoken; at the slowest rate the
// program asks for, Turkish runs at about seven characters a second, so a quarter of a second
// per character leaves it twice that time and a healthy service is never cut short.
inline constexpr double SECONDS_PER_CHARACTER = 0.25;

// How long one synthesis may take in all: connecting, one receive time-out for the first
// answer, and SECONDS_PER_CHARACTER for each character of the text.
double synthesis_allowance_s(const SynthesisParams& params);

}  // namespace voxora
