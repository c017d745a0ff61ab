#pragma once
// Every limit of the content layer in one place: what each bounds and why.
// A page past one of them keeps what it read; the page's work as a whole is
// bounded by state/content_budget.h.

#include <cstddef>
#include <cstdint>

// Forms nested deeper than this are not run.
constexpr int32_t kMaxFormNesting = 32;

// Patterns nested in each other's Resources, or bodies that are references
// to further patterns, are read this deep at most.
constexpr size_t kMaxPatternNesting = 32;

// Group forms nested inside group forms deeper than this are not read.
constexpr size_t kMaxSoftMaskNesting = 8;

// Colorant halftones are followed this deep; deeper ones are not read.
constexpr int32_t kMaxHalftoneNesting = 4;

// Deepest nesting of resource walks (patterns naming patterns, references to
// references); deeper walks stop.
constexpr size_t kMaxResourceWalkDepth = 16;

// Decoded listed streams a page keeps to serve a stream listed again (one
// /Contents array may name one stream a million times); a larger stream, or
// one past the bound, is read again at each listing. Listings are counted
// against the page's work either way.
constexpr size_t kListedStreamMemoBytes = size_t{1} << 20;
constexpr size_t kListedStreamMemoEntries = 4096;

// A content token this long ends the content run.
constexpr int32_t kMaxContentToken = 32767;

// Growth bounds of one page's path data; beyond them the page ends with 5000.
constexpr int32_t kMaxPagePaths = 1000000;
constexpr int64_t kMaxPageSegments = 4000000;

// Most ExtGState entries the document keeps; later resources are read over.
constexpr size_t kMaxExtGStateEntries = 65536;

// Elements of one ExtGState's TR array that are read.
constexpr size_t kMaxTransferFunctions = 64;

// Decoded group content the document keeps over all its masks; content
// beyond it is not kept (nothing draws it), the rest of the mask is.
constexpr int64_t kMaxKeptGroupContent = 64LL * 1024 * 1024;

// An inline image's Indexed lookup string longer than this is cut.
constexpr int32_t kMaxInlineLookup = 2048;

// Most bytes of a content stream's end kept while an inline image's data is
// scanned, in case the scan refills the buffer.
constexpr int32_t kMaxCarriedHead = 16384;

// Longest optional-content ON or OFF list taken; more entries are passed over.
constexpr size_t kMaxListedGroups = 65536;

// Deepest optional-content /VE expression evaluated: references may make an expression hold
// itself, and a deeper one counts as shown.
constexpr int32_t kMaxExpressionDepth = 32;
