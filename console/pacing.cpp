// Loop pacing.
#include "pacing.h"

#include <cmath>

namespace console {

namespace {
constexpr double kLateRestart = 32'000'000;
}  // namespace

void Pacer::Limit(int passesPerSecond) {
  if (passesPerSecond <= 0) return;
  const double interval = 1e9 / passesPerSecond;
  std::int64_t now = now_();
  if (!started_) {
    started_ = true;
    scheduled_ = static_cast<double>(now);
    return;
  }
  const double due = scheduled_ + interval;
  if (static_cast<double>(now) > due + kLateRestart) {
    scheduled_ = static_cast<double>(now);
    return;
  }
  while (static_cast<double>(now) < due) {
    // Rounded up: a sleep that ends a fraction of a nanosecond short would take another.
    sleep_(static_cast<std::int64_t>(std::ceil(due - static_cast<double>(now))));
    now = now_();
  }
  scheduled_ = due;
}

}  // namespace console
