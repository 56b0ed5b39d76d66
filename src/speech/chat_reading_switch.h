#pragma once
#include <atomic>

#include "core/clock.h"
#include "core/event_logs.h"
#include "speech/speech_runtime.h"
#include "speech/speech_worker.h"
#include "state/state_store.h"

namespace krv::speech {

inline constexpr const char* TTS_SWITCHED_OFF_LINE = "Siri Kapalı - ses anında durduruldu";
inline constexpr const char* TTS_SWITCHED_ON_LINE = "Siri hazırlanıyor - yeni yorumlar kuyrukta korunacak";

// What switching chat reading on or off does to the setting, the speech queue, the
// switch-on moment and the comment log. UI thread only.
class ChatReadingSwitch {
public:
    ChatReadingSwitch(StateStore& store, const Clock& clock, SpeechWorker& worker, SpeechStatusView& status,
                      EventLogs& logs, std::atomic<double>& tts_enabled_at)
        : _store(store), _clock(clock), _worker(worker), _status(status), _logs(logs), _tts_enabled_at(tts_enabled_at) {}

    // Off: speech stops at once. On: nothing queued before survives, comments from now on are
    // read, and a warm-up prepares the voice service. The state file is saved either way.
    void set_enabled(bool on);

private:
    StateStore& _store;
    const Clock& _clock;
    SpeechWorker& _worker;
    SpeechStatusView& _status;
    EventLogs& _logs;
    std::atomic<double>& _tts_enabled_at;
};

}  // namespace krv::speech
