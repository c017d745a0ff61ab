#include "decode/jbig2/extension_segment.h"

namespace jbig2 {

namespace {

constexpr uint32_t kComment = 0x20000000u;         // 8-bit strings
constexpr uint32_t kUnicodeComment = 0x20000002u;  // 16-bit big-endian strings

// Skips one string ended by a zero unit of unitBytes; its length in units,
// or -1 when the data end before its terminator.
int64_t SkipString(CJbig2DataView& data, int unitBytes) {
  int64_t units = 0;
  for (;;) {
    if (data.Remaining() < unitBytes) return -1;
    const unsigned unit = unitBytes == 1 ? data.ReadByte() : data.ReadUInt16();
    if (unit == 0) return units;
    ++units;
  }
}

}  // namespace

CJbig2ExtensionInfo ReadExtension(CJbig2DataView& data) {
  CJbig2ExtensionInfo info;
  if (data.Remaining() < 4) return info;
  info.type = data.ReadUInt32();
  if (info.type != kComment && info.type != kUnicodeComment) return info;
  const int unitBytes = info.type == kComment ? 1 : 2;
  // Name and value pairs up to an empty name.
  for (;;) {
    const int64_t name = SkipString(data, unitBytes);
    if (name <= 0) return info;
    if (SkipString(data, unitBytes) < 0) return info;
    ++info.pairs;
  }
}

}  // namespace jbig2
