#pragma once
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/clock.h"

namespace krv::service {

// Counts failures per key over a sliding window; a key with `max_failures` failures inside
// the window is blocked until the oldest of them leaves it.
class RateLimiter {
public:
    RateLimiter(const Clock& clock, int max_failures, double window_s);

    bool blocked(const std::string& key);
    void record_failure(const std::string& key);
    void reset(const std::string& key);
    // Seconds until the key is free again (0 when it is not blocked).
    double retry_after(const std::string& key);

private:
    void _drop_old(std::deque<double>& times, double now) const;
    void _sweep(double now);

    const Clock& _clock;
    int _max_failures;
    double _window_s;
    std::mutex _mutex;
    std::unordered_map<std::string, std::deque<double>> _failures;
    std::size_t _records_since_sweep = 0;
};

}  // namespace krv::service
