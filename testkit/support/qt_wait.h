#pragma once
// Waiting in widget tests: the Qt event loop keeps running, so timers and posted tasks fire.
#include <QEventLoop>
#include <QTimer>

namespace krv::testing {

// Runs the event loop for ms milliseconds.
inline void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until cond holds or about `seconds` passed; returns cond.
template <class F>
bool wait_for(F cond, int seconds = 15) {
    for (int i = 0; i < seconds * 50 && !cond(); ++i) pump(20);
    return cond();
}

}  // namespace krv::testing
