/*
 * Keeps pending timers in one linked list per delay, plus an ordered set holding the first timer
 * of each list, so the earliest timer overall is the set's first entry. Adding, moving and
 * removing work on node indexes, and emptied nodes and lanes are recycled through free lists. A
 * head is found in the set by its due time and sequence, so it must be erased before either value
 * changes and inserted again afterwards. The calling code does the locking.
 */
#include "core/timer_queue.h"

#include <chrono>

namespace krv {

namespace detail {

// The low half of an id is the node index + 1 and the high half its generation. The first timer of
// a new queue gets index 0 and generation 1, so its id is 4294967297, which splits back into slot
// 1 and generation 1. Slot 0 belongs to no node, which is why ids from unused_id() are never
// found.
template <class Time, class Delay>
std::uint32_t TimerQueue<Time, Delay>::_find(TimerId id) const {
    const std::uint64_t slot = id & 0xffff'ffffu;
    if (slot == 0 || slot > _nodes.size()) return NONE;
    const Node& node = _nodes[slot - 1];
    if (!node.live || node.generation != (id >> 32)) return NONE;
    return static_cast<std::uint32_t>(slot - 1);
}

template <class Time, class Delay>
std::uint32_t TimerQueue<Time, Delay>::_lane_for(Delay delay) {
    auto [it, fresh] = _lane_by_delay.try_emplace(delay, NONE);
    // A fresh entry still holds NONE and needs a lane: a recycled one if there is one, else a new
    // one at the end. Resetting it clears the delay its former user had.
    if (fresh) {
        if (_free_lanes.empty()) {
            it->second = static_cast<std::uint32_t>(_lanes.size());
            _lanes.emplace_back();
        } else {
            it->second = _free_lanes.back();
            _free_lanes.pop_back();
        }
        _lanes[it->second] = Lane{delay, NONE, NONE};
    }
    return it->second;
}

// Puts the node after the last one of its lane due no later: the end, unless the clock went
// back or a due time was read before another thread's. Its sequence is the newest, so among
// equal due times it is last.
template <class Time, class Delay>
void TimerQueue<Time, Delay>::_link(std::uint32_t index, std::uint32_t lane_index) {
    Node& node = _nodes[index];
    Lane& lane = _lanes[lane_index];
    node.lane = lane_index;
    // With due times 10, 20 and 30 in the lane, a new 20 steps back over 30 and stops at the older
    // 20, landing between them.
    std::uint32_t before = lane.last;
    while (before != NONE && node.due < _nodes[before].due) before = _nodes[before].prev;
    node.prev = before;
    node.next = before == NONE ? lane.first : _nodes[before].next;
    if (node.next == NONE) {
        lane.last = index;
    } else {
        _nodes[node.next].prev = index;
    }
    if (before != NONE) {
        _nodes[before].next = index;
        return;
    }
    // A new first timer replaces the old one in _heads, which holds one entry for each lane that
    // is not empty.
    if (lane.first != NONE) _heads.erase(_head_of(lane.first));
    lane.first = index;
    _heads.insert(_head_of(index));
}

// Takes the node out of its lane, which stays even when empty.
template <class Time, class Delay>
void TimerQueue<Time, Delay>::_unlink(std::uint32_t index) {
    Node& node = _nodes[index];
    Lane& lane = _lanes[node.lane];
    if (node.next == NONE) {
        lane.last = node.prev;
    } else {
        _nodes[node.next].prev = node.prev;
    }
    if (node.prev != NONE) {
        _nodes[node.prev].next = node.next;
        return;
    }
    // Needs the node's due time and sequence as they were when it became first, or the erase finds
    // nothing.
    _heads.erase(_head_of(index));
    lane.first = node.next;
    if (lane.first != NONE) _heads.insert(_head_of(lane.first));
}

// Called after _unlink, once the node has left. Dropping the map entry lets the lane serve another
// delay.
template <class Time, class Delay>
void TimerQueue<Time, Delay>::_release_if_empty(std::uint32_t lane_index) {
    if (_lanes[lane_index].first != NONE) return;
    _lane_by_delay.erase(_lanes[lane_index].delay);
    _free_lanes.push_back(lane_index);
}

template <class Time, class Delay>
void TimerQueue<Time, Delay>::_free(std::uint32_t index) {
    Node& node = _nodes[index];
    node.live = false;
    node.fn = nullptr;
    // Raising the generation makes ids already handed out for this node stop matching.
    ++node.generation;
    _free_nodes.push_back(index);
    --_size;
}

template <class Time, class Delay>
TimerId TimerQueue<Time, Delay>::add(Time due, Delay delay, Fn fn) {
    std::uint32_t index;
    if (_free_nodes.empty()) {
        index = static_cast<std::uint32_t>(_nodes.size());
        _nodes.emplace_back();
    } else {
        index = _free_nodes.back();
        _free_nodes.pop_back();
    }
    Node& node = _nodes[index];
    node.due = due;
    node.sequence = _next_sequence++;
    node.fn = std::move(fn);
    node.live = true;
    ++_size;
    _link(index, _lane_for(delay));
    return (static_cast<TimerId>(node.generation) << 32) | (index + 1);
}

template <class Time, class Delay>
bool TimerQueue<Time, Delay>::remove(TimerId id) {
    const std::uint32_t index = _find(id);
    if (index == NONE) return false;
    const std::uint32_t lane = _nodes[index].lane;
    _unlink(index);
    _release_if_empty(lane);
    _free(index);
    return true;
}

template <class Time, class Delay>
bool TimerQueue<Time, Delay>::move(TimerId id, Time due, Delay delay) {
    const std::uint32_t index = _find(id);
    if (index == NONE) return false;
    Node& node = _nodes[index];
    const std::uint32_t old_lane = node.lane;
    // Already last with the same delay: nothing else moves (its lane's first changes only
    // when it is the lane's only timer).
    if (node.next == NONE && _lanes[old_lane].delay == delay && !(due < node.due)) {
        // Only a first timer has an entry in _heads, so the set is touched just for that case,
        // around the change of key.
        const bool first = node.prev == NONE;
        if (first) _heads.erase(_head_of(index));
        node.due = due;
        node.sequence = _next_sequence++;
        if (first) _heads.insert(_head_of(index));
        return true;
    }
    _unlink(index);
    node.due = due;
    node.sequence = _next_sequence++;
    if (_lanes[old_lane].delay == delay) {
        _link(index, old_lane);
        return true;
    }
    // Released before the new lane is looked up, so a timer that was alone can take the same lane
    // again under its new delay.
    _release_if_empty(old_lane);
    _link(index, _lane_for(delay));
    return true;
}

template <class Time, class Delay>
bool TimerQueue<Time, Delay>::is_next(TimerId id) const {
    const std::uint32_t index = _find(id);
    return index != NONE && !_heads.empty() && _lanes[_heads.begin()->lane].first == index;
}

// Needs a queue that is not empty. The function is moved out before _free clears it, and the timer
// is no longer pending when the caller gets it.
template <class Time, class Delay>
typename TimerQueue<Time, Delay>::Fn TimerQueue<Time, Delay>::pop_next() {
    const std::uint32_t lane = _heads.begin()->lane;
    const std::uint32_t index = _lanes[lane].first;
    Fn fn = std::move(_nodes[index].fn);
    _unlink(index);
    _release_if_empty(lane);
    _free(index);
    return fn;
}

template <class Time, class Delay>
void TimerQueue<Time, Delay>::clear() {
    for (std::uint32_t i = 0; i < _nodes.size(); ++i) {
        if (_nodes[i].live) _free(i);
    }
    // _free does not touch lanes, so those in use are handed back here, before the map naming them
    // is cleared.
    for (auto& [delay, lane] : _lane_by_delay) _free_lanes.push_back(lane);
    _lane_by_delay.clear();
    _heads.clear();
}

// The member bodies live in this file, so another pair of time types needs its own line here to
// link.
template class TimerQueue<double, double>;
template class TimerQueue<std::chrono::steady_clock::time_point, std::chrono::steady_clock::duration>;

}  // namespace detail

}  // namespace krv
