// The program as its main() runs it, configured by the environment like the shipped program,
// with one addition that reports what the user sees and makes the user's edits: it prints
// "POPUP {title}|{message}" for each popup (and closes it), "DASHBOARD" once the dashboard is
// up and "NOTICE {text}" whenever the notice line changes; once the file "step1" (then
// "step2") appears in the folder argv[1], it ticks a chat-reading option (read the user name,
// then the spam filter) as a click would and prints "EDITED 1" (then "EDITED 2").
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/korvane_launcher.h"
#include "app/program_main.h"
#include "ui/chat_reading_box.h"
#include "ui/dashboard.h"

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Reports and closes the open popup; whether one was open.
bool close_popup() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isVisible() || dialog->objectName() != "popup") continue;
        auto* message = dialog->findChild<QLabel*>("popup_message");
        say("POPUP " + dialog->windowTitle() + "|" + (message ? message->text() : QString()));
        dialog->accept();
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path control = argc > 1 ? argv[1] : ".";
    return krv::run_program(argc, argv, [control](krv::KorvaneLauncher& launcher) {
        auto* poll = new QTimer(qApp);
        auto* launcher_ptr = &launcher;
        bool dashboard_seen = false;
        int steps_done = 0;
        QString notice;
        QObject::connect(poll, &QTimer::timeout, [=]() mutable {
            if (close_popup()) return;
            auto* dash = launcher_ptr->dashboard();
            auto* box = launcher_ptr->chat_reading_box();
            if (!dash || !box) return;
            if (!dashboard_seen) {
                dashboard_seen = true;
                say("DASHBOARD");
            }
            if (dash->note_lbl->text() != notice) {
                notice = dash->note_lbl->text();
                say("NOTICE " + notice);
            }
            QCheckBox* const options[] = {box->tts_read_username_chk, box->tts_spam_chk};
            if (steps_done < 2 && std::filesystem::exists(control / ("step" + std::to_string(steps_done + 1)))) {
                QCheckBox* option = options[steps_done++];
                option->click();
                say("EDITED " + QString::number(steps_done));
            }
        });
        poll->start(50);
    });
}
