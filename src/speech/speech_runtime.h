#pragma once
#include <atomic>
#include <chrono>
#include <thread>

#include "core/clock.h"
#include "core/log.h"
#include "core/ui_task_queue.h"
#include "state/state_store.h"

namespace krv::speech {

// The speech generation: every stop starts a new one, and anything of an older one is
// abandoned. Written on the UI thread, read by the worker and the engine.
using SpeechGeneration = std::atomic<long long>;

// How the speech parts pass time while they poll. Tests move a manual clock instead.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep_for(double seconds) = 0;
};

class ThreadSleeper final : public Sleeper {
public:
    void sleep_for(double seconds) override {
        if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
};

// The two chat-reading status labels. UI thread only; the worker and the engine post these.
class SpeechStatusView {
public:
    virtual ~SpeechStatusView() = default;
    virtual void update_tts_status_label() = 0;
    virtual void update_tts_engine_status() = 0;
};

// What the speech worker and the engine share, built once by the composition root.
struct SpeechContext {
    StateStore& store;
    const Clock& clock;
    Sleeper& sleeper;
    UiPoster& ui;
    SpeechStatusView& status;
    SpeechGeneration& generation;
    const std::atomic<bool>& app_closing;
    Log diagnostics;  // shared by the engine and the worker

    bool tts_enabled() const;
    double tts_volume() const;
    // The generation is still `gen` and chat reading is on.
    bool still_current(long long gen) const { return generation.load() == gen && tts_enabled(); }
    void post_engine_status();
    void post_status_label();
};

}  // namespace krv::speech
