/*
 * Undoes a half-made file and changed terminal settings when a signal ends the process. The Arm
 * functions store the path or the settings in globals and then raise a flag; OnSignal acts only on
 * raised flags and lets the default action follow. TerminatingSignals gives the same set to the
 * handlers and to TerminatingSignalsBlocked, so the signals held back include every one that
 * OnSignal handles.
 */
#include "SignalCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

char g_file[4096];
volatile sig_atomic_t g_fileArmed = 0;
termios g_terminal{};
int g_terminalFd = -1;
volatile sig_atomic_t g_terminalArmed = 0;

// Signals whose default action ends the process. SIGXFSZ is not here: the
// host ignores it, so that a write past the file size limit fails instead.
sigset_t TerminatingSignals() {
  static const int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP,   SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM,
                                 SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS};
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignals) sigaddset(&set, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&set, sig);
  return set;
}

bool IsFault(int sig) {
  return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL || sig == SIGTRAP || sig == SIGSYS;
}

void OnSignal(int sig, siginfo_t* info, void*) {
  const int saved = errno;
  if (g_fileArmed) unlink(g_file);
  if (g_terminalArmed) tcsetattr(g_terminalFd, TCSANOW, &g_terminal);
  // sig is blocked while its handler runs, so the raise below stays pending until the return and
  // then meets this default action.
  signal(sig, SIG_DFL);
  // A fault of the processor comes again when the handler returns, now
  // with the default action; anything sent is sent again.
  if (!IsFault(sig) || info == nullptr || info->si_code <= 0) raise(sig);
  errno = saved;
}

}  // namespace

void InstallCleanupHandlers() {
  const sigset_t all = TerminatingSignals();
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO;
  action.sa_mask = all;  // one handler at a time
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&all, sig) != 1) continue;
    struct sigaction current;
    if (sigaction(sig, nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    sigaction(sig, &action, nullptr);
  }
}

bool ArmFileRemoval(const char* path) {
  const size_t length = std::strlen(path);
  // At most 4095 bytes fit, since the ending null is copied too.
  if (length >= sizeof(g_file)) return false;
  // The flag is down while the path changes, and the fences keep the compiler from moving the copy
  // across it, so the handler never uses half a path.
  g_fileArmed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(g_file, path, length + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_fileArmed = 1;
  return true;
}

void DisarmFileRemoval() { g_fileArmed = 0; }

void ArmTerminalRestore(int fd, const termios& settings) {
  g_terminalArmed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_terminal = settings;
  g_terminalFd = fd;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_terminalArmed = 1;
}

void DisarmTerminalRestore() { g_terminalArmed = 0; }

TerminatingSignalsBlocked::TerminatingSignalsBlocked() {
  const sigset_t all = TerminatingSignals();
  sigprocmask(SIG_BLOCK, &all, &previous_);
}

// A signal held back meanwhile is delivered once the old mask returns; restoring that mask instead
// of unblocking the set keeps an outer block in force.
TerminatingSignalsBlocked::~TerminatingSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
