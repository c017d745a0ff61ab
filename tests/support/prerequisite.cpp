#include "support/prerequisite.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/child_limits.h"

namespace testkit {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Exit status of python3 running code; -1 when it could not run.
int RunPython(const char* code) {
  const pid_t child = fork();
  if (child == 0) {
    LimitChildCpu();
    execl(kPython, kPython, "-c", code, static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return -1;
  int raw = 0;
  while (waitpid(child, &raw, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace

bool UnderCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

Prerequisite Python() { return {access(kPython, X_OK) == 0, std::string(kPython) + " (make deps installs it)"}; }

Prerequisite Openpyxl() {
  static const bool present = access(kPython, X_OK) == 0 && RunPython("import openpyxl") == 0;
  return {present, "openpyxl for /usr/bin/python3 (python3-openpyxl; make deps installs it)"};
}

Prerequisite ExistingPath(const std::string& path) {
  std::error_code ignored;
  return {std::filesystem::exists(path, ignored), path};
}

std::string MissingMessage(const Prerequisite& p) {
  return (UnderCi() ? "missing under CI: " : "skipped, missing: ") + p.what;
}

bool Check(const Prerequisite& p) {
  if (p.present) return true;
  if (UnderCi()) {
    ADD_FAILURE() << MissingMessage(p);
  } else {
    std::printf("%s\n", MissingMessage(p).c_str());
  }
  return false;
}

}  // namespace testkit
