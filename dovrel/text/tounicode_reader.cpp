// ToUnicode CMaps: the stream a font names and the bfchar and bfrange
// mappings it holds.

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "object/file_context.h"
#include "object/graphics_stream_reader.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/tokenizer.h"
#include "resvault/cmap_tokens.h"
#include "text/cid_font_reader.h"
#include "text/font_types.h"
#include "text/font_stream_cache.h"
#include "text/text_bounds.h"

namespace {

using resvault::CMapTokenizer;
using resvault::CMapTokenKind;
using resvault::CMapTokenTD;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;  // the tokenizer keeps hexadecimal digits only
}

// The digits of a hexadecimal string as one value, most significant first
// (digits beyond 32 bits push the first ones out); an empty string counts
// as four digits.
uint32_t HexNumber(const CMapTokenTD& token, uint8_t* digitCount) {
  uint32_t value = 0;
  for (char c : token.digits) value = value << 4 | static_cast<uint32_t>(HexValue(c));
  const size_t n = token.digits.empty() ? 4 : std::min<size_t>(token.digits.size(), 255);
  *digitCount = static_cast<uint8_t>(n);
  return value;
}

// A destination string cut into values of four digits (a shorter tail is a
// value of its own; an empty string gives one 0).
std::vector<uint32_t> HexUnits(const CMapTokenTD& token) {
  std::vector<uint32_t> units;
  uint32_t value = 0;
  size_t inUnit = 0;
  for (char c : token.digits) {
    value = value << 4 | static_cast<uint32_t>(HexValue(c));
    if (++inUnit == 4) {
      units.push_back(value);
      value = 0;
      inUnit = 0;
    }
  }
  if (inUnit > 0 || units.empty()) units.push_back(value);
  return units;
}

class ToUnicodeParser {
 public:
  ToUnicodeParser(const uint8_t* data, size_t length, std::vector<ToUnicodeEntryTD>& out)
      : tokens_(data, length), out_(out) {}

  void Run() {
    int64_t count = 0;
    for (CMapTokenTD token = tokens_.Next(); token.kind != CMapTokenKind::End; token = tokens_.Next()) {
      if (token.kind != CMapTokenKind::Keyword) continue;
      if (token.text == "beginbfchar" || token.text == "beginbfrange") {
        // A block without a positive count ends the map.
        if (count <= 0) break;
        ReadBlock(count, token.text == "beginbfrange");
      } else if (token.text == "endcmap") {
        break;
      } else if (IsNumberText(token.text.c_str())) {
        count = ConvertTextToInt(token.text.c_str());
      }
    }
  }

 private:
  // Reads at most `count` entries, and only while the stream holds them: a
  // block ends at anything that cannot begin an entry (its end keyword
  // among them), which the main loop then reads.
  void ReadBlock(int64_t count, bool ranges) {
    for (int64_t k = 0; k < count; ++k) {
      const size_t before = tokens_.position();
      CMapTokenTD source = tokens_.Next();
      if (source.kind != CMapTokenKind::HexString) {
        tokens_.Rewind(before);
        return;
      }
      if (!(ranges ? ReadRange(source) : ReadChar(source))) return;
    }
  }

  bool ReadChar(const CMapTokenTD& source) {
    const size_t before = tokens_.position();
    CMapTokenTD destination = tokens_.Next();
    if (destination.kind != CMapTokenKind::HexString) {
      tokens_.Rewind(before);
      return false;
    }
    ToUnicodeEntryTD entry;
    entry.sourceCode = static_cast<uint16_t>(HexNumber(source, &entry.sourceDigits));
    entry.count = 1;
    entry.destinations = HexUnits(destination);
    entry.firstDestination = entry.destinations.front();
    out_.push_back(std::move(entry));
    return true;
  }

  bool ReadRange(const CMapTokenTD& low) {
    size_t before = tokens_.position();
    CMapTokenTD high = tokens_.Next();
    if (high.kind != CMapTokenKind::HexString) {
      tokens_.Rewind(before);
      return false;
    }
    ToUnicodeEntryTD entry;
    uint8_t highDigits = 0;
    const uint32_t lowCode = HexNumber(low, &entry.sourceDigits);
    const uint32_t highCode = HexNumber(high, &highDigits);
    entry.sourceCode = static_cast<uint16_t>(lowCode);
    const uint64_t span = highCode >= lowCode ? static_cast<uint64_t>(highCode) - lowCode + 1 : 0;
    before = tokens_.position();
    CMapTokenTD destination = tokens_.Next();
    if (destination.kind == CMapTokenKind::Delimiter && destination.text == "[") {
      entry.arrayFlag = 1;
      for (;;) {
        const size_t at = tokens_.position();
        CMapTokenTD value = tokens_.Next();
        if (value.kind == CMapTokenKind::Delimiter && value.text == "]") break;
        if (value.kind != CMapTokenKind::HexString) {
          tokens_.Rewind(at);  // a cut array ends the entry
          break;
        }
        uint8_t digits = 0;
        if (entry.destinations.size() < span) entry.destinations.push_back(HexNumber(value, &digits));
      }
      if (!entry.destinations.empty()) entry.firstDestination = entry.destinations.front();
    } else if (destination.kind == CMapTokenKind::HexString) {
      uint8_t digits = 0;
      entry.firstDestination = HexNumber(destination, &digits);
    } else {
      tokens_.Rewind(before);
      return false;
    }
    if (span > kMaxRangeCodes) return true;  // refused; the block reads on
    // Sources stay within 16 bits: a range never wraps past 0xFFFF.
    entry.count = static_cast<int32_t>(std::min<uint64_t>(span, 0x10000u - entry.sourceCode));
    out_.push_back(std::move(entry));
    return true;
  }

  CMapTokenizer tokens_;
  std::vector<ToUnicodeEntryTD>& out_;
};

}  // namespace

Status ParseToUnicodeCMap(FontTD* font, int32_t length, const uint8_t* data) {
  if (font == nullptr || data == nullptr || length <= 0) return Status::kOk;
  // Parsed beside what the font holds (usually none), then put in its place.
  std::vector<ToUnicodeEntryTD> entries;
  Status r = Status::kOk;
  try {
    entries = font->toUnicode.entries();
    ToUnicodeParser(data, static_cast<size_t>(length), entries).Run();
  } catch (const std::bad_alloc&) {
    r = Status::kNoMemory;  // whatever was read stays, sorted below
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ToUnicodeEntryTD& a, const ToUnicodeEntryTD& b) { return a.sourceCode < b.sourceCode; });
  try {
    font->toUnicode = std::move(entries);
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  return r;
}

Status ReadToUnicodeStream(FileContextTD* ctx, FontTD* font, const ResolvedValue& value, FontStreamCacheTD* streams) {
  if (font == nullptr) return Status::kOk;
  if (value.unreached()) return value.reach();
  // e.g. /Identity-H, or a dictionary in place: no stream of its own.
  if (value.reference().objectNumber <= 0) return Status::kOk;
  const FontStreamCacheTD::Key key{value.reference().objectNumber, value.reference().generation};
  // A font whose entries are still empty takes a stream's mappings as
  // another font parsed them (parsing sorts what the font already held).
  const bool shared = streams != nullptr && font->toUnicode.empty();
  try {
    if (shared && streams->toUnicode.count(key) != 0) {
      const std::shared_ptr<const std::vector<ToUnicodeEntryTD>>& parsed = streams->toUnicode.at(key);
      if (parsed != nullptr) font->toUnicode.Share(parsed);
      return Status::kOk;
    }
  } catch (const std::bad_alloc&) {
    font->toUnicode.clear();
    return Status::kNoMemory;
  }
  OwnedByteBuffer data;
  StreamBodyTD walk;
  // One byte past the bound tells a map that outgrows it.
  const int32_t most = FontStreamBytesLeft(ctx, kFontCMapMostBytes);
  const Status r = ReadStreamBody(ctx, *value, data.get(), &walk, true, most + 1);
  if (!Ok(r)) return r;
  // Past its bound or the document's work the map reads as one that cannot be read.
  if (walk.atData && Ok(walk.dataResult) && (!ChargeFontStreamBytes(ctx, data->length) || data->length > most)) {
    walk.dataResult = Status::kRead;
    data.Reset();
  }
  Status parsed = Status::kOk;
  if (walk.atData && Ok(walk.dataResult) && data->length > 0) parsed = ParseToUnicodeCMap(font, data->length, data->data);
  // Only a complete parse is kept for other fonts.
  if (shared && Ok(parsed)) {
    try {
      ++streams->decoded;
      streams->toUnicode.emplace(key, font->toUnicode.empty() ? nullptr : font->toUnicode.shared());
    } catch (const std::bad_alloc&) {
      // Not kept: the next font parses the stream itself.
    }
  }
  return parsed;
}
