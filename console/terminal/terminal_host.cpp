// The terminal host: the game's thread writes its frames; the main thread reads the keys and
// follows the terminal's size and signals.
#include "terminal_host.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include "console/diagnostics.h"
#include "console/system_clock.h"
#include "terminal_session.h"

namespace console {

namespace {

// The questions: the keyboard enhancement's flags and synchronized output's mode. A terminal
// that has neither says nothing, and the game goes on without them; until an answer comes,
// frames are drawn unwrapped and keys read in the common encodings.
constexpr char kQuestions[] = "\x1b[?u\x1b[?2026$p";

}  // namespace

std::string WhyNotInTerminal() {
  if (isatty(STDIN_FILENO) != 1) return "standard input is not a terminal";
  if (isatty(STDOUT_FILENO) != 1) return "standard output is not a terminal";
  // The terminal's own word on what it is: "dumb" (an editor's shell buffer), or nothing at
  // all, means it cannot follow the sequences that draw the screen.
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "TERM is not set";
  if (std::strcmp(type, "dumb") == 0) return "TERM is dumb";
  return {};
}

void RunInTerminal(std::function<void(Console&)> game) {
  // Never destroyed: the process ends with _exit while the game's thread still uses it.
  auto* host = new TerminalHost();
  host->Run(std::move(game));
}

TerminalHost::TerminalHost() : endFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (endFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

TerminalHost::~TerminalHost() { close(endFd_); }

void TerminalHost::Run(std::function<void(Console&)> game) {
  if (!PrepareTerminal()) {
    ReportFailure(std::string("cannot use the terminal: ") + std::strerror(errno));
    _exit(1);
  }
  {
    SignalsHeld held;
    EnterGameModes(false);
    WriteOut(kQuestions);
    std::lock_guard lock(output_);
    FollowSize();
    // The game's thread starts with every handled signal held, and keeps them so: they all
    // reach the main thread.
    try {
      StartGame(std::move(game));
    } catch (const std::exception& error) {
      // No thread for the game (out of memory or threads): said as a failure in it would be.
      EndProcess(1, FailureLine(error.what()).c_str());
    }
  }
  for (;;) {
    int timeout = -1;
    const std::int64_t now = MonotonicNanoseconds();
    if (decoder_.Waiting()) {
      const std::int64_t left = lastInput_ + decoder_.WaitMs() * 1'000'000LL - now;
      timeout = left > 0 ? static_cast<int>((left + 999'999) / 1'000'000) : 0;
    }
    pollfd waits[] = {{STDIN_FILENO, POLLIN, 0}, {SignalPipe(), POLLIN, 0}, {endFd_, POLLIN, 0}};
    const int ready = poll(waits, 3, timeout);
    if (ready < 0 && errno != EINTR) EndProcess(0);
    if (ready > 0 && waits[1].revents != 0) HandleSignals();
    if (ready > 0 && waits[0].revents != 0) {
      ReadInput((waits[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0);
    } else if (decoder_.Waiting() &&
               MonotonicNanoseconds() - lastInput_ >= decoder_.WaitMs() * 1'000'000LL) {
      std::vector<TerminalEvent> events;
      decoder_.Timeout(events);
      Handle(events);
    }
    if (endRequested_.load(std::memory_order_acquire)) {
      EndProcess(endStatus_, endMessage_.c_str());
    }
  }
}

void TerminalHost::ReadInput(bool hungUp) {
  char bytes[4096];
  // Never blocks (the game's modes ask for no minimum): what poll reported may be gone.
  const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // The terminal closed under the game (or failed), which ends like a closed window.
  if (got < 0 || (got == 0 && hungUp)) EndProcess(0);
  if (got == 0) return;
  lastInput_ = MonotonicNanoseconds();
  std::vector<TerminalEvent> events;
  decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(got)), events);
  Handle(events);
}

void TerminalHost::Handle(const std::vector<TerminalEvent>& events) {
  using Kind = TerminalEvent::Kind;
  for (const TerminalEvent& event : events) {
    switch (event.kind) {
      case Kind::kTap:
        // Terminals report presses only: the release follows at once, as a window's would
        // after a short press, so a key costs the game the same as in the window.
        keys_.Press(event.key);
        keys_.Release(event.key);
        break;
      case Kind::kPress:
      case Kind::kRepeat:
        held_.Press(static_cast<HeldKeys::Id>(event.value), {KeyMeaning::Kind::kKey, event.key},
                    event.kind == Kind::kRepeat);
        break;
      case Kind::kRelease:
        held_.Release(static_cast<HeldKeys::Id>(event.value));
        break;
      case Kind::kPause:
        keys_.Pause();
        break;
      case Kind::kBreak:
        EndProcess(0);
      case Kind::kSuspend:
        Suspend();
        break;
      case Kind::kKeyboardFlags:
        if (!keyboardEnhanced_) {
          std::lock_guard lock(output_);
          SignalsHeld held;
          keyboardEnhanced_ = true;
          PushKeyboardEnhancement();
          decoder_.SetReleasesReported(true);
        }
        break;
      case Kind::kSyncOutput: {
        std::lock_guard lock(output_);
        screen_.SetSyncOutput(event.value != 0);
        NoteSyncOutput(event.value != 0);
        break;
      }
      case Kind::kDeviceAttributes:
        break;
    }
  }
}

void TerminalHost::HandleSignals() {
  char signals[64];
  bool resized = false, resumed = false, stop = false;
  for (;;) {
    const ssize_t got = read(SignalPipe(), signals, sizeof signals);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (signals[i] == SIGWINCH) resized = true;
      if (signals[i] == SIGTSTP) stop = true;
      if (signals[i] == SIGCONT) resumed = true;
    }
  }
  if (stop) {
    Suspend();
    return;
  }
  if (!resized && !resumed) return;
  std::lock_guard lock(output_);
  if (resumed && InGameModes()) {
    // Stopped from outside (SIGSTOP) and continued: a shell may have set its own modes and
    // written over the screen meanwhile.
    SignalsHeld held;
    EnterGameModes(false);
  }
  FollowSize();
  Redraw();
}

void TerminalHost::FollowSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) size = {};
  screen_.Resize(size.ws_col, size.ws_row);
}

void TerminalHost::Suspend() {
  // The game's thread draws nothing meanwhile: the main screen is the shell's.
  std::lock_guard lock(output_);
  {
    SignalsHeld held;
    LeaveGameModesForSuspend();
    SetSuspendHandled(false);
    raise(SIGTSTP);  // held until the signals are let through below: then the process stops
  }
  // Resumed. The modes found may be others now: they are the ones to leave behind.
  SignalsHeld held;
  SetSuspendHandled(true);
  AdoptModesFound();
  EnterGameModes(keyboardEnhanced_);
  FollowSize();
  // The SIGCONT that resumed the process is no news now.
  char signals[64];
  while (read(SignalPipe(), signals, sizeof signals) > 0) {
  }
  Redraw();
}

void TerminalHost::Redraw() {
  screen_.Invalidate();
  WriteOut(screen_.Update(cells_));
}

void TerminalHost::WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = WriteToTerminal(bytes);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      // The terminal is slow or stopped reading. Waiting here keeps the frame whole; a signal
      // still ends the process at once, and so does the game's end while the main thread waits.
      pollfd waits[] = {{TerminalOutput(), POLLOUT, 0}, {endFd_, POLLIN, 0}};
      poll(waits, 2, -1);
      if (endRequested_.load(std::memory_order_acquire)) {
        EndProcess(endStatus_, endMessage_.c_str());
      }
      continue;
    }
    if (written <= 0) EndProcess(0);  // the terminal is gone
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TerminalHost::ShowFrame(const Page& page, TextRows changed, bool /*waitUntilShown*/) {
  // Written from this thread, without waking another: the frame is on its way to the
  // terminal when the write returns, one write for the frame.
  std::lock_guard lock(output_);
  CopyRows(page, cells_, changed);
  WriteOut(screen_.Update(cells_));
}

void TerminalHost::PlaceCursor(ScreenPosition place) {
  std::lock_guard lock(output_);
  screen_.PlaceCursor(place);
}

void TerminalHost::Exit(int status) { RequestEnd(status, {}); }

void TerminalHost::GameEnded(const GameOutcome& outcome) {
  RequestEnd(outcome.status, outcome.failure);
}

void TerminalHost::RequestEnd(int status, std::string message) {
  endStatus_ = status;
  endMessage_ = std::move(message);
  endRequested_.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(endFd_, &one, sizeof one);
  for (;;) pause();  // the main thread ends the process
}

}  // namespace console
