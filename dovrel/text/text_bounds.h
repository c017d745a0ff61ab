#pragma once
// Every limit of the text layer in one place: what each bounds and why.
// A font or map past one of them is read as far as the bound allows.

#include <cstddef>
#include <cstdint>

// Two bytes for each of the 65,536 CIDs: a CIDToGIDMap's bytes past these
// are never read.
constexpr int32_t kCidToGidMapMostBytes = 65536 * 2;

// No ToUnicode bfrange covers more codes than a 16-bit code space holds.
constexpr uint32_t kMaxRangeCodes = 65536;

// The tolerant reading-order test of text_run_order.cpp is no strict
// ordering, so it can only drive a selection pass, whose cost grows with the
// square of the runs. Past this many runs a page is ordered by baseline, top
// first, then left to right.
constexpr size_t kMaxSelectionOrderedRuns = 20000;
