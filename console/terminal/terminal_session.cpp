// The terminal session: the modes as found and the game's, the signal handlers, and the leave
// sequence that every end writes without waiting on a terminal that may have stopped reading.
#include "terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>

namespace console {

namespace {

// A frame cut short by the end may leave a sequence open: CAN closes it, so the rest is read
// as meant. Synchronized output is ended where it was offered, or the terminal would stay
// frozen after an end in the middle of a wrapped frame. The screen is cleared before the
// alternate screen is left: terminals without one (GNU screen, the Linux console) then give
// the shell a clean screen, and those with one show the shell's screen as it was. The colours
// are reset first, for the clear and for terminals that do not keep the screens' colours apart.
constexpr char kCancel[] = "\x18";
constexpr char kSyncEnd[] = "\x1b[?2026l";
constexpr char kKeyboardPop[] = "\x1b[<u";
constexpr char kLeave[] = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?1049l";
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l";
// The progressive keyboard enhancement: disambiguated keys, event types (releases),
// alternate keys, every key as a sequence, and the text each types. Pushed on the alternate
// screen's own stack, and popped before leaving it.
constexpr char kKeyboardPush[] = "\x1b[>31u";

// How long a suspension or the start waits for a slow terminal to take what is written.
constexpr int kPatienceMs = 1000;
// How long the way out gives a terminal that is still reading, if slowly (over a slow line, a
// frame may just have filled its buffer): one that stopped reading never keeps the end waiting.
constexpr int kLeaveWaitMs = 100;
// How long the way out waits for a write in progress on another thread (one that never waits).
constexpr long kWriterWaitNs = 200'000'000;

// Signals that end the process quietly, with status 0: every one whose default action ends
// the process and that reports no fault of the program's own (the real-time ones too, below):
// asked for from outside, or a limit on the CPU or a file reached.
const int kEndSignals[] = {SIGTERM,   SIGHUP,  SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,
                           SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE, SIGSTKFLT, SIGPWR};
// Crashes: the terminal is put back, then the signal ends the process as it would have.
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};
const int kPipedSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

// What the signal handlers share with the threads. Set up before the terminal changes; the
// handlers use only async-signal-safe calls on it.
struct TerminalModes {
  termios found{};                  // the modes as found, restored on every way out
  termios raw{};                    // the game's modes
  std::atomic<bool> active{false};  // the terminal is in the game's modes now
  std::atomic<bool> keyboardPushed{false};
  std::atomic<bool> syncOffered{false};
  std::atomic<bool> ending{false};  // the process is on its way out: nothing more is written
  std::atomic<pid_t> writer{0};     // the thread in WriteToTerminal's write, 0 for none
  int out = STDOUT_FILENO;          // the terminal, opened anew to write without waiting
  bool errorsToTerminal = false;    // stderr is that terminal too
  int signalPipe[2] = {-1, -1};
};
TerminalModes modes;

template <typename Each>
void ForEndSignals(Each each) {
  for (int signal : kEndSignals) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  ForEndSignals([&](int signal) { sigaddset(&set, signal); });
  for (int signal : kPipedSignals) sigaddset(&set, signal);
  return set;
}

std::int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// Writes what the terminal takes within `waitMs`; the rest is dropped. Async-signal-safe.
void WriteNow(const char* bytes, std::size_t length, int waitMs) {
  const std::int64_t deadline = Now() + waitMs * 1'000'000LL;
  while (length > 0) {
    const ssize_t written = write(modes.out, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      const std::int64_t left = deadline - Now();
      if (left <= 0) return;
      pollfd out{modes.out, POLLOUT, 0};
      poll(&out, 1, static_cast<int>(left / 1'000'000 + 1));
      continue;
    }
    if (written <= 0) return;  // the terminal is gone: nothing more to put back
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

void Append(char* buffer, std::size_t& used, const char* text) {
  const std::size_t length = std::strlen(text);
  std::memcpy(buffer + used, text, length);
  used += length;
}

// Puts the terminal back as found. Async-signal-safe; does nothing when not in game modes.
void LeaveGameModes(int waitMs) {
  if (!modes.active.exchange(false)) return;
  // Output stopped (XOFF, the Linux console's Scroll Lock, tcflow) would hold the sequence
  // past its wait, and it would be dropped: the terminal would come back on the alternate
  // screen with no cursor. Resumed first; harmless where it was not stopped.
  tcflow(modes.out, TCOON);
  char sequence[64];
  std::size_t used = 0;
  Append(sequence, used, kCancel);
  if (modes.syncOffered) Append(sequence, used, kSyncEnd);
  if (modes.keyboardPushed.exchange(false)) Append(sequence, used, kKeyboardPop);
  Append(sequence, used, kLeave);
  WriteNow(sequence, used, waitMs);
  // At once: TCSADRAIN would wait behind output the terminal may never read.
  tcsetattr(STDIN_FILENO, TCSANOW, &modes.found);
  // Answers and key releases still on their way belong to the game, not to the shell.
  tcflush(STDIN_FILENO, TCIFLUSH);
}

// Waits, briefly, for a write on another thread to finish: it never waits on the terminal, and
// after it none begins. The thread that was interrupted in its write does not wait for itself.
void AwaitWriter() {
  const pid_t self = gettid();
  const std::int64_t deadline = Now() + kWriterWaitNs;
  for (;;) {
    const pid_t writer = modes.writer.load();
    if (writer == 0 || writer == self || Now() > deadline) return;
    const timespec pauseFor{0, 50'000};
    nanosleep(&pauseFor, nullptr);
  }
}

void OnEndSignal(int) { EndProcess(0); }

void OnCrashSignal(int signal) {
  modes.ending = true;
  AwaitWriter();
  LeaveGameModes(kLeaveWaitMs);
  // Raised again with its default action: held until this handler returns (every signal is
  // masked in it), then it ends the process as the crash it is, core and all.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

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

termios GameModesFrom(const termios& found) {
  termios raw = found;
  cfmakeraw(&raw);
  // A read returns what is there, even nothing: input that poll reported may be gone by the
  // read (a suspension flushes it), and the main thread must never block there.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// The terminal of standard output, opened anew: its own open file description, so that
// O_NONBLOCK does not reach the shell sharing the old one. Standard output where that fails.
int OpenOutput() {
  constexpr int kFlags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int out = open("/proc/self/fd/1", kFlags);
  if (out < 0) {
    char name[256];
    if (ttyname_r(STDOUT_FILENO, name, sizeof name) != 0) return STDOUT_FILENO;
    out = open(name, kFlags);
    if (out < 0) return STDOUT_FILENO;
  }
  struct stat opened {
  }, standard{};
  if (fstat(out, &opened) != 0 || fstat(STDOUT_FILENO, &standard) != 0 ||
      opened.st_rdev != standard.st_rdev) {
    close(out);
    return STDOUT_FILENO;
  }
  return out;
}

}  // namespace

bool PrepareTerminal() {
  if (pipe2(modes.signalPipe, O_CLOEXEC | O_NONBLOCK) != 0 ||
      tcgetattr(STDIN_FILENO, &modes.found) != 0) {
    return false;
  }
  modes.raw = GameModesFrom(modes.found);
  modes.out = OpenOutput();
  struct stat error {
  }, out{};
  modes.errorsToTerminal = fstat(STDERR_FILENO, &error) == 0 && fstat(modes.out, &out) == 0 &&
                           S_ISCHR(error.st_mode) && error.st_rdev == out.st_rdev;
  SignalsHeld held;
  ForEndSignals([](int signal) { Install(signal, OnEndSignal); });
  for (int signal : kCrashSignals) Install(signal, OnCrashSignal);
  for (int signal : kPipedSignals) Install(signal, OnPipedSignal);
  return true;
}

int SignalPipe() { return modes.signalPipe[0]; }
int TerminalOutput() { return modes.out; }

void EnterGameModes(bool keyboardEnhanced) {
  tcsetattr(STDIN_FILENO, TCSANOW, &modes.raw);
  modes.active = true;
  WriteNow(kEnter, sizeof kEnter - 1, kPatienceMs);
  if (keyboardEnhanced) {
    WriteNow(kKeyboardPush, sizeof kKeyboardPush - 1, kPatienceMs);
    modes.keyboardPushed = true;
  }
}

bool InGameModes() { return modes.active; }
void PushKeyboardEnhancement() {
  WriteNow(kKeyboardPush, sizeof kKeyboardPush - 1, kPatienceMs);
  modes.keyboardPushed = true;
}
void NoteSyncOutput(bool offered) { modes.syncOffered = offered; }
void LeaveGameModesForSuspend() { LeaveGameModes(kPatienceMs); }

void SetSuspendHandled(bool handled) {
  if (handled) {
    Install(SIGTSTP, OnPipedSignal);
  } else {
    signal(SIGTSTP, SIG_DFL);
  }
}

void AdoptModesFound() {
  termios found{};
  if (tcgetattr(STDIN_FILENO, &found) == 0) {
    modes.found = found;
    modes.raw = GameModesFrom(found);
  }
}

ssize_t WriteToTerminal(std::string_view bytes) {
  // The writer is announced before the end is checked, and the end announced before the
  // writer is checked: either this write sees the end, or the end waits for this write.
  modes.writer = gettid();
  if (modes.ending) {
    modes.writer = 0;
    for (;;) pause();  // the process is ending on another thread
  }
  const ssize_t written = write(modes.out, bytes.data(), bytes.size());
  const int error = errno;
  modes.writer = 0;
  errno = error;
  return written;
}

void EndProcess(int status, const char* message) {
  // No handler may interrupt this thread from here on: it would wait for this very thread.
  const sigset_t handled = HandledSignals();
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  if (modes.ending.exchange(true)) {
    for (;;) pause();  // another thread is ending the process
  }
  AwaitWriter();
  LeaveGameModes(kLeaveWaitMs);
  if (message != nullptr && *message != '\0') {
    if (modes.errorsToTerminal) {
      WriteNow(message, std::strlen(message), kLeaveWaitMs);
    } else {
      [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, std::strlen(message));
    }
  }
  // Never exit(): static destructors would run under the game's thread.
  _exit(status);
}

SignalsHeld::SignalsHeld() {
  const sigset_t set = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

SignalsHeld::~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace console
