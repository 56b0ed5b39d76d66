#pragma once
#include <atomic>
#include <mutex>

namespace krv {

// Wall-clock seconds since the Unix epoch, with fractions. Deps take a Clock by reference
// so that tests can move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

class SystemClock final : public Clock {
public:
    double now() const override;
};

// A clock that only moves when told; safe to read from any thread.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 1'700'000'000.0) : _now(start) {}
    double now() const override { return _now.load(); }
    void set(double t) { _now.store(t); }
    void advance(double seconds) { _now.store(_now.load() + seconds); }

private:
    std::atomic<double> _now;
};

}  // namespace krv
