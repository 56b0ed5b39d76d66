// The program as its main() runs it, configured by the environment like the shipped program,
// plus what the measurements need:
//   KRV_BENCH_ROOM           once the dashboard is up, connect to this room
//   KRV_BENCH_TTS=1          and switch chat reading on
//   KRV_BENCH_LATENESS_FILE  a 10 ms timer on the UI thread records how late it fires; at the
//                            end "{steady ns} {lateness ms}" lines are written there
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/korvane_launcher.h"
#include "app/program_main.h"
#include "ui/chat_reading_box.h"
#include "ui/dashboard.h"

namespace {

using Steady = std::chrono::steady_clock;
constexpr int TICK_MS = 10;

void watch_lateness(const std::string& path) {
    struct Samples {
        Steady::time_point last = Steady::now();
        std::vector<std::pair<Steady::time_point, double>> late;
    };
    auto* samples = new Samples;
    auto* tick = new QTimer(qApp);
    tick->setTimerType(Qt::PreciseTimer);
    QObject::connect(tick, &QTimer::timeout, [samples] {
        const auto now = Steady::now();
        const double late = std::chrono::duration<double, std::milli>(now - samples->last).count() - TICK_MS;
        samples->late.emplace_back(now, late);
        samples->last = now;
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [samples, path] {
        std::ofstream out(path);
        for (const auto& [at, late] : samples->late) out << at.time_since_epoch().count() << ' ' << late << '\n';
        delete samples;
    });
    tick->start(TICK_MS);
}

}  // namespace

int main(int argc, char** argv) {
    const char* room = std::getenv("KRV_BENCH_ROOM");
    const bool tts = std::getenv("KRV_BENCH_TTS") != nullptr;
    const char* lateness = std::getenv("KRV_BENCH_LATENESS_FILE");
    return krv::run_program(argc, argv, [=](krv::KorvaneLauncher& launcher) {
        if (lateness) watch_lateness(lateness);
        if (!room) return;
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [poll, &launcher, room, tts] {
            auto* dash = launcher.dashboard();
            if (!dash || !dash->conn_btn->isEnabled()) return;
            if (tts) launcher.chat_reading_box()->tts_enable_chk->setChecked(true);
            dash->u_entry->setText(QString::fromUtf8(room));
            dash->conn_btn->click();
            poll->stop();
        });
        poll->start(50);
    });
}
