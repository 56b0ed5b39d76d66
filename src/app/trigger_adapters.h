#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/notices.h"
#include "live/comment_handler.h"
#include "sound/sound_player.h"
#include "sound/sound_ui.h"
#include "speech/speech_runtime.h"
#include "triggers/action_ports.h"
#include "triggers/action_state.h"
#include "triggers/gift_aggregation.h"
#include "triggers/gift_catalogue.h"

namespace krv {

// The action worker's view of sound playback, served by the sound part's player. The player
// keeps its own record of what the current action plays, so stopping goes through it: the
// worker's record only says "an action sound is playing".
class ActionSoundAdapter final : public ActionSound {
public:
    explicit ActionSoundAdapter(sound::SoundPlayer& player) : _player(player) {}

    void play_sound_blocking(const std::string& sound, int volume, const std::function<bool()>& cancelled,
                             ActionAudioState& audio) override {
        audio.set_music(true);
        try {
            _player.play_sound_blocking(sound, volume, cancelled);
        } catch (...) {
            audio.set_music(false);
            throw;
        }
        audio.set_music(false);
    }
    void halt_channel(int) override { _player.stop_action_audio(); }
    bool mixer_open() const override { return true; }
    void halt_music() override { _player.stop_action_audio(); }
    void stop_wav_player() override {}  // part of stop_action_audio()

private:
    sound::SoundPlayer& _player;
};

// Gift names for the chat's gift announcements, from the gift catalogue.
class CatalogueGiftNames final : public live::GiftNameLookup {
public:
    explicit CatalogueGiftNames(const GiftCatalogue& catalogue) : _catalogue(catalogue) {}
    std::string normalize_gift_name(std::string_view name) const override { return krv::normalize_gift_name(name); }
    std::vector<std::string> names_by_norm(const std::string& norm) const override {
        std::vector<std::string> names;
        const auto& index = _catalogue.gift_entries_by_norm();
        if (auto it = index.find(norm); it != index.end()) {
            for (const auto& e : it->second) names.push_back(e.name);
        }
        return names;
    }
    std::vector<std::string> entry_names() const override {
        std::vector<std::string> names;
        for (const auto& e : _catalogue.gift_entries()) names.push_back(e.name);
        return names;
    }

private:
    const GiftCatalogue& _catalogue;
};

// Popups and notices of the sound part (it calls them on the UI thread).
class LauncherSoundMessages final : public sound::SoundMessages {
public:
    LauncherSoundMessages(Notices& notices, std::function<void(std::string, std::string)> popup)
        : _notices(notices), _popup(std::move(popup)) {}
    void show_popup(const std::string& title, const std::string& message) override { _popup(title, message); }
    void notify(const std::string& text) override { _notices.notify(text); }

private:
    Notices& _notices;
    std::function<void(std::string, std::string)> _popup;
};

// Gift announcements written as comments, reported to gift aggregation.
class ChatGiftsToAggregation final : public live::ChatGiftReports {
public:
    explicit ChatGiftsToAggregation(GiftAggregator& gifts) : _gifts(gifts) {}
    void queue_chat_gift(const std::string& gift_name, const std::string& user_id, long long chat_count,
                         double wait_s) override {
        GiftReport report;
        report.gift_name = gift_name;
        report.viewer_id = user_id;
        report.stable_user = user_id;
        report.chat_count = chat_count;
        report.wait = wait_s;
        _gifts._queue_pending_gift(report);
    }

private:
    GiftAggregator& _gifts;
};

// The chat-reading status labels as the speech parts see them: the launcher's label updates,
// bound once the launcher exists.
class SpeechLabels final : public speech::SpeechStatusView {
public:
    void bind(std::function<void()> status_label, std::function<void()> engine_status) {
        _status_label = std::move(status_label);
        _engine_status = std::move(engine_status);
    }
    void update_tts_status_label() override {
        if (_status_label) _status_label();
    }
    void update_tts_engine_status() override {
        if (_engine_status) _engine_status();
    }

private:
    std::function<void()> _status_label;
    std::function<void()> _engine_status;
};

}  // namespace krv
