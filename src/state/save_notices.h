#pragma once
#include "core/notices.h"
#include "core/ui_task_queue.h"
#include "state/save_status.h"

namespace krv {

inline constexpr const char* STATE_SAVE_FAILED_NOTICE =
    "AYARLAR KAYDEDİLEMEDİ — Değişiklik yalnız bu oturumda geçerli.";

// Tells the user on the notice line when the state file could not be written: a persistent
// notice after each failed save, cleared by the next good one.
class SaveNotices final : public SaveStatusSink {
public:
    SaveNotices(UiPoster& ui, Notices& notices) : _ui(ui), _notices(notices) {}

    // Any thread. The notice comes as a UI task, so it lands after whatever notice the saving
    // handler shows next: a failure is never hidden by that handler's success message.
    void state_saved(bool saved) override;
    // UI thread, when a notice line was just built: says again that the last save failed.
    void show_on_new_notice_line();

private:
    void _show_failure();

    UiPoster& _ui;
    Notices& _notices;
    // UI thread only.
    bool _last_save_failed = false;
    long long _failure_generation = -1;  // the notice generation that shows the failure
};

}  // namespace krv
