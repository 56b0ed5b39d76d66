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
    // One hash for the look-up and, for a new key, the insertion.
    auto [it, fresh] = _times.try_emplace(key);
    if (!fresh && recent(it->second.time, now, _policy.window)) return true;
    _record(*it, now);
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
    auto it = _times.try_emplace(key).first;
    const double stored = it->second.time;  // 0 for a new key: never seen
    _record(*it, now);
    _prune(now, prune_above, keep_age, strict);
    return recent(stored, now, window);
}

void TimestampCache::_record(Node& node, double now) {
    if (!_order.empty() && now < _order.back().time) _in_order = false;  // the wall clock went back
    node.second = {now, ++_last_seq};
    _order.push_back({now, _last_seq, &node});
    _peak = std::max(_peak, _times.size());
    // Drop stale recordings at the front; rebuild when stale ones pile up behind a current one.
    while (!_order.front().current()) _order.pop_front();
    if (_order.size() > 2 * _times.size() + 64) _rebuild_order();
}

void TimestampCache::_rebuild_order() {
    _order.clear();
    for (auto& node : _times) _order.push_back({node.second.time, node.second.seq, &node});
    std::sort(_order.begin(), _order.end(),
              [](const Recording& a, const Recording& b) { return a.time != b.time ? a.time < b.time : a.seq < b.seq; });
    _in_order = true;
}

void TimestampCache::_prune(double now, std::size_t prune_above, double keep_age, bool strict) {
    if (_times.size() <= prune_above) return;
    if (!_in_order) _rebuild_order();
    while (!_order.empty() && too_old(now - _order.front().time, keep_age, strict)) {
        const Recording oldest = _order.front();
        _order.pop_front();
        // Erased through an iterator: the key the look-up reads lives in the node itself.
        if (oldest.current()) _times.erase(_times.find(oldest.node->first));
    }
}

}  // namespace krv::live
