#pragma once
#include "core/notices.h"
#include "core/ui_task_queue.h"
#include "state/save_status.h"

namespace krv {

inline constexpr const char* STATE_UNREADABLE_TITLE = "Uyarı";
inline constexpr const char* STATE_UNREADABLE_MESSAGE =
    "Ayar dosyası okunamadı. Bu oturumdaki değişiklikler kaydedilmeyecek.";
inline constexpr const char* STATE_NOT_SAVING_NOTICE = "AYARLAR KAYDEDİLMİYOR — Ayar dosyası okunamadı.";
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
    // UI thread, when a notice line was just built: says again what holds for saving.
    void show_on_new_notice_line(bool saving_suspended);

private:
    void _show_failure();

    UiPoster& _ui;
    Notices& _notices;
    // UI thread only.
    bool _last_save_failed = false;
    long long _failure_generation = -1;  // the notice generation that shows the failure
};

}  // namespace krv
