// The program as its main() runs it, configured by the environment like the shipped program,
// with one addition: once its dashboard is up it connects to the room named by argv[1]; it
// prints "CONNECTED" once the room's connection stands, and "READY" once a gift has run its
// action, so the test knows a sound is playing.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/korvane_launcher.h"
#include "app/program_main.h"
#include "live/connection_display.h"
#include "ui/dashboard.h"
#include "ui/event_log_block.h"

int main(int argc, char** argv) {
    const QString room = argc > 1 ? QString::fromUtf8(argv[1]) : QString("oda");
    return krv::run_program(argc, argv, [room](krv::KorvaneLauncher& launcher) {
        auto* poll = new QTimer(qApp);
        auto* launcher_ptr = &launcher;
        bool clicked = false;
        bool ready = false;
        bool connected = false;
        QObject::connect(poll, &QTimer::timeout, [=]() mutable {
            auto* dash = launcher_ptr->dashboard();
            if (!dash) return;
            if (!clicked && dash->conn_btn->isEnabled()) {
                dash->u_entry->setText(room);
                dash->conn_btn->click();
                clicked = true;
                return;
            }
            const auto connected_text = QString::fromStdString(
                krv::live::connection_display(krv::live::ConnectionSituation::connected).status_text);
            if (!connected && dash->status_lbl->text() == connected_text) {
                connected = true;
                std::printf("CONNECTED\n");
                std::fflush(stdout);
            }
            auto& logs = dynamic_cast<krv::ui::QtEventLogs&>(launcher_ptr->event_logs());
            auto* gifts = logs.block(krv::EventLog::gift);
            if (!ready && gifts && gifts->text_box()->toPlainText().contains("Tetiklendi")) {
                ready = true;
                // The action worker starts the sound right after its key press.
                QTimer::singleShot(400, [] {
                    std::printf("READY\n");
                    std::fflush(stdout);
                });
            }
        });
        poll->start(50);
    });
}
