// The terminal session: the modes as found, the game's modes, and the one way back that every
// end of the process takes: the game's end, Ctrl+C, the signals that end it quietly, crashes.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string_view>

namespace console {

// Reads the terminal's modes, opens it for writes that never wait and installs the signal
// handlers. False, with errno set, when the terminal cannot be used.
bool PrepareTerminal();

// The read end of the pipe the handlers of SIGWINCH, SIGTSTP and SIGCONT write one byte each to.
int SignalPipe();
// Where the terminal is written; poll it for POLLOUT when a write would wait.
int TerminalOutput();

// Into the game's modes: raw input that never blocks a read, the alternate screen, no cursor,
// and the keyboard enhancement where the terminal offers it. Call with the signals held.
void EnterGameModes(bool keyboardEnhanced);
bool InGameModes();
// The terminal offers the keyboard enhancement: on with it, till the way out. Signals held.
void PushKeyboardEnhancement();
// Whether the terminal offers synchronized output, which the leave sequence then ends.
void NoteSyncOutput(bool offered);
// Back to the modes as found, for a suspension (waits a moment for a slow terminal).
void LeaveGameModesForSuspend();
// Whether SIGTSTP reaches the main thread (through the pipe) or stops the process at once.
void SetSuspendHandled(bool handled);
// Resumed: the modes found now are the ones to leave behind.
void AdoptModesFound();

// Writes what the terminal takes of `bytes` now, without waiting: the count written, or -1
// with errno (EAGAIN when the terminal takes nothing now). Once the way out has begun it never
// returns, so no frame can follow the leave sequence.
ssize_t WriteToTerminal(std::string_view bytes);

// Every way out of the process goes through here, from any thread or a signal handler: the
// terminal as found, `message` on stderr, then the status. Never waits on the terminal.
[[noreturn]] void EndProcess(int status, const char* message = nullptr);

// Holds the signals the main thread handles off the calling thread (the game's thread keeps
// them held for good), e.g. while it changes the terminal's modes.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace console
