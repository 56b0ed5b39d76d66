#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "core/clock.h"
#include "core/ui_task_queue.h"
#include "speech/speech_runtime.h"
#include "state/state_store.h"
#include "support/temp_folder.h"

namespace krv::speech::testing {

// Moves a manual clock instead of sleeping; `on_sleep` runs after each step so a test can
// act at a given moment of virtual time.
class ManualSleeper final : public Sleeper {
public:
    explicit ManualSleeper(ManualClock& clock) : _clock(clock) {}
    void sleep_for(double seconds) override {
        _clock.advance(seconds > 0 ? seconds : 0);
        ++sleeps;
        if (on_sleep) on_sleep();
    }
    std::function<void()> on_sleep;
    int sleeps = 0;

private:
    ManualClock& _clock;
};

class CountingStatusView final : public SpeechStatusView {
public:
    void update_tts_status_label() override { ++status_label; }
    void update_tts_engine_status() override { ++engine_status; }
    int status_label = 0;
    int engine_status = 0;
};

// A state store in a fresh folder, the shared speech context and its parts.
class SpeechFixture : public ::testing::Test {
public:
    SpeechFixture()
        : dir(krv::testing::make_temp_folder("speech")),
          store(dir / "launcher_config.json", clock),
          ui(diagnostics),
          sleeper(clock),
          ctx{store, clock, sleeper, ui, status, generation, app_closing, diagnostics} {}
    ~SpeechFixture() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    void set(const std::string& key, Json value) { store.set_setting(key, std::move(value)); }
    void drain_ui() {
        while (ui.drain_pass() > 0) {
        }
    }

    std::filesystem::path dir;
    ManualClock clock;
    StateStore store;
    std::ostringstream diagnostics;
    UiTaskQueue ui;
    ManualSleeper sleeper;
    CountingStatusView status;
    SpeechGeneration generation{0};
    std::atomic<bool> app_closing{false};
    SpeechContext ctx;
};

}  // namespace krv::speech::testing
