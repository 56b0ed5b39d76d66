#pragma once
#include <functional>

#include "ui/screen_card.h"

class QLabel;
class QPushButton;

namespace krv::ui {

// The full-window screen shown while the internet is unreachable. Its button asks for an
// immediate probe; the finding comes back through set_not_found() or another screen.
class OfflineScreen final : public CardScreen {
    Q_OBJECT
public:
    static constexpr const char* TITLE = "İNTERNET BAĞLANTISI YOK";
    static constexpr const char* RETRY_TEXT = "TEKRAR DENE";
    static constexpr const char* CHECKING_TEXT = "KONTROL EDİLİYOR...";
    static constexpr const char* WAITING_TEXT = "Bağlantı bekleniyor...";
    static constexpr const char* NOT_FOUND_TEXT = "İnternet bulunamadı.";
    static constexpr const char* NOT_FOUND_COLOUR = "#ff5c5c";

    OfflineScreen(QWidget* parent, std::function<void()> retry_internet_now);

    // The probe is under way: button disabled, "KONTROL EDİLİYOR...".
    void set_checking();
    // Still offline: button back to "TEKRAR DENE", enabled; status "İnternet bulunamadı.".
    void set_not_found();

    QPushButton* offline_retry_btn = nullptr;
    QLabel* offline_status_lbl = nullptr;

private:
    std::function<void()> _retry;
};

}  // namespace krv::ui
