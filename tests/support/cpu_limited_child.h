#pragma once
// Test kit: runs work in a child process whose CPU seconds are limited, so
// that a test of a bound on work asks how much work was done, not how long
// a loaded machine took. The wall clock serves only as a hang guard, far
// above the CPU limit.
//
//   const testkit::ChildOutcome o = testkit::RunCpuLimited(5, [] { return Work(); });
//   EXPECT_TRUE(o.exited) << o.Describe();
//   EXPECT_EQ(o.code, 0);

#include <functional>
#include <string>

namespace testkit {

struct ChildOutcome {
  bool exited = false;   // the child returned from its work (not killed by a signal)
  int code = -1;         // its exit code (the work's answer, 0..255) when it exited
  int signal = 0;        // the signal that ended it otherwise (SIGXCPU: out of CPU time)
  double cpuSeconds = 0; // user and system CPU time it used
  std::string Describe() const;
};

// Forks; the child runs work under RLIMIT_CPU = cpuSeconds and exits with
// its answer. The parent waits at most ten times cpuSeconds (plus a margin)
// of wall time, then kills the child.
ChildOutcome RunCpuLimited(int cpuSeconds, const std::function<int()>& work);

// True when work, run as RunCpuLimited runs it, ends within cpuSeconds with
// no failed expectation inside it.
bool EndsWithinCpuSeconds(int cpuSeconds, const std::function<void()>& work);

}  // namespace testkit
