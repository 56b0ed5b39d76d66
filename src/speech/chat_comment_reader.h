#pragma once
#include <atomic>

#include "live/comment_handler.h"
#include "speech/chat_gate.h"
#include "speech/speech_worker.h"

namespace krv::speech {

// Chat reading for the live comment handler: the gate's decision and the speech queue.
class ChatCommentReader final : public live::CommentReader {
public:
    // tts_enabled_at: when chat reading was last switched on (owned by the chat-reading settings).
    ChatCommentReader(ChatGate& gate, SpeechWorker& worker, const std::atomic<double>& tts_enabled_at)
        : _gate(gate), _worker(worker), _tts_enabled_at(tts_enabled_at) {}

    live::ChatReadingDecision evaluate(const std::string& user_id, const std::string& comment,
                                       const live::Value& user_obj, const live::RoleFlags& role_flags, double now,
                                       const std::string& spam_user_key) override {
        TtsEvaluation result =
            _gate.evaluate_tts_message(user_id, comment, user_obj, role_flags, now, true, true, spam_user_key);
        return {result.allowed, std::move(result.tts_text)};
    }
    double tts_enabled_at() const override { return _tts_enabled_at.load(); }
    void speak(const std::string& text, double volume, int rate) override { _worker.speak(text, volume, rate); }

private:
    ChatGate& _gate;
    SpeechWorker& _worker;
    const std::atomic<double>& _tts_enabled_at;
};

}  // namespace krv::speech
