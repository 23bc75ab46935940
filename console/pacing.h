// Loop pacing: a steady number of passes a second without drift.
#pragma once

#include <cstdint>
#include <functional>

namespace console {

// Paces a loop on a clock it is given, so tests can run it on a virtual clock.
class Pacer {
 public:
  using Now = std::function<std::int64_t()>;        // steady nanoseconds
  using Sleep = std::function<void(std::int64_t)>;  // sleep at least this long, in one wait

  Pacer(Now now, Sleep sleep) : now_(std::move(now)), sleep_(std::move(sleep)) {}

  // The first call only records the time. A later call sleeps until one interval has passed
  // since the last scheduled time, then moves the schedule one interval on. A call more than
  // 32 ms after its due time restarts the schedule from now, so a stall is not followed by a
  // burst of catch-up passes. The wait is one sleep to the due time, so a loop with nothing
  // else to wait for wakes once a pass; only a sleep that came back early is followed by
  // another, for what is left.
  void Limit(int passesPerSecond);

 private:
  Now now_;
  Sleep sleep_;
  bool started_ = false;
  double scheduled_ = 0;  // nanoseconds of the last scheduled pass
};

}  // namespace console
