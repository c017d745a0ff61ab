#pragma once
// The work one decoding may spend. A few bytes of arithmetic data can ask
// for regions of any size, halftone grids whose cells all land on one spot,
// or a large symbol placed a million times; so the pixels decoded and the
// bytes composed are counted, and a stream asking for more than the output
// limit allows fails instead of running on.

#include <cstdint>

namespace jbig2 {

// Bytes of output limit per unit of work a decoding may spend; a unit is
// one pixel decoded or one byte composed. The default limit leaves room for
// pages of 64 million pixels (a letter page at 900 dpi); the fuzzing
// harnesses' 16 MB keep an instrumented build near a second per input.
constexpr int64_t kLimitBytesPerWork = 4;
// What decoding the fields of one symbol instance, one symbol or one height
// class costs: arithmetic data past its end still decodes, so their count
// alone would not bound the work.
constexpr int64_t kFieldWork = 64;

// Opens a budget for the decoding on this thread; the previous one (if any)
// comes back when the scope ends. Without a scope nothing is counted.
// Inside an account (below) the budget is no more than the account has
// left, and what the decoding spent is entered in the account.
class CJbig2WorkScope {
 public:
  CJbig2WorkScope();
  ~CJbig2WorkScope();
  CJbig2WorkScope(const CJbig2WorkScope&) = delete;
  CJbig2WorkScope& operator=(const CJbig2WorkScope&) = delete;

 private:
  struct Saved {
    int64_t left;
    int64_t spent;
    int64_t refused;
  };
  Saved saved_;
  int64_t own_;  // the decoding's own budget
};

// The work of every decoding on this thread while it is open, within an
// allowance its opener sets: a caller whose own bound covers many decodings
// (one image drawn many times, each drawing decoding it again) lends them
// what is left of it instead of each decoding its full budget. The previous
// account (if any) comes back when it closes.
class CJbig2WorkAccount {
 public:
  explicit CJbig2WorkAccount(int64_t allowance);
  ~CJbig2WorkAccount();
  CJbig2WorkAccount(const CJbig2WorkAccount&) = delete;
  CJbig2WorkAccount& operator=(const CJbig2WorkAccount&) = delete;

  // Units the decodings spent so far (work a decoding was refused is not
  // counted: it was never done).
  [[nodiscard]] int64_t Spent() const { return spent_; }
  // Whether a decoding failed for want of what the account had left (it
  // would have had more on its own).
  [[nodiscard]] bool Short() const { return short_; }

 private:
  friend class CJbig2WorkScope;
  int64_t allowance_;
  int64_t spent_ = 0;
  bool short_ = false;
  CJbig2WorkAccount* saved_;
};

// Counts units of work; fails with JBIG2_ERR_MEMORY past the budget.
void SpendWork(int64_t units);
// Fails with JBIG2_ERR_MEMORY when units pass the work left, spending
// nothing: a bitmap is made only when the work left covers clearing it
// (its pixels are counted as they are decoded or composed).
void CheckWork(int64_t units);
// The work of decoding a region of width x height pixels, one unit a pixel
// and one a row (a region of width 0 still walks every row), counted before
// its bitmap is made; sizes past 32 bits count as the largest.
int64_t RegionWork(int64_t width, int64_t height);

}  // namespace jbig2
