#include "TempOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The signal handler may only read a ready, NUL-terminated path.
char g_pending[4096];
volatile sig_atomic_t g_armed = 0;

void OnSignal(int sig) {
  if (g_armed) unlink(g_pending);
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void Arm(const std::string& path) {
  g_armed = 0;
  std::memcpy(g_pending, path.c_str(), path.size() + 1);
  g_armed = 1;
}

}  // namespace

TempOutput::~TempOutput() { Remove(); }

bool TempOutput::Create(const std::string& target, std::string& error) {
  InstallHandlers();
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string pattern = folder + "." + base + ".XXXXXX";
  if (pattern.size() >= sizeof(g_pending)) {
    error = "the output path is too long";
    return false;
  }
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // Block the signals while the name is made and armed, so that no file is
  // left behind between the two.
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &old);
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  const int saved = errno;
  if (fd >= 0) {
    path_ = name.data();
    target_ = target;
    Arm(path_);
    close(fd);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (fd < 0) {
    error = std::strerror(saved);
    return false;
  }
  return true;
}

bool TempOutput::Commit(std::string& error) {
  if (path_.empty()) return false;
  if (rename(path_.c_str(), target_.c_str()) != 0) {
    error = std::strerror(errno);
    Remove();
    return false;
  }
  g_armed = 0;
  path_.clear();
  return true;
}

void TempOutput::Remove() {
  if (path_.empty()) return;
  g_armed = 0;
  unlink(path_.c_str());
  path_.clear();
}
