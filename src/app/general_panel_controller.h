#pragma once
#include "app/chat_reading_controller.h"
#include "ui/event_log_view.h"

class QWidget;

namespace krv {

// The dashboard's general panel: its title, the chat-reading box and the comment log.
// UI thread only.
class GeneralPanelController final {
public:
    struct Deps {
        ChatReadingController& chat_reading;
        ui::QtEventLogs& logs;
    };

    explicit GeneralPanelController(Deps deps) : _p(deps) {}

    // Replaces everything inside the panel (whose layout ends in a stretch) with a fresh build.
    void build(QWidget* panel);

private:
    Deps _p;
};

}  // namespace krv
