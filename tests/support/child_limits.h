#pragma once
// The CPU seconds a program started by a test may spend (RLIMIT_CPU), set in
// the forked child before it runs the program: a loaded machine stretches
// wall time, never CPU time, so a runaway child ends the same everywhere.

#include <sys/resource.h>

namespace testkit {

// A sanitized conversion of the largest corpus file spends about 10 s.
inline constexpr rlim_t kChildCpuSeconds = 60;
// SIGXCPU comes at the soft limit; the hard limit kills a child ignoring it.
inline constexpr rlim_t kChildCpuHardMargin = 5;

inline void LimitChildCpu() {
  const rlimit cpu{kChildCpuSeconds, kChildCpuSeconds + kChildCpuHardMargin};
  setrlimit(RLIMIT_CPU, &cpu);
  const rlimit core{0, 0};
  setrlimit(RLIMIT_CORE, &core);
}

}  // namespace testkit
