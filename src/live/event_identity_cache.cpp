#include "live/event_identity_cache.h"

#include <algorithm>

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
    _store(it, key, now);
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
    _store(it, key, now);
    _prune(now, prune_above, keep_age, strict);
    return recent(stored, now, window);
}

void TimestampCache::_store(Times::iterator found, const std::string& key, double now) {
    if (!_order.empty() && now < _order.back().first) _in_order = false;  // the wall clock went back
    // The caller has looked the key up already; a second lookup would cost as much again.
    if (found != _times.end()) {
        found->second = now;
    } else {
        _times.emplace(key, now);
    }
    _order.emplace_back(now, key);
    _peak = std::max(_peak, _times.size());
    // Drop stale entries at the front; rebuild when stale ones pile up behind a live one.
    while (!_order.empty()) {
        auto it = _times.find(_order.front().second);
        if (it != _times.end() && it->second == _order.front().first) break;
        _order.pop_front();
    }
    if (_order.size() > 2 * _times.size() + 64) _rebuild_order();
}

void TimestampCache::_rebuild_order() {
    _order.clear();
    for (const auto& [key, time] : _times) _order.emplace_back(time, key);
    std::sort(_order.begin(), _order.end());
    _in_order = true;
}

void TimestampCache::_prune(double now, std::size_t prune_above, double keep_age, bool strict) {
    if (_times.size() <= prune_above) return;
    if (!_in_order) _rebuild_order();
    while (!_order.empty() && too_old(now - _order.front().first, keep_age, strict)) {
        auto it = _times.find(_order.front().second);
        if (it != _times.end() && it->second == _order.front().first) _times.erase(it);
        _order.pop_front();
    }
}

}  // namespace krv::live
