/*
 * Queues texts and speaks them one at a time, normally on a thread started at first use. speak and
 * start_tts_warmup tag each item with the current generation; the worker takes it out, waits for
 * the voice component and hands the text to the engine, again while the answer is retry_later.
 * _queue_mutex guards the queue, _handling and _shutting_down, and is released while an item is
 * handled. stop_tts raises the generation, so an older item ends at its next check.
 */
#include "speech/speech_worker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>

#include "core/text_fold.h"
#include "speech/tts_text.h"

namespace krv::speech {

SpeechWorker::~SpeechWorker() {
    {
        // Set under the mutex, so the worker cannot test the flag, miss the change and then sleep
        // through the notification.
        std::lock_guard lock(_queue_mutex);
        _shutting_down = true;
    }
    _queue_cv.notify_all();
    // Waits for the item in hand to end; the flag is looked at between items only.
    if (_thread.joinable()) _thread.join();
}

void SpeechWorker::_push(SpeechItem item, bool bounded) {
    {
        std::lock_guard lock(_queue_mutex);
        // Spoken items make room by dropping the oldest, so reading keeps up with the newest
        // texts; a warm-up is added without dropping any.
        if (bounded) {
            while (_tts_queue.size() >= TTS_QUEUE_LIMIT) _tts_queue.pop_front();
        }
        _tts_queue.push_back(std::move(item));
    }
    // Wakes all, because the worker and wait_idle share this condition and a single wake-up could
    // reach the wrong one.
    _queue_cv.notify_all();
}

void SpeechWorker::speak(const std::string& text, double volume, int rate) {
    if (!_ctx.tts_enabled()) return;
    if (!tts_text_has_speakable_content(text)) return;
    std::string prepared = prepare_tts_text(text);
    if (!tts_text_has_speakable_content(prepared)) return;
    ensure_tts_worker();
    _push({SpeechItem::Kind::say, std::move(prepared), volume, rate, _ctx.generation.load()}, true);
}

void SpeechWorker::ensure_tts_worker() {
    // The exchange lets exactly one caller start the thread. With _run_thread false no thread
    // exists and items are taken by calling handle_next_item.
    if (_tts_worker_started.exchange(true) || !_run_thread) return;
    _thread = std::thread([this] { _worker_loop(); });
}

void SpeechWorker::start_tts_warmup() {
    if (!_ctx.tts_enabled()) return;
    const long long generation = _ctx.generation.load();
    // A warm-up of an older generation does not block a new one, since a stop has made it
    // worthless.
    if (_tts_warmup_in_progress.load() && _tts_warmup_generation.load() == generation) return;
    _tts_warmup_in_progress.store(true);
    _tts_warmup_generation.store(generation);
    ensure_tts_worker();
    SpeechItem item;
    item.kind = SpeechItem::Kind::warmup;
    item.generation = generation;
    _push(std::move(item), false);
    try {
        _ctx.status.update_tts_status_label();
        _ctx.status.update_tts_engine_status();
    } catch (...) {
        // A label that cannot be refreshed now is refreshed by the next status tick.
    }
}

void SpeechWorker::stop_tts() {
    // Clearing the queue does not reach the item already taken out; the new generation makes that
    // one fail its checks.
    _ctx.generation.fetch_add(1);
    {
        std::lock_guard lock(_queue_mutex);
        _tts_queue.clear();
    }
    _queue_cv.notify_all();
    // After the new generation, so the engine takes the cancelled call for the stop it is.
    _engine.cancel_synthesis();
    _engine.stop_speech_channel();
}

// Sleeps in slices of at most TTS_WAIT_POLL_S, so a stop is noticed after about one slice. False
// means stopped or switched off; a negative or NaN time waits for nothing but still makes that
// check.
bool SpeechWorker::_wait_tts_interruptible(double seconds, long long generation) {
    const double now = _ctx.clock.now();
    const double deadline = std::isnan(seconds) ? now : now + std::max(0.0, seconds);
    while (true) {
        if (!_ctx.still_current(generation)) return false;
        const double left = deadline - _ctx.clock.now();
        if (left <= 0) break;
        _ctx.sleeper.sleep_for(std::min(TTS_WAIT_POLL_S, left));
    }
    return _ctx.still_current(generation);
}

std::size_t SpeechWorker::queued() const {
    std::lock_guard lock(_queue_mutex);
    return _tts_queue.size();
}

bool SpeechWorker::wait_idle(double timeout_s) const {
    std::unique_lock lock(_queue_mutex);
    return _queue_cv.wait_for(lock, std::chrono::duration<double>(timeout_s),
                              [this] { return _tts_queue.empty() && !_handling; });
}

bool SpeechWorker::handle_next_item() {
    SpeechItem item;
    {
        std::lock_guard lock(_queue_mutex);
        if (_tts_queue.empty()) return false;
        item = std::move(_tts_queue.front());
        _tts_queue.pop_front();
        // Set under the lock that took the item out; otherwise wait_idle could see an empty queue
        // and report idle before the item is spoken.
        _handling = true;
    }
    try {
        _handle_item(item);
    } catch (...) {
        const std::string described = describe_current_exception();
        const auto colon = described.find(": ");
        const std::string kind = described.substr(0, colon);
        const std::string message = colon == std::string::npos ? std::string() : described.substr(colon + 2);
        _ctx.diagnostics.area("KRV TTS WORKER").line(kind + ": " + utf8_prefix(message, 160));
    }
    // Runs after a failure too, so a warm-up that threw does not stay marked as in progress.
    _finish_item(item);
    {
        std::lock_guard lock(_queue_mutex);
        _handling = false;
    }
    _queue_cv.notify_all();
    return true;
}

void SpeechWorker::_worker_loop() {
    while (!_ctx.app_closing.load()) {
        {
            std::unique_lock lock(_queue_mutex);
            _queue_cv.wait(lock, [this] { return _shutting_down || !_tts_queue.empty(); });
            if (_shutting_down) return;
        }
        // Called with the lock released, as it locks the same mutex again. If stop_tts has emptied
        // the queue in between, it returns false and the loop waits again.
        handle_next_item();
    }
}

void SpeechWorker::_handle_item(const SpeechItem& item) {
    const bool warmup = item.kind == SpeechItem::Kind::warmup;
    const std::string text = warmup ? std::string(WARMUP_TEXT) : item.text;
    const double volume = (warmup || !item.volume) ? _ctx.tts_volume() : *item.volume;
    const long long generation = item.generation.value_or(_ctx.generation.load());

    if (!_ctx.still_current(generation)) return;
    if (!tts_text_has_speakable_content(text)) return;
    const std::string prepared = prepare_tts_text(text);
    if (!tts_text_has_speakable_content(prepared)) return;

    const double wait_started = _ctx.clock.now();
    // Gives a component that is not ready yet up to TTS_READY_WAIT_S; the checks after the loop
    // tell a stop from a time-out, and only the time-out refreshes the status.
    while (!_engine.voxora_ready()) {
        if (!_ctx.still_current(generation)) break;
        if (_ctx.clock.now() - wait_started > TTS_READY_WAIT_S) break;
        _ctx.sleeper.sleep_for(TTS_READY_POLL_S);
    }
    if (!_ctx.still_current(generation)) return;
    if (!_engine.voxora_ready()) {
        _ctx.post_engine_status();
        return;
    }
    _speak_with_retries(prepared, volume, generation, !warmup);
}

// Starting from a clean back-off, failures 1 to 5 wait 2 + 4 + 8 + 12 + 15 = 41 s plus margins
// before the last attempt.
void SpeechWorker::_speak_with_retries(const std::string& text, double volume, long long generation, bool play) {
    for (int attempt = 1; attempt <= TTS_MAX_ATTEMPTS; ++attempt) {
        if (!_ctx.still_current(generation)) return;
        const int remaining = _engine.edge_retry_wait_remaining();
        // An earlier item may have left a back-off running; calling the engine now would just use
        // up an attempt.
        if (remaining > 0 && !_wait_tts_interruptible(remaining + TTS_WAIT_MARGIN_S, generation)) return;
        if (!_ctx.still_current(generation)) return;

        if (_engine.speak_edge_blocking(text, volume, generation, play) != SpeakOutcome::retry_later) return;
        if (attempt == TTS_MAX_ATTEMPTS) return;  // dropped after the sixth retry-later
        // The remaining time rounds to 0 below half a second, so at least 1 s is waited.
        const double wait = std::max(1, _engine.edge_retry_wait_remaining()) + TTS_WAIT_MARGIN_S;
        if (!_wait_tts_interruptible(wait, generation)) return;
    }
}

void SpeechWorker::_finish_item(const SpeechItem& item) {
    if (item.kind != SpeechItem::Kind::warmup) return;
    // A warm-up overtaken by a stop and a newer warm-up must not clear the newer one's progress
    // mark.
    if (item.generation.value_or(-2) != _tts_warmup_generation.load()) return;
    _tts_warmup_in_progress.store(false);
    _ctx.post_status_label();
    _ctx.post_engine_status();
}

}  // namespace krv::speech
