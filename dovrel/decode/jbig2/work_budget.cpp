#include "decode/jbig2/work_budget.h"

#include <algorithm>

#include "decode/codec_buffer.h"
#include "decode/jbig2/jbig2_result.h"

namespace jbig2 {

namespace {

// Units left, or -1 outside a scope. Per thread: decodings on other
// threads keep their own.
thread_local int64_t t_workLeft = -1;
// Units the open scope spent (counted before the work they stand for, so a
// refused count is no work done), and the most it was asked for in all (0
// until it refuses some).
thread_local int64_t t_workSpent = 0;
thread_local int64_t t_workRefused = 0;
// The open account, or null.
thread_local CJbig2WorkAccount* t_account = nullptr;

void Refuse(int64_t units) {
  t_workRefused = std::max(t_workRefused, t_workSpent + units);
  Fail(JBIG2_ERR_MEMORY);
}

}  // namespace

CJbig2WorkScope::CJbig2WorkScope()
    : saved_{t_workLeft, t_workSpent, t_workRefused},
      own_(static_cast<int64_t>(GetCodecOutputLimit()) / kLimitBytesPerWork) {
  t_workLeft = own_;
  if (t_account != nullptr) t_workLeft = std::clamp<int64_t>(t_account->allowance_ - t_account->spent_, 0, own_);
  t_workSpent = 0;
  t_workRefused = 0;
}

CJbig2WorkScope::~CJbig2WorkScope() {
  if (t_account != nullptr) {
    t_account->spent_ += t_workSpent;
    // Refused what its own budget would have allowed: the account was short.
    t_account->short_ = t_account->short_ || (t_workRefused > 0 && t_workRefused <= own_);
  }
  t_workLeft = saved_.left;
  t_workSpent = saved_.spent;
  t_workRefused = saved_.refused;
}

CJbig2WorkAccount::CJbig2WorkAccount(int64_t allowance)
    : allowance_(std::max<int64_t>(allowance, 0)), saved_(t_account) {
  t_account = this;
}

CJbig2WorkAccount::~CJbig2WorkAccount() { t_account = saved_; }

void SpendWork(int64_t units) {
  if (t_workLeft < 0 || units <= 0) return;
  if (units > t_workLeft) {
    t_workLeft = 0;
    Refuse(units);
  }
  t_workLeft -= units;
  t_workSpent += units;
}

void CheckWork(int64_t units) {
  if (t_workLeft >= 0 && units > t_workLeft) Refuse(units);
}

int64_t RegionWork(int64_t width, int64_t height) {
  const int64_t w = std::clamp<int64_t>(width, 0, INT32_MAX);
  const int64_t h = std::clamp<int64_t>(height, 0, INT32_MAX);
  return (w + 1) * h;
}

}  // namespace jbig2
