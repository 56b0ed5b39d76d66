#include "live/event_identity_cache.h"

#include <algorithm>
#include <limits>

namespace krv::live {

namespace {

bool too_old(double age, double keep_age, bool strict) {
    return strict ? age >= keep_age : age > keep_age;
}

// A stored time of 0 means "never seen".
bool recent(double stored, double now, double window) {
    return stored != 0.0 && now - stored < window;
}

}  // namespace

bool TimestampCache::accept_and_record(const std::string& key, double now) {
    auto it = _times.find(key);
    if (it != _times.end() && recent(it->second, now, _policy.window)) return true;
    _store(key, now);
    _prune(now, _policy.prune_above, _policy.keep_age, _policy.keep_strictly_younger);
    return false;
}

bool TimestampCache::sliding(const std::string& key, double now) {
    return _sliding(key, now, _policy.window, _policy.prune_above, _policy.keep_age, _policy.keep_strictly_younger);
}

bool TimestampCache::seen_recent(const std::string& key, double now, double window) {
    return _sliding(key, now, window, 2000, std::max(3.0, 3.0 * window), false);
}

bool TimestampCache::_sliding(const std::string& key, double now, double window, std::size_t prune_above,
                              double keep_age, bool strict) {
    auto it = _times.find(key);
    const double stored = it == _times.end() ? 0.0 : it->second;
    _store(key, now);
    _prune(now, prune_above, keep_age, strict);
    return recent(stored, now, window);
}

void TimestampCache::_store(const std::string& key, double now) {
    if (_times.empty()) _oldest_bound = now;
    _times.insert_or_assign(key, now);
    _oldest_bound = std::min(_oldest_bound, now);
    _peak = std::max(_peak, _times.size());
}

void TimestampCache::_prune(double now, std::size_t prune_above, double keep_age, bool strict) {
    if (_times.size() <= prune_above) return;
    if (!too_old(now - _oldest_bound, keep_age, strict)) return;
    double oldest = std::numeric_limits<double>::infinity();
    for (auto it = _times.begin(); it != _times.end();) {
        if (too_old(now - it->second, keep_age, strict)) {
            it = _times.erase(it);
        } else {
            oldest = std::min(oldest, it->second);
            ++it;
        }
    }
    _oldest_bound = _times.empty() ? now : oldest;
}

}  // namespace krv::live
