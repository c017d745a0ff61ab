/*
 * Converts and patches the raw bytes of text runs. Hex strings become bytes, single-byte codes
 * become UTF-16BE through two chained font tables, and a few control units are blanked in place.
 * The functions share no state; TextTargetFor supplies the target that decides whether
 * MapCodesThroughUnicodeTable applies the fixed replacements.
 */
#include "text/text_bytes.h"

#include <cstring>
#include <vector>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "bytes/char_class.h"
#include "text/font_types.h"

namespace {

// Fixed replacements tested on the raw byte, before the code table.
int FixedReplacement(uint8_t b) {
  switch (b) {
    case 0x84: return '-';
    case 0x8A: case 0x92: case 0x95: return '.';
    case 0xAA: case 0xE2: return 'a';
    case 0xDF: return 's';
    case 0xFE: return 't';
    default: return -1;
  }
}

}  // namespace

int32_t HexTextToBytes(const FontTD* font, std::string* out, const char* text, int32_t count) {
  out->clear();
  if (text == nullptr) return 0;
  const bool doubleBackslash = font != nullptr && font->decoding == FONT_DECODING_CODE_TABLE;
  int high = -1;
  bool ended = false;  // characters beyond the text's end count as not digits
  for (int32_t i = 0; i < count; ++i) {
    // From the first NUL on, text is no longer read, so count may exceed its length.
    if (!ended && text[i] == '\0') ended = true;
    const int digit = ended ? -1 : HexDigitValue(static_cast<uint8_t>(text[i]));
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
      continue;
    }
    const char byte = static_cast<char>((high << 4) | digit);
    high = -1;
    // For a code-table font "5C4" gives two 0x5C bytes and drops the 4; the returned size counts
    // both.
    if (byte == '\\' && doubleBackslash) out->push_back('\\');
    out->push_back(byte);
  }
  return static_cast<int32_t>(out->size());
}

bool ContainsSubstring(const std::string& text, const std::string& pattern) {
  return text.find(pattern) != std::string::npos;
}

void BlankControlUnits(ByteBufferTD* buffer) {
  if (buffer == nullptr || buffer->data == nullptr || buffer->length <= 0 || buffer->length % 2 != 0) return;
  for (int32_t i = 0; i + 1 < buffer->length; i += 2) {
    const uint8_t second = buffer->data[i + 1];
    if (buffer->data[i] == 0 && (second == 0x02 || second == 0x07 || second == 0x08 || second == 0x19)) {
      // The high byte is already 0, so 00 07 becomes 00 20.
      buffer->data[i + 1] = 0x20;
    }
  }
}

TextTarget TextTargetFor(const char* encodingName) {
  static const char* const kUnicodeNames[] = {"UTF-16", "UTF-16LE", "UTF-16BE", "ISO-10646-UCS-2", "UCS-2", "UTF-8"};
  if (encodingName == nullptr) return TextTarget::kEightBit;
  for (const char* name : kUnicodeNames) {
    // The match is exact and case-sensitive: "utf-8" counts as eight-bit.
    if (std::strcmp(encodingName, name) == 0) return TextTarget::kUnicode;
  }
  return TextTarget::kEightBit;
}

Status MapCodesThroughUnicodeTable(TxtTD* run, const FontTD* font, TextTarget target, bool* mapped) {
  *mapped = false;
  if (run == nullptr || font == nullptr) return Status::kOk;
  const int32_t n = run->text.length > 0 && run->text.data != nullptr ? run->text.length : 0;
  // Keeps n * 2 within int32_t.
  if (n > INT32_MAX / 2) return Status::kNoMemory;
  std::vector<uint8_t> bytes;
  try {
    // The codes are copied out first because the same buffer is reset and then receives the
    // output.
    bytes.assign(run->text.data, run->text.data + n);
  } catch (...) {
    return Status::kNoMemory;
  }
  if (!Ok(ResetByteBuffer(&run->text, n * 2))) return Status::kNoMemory;
  for (const uint8_t b : bytes) {
    uint32_t value = 0;
    const int fixed = target == TextTarget::kEightBit ? FixedReplacement(b) : -1;
    if (fixed >= 0) {
      value = static_cast<uint32_t>(fixed);
    } else {
      // The code table gives an index into the Unicode table; without a Unicode table the unit is
      // 0, yet the byte still counts as mapped.
      value = font->unicodeTable != nullptr ? font->unicodeTable[font->codeTable[b]] : 0;
      *mapped = true;
    }
    // Ligatures hold two units; both are kept.
    if (value > 0xFFFF) {
      const uint8_t first[2] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>((value >> 16) & 0xFF)};
      if (!Ok(AppendByteBuffer(&run->text, first, 2))) return Status::kNoMemory;
    }
    const uint8_t pair[2] = {static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>(value & 0xFF)};
    if (!Ok(AppendByteBuffer(&run->text, pair, 2))) return Status::kNoMemory;
  }
  return Status::kOk;
}

void SetConverterDescriptorDefaults(uint8_t* descriptor) {
  if (descriptor == nullptr) return;
  // Little-endian words at 276 and 280, so the descriptor needs at least 284 bytes.
  PutUInt32LE(1, descriptor + 276);
  PutUInt32LE(1, descriptor + 280);
}
