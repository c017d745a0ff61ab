// libFuzzer entry of the convert harness; the work is in targets/convert_target.cpp.

#include <cstdio>
#include <cstdlib>

#include "targets/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fault = FuzzConvertOne(data, size);
  if (fault != 0) {
    std::fprintf(stderr, "convert harness: the library broke promise %d on this input\n", fault);
    std::abort();
  }
  return 0;
}
