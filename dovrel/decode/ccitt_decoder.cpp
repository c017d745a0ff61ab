#include "decode/ccitt_decoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "decode/ccitt_codes.h"
#include "decode/codec_dispatch.h"

namespace {

// Runs of the decoder in this process (a statistic, never reset).
std::atomic<int64_t> ccittDecodes{0};

// Reads the data most significant bit first; bits past the end read as 0,
// and callers compare code lengths with Remaining() so that no code is
// completed from them.
class CcittBitReader {
 public:
  CcittBitReader(const uint8_t* data, size_t length) : data_(data), length_(length), total_(length * 8) {}

  size_t Position() const { return pos_; }
  size_t Remaining() const { return total_ - pos_; }
  bool AtEnd() const { return pos_ >= total_; }

  // The next n bits (1 to 24).
  uint32_t Peek(int n) const {
    const size_t byte = pos_ >> 3;
    uint32_t w;
    if (byte + 4 <= length_) {
      w = static_cast<uint32_t>(data_[byte]) << 24 | static_cast<uint32_t>(data_[byte + 1]) << 16 |
          static_cast<uint32_t>(data_[byte + 2]) << 8 | data_[byte + 3];
    } else {
      w = 0;
      for (size_t i = 0; i < 4; ++i) w = w << 8 | (byte + i < length_ ? data_[byte + i] : 0u);
    }
    return (w << (pos_ & 7)) >> (32 - n);
  }

  void Skip(size_t n) { pos_ = n >= Remaining() ? total_ : pos_ + n; }

  int ReadBit() {
    if (AtEnd()) return 0;
    const int bit = (data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1;
    ++pos_;
    return bit;
  }

  void AlignToByte() { pos_ = std::min(total_, (pos_ + 7) & ~static_cast<size_t>(7)); }

  // The 0 bits from the position up to the next 1 bit, counting at most
  // limit; *found tells whether a 1 bit ends them.
  size_t CountZeros(size_t limit, bool* found) const {
    size_t at = pos_;
    const size_t stop = pos_ + std::min(limit, total_ - pos_);
    while (at < stop) {
      if ((at & 7) == 0 && at + 8 <= stop && data_[at >> 3] == 0) {
        at += 8;
        continue;
      }
      if ((data_[at >> 3] >> (7 - (at & 7))) & 1) {
        *found = true;
        return at - pos_;
      }
      ++at;
    }
    *found = false;
    return at - pos_;
  }

 private:
  const uint8_t* data_;
  size_t length_;
  size_t total_;
  size_t pos_ = 0;
};

constexpr size_t kNoLimit = static_cast<size_t>(-1);

class CcittDecoder {
 public:
  CcittDecoder(const uint8_t* data, size_t length, const CcittDecodeParamsTD& params)
      : in_(data, length), p_(params), columns_(params.columns), tables_(CcittDecodeTables()) {
    // Legal rows need a few codes per changing element; damaged ones stop here.
    codeLimit_ = 8 * static_cast<int64_t>(columns_) + 256;
    const size_t start = std::min<size_t>(static_cast<size_t>(columns_) + 2, 64);
    ref_.reserve(start);
    cur_.reserve(start);
  }

  int Run(int64_t outputLimit, std::vector<uint8_t>* out, CcittDecodeResultTD* result);

 private:
  bool StartRow(bool* twoD);
  bool SkipEol();
  bool SkipEolEndingOnByte();
  void DecodeRow1D();
  void DecodeRow2D();
  int32_t DecodeRun(bool black);
  void PassZeros();
  void AddChange(int32_t at);
  void FinishRow(int32_t at);
  void Render(uint8_t* row) const;
  void Paint(uint8_t* row, int32_t from, int32_t to) const;

  CcittBitReader in_;
  const CcittDecodeParamsTD& p_;
  int32_t columns_;
  const CcittDecodeTablesTD& tables_;
  // Changing elements of the reference and the coding line: strictly
  // increasing positions below columns, white before the first.
  std::vector<int32_t> ref_;
  std::vector<int32_t> cur_;
  bool ended_ = false;       // the data or the block has ended
  bool blockEnded_ = false;  // by an EOFB or RTC
  bool rowStopped_ = false;  // the row passed its code limit
  bool eolRows_ = false;     // with EncodedByteAlign: the rows begin with EOLs
  int64_t codes_ = 0;        // codes read in this row
  int64_t codeLimit_ = 0;
  int32_t work_ = 0;         // runs and modes this row decoded
};

bool CcittDecoder::SkipEol() {
  bool found = false;
  const size_t zeros = in_.CountZeros(kNoLimit, &found);
  if (!found) {
    if (zeros == in_.Remaining()) ended_ = true;  // only fill is left
    return false;
  }
  if (zeros < 11) return false;
  in_.Skip(zeros + 1);
  return true;
}

// With EncodedByteAlign, the fill in front of an EOL makes it end on a byte
// boundary.
bool CcittDecoder::SkipEolEndingOnByte() {
  bool found = false;
  const size_t zeros = in_.CountZeros(kNoLimit, &found);
  if (!found || zeros < 11 || ((in_.Position() + zeros) & 7) != 7) return false;
  in_.Skip(zeros + 1);
  return true;
}

// Passes the EOLs and fill in front of a row and reads its tag bit. False
// when the data or the block ends before the row.
bool CcittDecoder::StartRow(bool* twoD) {
  *twoD = p_.k < 0;
  if (p_.k < 0) {
    if (p_.encodedByteAlign) in_.AlignToByte();
  } else {
    int eols = 0;
    if (p_.encodedByteAlign) {
      // A stream whose rows begin with EOLs has its fill in front of them; a
      // row without one starts on a byte boundary. Which of the two, the
      // flag or the first row tells: a long white run's code after fill
      // would read as an EOL otherwise.
      if (in_.Position() == 0) {
        bool found = false;
        eolRows_ = p_.endOfLine || (in_.CountZeros(kNoLimit, &found) >= 11 && found);
      }
      if (eolRows_ && SkipEolEndingOnByte()) ++eols;
      else in_.AlignToByte();
    }
    int tag = 1;
    if (eols > 0 && p_.k > 0) tag = in_.ReadBit();
    while (!ended_ && SkipEol()) {
      ++eols;
      if (p_.k > 0) tag = in_.ReadBit();
    }
    if (ended_) return false;
    // Return to control: six EOLs, of which two are taken as enough.
    if (eols >= 2 && p_.endOfBlock) {
      blockEnded_ = ended_ = true;
      return false;
    }
    if (eols == 0 && p_.k > 0) tag = in_.ReadBit();
    *twoD = p_.k > 0 && tag == 0;
  }
  if (in_.AtEnd()) ended_ = true;
  return !ended_;
}

// Make-up codes then a terminating code; the sum, at most the row width.
// An EOL inside a white run is passed over; one inside a black run ends it.
// Bits that start no code are passed up to the next 1 bit.
int32_t CcittDecoder::DecodeRun(bool black) {
  const CcittRunEntryTD* table = black ? tables_.black : tables_.white;
  int32_t sum = 0;
  for (;;) {
    if (++codes_ > codeLimit_) {
      rowStopped_ = true;
      return sum;
    }
    const size_t remaining = in_.Remaining();
    const CcittRunEntryTD e = table[in_.Peek(kCcittRunPeekBits)];
    if (e.bits != 0) {
      if (e.bits > remaining) {
        ended_ = true;
        return sum;
      }
      if (e.run == kCcittRunEol) {
        if (black) return sum;  // the next white run passes over it
        in_.Skip(e.bits);
        continue;
      }
      in_.Skip(e.bits);
      sum = std::min(sum + e.run, columns_);
      if (e.run < 64) {
        ++work_;
        return sum;
      }
      continue;
    }
    bool found = false;
    if (black) {
      const size_t zeros = in_.CountZeros(128, &found);
      if (!found && zeros == remaining) {
        ended_ = true;
        return sum;
      }
      in_.Skip(found ? zeros + 1 : zeros);
      return sum;
    }
    const size_t zeros = in_.CountZeros(kNoLimit, &found);
    if (!found) {
      ended_ = true;
      return sum;
    }
    // Every 128 zeros count as 128 white pixels.
    sum = static_cast<int32_t>(std::min<size_t>(sum + zeros / 128 * 128, static_cast<size_t>(columns_)));
    in_.Skip(zeros + 1);
  }
}

void CcittDecoder::DecodeRow1D() {
  int32_t a = 0;
  bool black = false;
  while (a < columns_) {
    const int32_t run = DecodeRun(black);
    if (ended_ || rowStopped_) break;
    a = std::min(a + run, columns_);
    if (a < columns_) AddChange(a);
    black = !black;
  }
  FinishRow(a);
}

// Zeros where a mode code should start: an EOL (with any fill before it),
// an EOFB, or damage passed over up to its 1 bit.
void CcittDecoder::PassZeros() {
  bool found = false;
  const size_t zeros = in_.CountZeros(kNoLimit, &found);
  if (!found) {
    ended_ = true;
    return;
  }
  in_.Skip(zeros + 1);
  if (zeros < 11 || !p_.endOfBlock) return;
  // A second EOL right after it: end of facsimile block.
  if (in_.Remaining() >= kCcittEolBits && in_.Peek(kCcittEolBits) == kCcittEolCode) {
    in_.Skip(kCcittEolBits);
    blockEnded_ = ended_ = true;
  }
}

void CcittDecoder::DecodeRow2D() {
  int32_t a0 = -1;  // before the first pixel
  bool black = false;
  size_t k = 0;     // first reference element right of a0
  const size_t n = ref_.size();
  while (a0 < columns_) {
    if (++codes_ > codeLimit_) {
      rowStopped_ = true;
      break;
    }
    const size_t remaining = in_.Remaining();
    const CcittModeEntryTD e = tables_.mode[in_.Peek(kCcittModePeekBits)];
    if (e.mode == CCITT_MODE_ZEROS) {
      PassZeros();
      if (ended_) break;
      continue;
    }
    if (e.bits > remaining) {
      ended_ = true;
      break;
    }
    in_.Skip(e.bits);
    if (e.mode == CCITT_MODE_EXTENSION) continue;  // no extension is supported; passed over
    const int32_t start = std::max(a0, 0);
    if (e.mode == CCITT_MODE_HORIZONTAL) {
      const int32_t first = DecodeRun(black);
      if (ended_ || rowStopped_) break;
      const int32_t a1 = std::min(start + first, columns_);
      if (a1 < columns_) AddChange(a1);
      const int32_t second = DecodeRun(!black);
      const int32_t a2 = std::min(a1 + second, columns_);
      if (ended_ || rowStopped_) {
        a0 = a1;
        break;
      }
      if (a2 < columns_) AddChange(a2);
      a0 = a2;
      continue;
    }
    // b1: the first reference element right of a0 of the colour opposite
    // a0's (elements at even indexes turn black); b2 the one after it.
    while (k < n && ref_[k] <= a0) ++k;
    const size_t b = k + ((k & 1) != (black ? 1u : 0u) ? 1 : 0);
    const int32_t b1 = b < n ? ref_[b] : columns_;
    const int32_t b2 = b + 1 < n ? ref_[b + 1] : columns_;
    ++work_;
    if (e.mode == CCITT_MODE_PASS) {
      a0 = b2;
      continue;
    }
    // Vertical: a change left of a0 or past the row is clamped.
    const int32_t a1 = std::clamp(b1 + CcittVerticalOffset(static_cast<CCITT_MODE>(e.mode)), start, columns_);
    if (a1 < columns_) AddChange(a1);
    a0 = a1;
    black = !black;
  }
  FinishRow(std::max(a0, 0));
}

// Equal neighbours cancel: a run of length 0 changes nothing.
void CcittDecoder::AddChange(int32_t at) {
  if (!cur_.empty() && cur_.back() >= at) {
    cur_.pop_back();
    return;
  }
  if (cur_.size() == cur_.capacity())
    cur_.reserve(std::min(cur_.capacity() * 2, static_cast<size_t>(columns_) + 2));
  cur_.push_back(at);
}

// A row cut short is white from `at` on.
void CcittDecoder::FinishRow(int32_t at) {
  if ((cur_.size() & 1) != 0 && at < columns_) AddChange(at);
}

void CcittDecoder::Paint(uint8_t* row, int32_t from, int32_t to) const {
  if (from >= to) return;
  const int32_t first = from >> 3;
  const int32_t last = (to - 1) >> 3;
  const uint8_t head = static_cast<uint8_t>(0xFF >> (from & 7));
  const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((to - 1) & 7)));
  auto apply = [&](int32_t at, uint8_t mask) {
    if (p_.blackIs1) row[at] = static_cast<uint8_t>(row[at] | mask);
    else row[at] = static_cast<uint8_t>(row[at] & ~mask);
  };
  if (first == last) {
    apply(first, static_cast<uint8_t>(head & tail));
    return;
  }
  apply(first, head);
  if (last > first + 1) std::memset(row + first + 1, p_.blackIs1 ? 0xFF : 0x00, static_cast<size_t>(last - first - 1));
  apply(last, tail);
}

void CcittDecoder::Render(uint8_t* row) const {
  for (size_t i = 0; i < cur_.size(); i += 2) Paint(row, cur_[i], i + 1 < cur_.size() ? cur_[i + 1] : columns_);
}

int CcittDecoder::Run(int64_t outputLimit, std::vector<uint8_t>* out, CcittDecodeResultTD* result) {
  const int64_t stride = (static_cast<int64_t>(columns_) + 7) / 8;
  const uint8_t background = p_.blackIs1 ? 0x00 : 0xFF;
  if (p_.rows > 0) {
    if (static_cast<int64_t>(p_.rows) * stride > outputLimit) return CODEC_ERR_MEMORY;
    out->assign(static_cast<size_t>(p_.rows * stride), background);
  }
  int32_t row = 0;
  while ((p_.rows == 0 || row < p_.rows) && !ended_) {
    bool twoD = false;
    if (!StartRow(&twoD)) break;
    cur_.clear();
    codes_ = 0;
    work_ = 0;
    rowStopped_ = false;
    if (twoD) DecodeRow2D();
    else DecodeRow1D();
    if (p_.rows == 0) {
      if (work_ == 0 && ended_) break;
      if ((static_cast<int64_t>(row) + 1) * stride > outputLimit) {
        out->clear();
        return CODEC_ERR_MEMORY;
      }
      out->resize(out->size() + static_cast<size_t>(stride), background);
    }
    Render(out->data() + static_cast<size_t>(row) * static_cast<size_t>(stride));
    std::swap(ref_, cur_);
    ++row;
  }
  if (p_.readTrailingEofb && p_.k < 0 && !ended_) {
    if (p_.encodedByteAlign) in_.AlignToByte();
    if (in_.Remaining() >= 2 * kCcittEolBits && in_.Peek(2 * kCcittEolBits) == (kCcittEolCode << kCcittEolBits | kCcittEolCode)) {
      in_.Skip(2 * kCcittEolBits);
      blockEnded_ = true;
    }
  }
  if (result != nullptr) {
    result->rows = p_.rows > 0 ? p_.rows : row;
    result->consumedBytes = (in_.Position() + 7) / 8;
    result->endOfBlock = blockEnded_;
  }
  return CODEC_OK;
}

}  // namespace

int DecodeCcittRows(const uint8_t* data, size_t length, const CcittDecodeParamsTD& params, int64_t outputLimit,
                    std::vector<uint8_t>* out, CcittDecodeResultTD* result) {
  out->clear();
  if (result != nullptr) *result = CcittDecodeResultTD{};
  if (params.columns < 1 || params.columns > kCcittMaxColumns || params.rows < 0) return CODEC_ERR_MEMORY;
  if (data == nullptr) length = 0;
  ccittDecodes.fetch_add(1, std::memory_order_relaxed);
  CcittDecoder decoder(data, length, params);
  return decoder.Run(outputLimit, out, result);
}

int64_t DecodedCcittCount() { return ccittDecodes.load(std::memory_order_relaxed); }
