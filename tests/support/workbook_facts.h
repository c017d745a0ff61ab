#pragma once
// Reads a converted workbook back with openpyxl (Debian's python3) through
// tests/cellark/convert_scripted/check_conversion.py and answers its facts.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_limits.h"
#include "support/prerequisite.h"

namespace workbook {

// Runs a program with an argument list; answers its standard output.
inline std::string RunAndRead(const std::vector<std::string>& arguments, int& status) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  status = -1;
  int fds[2];
  if (pipe(fds) != 0) return "";
  const pid_t child = fork();
  if (child == 0) {
    testkit::LimitChildCpu();
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
    if (n > 0) out.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int raw = 0;
  while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
  }
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

inline bool ReaderAvailable() { return testkit::Openpyxl().present; }

// Every fact line of the read-back; empty when the reader failed.
inline std::vector<std::string> ReadBack(const std::string& path, int& status) {
  const std::string out = RunAndRead(
      {"/usr/bin/python3", std::string(TABULON_SOURCE_DIR) + "/tests/cellark/convert_scripted/check_conversion.py",
       path},
      status);
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The facts that start with key, without the key.
inline std::vector<std::string> Select(const std::vector<std::string>& lines, const std::string& key) {
  std::vector<std::string> facts;
  for (const std::string& line : lines) {
    if (line.rfind(key + " ", 0) == 0) {
      facts.push_back(line.substr(key.size() + 1));
    } else if (line == key) {
      facts.emplace_back();
    }
  }
  return facts;
}

}  // namespace workbook
