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
    bool fresh = false;
    const Slot slot = _times.find_or_insert(key, fresh);
    if (!fresh && recent(_times.value(slot).time, now, _policy.window)) return true;
    _record(slot, now);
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
    bool fresh = false;
    const Slot slot = _times.find_or_insert(key, fresh);
    const double stored = _times.value(slot).time;  // 0 for a new key: never seen
    _record(slot, now);
    _prune(now, prune_above, keep_age, strict);
    return recent(stored, now, window);
}

// _record and _prune run on every call: inline, they save a call and its register saves each.
inline void TimestampCache::_record(Slot slot, double now) {
    if (!_order.empty() && now < _order.back().time) _in_order = false;  // the wall clock went back
    _times.value(slot) = {now, ++_last_seq};
    _order.push_back({now, _last_seq, slot});
    _peak = std::max(_peak, _times.size());
    // Drop stale recordings at the front; rebuild when stale ones pile up behind a current one.
    while (!_current(_order.front())) _order.pop_front();
    if (_order.size() > 2 * _times.size() + 64) _rebuild_order();
}

void TimestampCache::_rebuild_order() {
    _order.clear();
    _times.for_each_slot([this](Slot slot, const KeyTime& e) { _order.push_back({e.time, e.seq, slot}); });
    _order.sort(
        [](const Recording& a, const Recording& b) { return a.time != b.time ? a.time < b.time : a.seq < b.seq; });
    _in_order = true;
}

inline void TimestampCache::_prune(double now, std::size_t prune_above, double keep_age, bool strict) {
    if (_times.size() <= prune_above) return;
    if (!_in_order) _rebuild_order();
    while (!_order.empty() && too_old(now - _order.front().time, keep_age, strict)) {
        const Recording oldest = _order.front();
        _order.pop_front();
        if (_current(oldest)) _times.erase_slot(oldest.slot);
    }
}

}  // namespace krv::live
