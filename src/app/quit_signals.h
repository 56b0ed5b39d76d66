#pragma once
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace krv {

// Ends the program on SIGTERM, SIGINT and SIGHUP (kill, a terminal's Ctrl+C, a desktop
// session's log-out) through the same close path as the window's close control. The signal
// handler only writes one byte to a pipe; the UI thread reads it and runs `on_quit` there.
// One instance at a time; it restores the previous handlers when destroyed. Does nothing on
// Windows, where these signals do not end a windowed program.
class QuitSignals : public QObject {
public:
    explicit QuitSignals(std::function<void()> on_quit);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether the handlers are in place (false when the pipe could not be made).
    bool active() const { return _active; }

private:
    void _on_readable();

    std::function<void()> _on_quit;
    int _fds[2] = {-1, -1};
    bool _active = false;
    bool _fired = false;
    std::unique_ptr<QSocketNotifier> _notifier;
};

}  // namespace krv
