// The machine's own clocks and sleeps, read through POSIX or Windows.
#include "system_clock.h"

#ifdef _WIN32
#include <windows.h>
// windows.h first: mmsystem.h needs its types.
#include <mmsystem.h>
#else
#include <time.h>

#include <chrono>
#include <thread>
#endif

namespace console {

#ifdef _WIN32

namespace {

// Not in older SDK headers: a waitable timer that wakes within about a millisecond rather
// than at the next 15.6 ms tick (Windows 10 1803 and later).
constexpr DWORD kHighResolutionTimer = 0x00000002;

std::int64_t CounterFrequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

}  // namespace

std::int64_t MonotonicNanoseconds() {
  static const std::int64_t frequency = CounterFrequency();
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  const std::int64_t ticks = counter.QuadPart;
  // In two parts, so that a machine up for months does not overflow the product.
  return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

double LocalTimeOfDay() {
  // Windows' own local time rather than the C runtime's, whose idea of the time zone comes
  // from a TZ variable in its own format before it asks Windows.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now.wHour * 3600.0 + now.wMinute * 60.0 + now.wSecond + now.wMilliseconds / 1000.0;
}

PassSleeper::PassSleeper() {
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  if (timer_ == nullptr) {
    timer_ = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    coarsePeriod_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  }
}

PassSleeper::~PassSleeper() {
  if (coarsePeriod_) timeEndPeriod(1);
  if (timer_ != nullptr) CloseHandle(timer_);
}

void PassSleeper::Sleep(std::int64_t nanoseconds) {
  if (nanoseconds <= 0) return;
  if (timer_ == nullptr) {
    ::Sleep(static_cast<DWORD>((nanoseconds + 999'999) / 1'000'000));
    return;
  }
  LARGE_INTEGER due{};
  due.QuadPart = -((nanoseconds + 99) / 100);  // relative, in 100 ns, never early
  SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE);
  WaitForSingleObject(timer_, INFINITE);
}

#else

std::int64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double LocalTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now.tv_nsec) / 1e9;
}

PassSleeper::PassSleeper() = default;
PassSleeper::~PassSleeper() = default;

void PassSleeper::Sleep(std::int64_t nanoseconds) {
  if (nanoseconds > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}

#endif

}  // namespace console
