// libFuzzer entry of the calculator harness; the work is in targets/calculator_target.cpp.

#include <cstdio>
#include <cstdlib>

#include "targets/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fault = FuzzCalculatorOne(data, size);
  if (fault != 0) {
    std::fprintf(stderr, "calculator harness: the library broke promise %d on this input\n", fault);
    std::abort();
  }
  return 0;
}
