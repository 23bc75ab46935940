// The terminal host: the game's thread writes its frames; the main thread reads the keys and
// follows the terminal's size and signals.
#include "terminal_host.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "console/console.h"
#include "console/system_clock.h"

namespace console {

namespace {

// Leaving the alternate screen restores the main screen and its cursor; the colours are
// reset first for terminals that do not keep them apart.
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l";
// The progressive keyboard enhancement: disambiguated keys, event types (releases),
// alternate keys, every key as a sequence, and the text each types. Pushed on the alternate
// screen's own stack, and popped before leaving it.
constexpr char kKeyboardPush[] = "\x1b[>31u";
constexpr char kKeyboardPop[] = "\x1b[<u";
// The questions: the keyboard enhancement's flags and synchronized output's mode. A terminal
// that has neither says nothing, and the game goes on without them; until an answer comes,
// frames are drawn unwrapped and keys read in the common encodings.
constexpr char kQuestions[] = "\x1b[?u\x1b[?2026$p";

const int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
const int kPipedSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// What the signal handlers share with the main thread. Set up before the terminal changes;
// the handlers use only async-signal-safe calls on it.
struct TerminalModes {
  termios found{};                  // the modes as found, restored on every way out
  termios raw{};                    // the game's modes
  std::atomic<bool> active{false};  // the terminal is in the game's modes now
  std::atomic<bool> keyboardPushed{false};
  std::atomic<bool> ending{false};  // the process is on its way out
  int signalPipe[2] = {-1, -1};     // signals the main thread handles, one byte each
};
TerminalModes modes;

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndSignals) sigaddset(&set, signal);
  for (int signal : kPipedSignals) sigaddset(&set, signal);
  return set;
}

void WriteSafely(const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone: nothing more to put back
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Puts the terminal back as found. Async-signal-safe; does nothing when not in game modes.
void LeaveGameModes() {
  if (!modes.active.exchange(false)) return;
  if (modes.keyboardPushed.exchange(false)) WriteSafely(kKeyboardPop, sizeof kKeyboardPop - 1);
  WriteSafely(kLeave, sizeof kLeave - 1);
  tcsetattr(STDIN_FILENO, TCSANOW, &modes.found);
  // Answers and key releases still on their way belong to the game, not to the shell.
  tcflush(STDIN_FILENO, TCIFLUSH);
}

// Every way out of the process goes through here, from any thread or a signal handler.
// Never exit(): static destructors would run under the game's thread.
[[noreturn]] void EndProcess(int status, const char* message = nullptr) {
  // No handler may interrupt this thread from here on: it would wait for this very thread.
  const sigset_t handled = HandledSignals();
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  if (modes.ending.exchange(true)) {
    for (;;) pause();  // another thread is ending the process
  }
  LeaveGameModes();
  if (message != nullptr && *message != '\0') {
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, std::strlen(message));
  }
  _exit(status);
}

void OnEndSignal(int) { EndProcess(0); }

void OnPipedSignal(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = write(modes.signalPipe[1], &byte, 1);
  errno = saved;
}

void Install(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// Holds the handled signals off the calling thread while it changes the terminal's modes.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = HandledSignals();
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Into the game's modes: raw input, the alternate screen, no cursor. With signals held.
void EnterGameModes(bool keyboardEnhanced) {
  tcsetattr(STDIN_FILENO, TCSANOW, &modes.raw);
  modes.active = true;
  WriteSafely(kEnter, sizeof kEnter - 1);
  if (keyboardEnhanced) {
    WriteSafely(kKeyboardPush, sizeof kKeyboardPush - 1);
    modes.keyboardPushed = true;
  }
}

}  // namespace

bool CanPlayInTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

void RunInTerminal(std::function<void(Console&)> game) {
  // Never destroyed: the process ends with _exit while the game's thread still uses it.
  auto* host = new TerminalHost();
  host->Run(std::move(game));
}

TerminalHost::TerminalHost()
    : localAtStart_(LocalTimeOfDay()), endFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (endFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

TerminalHost::~TerminalHost() { close(endFd_); }

void TerminalHost::Run(std::function<void(Console&)> game) {
  if (pipe2(modes.signalPipe, O_CLOEXEC | O_NONBLOCK) != 0 ||
      tcgetattr(STDIN_FILENO, &modes.found) != 0) {
    std::fprintf(stderr, "gravenhold: cannot use the terminal: %s\n", std::strerror(errno));
    std::fflush(stderr);
    _exit(1);
  }
  modes.raw = modes.found;
  cfmakeraw(&modes.raw);
  modes.raw.c_cc[VMIN] = 1;
  modes.raw.c_cc[VTIME] = 0;
  {
    SignalsHeld held;
    for (int signal : kEndSignals) Install(signal, OnEndSignal);
    for (int signal : kPipedSignals) Install(signal, OnPipedSignal);
    signal(SIGPIPE, SIG_IGN);
    EnterGameModes(false);
    WriteOut(kQuestions);
    std::lock_guard lock(output_);
    FollowSize();
    // The game's thread starts with every handled signal held, and keeps them so: they all
    // reach the main thread.
    std::thread([this, game = std::move(game)] {
      try {
        Console console(*this);
        game(console);
      } catch (const std::exception& error) {
        RequestEnd(1, std::string("gravenhold: ") + error.what() + "\n");
      } catch (...) {
        RequestEnd(1, "gravenhold: the game stopped on an unknown error\n");
      }
      RequestEnd(0, {});
    }).detach();
  }
  for (;;) {
    int timeout = -1;
    const std::int64_t now = MonotonicNanoseconds();
    if (decoder_.Waiting()) {
      const std::int64_t left = lastInput_ + TerminalKeyDecoder::kEscapeWaitMs * 1'000'000LL - now;
      timeout = left > 0 ? static_cast<int>((left + 999'999) / 1'000'000) : 0;
    }
    pollfd waits[] = {
        {STDIN_FILENO, POLLIN, 0}, {modes.signalPipe[0], POLLIN, 0}, {endFd_, POLLIN, 0}};
    const int ready = poll(waits, 3, timeout);
    if (ready < 0 && errno != EINTR) EndProcess(0);
    if (waits[1].revents != 0) HandleSignals();
    if (waits[0].revents != 0) {
      ReadInput();
    } else if (decoder_.Waiting() && MonotonicNanoseconds() - lastInput_ >=
                                         TerminalKeyDecoder::kEscapeWaitMs * 1'000'000LL) {
      std::vector<TerminalEvent> events;
      decoder_.Timeout(events);
      Handle(events);
    }
    if (endRequested_.load(std::memory_order_acquire)) {
      EndProcess(endStatus_, endMessage_.c_str());
    }
  }
}

void TerminalHost::ReadInput() {
  char bytes[4096];
  const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of input or an error: the terminal closed under the game, which ends like a closed
  // window.
  if (got <= 0) EndProcess(0);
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
        keys_.Press(event.key);
        break;
      case Kind::kRelease:
        keys_.Release(event.key);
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
          WriteOut(kKeyboardPush);
          modes.keyboardPushed = true;
          decoder_.SetReleasesReported(true);
        }
        break;
      case Kind::kSyncOutput: {
        std::lock_guard lock(output_);
        screen_.SetSyncOutput(event.value != 0);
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
    const ssize_t got = read(modes.signalPipe[0], signals, sizeof signals);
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
  if (resumed && modes.active) {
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
    LeaveGameModes();
    Install(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // held until the signals are let through below: then the process stops
  }
  // Resumed. The modes found may be others now: they are the ones to leave behind.
  SignalsHeld held;
  Install(SIGTSTP, OnPipedSignal);
  termios found{};
  if (tcgetattr(STDIN_FILENO, &found) == 0) {
    modes.found = found;
    modes.raw = found;
    cfmakeraw(&modes.raw);
    modes.raw.c_cc[VMIN] = 1;
    modes.raw.c_cc[VTIME] = 0;
  }
  EnterGameModes(keyboardEnhanced_);
  FollowSize();
  // The SIGCONT that resumed the process is no news now.
  char signals[64];
  while (read(modes.signalPipe[0], signals, sizeof signals) > 0) {
  }
  Redraw();
}

void TerminalHost::Redraw() {
  screen_.Invalidate();
  WriteOut(screen_.Update(cells_));
}

void TerminalHost::WriteOut(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd out{STDOUT_FILENO, POLLOUT, 0};
      poll(&out, 1, -1);
      continue;
    }
    if (written <= 0) EndProcess(0);  // the terminal is gone
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::int64_t TerminalHost::SteadyNanoseconds() { return MonotonicNanoseconds(); }

void TerminalHost::Sleep(std::int64_t nanoseconds) {
  // sleep_for is a nanosleep, which libfaketime scales; a timed condition wait it would not.
  if (nanoseconds > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(nanoseconds));
}

void TerminalHost::WaitForKeyEvent(std::uint64_t seenEvents) {
  keys_.EventCounter().wait(seenEvents, std::memory_order_acquire);
}

void TerminalHost::ShowFrame(const Page& page, TextRows changed, bool /*waitUntilShown*/) {
  // Written from this thread, without waking another: the frame is on its way to the
  // terminal when the write returns, one write for the frame.
  std::lock_guard lock(output_);
  changed.ForEachSpan([&](RowSpan rows) { reader_.Read(page, rows, cells_); });
  WriteOut(screen_.Update(cells_));
}

void TerminalHost::Exit(int status) { RequestEnd(status, {}); }

void TerminalHost::RequestEnd(int status, std::string message) {
  endStatus_ = status;
  endMessage_ = std::move(message);
  endRequested_.store(true, std::memory_order_release);
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(endFd_, &one, sizeof one);
  for (;;) pause();  // the main thread ends the process
}

}  // namespace console
