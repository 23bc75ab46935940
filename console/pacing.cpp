// Loop pacing.
#include "pacing.h"

#include <algorithm>

namespace console {

namespace {
constexpr std::int64_t kMaxStep = 9'000'000;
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
    const auto left = static_cast<std::int64_t>(due - static_cast<double>(now)) + 1;
    sleep_(std::min(left, kMaxStep));
    now = now_();
  }
  scheduled_ = due;
}

}  // namespace console
