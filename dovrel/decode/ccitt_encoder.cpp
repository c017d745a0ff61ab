/*
 * Compresses packed bilevel rows, in which a 1 bit is white, into fax code words. Each row is
 * first reduced to the positions where its colour changes; these are then written either as
 * alternating run lengths or as differences from the row above. Encode drives both forms: it
 * checks the input, keeps the previous row's changes as the reference, and appends the collected
 * bytes to the output once all rows are done.
 */
#include "decode/ccitt_encoder.h"

#include <vector>

#include "decode/ccitt_codes.h"
#include "decode/ccitt_decoder.h"
#include "decode/codec_dispatch.h"

namespace {

class CcittBitWriter {
 public:
  void Put(CcittCodeTD c) {
    for (int i = c.bits - 1; i >= 0; --i) PutBit((c.code >> i) & 1);
  }
  void PutBit(int bit) {
    // A byte is added only when a bit needs it, and it starts as 0, so a 0 bit merely advances the
    // position.
    if (used_ == 0) bytes_.push_back(0);
    if (bit) bytes_.back() = static_cast<uint8_t>(bytes_.back() | (0x80 >> used_));
    used_ = (used_ + 1) & 7;
  }
  // The next bit opens a new byte and the unused bits of the last one stay 0. On a byte boundary
  // this changes nothing.
  void Align() { used_ = 0; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int used_ = 0;  // bits used in the last byte; 0 when it is full (or there is none)
};

// Make-up codes of 2560 while the run is longer, then the make-up code of
// its multiple of 64, then its terminating code.
void WriteRun(CcittBitWriter* out, int32_t run, bool black) {
  // A run of 5200 becomes 2560, 2560, 64 and 16. Exactly 2560 skips this loop and is written below
  // as its make-up code and a terminating 0, since a terminating code must close each run.
  while (run > kCcittMaxRunCode) {
    out->Put(CcittMakeUpCode(kCcittMaxRunCode, black));
    run -= kCcittMaxRunCode;
  }
  if (run >= 64) {
    out->Put(CcittMakeUpCode(run / 64 * 64, black));
    run %= 64;
  }
  out->Put(black ? kCcittBlackTerminating[run] : kCcittWhiteTerminating[run]);
}

// The positions where a row's colour changes (white before the row).
void RowChanges(const uint8_t* row, int32_t columns, std::vector<int32_t>* changes) {
  changes->clear();
  bool black = false;
  int32_t x = 0;
  while (x < columns) {
    const uint8_t byte = row[x >> 3];
    // Whole bytes of the current colour are skipped at once. The width test leaves a partial last
    // byte to the pixel loop, so padding bits don't count as pixels.
    if ((x & 7) == 0 && x + 8 <= columns && byte == (black ? 0x00 : 0xFF)) {
      x += 8;
      continue;
    }
    const bool pixelBlack = ((byte >> (7 - (x & 7))) & 1) == 0;
    // Positions come out strictly increasing, with black starting at even indexes: the byte
    // 11100111 gives 3 and 5.
    if (pixelBlack != black) {
      changes->push_back(x);
      black = pixelBlack;
    }
    ++x;
  }
}

// The first element of `line` right of a0, or columns.
int32_t NextChange(const std::vector<int32_t>& line, size_t* k, int32_t a0, int32_t columns) {
  while (*k < line.size() && line[*k] <= a0) ++*k;
  // The cursor only moves forward, so within a row a0 must not decrease between calls sharing it.
  return *k < line.size() ? line[*k] : columns;
}

void Encode1DRow(CcittBitWriter* out, const std::vector<int32_t>& changes, int32_t columns) {
  int32_t at = 0;
  bool black = false;
  // Changes 3 and 5 in 8 columns give white 3, black 2, white 3. A change at 0 gives the white run
  // of 0 that a row starting black needs.
  for (int32_t change : changes) {
    WriteRun(out, change - at, black);
    at = change;
    black = !black;
  }
  WriteRun(out, columns - at, black);
}

void Encode2DRow(CcittBitWriter* out, const std::vector<int32_t>& ref, const std::vector<int32_t>& cur,
                 int32_t columns) {
  // Starting left of the first pixel lets a change at position 0 count as right of a0.
  int32_t a0 = -1;
  bool black = false;
  size_t ka = 0;
  size_t kb = 0;
  while (a0 < columns) {
    const int32_t a1 = NextChange(cur, &ka, a0, columns);
    // b1 of the colour opposite a0's: reference elements at even indexes turn black.
    while (kb < ref.size() && ref[kb] <= a0) ++kb;
    // The parity step goes into b rather than kb, because the element stepped over may still be
    // needed once the colour flips.
    const size_t b = kb + ((kb & 1) != (black ? 1u : 0u) ? 1 : 0);
    const int32_t b1 = b < ref.size() ? ref[b] : columns;
    const int32_t b2 = b + 1 < ref.size() ? ref[b + 1] : columns;
    // The reference run ends before the next change, so it has no counterpart in this row. The
    // colour stays as it is.
    if (b2 < a1) {
      out->Put(CcittModeCode(CCITT_MODE_PASS));
      a0 = b2;
      continue;
    }
    const int32_t d = a1 - b1;
    // An all-white row under an all-white reference has a1 and b1 both at columns, so a single V0
    // bit codes it.
    if (d >= -3 && d <= 3) {
      static constexpr CCITT_MODE kVertical[7] = {CCITT_MODE_VL3, CCITT_MODE_VL2, CCITT_MODE_VL1, CCITT_MODE_V0,
                                                  CCITT_MODE_VR1, CCITT_MODE_VR2, CCITT_MODE_VR3};
      out->Put(CcittModeCode(kVertical[d + 3]));
      a0 = a1;
      black = !black;
      continue;
    }
    size_t k2 = ka;
    const int32_t a2 = NextChange(cur, &k2, a1, columns);
    out->Put(CcittModeCode(CCITT_MODE_HORIZONTAL));
    // The first run counts from pixel 0, not from -1. Both runs are written even if the second is
    // 0, and after two runs the colour is the same again.
    WriteRun(out, a1 - (a0 < 0 ? 0 : a0), black);
    WriteRun(out, a2 - a1, !black);
    a0 = a2;
  }
}

int Encode(const CodecBufferTD* input, int32_t columns, int32_t rows, int32_t encodedByteAlign,
           CodecBufferTD* output, bool twoD) {
  if (columns <= 0 || rows <= 0) return CODEC_OK;
  if (columns > kCcittMaxColumns) return 1;
  const int64_t stride = (static_cast<int64_t>(columns) + 7) / 8;
  if (input == nullptr || input->data == nullptr || input->length < 0 ||
      static_cast<int64_t>(rows) * stride > input->length)
    return 1;
  // Only the lowest bit of the argument counts.
  const bool align = (encodedByteAlign & 1) != 0;
  CcittBitWriter out;
  std::vector<int32_t> ref;
  std::vector<int32_t> cur;
  const int64_t limit = GetCodecOutputLimit();
  for (int32_t y = 0; y < rows; ++y) {
    RowChanges(input->data + y * stride, columns, &cur);
    if (twoD) Encode2DRow(&out, ref, cur, columns);
    else Encode1DRow(&out, cur, columns);
    if (align) out.Align();
    // Tested before anything is appended, so a failure here leaves output untouched.
    if (static_cast<int64_t>(out.Bytes().size()) > limit) return CODEC_ERR_MEMORY;
    // The first row was coded against an empty list, meaning an all-white line. The old reference
    // lands in cur, which RowChanges clears.
    ref.swap(cur);
  }
  // Two EOLs in a row form the end of facsimile block; one-dimensional data gets no end mark.
  if (twoD) {
    out.Put(CcittCodeTD{kCcittEolCode, kCcittEolBits});
    out.Put(CcittCodeTD{kCcittEolCode, kCcittEolBits});
  }
  return AppendToCodecBuffer(output, out.Bytes().data(), static_cast<int32_t>(out.Bytes().size()));
}

}  // namespace

int EncodeCcitt1D(const CodecBufferTD* input, int32_t columns, int32_t rows, int32_t encodedByteAlign,
                  CodecBufferTD* output) {
  return Encode(input, columns, rows, encodedByteAlign, output, false);
}

int EncodeCcitt2D(const CodecBufferTD* input, int32_t columns, int32_t rows, int32_t encodedByteAlign,
                  CodecBufferTD* output) {
  return Encode(input, columns, rows, encodedByteAlign, output, true);
}
