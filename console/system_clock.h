// The machine's own clocks and sleeps, for the hosts that run on it: a steady clock, the time
// of day, and the one wait a pass.
#pragma once

#include <cstdint>

namespace console {

// Nanoseconds on a clock that never jumps when the time of day is set: CLOCK_MONOTONIC, or
// Windows' performance counter.
std::int64_t MonotonicNanoseconds();
// The local time of day, in seconds since midnight.
double LocalTimeOfDay();

// Sleeps of at least a given time on MonotonicNanoseconds' clock, in one wait each. On POSIX
// a nanosleep, which libfaketime scales (a timed condition wait it would not). On Windows a
// waitable timer of high resolution, rounded up to its 100 ns, or where there is none a plain
// one with the system's timer period at 1 ms while this lives: a pass's sleep is then not
// rounded up to the 15.6 ms tick. Made on any thread, used by one.
class PassSleeper {
 public:
  PassSleeper();
  ~PassSleeper();
  PassSleeper(const PassSleeper&) = delete;
  PassSleeper& operator=(const PassSleeper&) = delete;

  void Sleep(std::int64_t nanoseconds);

 private:
  void* timer_ = nullptr;      // Windows: the waitable timer's handle
  bool coarsePeriod_ = false;  // Windows: the timer is a plain one, and the 1 ms period set
};

}  // namespace console
