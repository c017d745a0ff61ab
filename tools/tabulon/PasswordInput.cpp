#include "PasswordInput.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SignalCleanup.h"

namespace {

// Reads one line from fd byte by byte, so nothing after it is consumed.
bool ReadLine(int fd, std::string& line) {
  line.clear();
  bool any = false;
  char c = 0;
  while (true) {
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    any = true;
    if (c == '\n') break;
    if (line.size() >= 4096) continue;  // longer than any password the reader takes
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

}  // namespace

bool ReadPasswordLine(std::string& password) { return ReadLine(STDIN_FILENO, password); }

bool PromptPassword(const std::string& file, std::string& password) {
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  // Echo goes off before the prompt shows: switching it with a flush after
  // the prompt would throw away a password typed in that moment. The
  // settings come back on every way out, a signal's too.
  termios saved{};
  const bool restore = tcgetattr(fd, &saved) == 0;
  if (restore) {
    ArmTerminalRestore(fd, saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  struct Restore {
    int fd;
    bool restore;
    const termios& saved;
    ~Restore() {
      if (restore) tcsetattr(fd, TCSADRAIN, &saved);
      DisarmTerminalRestore();
      close(fd);
    }
  } guard{fd, restore, saved};
  const std::string prompt = "Password for " + file + ": ";
  if (write(fd, prompt.data(), prompt.size()) < 0) return false;
  const bool ok = ReadLine(fd, password);
  if (write(fd, "\n", 1) < 0) {
  }
  return ok;
}

void WipePassword(std::string& password) {
  volatile char* p = password.data();
  for (size_t i = 0; i < password.size(); ++i) p[i] = 0;
  password.clear();
}
