#include "decode/jbig2/work_budget.h"

#include <algorithm>

#include "decode/codec_buffer.h"
#include "decode/jbig2/jbig2_result.h"

namespace jbig2 {

namespace {

// Units left, or -1 outside a scope. Per thread: decodings on other
// threads keep their own.
thread_local int64_t t_workLeft = -1;

}  // namespace

CJbig2WorkScope::CJbig2WorkScope() : saved_(t_workLeft) {
  t_workLeft = static_cast<int64_t>(GetCodecOutputLimit()) / kLimitBytesPerWork;
}

CJbig2WorkScope::~CJbig2WorkScope() { t_workLeft = saved_; }

void SpendWork(int64_t units) {
  if (t_workLeft < 0 || units <= 0) return;
  if (units > t_workLeft) {
    t_workLeft = 0;
    Fail(JBIG2_ERR_MEMORY);
  }
  t_workLeft -= units;
}

void CheckWork(int64_t units) {
  if (t_workLeft >= 0 && units > t_workLeft) Fail(JBIG2_ERR_MEMORY);
}

int64_t RegionWork(int64_t width, int64_t height) {
  const int64_t w = std::clamp<int64_t>(width, 0, INT32_MAX);
  const int64_t h = std::clamp<int64_t>(height, 0, INT32_MAX);
  return (w + 1) * h;
}

}  // namespace jbig2
