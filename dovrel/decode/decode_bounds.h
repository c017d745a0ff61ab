#pragma once
// Every limit of the decode layer in one place: what each bounds and why.
// A stream past one of them fails with its codec's code (or, for a decoding
// bounded by its use, stops where its use ends); the JBIG2 decoder's work
// bound is jbig2/work_budget.h's, sized from the output limit here.

#include <cstddef>
#include <cstdint>

// Upper bound of the decoded bytes that one decompressing step (Flate, LZW,
// RunLength) may produce; a stream that would go beyond it fails instead of
// exhausting memory.
constexpr int32_t kCodecDefaultOutputLimit = 256 * 1024 * 1024;

// Wider rows are refused: no real fax or scan comes near it, and it keeps
// the changing-element lists and a row's arithmetic small.
constexpr int32_t kCcittMaxColumns = 1 << 20;

// A progressive JPEG of thousands of scans costs time without adding data.
constexpr int kMaxScans = 1000;
