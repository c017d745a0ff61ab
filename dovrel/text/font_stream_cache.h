#pragma once
// Streams that several fonts of a document may name (a CIDToGIDMap, an
// embedded CMap, a ToUnicode CMap, a font program), decoded and parsed once per object and
// shared by every font that names it: sixteen fonts naming one map that
// inflates to 255 MiB hold one copy, not sixteen.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bytes/byte_buffer.h"
#include "object/file_context.h"
#include "resvault/cmap_record.h"
#include "text/cid_font.h"
#include "text/glyph_names.h"

struct FontStreamCacheTD {
  using Key = std::pair<int32_t, int32_t>;  // object number, generation
  // Null where the stream gave no map (one that cannot be read, or parses
  // to nothing): it is not decoded again either.
  std::map<Key, std::shared_ptr<const OwnedByteBuffer>> cidToGidMaps;
  std::map<Key, std::shared_ptr<const resvault::CMapTD>> cmaps;
  std::map<Key, std::shared_ptr<const std::vector<ToUnicodeEntryTD>>> toUnicode;
  std::map<Key, std::shared_ptr<const OwnedByteBuffer>> programs;  // FontFile streams
  // The glyph names of programs whose bytes are not kept, read once per
  // program and way of reading it (its FontFile key and subtype); null: the
  // program gave none.
  std::map<std::pair<Key, int32_t>, std::shared_ptr<const GlyphNamesTD>> programNames;
  int64_t decoded = 0;  // streams decoded on behalf of the cache
};

// Counts the decoded bytes of a font stream (a program, a map, a CMap)
// against the document's work once per decode; false once that is spent:
// the font then goes without the stream, as without one that cannot be read.
// The most bytes a font program may decode to: a font whose program is
// larger reads as one without a program (its widths and encoding). Whole
// CJK TrueType fonts, the largest programs written, hold 10 to 25 MB.
constexpr int32_t kFontProgramMostBytes = 32 << 20;
// The most bytes an embedded or ToUnicode CMap may decode to; a larger one
// reads as one that cannot be read. The largest CMaps written (a CJK
// font's 65,536 mappings, Adobe's UTF-32 CMaps) hold 1 to 3 MB of text.
constexpr int32_t kFontCMapMostBytes = 32 << 20;

// The bytes one font stream may decode to now: its own bound, within the
// share of the document's work that shared resources may take.
inline int32_t FontStreamBytesLeft(FileContextTD* ctx, int32_t bound) {
  if (ctx == nullptr || ctx->services.resourceBytesLeft == nullptr) return bound;
  const int64_t left = ctx->services.resourceBytesLeft(ctx);
  return static_cast<int32_t>(left < bound ? left : bound);
}

inline bool ChargeFontStreamBytes(FileContextTD* ctx, int64_t bytes) {
  return ctx == nullptr || ctx->services.chargeDecodedBytes == nullptr || ctx->services.chargeDecodedBytes(ctx, bytes);
}
