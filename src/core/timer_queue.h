#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace krv {

using TimerId = std::uint64_t;

namespace detail {

// Pending timers in due order, equal times in the order they were scheduled or moved. Each
// delay has its own list, in due order: a restart with the delay it had (the usual case) goes
// to the end of that list, no search, as nothing with that delay is due later. The lists'
// first timers are kept in order for what runs next. Not locked: the scheduler locks.
template <class Time, class Delay>
class TimerQueue {
public:
    using Fn = std::function<void()>;

    TimerId add(Time due, Delay delay, Fn fn);
    // False when the timer is not pending.
    bool remove(TimerId id);
    bool move(TimerId id, Time due, Delay delay);
    bool is_next(TimerId id) const;
    bool empty() const { return _heads.empty(); }
    std::size_t size() const { return _size; }
    // Only when not empty.
    Time next_due() const { return _heads.begin()->due; }
    Fn pop_next();
    void clear();
    // An id no timer has: what a stopped scheduler hands out.
    TimerId unused_id() { return ++_unused_ids << 32; }

private:
    static constexpr std::uint32_t NONE = UINT32_MAX;
    // Ids are the node's index + 1 with its generation above: lookups index, and an id stays
    // dead once its node is reused.
    struct Node {
        Time due{};
        std::uint64_t sequence = 0;
        Fn fn;
        std::uint32_t prev = NONE, next = NONE, lane = NONE;
        std::uint32_t generation = 1;
        bool live = false;
    };
    struct Lane {
        Delay delay{};
        std::uint32_t first = NONE, last = NONE;
    };
    struct Head {
        Time due;
        std::uint64_t sequence;
        std::uint32_t lane;
        bool operator<(const Head& o) const { return due < o.due || (!(o.due < due) && sequence < o.sequence); }
    };

    std::uint32_t _find(TimerId id) const;
    std::uint32_t _lane_for(Delay delay);
    void _link(std::uint32_t index, std::uint32_t lane);
    void _unlink(std::uint32_t index);
    void _release_if_empty(std::uint32_t lane);
    void _free(std::uint32_t index);
    Head _head_of(std::uint32_t index) const { return {_nodes[index].due, _nodes[index].sequence, _nodes[index].lane}; }

    std::vector<Node> _nodes;
    std::vector<std::uint32_t> _free_nodes;
    std::vector<Lane> _lanes;
    std::vector<std::uint32_t> _free_lanes;
    std::map<Delay, std::uint32_t> _lane_by_delay;
    std::set<Head> _heads;
    std::uint64_t _next_sequence = 1;
    std::size_t _size = 0;
    TimerId _unused_ids = 0;
};

}  // namespace detail

}  // namespace krv
