/*
 * Forks a child to run work under a CPU limit and collects how it ended and what CPU time it used.
 * The child's only channel back is its exit status; the parent polls with wait4, which also
 * returns the usage. EndsWithinCpuSeconds is a thin layer on top that turns failed expectations
 * into exit code 1.
 */
#include "support/cpu_limited_child.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

namespace testkit {

namespace {

// Wall time allowed beyond ten times the CPU limit: an instrumented build
// starting on a loaded machine.
constexpr int kWallMarginSeconds = 30;

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

std::string ChildOutcome::Describe() const {
  char text[128];
  std::snprintf(text, sizeof text, "exited %d, code %d, signal %d, %.2f CPU s", exited ? 1 : 0, code, signal,
                cpuSeconds);
  return text;
}

ChildOutcome RunCpuLimited(int cpuSeconds, const std::function<int()>& work) {
  ChildOutcome outcome;
  // Output still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return outcome;
  if (pid == 0) {
    rlimit limit{static_cast<rlim_t>(cpuSeconds), static_cast<rlim_t>(cpuSeconds + 1)};
    setrlimit(RLIMIT_CPU, &limit);
    // Only the low eight bits survive, so an answer of 256 reads as 0.
    _exit(work() & 0xFF);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10 * cpuSeconds + kWallMarginSeconds);
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return outcome;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // This blocking wait reaps the killed child and fills status and usage, so the outcome
      // reports SIGKILL with its CPU time.
      wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  outcome.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  return outcome;
}

bool EndsWithinCpuSeconds(int cpuSeconds, const std::function<void()>& work) {
  const ChildOutcome o = RunCpuLimited(cpuSeconds, [&work] {
    work();
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  return o.exited && o.code == 0;
}

}  // namespace testkit
