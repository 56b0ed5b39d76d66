#pragma once
#include <atomic>

namespace krv::live {

// Whether a handler built for one connection attempt may still act: its attempt is the
// current one and the connection is listening. Read on the connection runner thread.
class AttemptGate {
public:
    AttemptGate(long long attempt, const std::atomic<long long>& connect_attempt, const std::atomic<bool>& listening)
        : _attempt(attempt), _connect_attempt(connect_attempt), _listening(listening) {}

    bool current() const { return _connect_attempt.load() == _attempt && _listening.load(); }

private:
    long long _attempt;
    const std::atomic<long long>& _connect_attempt;
    const std::atomic<bool>& _listening;
};

}  // namespace krv::live
