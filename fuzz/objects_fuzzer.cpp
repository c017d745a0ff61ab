// libFuzzer entry of the objects harness; the work is in targets/objects_target.cpp.

#include <cstdio>
#include <cstdlib>

#include "targets/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fault = FuzzObjectsOne(data, size);
  if (fault != 0) {
    std::fprintf(stderr, "objects harness: the library broke promise %d on this input\n", fault);
    std::abort();
  }
  return 0;
}
