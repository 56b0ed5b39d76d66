#include "service/rate_limiter.h"

namespace krv::service {

namespace {
// Keys whose failures have all aged out are forgotten now and then, so that a stream of
// distinct addresses cannot grow the table without end.
constexpr std::size_t SWEEP_EVERY = 1024;
}  // namespace

RateLimiter::RateLimiter(const Clock& clock, int max_failures, double window_s)
    : _clock(clock), _max_failures(max_failures), _window_s(window_s) {}

void RateLimiter::_drop_old(std::deque<double>& times, double now) const {
    while (!times.empty() && now - times.front() >= _window_s) times.pop_front();
}

bool RateLimiter::blocked(const std::string& key) {
    return retry_after(key) > 0;
}

double RateLimiter::retry_after(const std::string& key) {
    std::lock_guard lock(_mutex);
    auto it = _failures.find(key);
    if (it == _failures.end()) return 0;
    double now = _clock.now();
    _drop_old(it->second, now);
    auto& times = it->second;
    if (static_cast<int>(times.size()) < _max_failures) return 0;
    // Free again once enough of the oldest failures have left the window.
    return times[times.size() - static_cast<std::size_t>(_max_failures)] + _window_s - now;
}

void RateLimiter::record_failure(const std::string& key) {
    std::lock_guard lock(_mutex);
    double now = _clock.now();
    auto& times = _failures[key];
    _drop_old(times, now);
    times.push_back(now);
    // Only the newest max_failures matter for blocking.
    while (static_cast<int>(times.size()) > _max_failures) times.pop_front();
    if (++_records_since_sweep >= SWEEP_EVERY) _sweep(now);
}

void RateLimiter::reset(const std::string& key) {
    std::lock_guard lock(_mutex);
    _failures.erase(key);
}

void RateLimiter::_sweep(double now) {
    _records_since_sweep = 0;
    for (auto it = _failures.begin(); it != _failures.end();) {
        _drop_old(it->second, now);
        it = it->second.empty() ? _failures.erase(it) : std::next(it);
    }
}

}  // namespace krv::service
