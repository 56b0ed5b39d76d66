/*
 * Plays the engine's part in worker tests: a speak request is logged first, then answered by a
 * callback, by the next queued outcome, or by success when neither is set. One mutex guards the
 * log, the queued outcomes and the counters, and tests may share it with the condition variable to
 * follow a worker thread.
 */
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "speech/speech_engine.h"

namespace krv::speech::testing {

struct SpeakCall {
    std::string text;
    double volume;
    std::optional<long long> generation;
    bool play;
};

// An engine whose answers the test scripts: readiness, back-off seconds and outcomes.
class ScriptedEngine final : public SpeechEngine {
public:
    bool voxora_ready() const override { return ready.load(); }
    // An empty std::function throws when called, so an unset script reads as no back-off.
    int edge_retry_wait_remaining() const override { return remaining ? remaining() : 0; }
    SpeakOutcome speak_edge_blocking(const std::string& text, double volume, std::optional<long long> generation,
                                     bool play_audio) override {
        SpeakCall call{text, volume, generation, play_audio};
        {
            std::lock_guard lock(mutex);
            calls.push_back(call);
        }
        // Runs with the mutex released, so the callback may lock it or use calls_copy();
        // std::mutex is not recursive, and holding it here would deadlock. The current call is
        // already logged and counts itself.
        if (on_speak) return on_speak(call);
        std::lock_guard lock(mutex);
        if (outcomes.empty()) return SpeakOutcome::success;
        SpeakOutcome next = outcomes.front();
        outcomes.pop_front();
        return next;
    }
    void stop_speech_channel() override {
        std::lock_guard lock(mutex);
        ++stops;
        // Wakes a callback that waits on cv for stops to rise, which is how a test simulates
        // playback that lasts until it is stopped.
        cv.notify_all();
    }
    void cancel_synthesis() override {
        std::lock_guard lock(mutex);
        ++cancels;
    }
    std::vector<SpeakCall> calls_copy() {
        std::lock_guard lock(mutex);
        return calls;
    }

    std::atomic<bool> ready{true};
    std::function<int()> remaining;
    std::function<SpeakOutcome(const SpeakCall&)> on_speak;
    std::deque<SpeakOutcome> outcomes;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<SpeakCall> calls;
    int stops = 0;
    int cancels = 0;
};

}  // namespace krv::speech::testing
