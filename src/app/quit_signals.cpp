/*
 * Turns quit signals into a callback on the UI thread. The handler writes a byte to a pipe, a
 * socket notifier sees the pipe become readable, and _on_readable() empties it and calls on_quit
 * once.
 */
#include "app/quit_signals.h"

#include <QSocketNotifier>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#endif

namespace krv {

#ifndef _WIN32
namespace {

constexpr int QUIT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<int> g_write_fd{-1};  // the one thing the handler may touch
struct sigaction g_previous[std::size(QUIT_SIGNALS)];

void on_signal(int signo) {
    // write() may change errno, and the interrupted code may be about to read it, so it is put
    // back.
    const int saved = errno;
    const int fd = g_write_fd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signo);
        [[maybe_unused]] const auto n = ::write(fd, &byte, 1);  // a full pipe already holds a request
    }
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> on_quit) : _on_quit(std::move(on_quit)) {
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the read loop ends
    // once the pipe is empty.
    if (::pipe2(_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        _fds[0] = _fds[1] = -1;
        return;
    }
    _notifier = std::make_unique<QSocketNotifier>(_fds[0], QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, this, [this] { _on_readable(); });
    // Set before the handlers go in, so that the first signal already finds the pipe.
    g_write_fd = _fds[1];
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) ::sigaction(QUIT_SIGNALS[i], &sa, &g_previous[i]);
    _active = true;
}

QuitSignals::~QuitSignals() {
    if (_active) {
        // The old handlers return before the descriptor is withdrawn and the pipe closed, so no
        // new signal writes to a closed pipe.
        for (std::size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) ::sigaction(QUIT_SIGNALS[i], &g_previous[i], nullptr);
        g_write_fd = -1;
    }
    _notifier.reset();
    for (int fd : _fds)
        if (fd >= 0) ::close(fd);
}

void QuitSignals::_on_readable() {
    unsigned char buffer[64];
    while (::read(_fds[0], buffer, sizeof buffer) > 0) {
    }
    // A second signal while closing changes nothing: the close path runs once.
    if (_fired) return;
    _fired = true;
    if (_on_quit) _on_quit();
}
#else
QuitSignals::QuitSignals(std::function<void()> on_quit) : _on_quit(std::move(on_quit)) {}
QuitSignals::~QuitSignals() = default;
void QuitSignals::_on_readable() {}
#endif

}  // namespace krv
