// libFuzzer entry of the icc harness; the work is in targets/icc_target.cpp.

#include <cstdio>
#include <cstdlib>

#include "targets/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fault = FuzzIccOne(data, size);
  if (fault != 0) {
    std::fprintf(stderr, "icc harness: the library broke promise %d on this input\n", fault);
    std::abort();
  }
  return 0;
}
