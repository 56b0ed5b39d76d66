/*
 * Gives each test a fake voice service, a freshly opened component and an empty output file in a
 * temporary folder. The service address goes to the component through the environment, so tests
 * sharing a process must not run side by side. synth() sends a text with default voice settings
 * and leaves the audio in mp3, which read_all() returns for comparison.
 */
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/file_bytes.h"
#include "fakes/voice/fake_voice_service.h"
#include "speech/edge_engine.h"
#include "speech/voxora_loader.h"
#include "support/temp_folder.h"

namespace krv::testing {

// A file that cannot be read gives an empty string, the same as an empty file.
inline std::string read_all(const std::filesystem::path& path) {
    return read_file_bytes(path).value_or(std::string());
}

// The component built beside the program, talking to a fake voice service on loopback.
class VoxoraTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KRV_VOICE_URL", service.url().c_str(), 1);
        library = speech::VoxoraLibrary::open(VOXORA_TEST_DIR);
        ASSERT_NE(library, nullptr) << "component not built in " << VOXORA_TEST_DIR;
        dir = krv::testing::make_temp_folder("voxora-test");
        mp3 = dir / "krv_tts_test.mp3";
        std::ofstream(mp3).close();
    }
    void TearDown() override {
        std::error_code ec;
        // Also runs when SetUp stopped early and dir is still empty; the error code keeps this
        // from throwing.
        std::filesystem::remove_all(dir, ec);
        unsetenv("KRV_VOICE_URL");
    }

    speech::SynthesisResult synth(const std::string& text, const std::string& rate = "+0%",
                                  const std::string& pitch = "+0Hz", double connect_s = 3.0, double receive_s = 5.0) {
        return library->synthesize(text, speech::EDGE_VOICE, rate, pitch, speech::EDGE_VOLUME, mp3, connect_s,
                                   receive_s);
    }

    fakes::FakeVoiceService service;
    std::unique_ptr<speech::VoxoraLibrary> library;
    std::filesystem::path dir;
    std::filesystem::path mp3;
};

}  // namespace krv::testing
