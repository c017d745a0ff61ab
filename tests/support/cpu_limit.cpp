/*
 * Runs the work in a forked child under a CPU limit and reduces the outcome to a yes or no: the
 * child reports through its exit status, the parent polls for it, and a failed fork, a signal or
 * the wall-clock guard all count as no.
 */
#include "support/cpu_limit.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace testkit {

bool EndsWithinCpuSeconds(int cpuSeconds, const std::function<void()>& work) {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    rlimit limit{};
    limit.rlim_cur = static_cast<rlim_t>(cpuSeconds);
    // A child that survives SIGXCPU at the soft limit is killed one CPU second later.
    limit.rlim_max = static_cast<rlim_t>(cpuSeconds) + 1;
    if (setrlimit(RLIMIT_CPU, &limit) != 0) _exit(2);
    work();
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  const auto guard = std::chrono::seconds(std::max(60, 10 * cpuSeconds));
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0) return false;
    if (std::chrono::steady_clock::now() - start > guard) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testkit
