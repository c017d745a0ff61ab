#include "decode/jbig2/segment_header.h"

#include "decode/jbig2/jbig2_result.h"

namespace jbig2 {

int SegmentTypeFromCode(unsigned code) {
  switch (code) {
    case 0: case 4: case 6: case 7: case 16: case 20: case 22: case 23: case 36: case 38: case 39:
    case 40: case 42: case 43: case 48: case 49: case 50: case 51: case 52: case 53: case 62:
      return static_cast<int>(code);
    default:
      return -1;
  }
}

bool ReadSegmentHeader(CJbig2DataView& view, CJbig2SegmentHeader& header) {
  if (view.Remaining() < 11) return false;
  try {
    header.number = view.ReadUInt32();
    header.flags = view.ReadByte();
    header.type = SegmentTypeFromCode(header.flags & 0x3F);
    const uint8_t first = view.ReadByte();
    uint64_t count = first >> 5;
    if (count == 7) {
      // The long form: a 29-bit count in four bytes, then the retention
      // flags, one bit per reference and one for the segment.
      const uint32_t word = (static_cast<uint32_t>(first) << 24) | (static_cast<uint32_t>(view.ReadByte()) << 16) |
                            (static_cast<uint32_t>(view.ReadByte()) << 8) | view.ReadByte();
      count = word & 0x1FFFFFFF;
      view.Skip(static_cast<int64_t>((count + 8) / 8));
    }
    const int width = header.number <= 256 ? 1 : header.number <= 65536 ? 2 : 4;
    // The count is checked against what is left before anything is reserved.
    if (static_cast<uint64_t>(view.Remaining()) < count * width + 5) return false;
    header.refs.clear();
    header.refs.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
      header.refs.push_back(width == 1 ? view.ReadByte() : width == 2 ? view.ReadUInt16() : view.ReadUInt32());
    }
    header.page = (header.flags & 0x40) != 0 ? view.ReadUInt32() : view.ReadByte();
    header.dataLength = view.ReadUInt32();
  } catch (const Jbig2Error&) {
    return false;
  }
  return true;
}

}  // namespace jbig2
