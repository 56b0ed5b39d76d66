#pragma once
#include <QPointer>
#include <QTimer>
#include <atomic>

#include "core/notices.h"
#include "speech/chat_reading_settings.h"
#include "speech/component_update.h"
#include "speech/edge_engine.h"
#include "speech/speech_worker.h"
#include "speech/voxora_loader.h"
#include "state/state_store.h"
#include "ui/chat_reading_box.h"

class QVBoxLayout;
class QWidget;

namespace krv {

// The general panel's chat-reading box in the running program: builds it from the settings,
// hands its controls to the chat-reading handlers, and keeps its two status labels current
// (once a second and whenever the speech parts ask). While the box shows, each second also
// pins the engine settings and repairs a missing voice component. UI thread only.
class ChatReadingController final : public speech::SpeechStatusView {
public:
    struct Deps {
        StateStore& state;
        speech::ChatReadingSettings& settings;
        speech::SpeechWorker& worker;
        speech::EdgeSpeechEngine& engine;
        speech::VoxoraComponent& voxora;
        Notices& notices;
        const std::atomic<bool>& app_closing;
        speech::ComponentUpdater& updater;
        const std::atomic<bool>& internet_online;
    };

    explicit ChatReadingController(Deps deps);

    // Adds a new box to the panel's layout, before its last item, and sets its labels.
    void build(QWidget* panel, QVBoxLayout* layout);
    ui::ChatReadingBox* box() const { return _box.data(); }

    void start_status_refresh() { _refresh.start(1000); }
    void stop_status_refresh() { _refresh.stop(); }

    void update_tts_status_label() override;
    void update_tts_engine_status() override;
    // The engine label while an update job starts: "... güncelleme kontrol ediliyor...".
    void show_update_checking();
    void update_tts_slider_labels();
    void on_tts_change();
    void test_tts_voice();
    void run_tts_chat_test();

private:
    void _tts_status_tick();
    // The once-a-second upkeep of the speech engine, before the labels show its outcome.
    void _keep_engine_current();

    Deps _p;
    QPointer<ui::ChatReadingBox> _box;
    QTimer _refresh;
};

}  // namespace krv
