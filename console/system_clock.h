// The machine's own clocks, for the hosts that run on it: a steady clock and the time of day.
#pragma once

#include <cstdint>

namespace console {

// Nanoseconds on CLOCK_MONOTONIC: never jumps when the time of day is set.
std::int64_t MonotonicNanoseconds();
// The local time of day, in seconds since midnight.
double LocalTimeOfDay();

}  // namespace console
