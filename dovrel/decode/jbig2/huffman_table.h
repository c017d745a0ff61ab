#pragma once
// Huffman code tables of the JBIG2 decoder (T.88 Annex B): a table is given
// as its lines and built into a lookup of 2^W slots; the fifteen standard
// tables B.1 to B.15; the bit reader and the value decoder over them.

#include <cstdint>
#include <vector>

namespace jbig2 {

struct Jbig2TableLineTD {
  int PREFLEN;
  int RANGELEN;
  int64_t RANGELOW;
};

// Lines in this order: the normal lines, then (with rangeLines) the lower and
// the upper range line, then the out-of-band line when HTOOB is set.
struct Jbig2TableSpecTD {
  bool HTOOB = false;
  std::vector<Jbig2TableLineTD> lines;
  bool rangeLines = true;  // false: every line is a normal one (symbol ID tables)
};

struct Jbig2HuffmanEntryTD {
  int64_t value = 0;
  uint8_t bitsUsed = 0;   // prefix length, plus range length when folded in
  uint8_t rangeBits = 0;  // range bits still to read
  uint8_t flags = 4;      // 1 out-of-band, 2 lower range, 4 no code
};

class CJbig2HuffmanTable {
 public:
  // Builds the lookup; JBIG2_ERR_DATA for a prefix longer than 16 bits, a
  // range longer than 32, no code at all, or codes that do not form a prefix code.
  void Build(const Jbig2TableSpecTD& spec);
  int Width() const { return width_; }
  const Jbig2HuffmanEntryTD& Entry(uint32_t slot) const { return entries_[slot]; }

 private:
  int width_ = 0;
  std::vector<Jbig2HuffmanEntryTD> entries_;
};

// Standard table B.n (1 to 15), built once.
const CJbig2HuffmanTable& StandardTable(int n);
// Its lines, for tests and for building.
Jbig2TableSpecTD StandardTableSpec(int n);

// Most-significant-bit-first reader over a byte range; past its end it
// delivers zero bits and never reads outside the range.
class CJbig2BitReader {
 public:
  CJbig2BitReader(const uint8_t* bytes, int64_t size) : bytes_(bytes), size_(size < 0 ? 0 : size) {}

  // The next n bits (0 to 32) without consuming them, zero-padded.
  uint32_t Peek(int n) const;
  // Reads n bits (0 to 32); 0 for n = 0.
  uint32_t ReadBits(int n);
  void SkipBits(int64_t n) { bitPosition_ += n; }
  void AlignToByte() { bitPosition_ = (bitPosition_ + 7) & ~int64_t{7}; }
  // The byte the next bit lies in (after AlignToByte: the next unread byte).
  int64_t BytePosition() const { return bitPosition_ >> 3; }
  void SkipBytes(int64_t n) { bitPosition_ += n * 8; }
  int64_t Size() const { return size_; }
  const uint8_t* Bytes() const { return bytes_; }

 private:
  const uint8_t* bytes_;
  int64_t size_;
  int64_t bitPosition_ = 0;
};

// Decodes one value with table; false for out-of-band. JBIG2_ERR_DATA on a
// bit pattern no line's code covers.
bool DecodeHuffman(CJbig2BitReader& reader, const CJbig2HuffmanTable& table, int64_t* value);

// The lines of a tables segment's data (T.88 B.2); JBIG2_ERR_DATA when they
// do not fit in the data or a range is longer than 32 bits.
Jbig2TableSpecTD ReadTableSpec(const uint8_t* bytes, int64_t size);

}  // namespace jbig2
