#pragma once
// Work that must end within a few CPU seconds, run in a child whose CPU time
// is limited: the machine's load never decides, and a route that costs
// without bound is killed by the limit instead of holding the suite up.

#include <functional>

namespace testkit {

// True when work, run in a forked child limited to cpuSeconds of CPU, ends
// with status 0 (a failed expectation inside it makes the status 1). A wall
// clock of ten times the limit (and at least a minute) guards against a
// child that waits without using its CPU.
bool EndsWithinCpuSeconds(int cpuSeconds, const std::function<void()>& work);

}  // namespace testkit
