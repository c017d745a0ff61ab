#pragma once
// Every limit of the object layer in one place: what each bounds and why.
// A damaged or hostile file past one of them yields an error code or a cut,
// never unbounded work or memory.

#include <cstddef>
#include <cstdint>

// Nesting of arrays and dictionaries in one value: real files nest a few
// levels; the parser's stack stays small however the file nests.
constexpr int32_t kMaxValueDepth = 64;
// Elements of one parsed value, all its containers together: a million keeps
// the largest real arrays (page trees, widths) and bounds one value's tree
// near a hundred megabytes.
constexpr size_t kMaxValueElements = size_t{1} << 20;

// Longest chain of objects whose bodies are references.
constexpr int32_t kMaxReferenceChain = 32;

// Most objects that may be open at once (nested SeekObject visits, counted
// by the entries of the input-stream stack above the file stream). Deeper
// visits fail with kRead, which ends reference loops.
constexpr int32_t kMaxObjectDepth = 32;

// Most objects one stream's table is read for: far above what writers put
// in one stream (a few hundred; ten thousand pages need twenty thousand),
// and an index of them stays near 16 MB.
constexpr int32_t kMaxObjectStreamMembers = 1 << 20;

// Most object streams read per document, and most objects taken from one.
constexpr int32_t kMaxIndexedObjectStreams = 4096;
constexpr int32_t kMaxObjectsPerIndexedStream = 65536;

// Bytes of parsed values the object cache holds; past it the least recently
// used are dropped and parsed again when asked for.
constexpr size_t kObjectCacheBytes = 16u << 20;
// Values larger than the cache's bound, in all: kept apart so a value many
// pages reach is parsed once. Room for the largest value a parse makes (its
// element bound times a dictionary entry: about 110 MB), and with the small
// bound and a page's own work well under the 512 MB a conversion of a file
// under 2 MB may use.
constexpr size_t kObjectCacheLargeBytes = 128u << 20;
// Decoded streams kept, and their bytes (encoded and decoded together).
constexpr size_t kDecodedStreamCacheEntries = 8;
constexpr size_t kDecodedStreamCacheBytes = 32u << 20;
// One object stream as large as a decoding may give, with its index: a
// stream that fits no more is decoded for each object and counted each time.
constexpr size_t kObjectStreamCacheBytes = (size_t{256} << 20) + (size_t{16} << 20);
constexpr size_t kObjectStreamCacheEntries = 64;
