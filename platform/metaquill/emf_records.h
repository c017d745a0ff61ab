#pragma once
// EMF record kinds and constants we write, and a little-endian record
// builder. Sizes are computed in 64 bits and checked against their 32-bit
// fields before anything is written.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace metaquill {

enum EmfRecordType : uint32_t {
  EMR_HEADER = 1,
  EMR_POLYBEZIERTO = 5,
  EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10,
  EMR_SETVIEWPORTEXTEX = 11,
  EMR_SETVIEWPORTORGEX = 12,
  EMR_EOF = 14,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_MOVETOEX = 27,
  EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34,
  EMR_SETWORLDTRANSFORM = 35,
  EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_LINETO = 54,
  EMR_SETMITERLIMIT = 58,
  EMR_BEGINPATH = 59,
  EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61,
  EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63,
  EMR_STROKEPATH = 64,
  EMR_SELECTCLIPPATH = 67,
  EMR_STRETCHDIBITS = 81,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84,
  EMR_EXTCREATEPEN = 95,
};

inline constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
inline constexpr uint32_t kEmfVersion = 0x10000;
inline constexpr uint32_t MM_ANISOTROPIC = 8;
inline constexpr uint32_t ALTERNATE = 1;
inline constexpr uint32_t WINDING = 2;
inline constexpr uint32_t RGN_AND = 1;
inline constexpr uint32_t TRANSPARENT_BK = 1;
inline constexpr uint32_t TA_TOP_LEFT = 0;
inline constexpr uint32_t TA_BASELINE_LEFT = 24;
inline constexpr uint32_t NULL_BRUSH_STOCK = 0x80000005;
inline constexpr uint32_t NULL_PEN_STOCK = 0x80000008;
inline constexpr uint32_t PS_GEOMETRIC = 0x00010000;
inline constexpr uint32_t PS_SOLID = 0;
inline constexpr uint32_t PS_USERSTYLE = 7;
inline constexpr uint32_t PS_ENDCAP_ROUND = 0;
inline constexpr uint32_t PS_ENDCAP_SQUARE = 0x100;
inline constexpr uint32_t PS_ENDCAP_FLAT = 0x200;
inline constexpr uint32_t PS_JOIN_ROUND = 0;
inline constexpr uint32_t PS_JOIN_BEVEL = 0x1000;
inline constexpr uint32_t PS_JOIN_MITER = 0x2000;
inline constexpr uint32_t BS_SOLID = 0;
inline constexpr uint32_t MWT_IDENTITY = 1;
inline constexpr uint32_t DIB_RGB_COLORS = 0;
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t GM_COMPATIBLE = 1;
inline constexpr uint32_t DEFAULT_CHARSET = 1;

// Handle-table slots: one of each object kind lives at a time.
inline constexpr uint32_t kPenHandle = 1;
inline constexpr uint32_t kBrushHandle = 2;
inline constexpr uint32_t kFontHandle = 3;

// Largest record or file (its size field is 32 bits).
inline constexpr uint64_t kMaxEmfBytes = 0xFFFFFFF0u;

struct PointL {
  int32_t x = 0;
  int32_t y = 0;
};

struct RectL {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The records of one drawn item, built in memory before they go to the file.
class EmfRecordList {
 public:
  // Starts a record; its size is filled in by End.
  void Begin(uint32_t type);
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v);
  void Point(PointL p) {
    I32(p.x);
    I32(p.y);
  }
  void Rect(const RectL& r);
  void Raw(const uint8_t* data, size_t size);
  void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // Bytes counted in the sizes but not held, for a list that is only
  // measured: such a list cannot be written out.
  void Unheld(uint64_t count) {
    unheld_ += count;
    recordUnheld_ += count;
  }
  // Pads the record to 4 bytes and writes its size; false when it would not
  // fit its 32-bit size field.
  [[nodiscard]] bool End();

  // Offset of the next byte from the start of the open record.
  uint64_t RecordOffset() const { return bytes_.size() - start_ + recordUnheld_; }

  // Short records: {type} and {type, one word}.
  void Simple(uint32_t type);
  void OneWord(uint32_t type, uint32_t value);
  void PointRecord(uint32_t type, PointL p);

  // The bytes held; complete only when nothing is unheld.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The list's length, unheld bytes included.
  uint64_t Size() const { return bytes_.size() + unheld_; }
  bool Complete() const { return unheld_ == 0; }
  uint32_t Count() const { return count_; }
  bool Failed() const { return failed_; }
  void Clear();

 private:
  std::vector<uint8_t> bytes_;
  size_t start_ = 0;
  uint64_t unheld_ = 0;
  uint64_t recordUnheld_ = 0;  // of the open record
  uint32_t count_ = 0;
  bool failed_ = false;
};

}  // namespace metaquill
