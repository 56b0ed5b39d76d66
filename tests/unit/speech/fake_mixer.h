/*
 * Stands in for a real mixer in tests: it makes no sound, records the files and volumes it was
 * asked to play, and pretends that a channel is busy. A successful start clears the halted flag
 * and the poll count, which the later busy checks read to decide when playback ends.
 */
#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

#include "speech/speech_mixer.h"

namespace krv::speech::testing {

// A mixer whose channel plays until halted or until `plays_for_polls` busy checks passed.
class FakeMixer final : public SpeechMixer {
public:
    bool available() override { return is_available; }
    std::optional<int> play_once(const std::filesystem::path& file, double volume) override {
        // A failed load leaves no record, while a missing channel is reported after the file and
        // volume were recorded.
        if (fail_load) throw std::runtime_error("cannot load");
        played.push_back(file);
        volumes.push_back(volume);
        if (no_channel) return std::nullopt;
        halted = false;
        polls = 0;
        return 3;
    }
    // With plays_for_polls at 5, five checks return true and the sixth false. After a halt the
    // count stands still, because the first operand ends the test.
    bool busy(int) override { return !halted && polls++ < plays_for_polls; }
    void halt(int) override {
        halted = true;
        ++halts;
    }
    void release(int) override { ++releases; }

    bool is_available = true, fail_load = false, no_channel = false, halted = false;
    int plays_for_polls = 5, polls = 0, halts = 0, releases = 0;
    std::vector<std::filesystem::path> played;
    std::vector<double> volumes;
};

}  // namespace krv::speech::testing
