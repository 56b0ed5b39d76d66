#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "speech/speech_engine.h"
#include "speech/speech_runtime.h"

namespace krv::speech {

// One entry of the speech queue: a comment to say, or a warm-up of the voice service.
struct SpeechItem {
    enum class Kind { say, warmup };
    Kind kind = Kind::say;
    std::string text;
    std::optional<double> volume;
    int rate = 175;  // the `tts_rate` setting; travels with the item, unused by the engine
    std::optional<long long> generation;
};

inline constexpr std::size_t TTS_QUEUE_LIMIT = 40;
inline constexpr int TTS_MAX_ATTEMPTS = 6;
inline constexpr double TTS_READY_WAIT_S = 90.0;
inline constexpr double TTS_READY_POLL_S = 0.2;
inline constexpr double TTS_WAIT_POLL_S = 0.1;
inline constexpr double TTS_WAIT_MARGIN_S = 0.2;
inline constexpr const char* WARMUP_TEXT = "Sistem hazır.";

// The speech queue and its single worker: comments are spoken one at a time in arrival
// order; temporary failures of the voice service are waited out and retried; every stop
// starts a new generation that abandons what is queued, waiting or playing.
class SpeechWorker {
public:
    // run_thread false: no thread is started and whoever owns the worker calls
    // handle_next_item() (tests drive the worker by hand this way).
    SpeechWorker(SpeechContext& ctx, SpeechEngine& engine, bool run_thread = true)
        : _ctx(ctx), _engine(engine), _run_thread(run_thread) {}
    // Ends the worker thread (after the item it is handling gives up; the caller stops
    // speech first).
    ~SpeechWorker();
    SpeechWorker(const SpeechWorker&) = delete;
    SpeechWorker& operator=(const SpeechWorker&) = delete;

    // Any thread. Queues the prepared text unless chat reading is off or nothing is speakable.
    void speak(const std::string& text, double volume = 0.8, int rate = 175);
    // Any thread. Starts the worker thread once.
    void ensure_tts_worker();
    // UI thread. Queues a warm-up unless chat reading is off or one of this generation is pending.
    void start_tts_warmup();
    // UI thread. New generation, queue emptied, synthesis under way cancelled, playing speech silenced.
    void stop_tts();
    // True when `seconds` passed with the generation unchanged and chat reading on.
    bool _wait_tts_interruptible(double seconds, long long generation);

    // Takes the next item without waiting and handles it on the calling thread; false when
    // the queue was empty. The worker thread runs this in a loop; tests drive it by hand.
    bool handle_next_item();

    long long tts_generation() const { return _ctx.generation.load(); }
    bool tts_warmup_in_progress() const { return _tts_warmup_in_progress.load(); }
    bool tts_worker_started() const { return _tts_worker_started.load(); }
    std::size_t queued() const;
    // Waits (at most `timeout_s`) until the queue is empty and no item is being handled.
    bool wait_idle(double timeout_s) const;

private:
    void _worker_loop();
    void _handle_item(const SpeechItem& item);
    void _speak_with_retries(const std::string& text, double volume, long long generation, bool play);
    void _finish_item(const SpeechItem& item);
    void _push(SpeechItem item, bool bounded);

    SpeechContext& _ctx;
    SpeechEngine& _engine;
    const bool _run_thread;

    mutable std::mutex _queue_mutex;
    mutable std::condition_variable _queue_cv;
    std::deque<SpeechItem> _tts_queue;
    bool _handling = false;
    bool _shutting_down = false;

    std::atomic<bool> _tts_worker_started{false};
    std::atomic<bool> _tts_warmup_in_progress{false};
    std::atomic<long long> _tts_warmup_generation{-1};
    std::thread _thread;
};

}  // namespace krv::speech
