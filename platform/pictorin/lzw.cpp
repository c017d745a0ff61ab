/*
 * Decodes LZW data in the PDF and GIF forms with one shared loop. Each entry point describes its
 * form in an LzwForm; RunLzw then pulls codes from a CodeReader, rebuilds the encoder's string
 * table and appends the strings to an LzwOutput. These helpers live for one call, so calls share
 * no state. Whatever was decoded before a bad code, the output limit or the end of the data still
 * goes to the caller, who then owns the block.
 */
#include "pictorin/lzw.h"

#include <cstdlib>
#include <cstring>

namespace qvgs {
namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxCodeLength = 12;

// The string table: every code is a prefix code plus one last byte.
struct LzwTable {
  int16_t prefix[kMaxCodes];
  uint8_t suffix[kMaxCodes];
  uint8_t first[kMaxCodes];
  uint16_t size[kMaxCodes];

  // Only the 256 roots are filled in; other entries stay uninitialised until Add, so a code must
  // be checked against next before it is looked up. Adding starts at clear code + 2, so the roots
  // below the clear code are never overwritten and a clear needs no rebuild.
  LzwTable() {
    for (int c = 0; c < 256; ++c) {
      prefix[c] = -1;
      suffix[c] = first[c] = static_cast<uint8_t>(c);
      size[c] = 1;
    }
  }
  void Add(int code, int previous, uint8_t last) {
    prefix[code] = static_cast<int16_t>(previous);
    suffix[code] = last;
    first[code] = first[previous];
    size[code] = static_cast<uint16_t>(size[previous] + 1);
  }
};

// Output block grown by doubling, never beyond the limit.
class LzwOutput {
 public:
  explicit LzwOutput(int32_t limit) : limit_(limit < 1 ? kLzwDefaultOutputLimit : limit) {}
  ~LzwOutput() { std::free(data_); }

  int64_t Length() const { return length_; }

  // Writes the string of `code`; false when it does not fit the limit or
  // memory runs out.
  bool PutString(const LzwTable& table, int code) {
    const int n = table.size[code];
    if (!Reserve(n)) return false;
    uint8_t* end = data_ + length_ + n;
    // The chain runs from the last byte to the first, so the string is written backwards from its
    // end. The -1 prefix of a root stops the walk.
    for (int c = code; c >= 0; c = table.prefix[c]) *--end = table.suffix[c];
    length_ += n;
    return true;
  }

  void Truncate(int64_t n) {
    if (n < length_) length_ = n;
  }

  void Release(uint8_t** outBlock, int32_t* outLength) {
    *outLength = static_cast<int32_t>(length_);
    if (length_ == 0) {
      std::free(data_);
      *outBlock = nullptr;
    } else {
      *outBlock = data_;
    }
    // Ownership has passed on, so the destructor must find null here.
    data_ = nullptr;
    length_ = capacity_ = 0;
  }

 private:
  bool Reserve(int n) {
    const int64_t need = length_ + n;
    if (need > limit_) return false;
    if (need <= capacity_) return true;
    int64_t size = capacity_ > 0 ? capacity_ * 2 : 4096;
    if (size < need) size = need;
    if (size > limit_) size = limit_;
    auto* block = static_cast<uint8_t*>(std::realloc(data_, static_cast<size_t>(size)));
    // A failed realloc leaves data_ valid, so the bytes decoded so far survive.
    if (block == nullptr) return false;
    data_ = block;
    capacity_ = size;
    return true;
  }

  int64_t limit_;
  uint8_t* data_ = nullptr;
  int64_t length_ = 0;
  int64_t capacity_ = 0;
};

// Reads codes from a byte string, most or least significant bit first.
class CodeReader {
 public:
  CodeReader(const uint8_t* bytes, int32_t length, bool msbFirst)
      : bytes_(bytes), totalBits_(static_cast<int64_t>(length) * 8), msbFirst_(msbFirst) {}

  bool HasBits(int n) const { return bitPos_ + n <= totalBits_; }
  int64_t BitPos() const { return bitPos_; }

  // Does no bounds check: HasBits(n) must have answered true first. Bytes 0x80 0x00 read as 9
  // bits, most significant first, give 256; 0x04 read as 3 bits, least significant first, gives 4.
  int Read(int n) {
    int value = 0;
    for (int i = 0; i < n; ++i, ++bitPos_) {
      const uint8_t byte = bytes_[bitPos_ >> 3];
      const int bit = msbFirst_ ? (byte >> (7 - (bitPos_ & 7))) & 1 : (byte >> (bitPos_ & 7)) & 1;
      if (msbFirst_) {
        value = (value << 1) | bit;
      } else {
        value |= bit << i;
      }
    }
    return value;
  }

 private:
  const uint8_t* bytes_;
  int64_t totalBits_;
  int64_t bitPos_ = 0;
  bool msbFirst_;
};

// Rounds down to the byte holding the bit, while BytesUsed rounds up to count a byte begun: bit 18
// gives 2 here and 3 there.
int32_t ByteOf(int64_t bitPos) { return static_cast<int32_t>(bitPos / 8); }
int32_t BytesUsed(int64_t bitPos) { return static_cast<int32_t>((bitPos + 7) / 8); }

// One LZW run shared by both forms. Answers the bytes used.
struct LzwForm {
  bool msbFirst;
  int clearCode;
  int minCodeLength;  // code length after a clear
  int earlyChange;    // 1: the code length grows one code early
  int64_t maxOutput;  // stop once this many bytes were produced; -1 none
};

int32_t RunLzw(const uint8_t* bytes, int32_t length, const LzwForm& form, int32_t outputLimit,
               uint8_t** outBlock, int32_t* outLength) {
  *outBlock = nullptr;
  *outLength = 0;
  if (bytes == nullptr || length <= 0) return 0;

  LzwTable table;
  LzwOutput out(outputLimit);
  CodeReader reader(bytes, length, form.msbFirst);
  const int endCode = form.clearCode + 1;
  int codeLength = form.minCodeLength;
  int next = form.clearCode + 2;
  int previous = -1;
  int32_t used = length;  // the data ran out without an end code

  while (reader.HasBits(codeLength)) {
    const int64_t codeStart = reader.BitPos();
    const int code = reader.Read(codeLength);
    if (code == form.clearCode) {
      codeLength = form.minCodeLength;
      next = form.clearCode + 2;
      previous = -1;
      continue;
    }
    if (code == endCode) {
      used = BytesUsed(reader.BitPos());
      break;
    }
    if (previous < 0) {
      // Only a root can come first after a clear, and it adds no entry, there being no previous
      // string to extend.
      if (code >= form.clearCode || !out.PutString(table, code)) {
        used = ByteOf(codeStart);
        break;
      }
    } else if (code < next) {
      if (!out.PutString(table, code)) {
        used = ByteOf(codeStart);
        break;
      }
      // A full table takes no more entries, but decoding goes on with 12-bit codes until a clear.
      if (next < kMaxCodes) table.Add(next++, previous, table.first[code]);
    } else if (code == next && next < kMaxCodes) {
      // The code is the one this very step defines: the previous string plus that string's own
      // first byte. In the PDF form 97 then 258 gives "a" then "aa". Add must precede PutString,
      // which reads the new entry.
      table.Add(next++, previous, table.first[previous]);
      if (!out.PutString(table, code)) {
        used = ByteOf(codeStart);
        break;
      }
    } else {
      used = ByteOf(codeStart);  // a code not yet in the table
      break;
    }
    // With earlyChange 1 the length goes from 9 to 10 bits when next reaches 511, without it at
    // 512.
    if (previous >= 0 && next + form.earlyChange >= (1 << codeLength) && codeLength < kMaxCodeLength)
      ++codeLength;
    previous = code;
    if (form.maxOutput > 0 && out.Length() >= form.maxOutput) {
      out.Truncate(form.maxOutput);
      used = BytesUsed(reader.BitPos());
      break;
    }
  }
  out.Release(outBlock, outLength);
  return used;
}

}  // namespace

int32_t DecodePdfData2(const uint8_t* bytes, int32_t length, uint8_t** outBlock, int32_t* outLength,
                       int32_t earlyChange, int32_t outputLimit, int32_t most) {
  const LzwForm form{true, 256, 9, earlyChange != 0 ? 1 : 0, most > 0 ? most : -1};
  return RunLzw(bytes, length, form, outputLimit, outBlock, outLength);
}

int32_t DecodeGifDataBuf(const uint8_t* bytes, int32_t length, int32_t columns, int32_t rows,
                         int32_t minCodeSize, uint8_t** outBlock, int32_t* outLength,
                         int32_t outputLimit) {
  if (minCodeSize < 2 || minCodeSize > 8) minCodeSize = 8;
  const int64_t pixels = columns > 0 && rows > 0 ? static_cast<int64_t>(columns) * rows : -1;
  // The bytes must be one continuous code stream; GIF's sub-block length bytes would be read as
  // codes.
  const LzwForm form{false, 1 << minCodeSize, minCodeSize + 1, 0, pixels};
  return RunLzw(bytes, length, form, outputLimit, outBlock, outLength);
}

void freeMem(uint8_t** block) {
  if (block == nullptr || *block == nullptr) return;
  std::free(*block);
  *block = nullptr;
}

}  // namespace qvgs
