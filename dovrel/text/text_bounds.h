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

// The memory the document's fonts may hold, each weighed by what it keeps:
// its record and its row of the exported font table (about 11 KB, most of
// it 256 glyph slots). From object streams a 1.5 MB file can name 100,000
// font dictionaries, 1.2 GB of rows. Every document may hold this much
// (over 10,000 fonts)...
constexpr int64_t kFontMemoryBaseBytes = int64_t{128} << 20;
// ...and this much more for each byte of its file: a real font is written
// with its widths, descriptor and usually its program, hundreds of bytes or
// more. A file under 2 MB keeps its fonts under 192 MiB. Past the bound a
// font not yet read is read as Helvetica, and its page is named as cut.
constexpr int64_t kFontMemoryBytesPerFileByte = 32;
