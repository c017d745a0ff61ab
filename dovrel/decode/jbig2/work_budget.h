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
class CJbig2WorkScope {
 public:
  CJbig2WorkScope();
  ~CJbig2WorkScope();
  CJbig2WorkScope(const CJbig2WorkScope&) = delete;
  CJbig2WorkScope& operator=(const CJbig2WorkScope&) = delete;

 private:
  int64_t saved_;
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
