/*
 * Builds Huffman lookup tables and decodes values through them. A table starts as a list of lines,
 * taken from the fifteen built-in ones or parsed by ReadTableSpec; Build gives the lines canonical
 * codes and fills each slot that begins with a code from that code's line. DecodeHuffman peeks a
 * full slot index but consumes only the bits its entry used, then reads range bits the slot could
 * not hold. The order of the lines carries meaning from the spec to the lookup and must not
 * change.
 */
#include "decode/jbig2/huffman_table.h"

#include <array>
#include <mutex>

#include "decode/jbig2/jbig2_result.h"

namespace jbig2 {

namespace {

// Caps both the prefix length and the index width, so a lookup has at most 65536 slots.
constexpr int kMaxLookupBits = 16;

// T.88 Tables B.1 to B.15: normal lines, lower range, upper range, out-of-band.
// Tables without a lower range line hold a placeholder there (no code), B.14
// placeholders for both range lines, so position alone tells the lines apart.
struct StandardTD {
  bool HTOOB;
  std::vector<Jbig2TableLineTD> lines;
};

// The caller must have checked that n is 1 to 15. Each line is prefix length, range length, range
// start: {2, 8, 16} is a 2-bit prefix and 8 more bits for the values 16 to 271.
const StandardTD& Standard(int n) {
  static const std::array<StandardTD, 15> kTables = {{
      {false, {{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {0, 32, -1}, {3, 32, 65808}}},
      {true, {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}, {0, 32, -1}, {6, 32, 75}, {6, 0, 0}}},
      {true,
       {{8, 8, -256}, {1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}, {8, 32, -257}, {7, 32, 75}, {6, 0, 0}}},
      {false, {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, {0, 32, -1}, {5, 32, 76}}},
      {false, {{7, 8, -255}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 6, 12}, {7, 32, -256}, {6, 32, 76}}},
      {false, {{5, 10, -2048}, {4, 9, -1024}, {4, 8, -512}, {4, 7, -256}, {5, 6, -128}, {5, 5, -64}, {4, 5, -32},
               {2, 7, 0}, {3, 7, 128}, {3, 8, 256}, {4, 9, 512}, {4, 10, 1024}, {6, 32, -2049}, {6, 32, 2048}}},
      {false, {{4, 9, -1024}, {3, 8, -512}, {4, 7, -256}, {5, 6, -128}, {5, 5, -64}, {4, 5, -32}, {4, 5, 0},
               {5, 5, 32}, {5, 6, 64}, {4, 7, 128}, {3, 8, 256}, {3, 9, 512}, {3, 10, 1024}, {5, 32, -1025},
               {5, 32, 2048}}},
      {true, {{8, 3, -15}, {9, 1, -7}, {8, 1, -5}, {9, 0, -3}, {7, 0, -2}, {4, 0, -1}, {2, 1, 0}, {5, 0, 2},
              {6, 0, 3}, {3, 4, 4}, {6, 1, 20}, {4, 4, 22}, {4, 5, 38}, {5, 6, 70}, {5, 7, 134}, {6, 7, 262},
              {7, 8, 390}, {6, 10, 646}, {9, 32, -16}, {9, 32, 1670}, {2, 0, 0}}},
      {true, {{8, 4, -31}, {9, 2, -15}, {8, 2, -11}, {9, 1, -7}, {7, 1, -5}, {4, 1, -3}, {3, 1, -1}, {3, 1, 1},
              {5, 1, 3}, {6, 1, 5}, {3, 5, 7}, {6, 2, 39}, {4, 5, 43}, {4, 6, 75}, {5, 7, 139}, {5, 8, 267},
              {6, 8, 523}, {7, 9, 779}, {6, 11, 1291}, {9, 32, -32}, {9, 32, 3339}, {2, 0, 0}}},
      {true, {{7, 4, -21}, {8, 0, -5}, {7, 0, -4}, {5, 0, -3}, {2, 2, -2}, {5, 0, 2}, {6, 0, 3}, {7, 0, 4},
              {8, 0, 5}, {2, 6, 6}, {5, 5, 70}, {6, 5, 102}, {6, 6, 134}, {6, 7, 198}, {6, 8, 326}, {6, 9, 582},
              {6, 10, 1094}, {7, 11, 2118}, {8, 32, -22}, {8, 32, 4166}, {2, 0, 0}}},
      {false, {{1, 0, 1}, {2, 1, 2}, {4, 0, 4}, {4, 1, 5}, {5, 1, 7}, {5, 2, 9}, {6, 2, 13}, {7, 2, 17}, {7, 3, 21},
               {7, 4, 29}, {7, 5, 45}, {7, 6, 77}, {0, 32, -1}, {7, 32, 141}}},
      {false, {{1, 0, 1}, {2, 0, 2}, {3, 1, 3}, {5, 0, 5}, {5, 1, 6}, {6, 1, 8}, {7, 0, 10}, {7, 1, 11}, {7, 2, 13},
               {7, 3, 17}, {7, 4, 25}, {8, 5, 41}, {0, 32, -1}, {8, 32, 73}}},
      {false, {{1, 0, 1}, {3, 0, 2}, {4, 0, 3}, {5, 0, 4}, {4, 1, 5}, {3, 3, 7}, {6, 1, 15}, {6, 2, 17}, {6, 3, 21},
               {6, 4, 29}, {6, 5, 45}, {7, 6, 77}, {0, 32, -1}, {7, 32, 141}}},
      {false, {{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {3, 0, 2}, {0, 32, -1}, {0, 32, 3}}},
      {false, {{7, 4, -24}, {6, 2, -8}, {5, 1, -4}, {4, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {4, 0, 2},
               {5, 1, 3}, {6, 2, 5}, {7, 4, 9}, {7, 32, -25}, {7, 32, 25}}},
  }};
  return kTables[static_cast<size_t>(n - 1)];
}

}  // namespace

// Works in two passes: the first checks the lines, counts the codes per length and picks the
// width; the second hands out the codes and fills the slots.
void CJbig2HuffmanTable::Build(const Jbig2TableSpecTD& spec) {
  const int count = static_cast<int>(spec.lines.size());
  const int oobIndex = spec.HTOOB ? count - 1 : -1;
  // Found by counting from the end: table B.2 has 8 lines with an out-of-band one, so its lower
  // range line is at index 5.
  const int lowerIndex = spec.rangeLines ? count - (spec.HTOOB ? 3 : 2) : -1;
  int lenMax = 0;
  int width = 0;
  std::array<int64_t, kMaxLookupBits + 2> lenCount{};
  for (const Jbig2TableLineTD& line : spec.lines) {
    if (line.PREFLEN < 0 || line.PREFLEN > kMaxLookupBits || line.RANGELEN < 0 || line.RANGELEN > 32) {
      Fail(JBIG2_ERR_DATA);
    }
    // Length 0 means the line has no code. It still takes its place in the list, which keeps the
    // positions above valid.
    if (line.PREFLEN == 0) continue;
    ++lenCount[static_cast<size_t>(line.PREFLEN)];
    lenMax = std::max(lenMax, line.PREFLEN);
    const int folded = line.PREFLEN + line.RANGELEN;
    // When prefix and range bits together fit in 16, the index covers both and one lookup gives
    // the final value; otherwise only the prefix must fit. Table B.1 asks for 5, 10, 3 and 3 bits,
    // so its width is 10.
    width = std::max(width, folded <= kMaxLookupBits ? folded : line.PREFLEN);
  }
  if (width == 0) Fail(JBIG2_ERR_DATA);
  // Width 0 marks the table as unusable, which DecodeHuffman rejects, should the allocation below
  // throw.
  width_ = 0;
  entries_.assign(size_t{1} << width, Jbig2HuffmanEntryTD{});
  width_ = width;

  // Canonical codes in line order per length (T.88 B.3).
  std::array<int64_t, kMaxLookupBits + 2> firstCode{};
  // The first code of a length follows the last one of the length before, with a 0 appended. B.1
  // has one code of length 1, one of length 2 and two of length 3: they start at 0, 10 and 110.
  for (int length = 1; length <= lenMax; ++length) {
    firstCode[static_cast<size_t>(length)] =
        (firstCode[static_cast<size_t>(length - 1)] + (length - 1 == 0 ? 0 : lenCount[static_cast<size_t>(length - 1)]))
        << 1;
  }
  std::array<int64_t, kMaxLookupBits + 2> next = firstCode;
  const int64_t slots = int64_t{1} << width;
  for (int i = 0; i < count; ++i) {
    const Jbig2TableLineTD& line = spec.lines[static_cast<size_t>(i)];
    if (line.PREFLEN == 0) continue;
    const int64_t code = next[static_cast<size_t>(line.PREFLEN)]++;
    const int shift = width - line.PREFLEN;
    // A code owns each slot that starts with it: in B.1, code 10 with width 10 has shift 8 and
    // owns slots 512 to 767.
    const int64_t begin = code << shift;
    const int64_t end = (code + 1) << shift;
    // Too many codes for their lengths run past the table: a third code of length 1 would be 2 and
    // end beyond the last slot. Slots that no code claims keep flag 4.
    if (end > slots) Fail(JBIG2_ERR_DATA);
    const uint8_t flags = static_cast<uint8_t>((i == oobIndex ? 1 : 0) | (i == lowerIndex ? 2 : 0));
    const bool fold = line.PREFLEN + line.RANGELEN <= width && i != oobIndex;
    for (int64_t s = begin; s < end; ++s) {
      Jbig2HuffmanEntryTD& e = entries_[static_cast<size_t>(s)];
      e.flags = flags;
      if (fold) {
        const int rest = shift - line.RANGELEN;
        // The range bits follow the prefix, and the rest lowest bits belong to whatever comes
        // next. In B.1, slot 517 (10 00000101) gives r = 5, so the value is 16 + 5 = 21 with 10
        // bits used.
        const int64_t r = line.RANGELEN == 0 ? 0 : (s >> rest) & ((int64_t{1} << line.RANGELEN) - 1);
        e.value = (flags & 2) != 0 ? line.RANGELOW - r : line.RANGELOW + r;
        e.bitsUsed = static_cast<uint8_t>(line.PREFLEN + line.RANGELEN);
        e.rangeBits = 0;
      } else {
        e.value = line.RANGELOW;
        e.bitsUsed = static_cast<uint8_t>(line.PREFLEN);
        e.rangeBits = static_cast<uint8_t>(i == oobIndex ? 0 : line.RANGELEN);
      }
    }
  }
}

Jbig2TableSpecTD StandardTableSpec(int n) {
  if (n < 1 || n > 15) Fail(JBIG2_ERR_DATA);
  const StandardTD& t = Standard(n);
  Jbig2TableSpecTD spec;
  spec.HTOOB = t.HTOOB;
  spec.lines = t.lines;
  return spec;
}

const CJbig2HuffmanTable& StandardTable(int n) {
  static std::array<CJbig2HuffmanTable, 15> tables;
  static std::once_flag built;
  // The first call builds all fifteen tables, and call_once makes concurrent callers wait until
  // they are ready.
  std::call_once(built, [] {
    for (int i = 1; i <= 15; ++i) tables[static_cast<size_t>(i - 1)].Build(StandardTableSpec(i));
  });
  if (n < 1 || n > 15) Fail(JBIG2_ERR_DATA);
  return tables[static_cast<size_t>(n - 1)];
}

uint32_t CJbig2BitReader::Peek(int n) const {
  if (n <= 0) return 0;
  // Up to 40 bits from the byte holding the position; bytes past the end are 0.
  const int64_t byte = bitPosition_ >> 3;
  // Five bytes always suffice: 32 bits plus an offset of up to 7 make 39. For offset 3 and n = 10
  // the window is shifted right by 27.
  uint64_t window = 0;
  for (int i = 0; i < 5; ++i) {
    const int64_t at = byte + i;
    window = (window << 8) | (at >= 0 && at < size_ ? bytes_[at] : 0u);
  }
  const int offset = static_cast<int>(bitPosition_ & 7);
  return static_cast<uint32_t>((window >> (40 - offset - n)) & ((uint64_t{1} << n) - 1));
}

uint32_t CJbig2BitReader::ReadBits(int n) {
  if (n <= 0) return 0;
  const uint32_t v = Peek(n);
  bitPosition_ += n;
  return v;
}

bool DecodeHuffman(CJbig2BitReader& reader, const CJbig2HuffmanTable& table, int64_t* value) {
  // A table that was never built has no entries, so this must precede the lookup.
  if (table.Width() == 0) Fail(JBIG2_ERR_DATA);
  const Jbig2HuffmanEntryTD& e = table.Entry(reader.Peek(table.Width()));
  if ((e.flags & 4) != 0) Fail(JBIG2_ERR_DATA);
  reader.SkipBits(e.bitsUsed);
  if ((e.flags & 1) != 0) {
    *value = 0;
    return false;
  }
  int64_t v = e.value;
  if (e.rangeBits != 0) {
    const int64_t r = reader.ReadBits(e.rangeBits);
    // The lower range counts downwards: in B.3, a start of -257 with r = 3 gives -260.
    v = (e.flags & 2) != 0 ? v - r : v + r;
  }
  *value = v;
  return true;
}

Jbig2TableSpecTD ReadTableSpec(const uint8_t* bytes, int64_t size) {
  if (size < 9) Fail(JBIG2_ERR_DATA);
  const uint8_t flags = bytes[0];
  // Field sizes are stored less one: flags 0x42 gives HTPS = 2 and HTRS = 5.
  const int HTPS = ((flags >> 1) & 7) + 1;
  const int HTRS = ((flags >> 4) & 7) + 1;
  auto be32 = [&](int at) {
    return static_cast<int32_t>((static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
                                (static_cast<uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3]);
  };
  const int64_t HTLOW = be32(1);
  const int64_t HTHIGH = be32(5);
  CJbig2BitReader reader(bytes + 9, size - 9);
  const int64_t bits = (size - 9) * 8;
  Jbig2TableSpecTD spec;
  spec.HTOOB = (flags & 1) != 0;
  int64_t low = HTLOW;
  while (low < HTHIGH) {
    // Each line takes HTPS + HTRS bits: the data bound the count.
    if (static_cast<int64_t>(spec.lines.size() + 1) * (HTPS + HTRS) > bits) Fail(JBIG2_ERR_DATA);
    const int PREFLEN = static_cast<int>(reader.ReadBits(HTPS));
    const int RANGELEN = static_cast<int>(reader.ReadBits(HTRS));
    // HTRS can be 8 bits wide, so RANGELEN could reach 255; the shift below needs this check
    // first.
    if (RANGELEN > 32) Fail(JBIG2_ERR_DATA);
    spec.lines.push_back({PREFLEN, RANGELEN, low});
    low += int64_t{1} << RANGELEN;
  }
  const int PREFLEN_LOW = static_cast<int>(reader.ReadBits(HTPS));
  // The range lines have no stored range length, it is fixed at 32. Lower, upper, then out-of-band
  // is the order Build relies on.
  spec.lines.push_back({PREFLEN_LOW, 32, HTLOW - 1});
  const int PREFLEN_HIGH = static_cast<int>(reader.ReadBits(HTPS));
  spec.lines.push_back({PREFLEN_HIGH, 32, HTHIGH});
  if (spec.HTOOB) spec.lines.push_back({static_cast<int>(reader.ReadBits(HTPS)), 0, 0});
  return spec;
}

}  // namespace jbig2
