#pragma once
// What a terminating signal must undo before the process goes: a file
// that is not finished, and a terminal left without echo. The handlers
// only read what was prepared beforehand, then let the signal end the
// process with its default action.

#include <signal.h>
#include <termios.h>

// Installs the handlers for every terminating signal that can be caught
// and that nothing else has claimed or ignored (nohup, a sanitizer).
void InstallCleanupHandlers();

// The file a signal removes; false when the path is too long to keep.
[[nodiscard]] bool ArmFileRemoval(const char* path);
void DisarmFileRemoval();

// The terminal settings a signal puts back on fd.
void ArmTerminalRestore(int fd, const termios& settings);
void DisarmTerminalRestore();

// Holds the terminating signals back while it lives, so that a file is
// never created without being armed for removal.
class TerminatingSignalsBlocked {
 public:
  TerminatingSignalsBlocked();
  ~TerminatingSignalsBlocked();
  TerminatingSignalsBlocked(const TerminatingSignalsBlocked&) = delete;
  TerminatingSignalsBlocked& operator=(const TerminatingSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};
