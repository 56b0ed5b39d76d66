/*
 * Converts the system clock's time since its epoch to fractional seconds.
 */
#include "core/clock.h"

#include <chrono>

namespace krv {

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace krv
