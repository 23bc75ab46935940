// Loop pacing: a steady number of passes a second without drift.
#pragma once

#include <cstdint>
#include <functional>

namespace console {

// Paces a loop on a clock it is given, so tests can run it on a virtual clock.
class Pacer {
 public:
  using Now = std::function<std::int64_t()>;        // steady nanoseconds
  using Sleep = std::function<void(std::int64_t)>;  // sleep about this long

  Pacer(Now now, Sleep sleep) : now_(std::move(now)), sleep_(std::move(sleep)) {}

  // The first call only records the time. A later call sleeps, in steps of at most 9 ms,
  // until one interval has passed since the last scheduled time, then moves the schedule one
  // interval on. A call more than 32 ms after its due time restarts the schedule from now,
  // so a stall is not followed by a burst of catch-up passes.
  void Limit(int passesPerSecond);

 private:
  Now now_;
  Sleep sleep_;
  bool started_ = false;
  double scheduled_ = 0;  // nanoseconds of the last scheduled pass
};

}  // namespace console
