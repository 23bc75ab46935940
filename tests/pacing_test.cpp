// Loop pacing against a fake clock: a steady 30 a second, one sleep a pass, restart after a
// stall.
#include "console/pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace console {
namespace {

constexpr std::int64_t kMs = 1'000'000;

struct FakeClock {
  std::int64_t now = 5 * kMs;
  std::int64_t shortBy = 0;  // how much sooner than asked a sleep of over 5 ms comes back
  std::vector<std::int64_t> sleeps;
  Pacer MakePacer() {
    return Pacer([this] { return now; },
                 [this](std::int64_t ns) {
                   sleeps.push_back(ns);
                   now += ns > 5 * kMs ? ns - shortBy : ns;
                 });
  }
};

TEST(Pacer, FirstCallOnlyRecordsTheTime) {
  FakeClock clock;
  Pacer pacer = clock.MakePacer();
  pacer.Limit(30);
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(clock.now, 5 * kMs);
}

TEST(Pacer, HoldsThirtyPassesASecondWithOneSleepAPassWithoutDrift) {
  FakeClock clock;
  Pacer pacer = clock.MakePacer();
  pacer.Limit(30);
  const std::int64_t start = clock.now;
  for (int pass = 0; pass < 300; ++pass) {
    clock.now += 2 * kMs;  // the work of one pass
    pacer.Limit(30);
  }
  EXPECT_NEAR(static_cast<double>(clock.now - start), 10'000.0 * kMs, 1.0 * kMs);
  EXPECT_EQ(clock.sleeps.size(), 300U);
  EXPECT_NEAR(static_cast<double>(clock.sleeps.back()), 31.33 * kMs, 0.01 * kMs);
}

TEST(Pacer, ASleepThatComesBackEarlyIsFollowedByOneForTheRest) {
  FakeClock clock;
  clock.shortBy = 1 * kMs;
  Pacer pacer = clock.MakePacer();
  pacer.Limit(30);
  const std::int64_t start = clock.now;
  for (int pass = 0; pass < 30; ++pass) pacer.Limit(30);
  // Never before the due time, and the schedule does not slip by the early wake-ups.
  EXPECT_GE(clock.now - start, 1'000 * kMs);
  EXPECT_NEAR(static_cast<double>(clock.now - start), 1'000.0 * kMs, 1.0 * kMs);
  EXPECT_EQ(clock.sleeps.size(), 60U);
}

TEST(Pacer, SlightlyLatePassCatchesUpOnTheSchedule) {
  FakeClock clock;
  Pacer pacer = clock.MakePacer();
  pacer.Limit(30);
  const std::int64_t start = clock.now;
  clock.now += 33 * kMs + 20 * kMs;  // 20 ms late: no sleep, schedule kept
  pacer.Limit(30);
  EXPECT_TRUE(clock.sleeps.empty());
  pacer.Limit(30);  // due at start + 2 intervals
  EXPECT_NEAR(static_cast<double>(clock.now - start), 66.67 * kMs, 1.0 * kMs);
}

TEST(Pacer, PassMoreThan32MsLateRestartsTheSchedule) {
  FakeClock clock;
  Pacer pacer = clock.MakePacer();
  pacer.Limit(30);
  clock.now += 33 * kMs + 40 * kMs;
  pacer.Limit(30);
  EXPECT_TRUE(clock.sleeps.empty());
  const std::int64_t restart = clock.now;
  pacer.Limit(30);  // a whole interval after the restart, not a catch-up burst
  EXPECT_NEAR(static_cast<double>(clock.now - restart), 33.33 * kMs, 0.1 * kMs);
}

}  // namespace
}  // namespace console
