#include "text/text_strings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "glyphmor/glyphmor.h"
#include "text/font_types.h"
#include "text/text_bytes.h"
#include "text/text_output.h"
#include "text/text_tables.h"
#include "text/unicode_tables.h"

namespace {

constexpr char kUcs2[] = "ISO-10646-UCS-2";
constexpr size_t kMaxKnownNames = 256;

// Opens a converter and closes it whatever happens after.
class ConverterScope {
 public:
  ConverterScope() = default;
  ~ConverterScope() {
    if (open_) Glyphmor_Close(&block_);
  }
  ConverterScope(const ConverterScope&) = delete;
  ConverterScope& operator=(const ConverterScope&) = delete;

  bool Open(const ConverterTargetTD& target, const char* name) {
    open_ = Glyphmor_Open(&block_, &target, name) == 0;
    return open_;
  }
  bool Select(const ConverterSourceTD& source, const char* name) {
    return Glyphmor_SelectSource(&block_, &source, name) == 0;
  }
  // Converts input into out; false when the converter refused.
  bool Convert(const std::string& input, std::string* out) {
    const int64_t capacity = 4 * static_cast<int64_t>(input.size()) + 10;
    if (capacity > INT32_MAX) return false;
    out->assign(static_cast<size_t>(capacity), '\0');
    block_.input = input.data();
    block_.inputLength = static_cast<int32_t>(input.size());
    block_.output = out->data();
    block_.outputCapacity = static_cast<int32_t>(capacity);
    const int r = Glyphmor_Convert(&block_);
    out->resize(static_cast<size_t>(std::clamp<int32_t>(block_.outputLength, 0, block_.outputCapacity)));
    return r == 0;
  }

 private:
  TextConverterTD block_{};
  bool open_ = false;
};

void CopyLanguage(ConverterTargetTD* target, const std::string& language) {
  const size_t n = std::min(language.size(), sizeof(target->language) - 1);
  std::memcpy(target->language, language.data(), n);
  target->language[n] = '\0';
}

// The target record of a text-string conversion.
ConverterTargetTD TargetRecord(const TextOutputTD& doc) {
  ConverterTargetTD target;
  target.byteOrder = doc.openOptions.converterWord1;
  target.controlFlag = 0;
  CopyLanguage(&target, doc.languageName);
  return target;
}

// Bit 0x40 of the third converter value is handed on once, then cleared.
void TakeControlBit(TextOutputTD& doc, ConverterTargetTD* target) {
  if ((doc.openOptions.converterWord3 & 0x40) == 0) return;
  target->controlFlag = 1;
  doc.openOptions.converterWord3 &= ~0x40;
}

// "D:YYYYMMDDHHmmSS..." -> "YYYY/MM/DD HH:mm:SS" (19 characters at most).
std::string FormatDate(const std::string& bytes) {
  std::string out;
  for (size_t i = 2; i < bytes.size() && out.size() < 19; ++i) {
    out.push_back(bytes[i]);
    const size_t taken = i - 1;
    if (out.size() >= 19) break;
    if (taken == 4 || taken == 6) out.push_back('/');
    else if (taken == 8) out.push_back(' ');
    else if (taken == 10 || taken == 12) out.push_back(':');
  }
  return out;
}

std::string EscapeControls(const std::string& bytes, LineFeeds lineFeeds = LineFeeds::kEscaped) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    switch (c) {
      case 8: out += "\\b"; break;
      case 9: out += "\\t"; break;
      case 10:
        if (lineFeeds == LineFeeds::kKept) out.push_back(c);
        else out += "\\n";
        break;
      case 12: out += "\\f"; break;
      case 13: out += "\\r"; break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

bool StartsWithMark(const std::string& s, uint8_t a, uint8_t b) {
  return s.size() >= 2 && static_cast<uint8_t>(s[0]) == a && static_cast<uint8_t>(s[1]) == b;
}

// Single-byte codes through the working font's tables to UTF-16BE; false
// when nothing went through them (then the bytes are still rewritten).
Status MapThroughFont(const FontTD& font, std::string* bytes, TextTarget target, bool* mapped) {
  OwnedByteBuffer text;
  if (!Ok(AppendByteBuffer(text.get(), bytes->data(), static_cast<int32_t>(bytes->size()))))
    return Status::kNoMemory;
  TxtTD run;
  run.text = text.Release();
  const Status s = MapCodesThroughUnicodeTable(&run, &font, target, mapped);
  // The bytes, however the mapping grew them, go back under the guard.
  text = OwnedByteBuffer(&run.text);
  if (!Ok(s)) return s;
  bytes->assign(reinterpret_cast<const char*>(text->data), static_cast<size_t>(std::max(text->length, 0)));
  return Status::kOk;
}

// A working font for text strings: decoding kind 3 through PDFDocEncoding,
// each byte straight to its character (no internal code between).
void PrepareDocFont(FontTD* font, int32_t decoding) {
  font->decoding = decoding;
  for (size_t code = 0; code < sizeof(font->codeTable); ++code) font->codeTable[code] = static_cast<uint8_t>(code);
  font->unicodeTable = kPdfDocUnicode;
}

// Runs the converter; the prepared bytes stay when it cannot.
void ConvertPrepared(const ConverterTargetTD& target, const char* targetName, const ConverterSourceTD& source,
                     const char* sourceName, std::string* bytes) {
  ConverterScope converter;
  if (!converter.Open(target, targetName)) return;
  if (!converter.Select(source, sourceName)) return;
  std::string out;
  if (converter.Convert(*bytes, &out)) *bytes = std::move(out);
}

}  // namespace

Status ConvertTextString(std::string* text, TextOutputTD& doc, int32_t* n, const char* targetEncoding) {
  if (text == nullptr || n == nullptr || *n < 1) return Status::kOk;
  const std::string target =
      targetEncoding != nullptr && targetEncoding[0] != '\0' ? targetEncoding : doc.encodingName;
  std::string bytes = text->substr(0, std::min(static_cast<size_t>(*n), text->size()));

  FontTD font;
  PrepareDocFont(&font, FONT_DECODING_CODE_TABLE);
  std::string sourceName = doc.encodingName;
  ConverterSourceTD source{1, 0, 1};
  if (StartsWithMark(bytes, 0xFE, 0xFF) || StartsWithMark(bytes, 0xFF, 0xFE)) {
    font.decoding = FONT_DECODING_CMAP;
    sourceName = "UNIJIS-UCS2-H";
    source.byteOrder = static_cast<uint8_t>(bytes[0]) == 0xFE ? 1 : 0;
    bytes.erase(0, 2);
  } else if (bytes.size() >= 2 && bytes[0] == 'D' && bytes[1] == ':') {
    bytes = FormatDate(bytes);
  } else {
    bytes = EscapeControls(bytes);
  }
  ConverterTargetTD targetRecord = TargetRecord(doc);
  TakeControlBit(doc, &targetRecord);
  if (font.decoding == FONT_DECODING_CODE_TABLE) {
    bool mapped = false;
    const Status s = MapThroughFont(font, &bytes, TextTargetFor(target.c_str()), &mapped);
    if (!Ok(s)) return s;
    // The bytes are UTF-16BE now, whether or not a byte went through the tables.
    sourceName = kUcs2;
    source.byteOrder = 1;
  }
  ConvertPrepared(targetRecord, target.c_str(), source, sourceName.c_str(), &bytes);
  *n = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
  *text = std::move(bytes);
  return Status::kOk;
}

namespace {

// The conversion of a field value shared by both forms.
Status ConvertFieldValue(const TextOutputTD& doc, std::string* bytes, const FontTD* font, bool buffered,
                         LineFeeds lineFeeds) {
  // A copy: the field's font may also be a page font, whose tables stay as read.
  FontTD work;
  PrepareDocFont(&work, font != nullptr ? font->decoding : FONT_DECODING_CODE_TABLE);
  std::string sourceName = buffered || font == nullptr ? doc.encodingName : font->encodingName;
  ConverterSourceTD source{1, buffered ? 1 : 0, 1};
  if (StartsWithMark(*bytes, 0xFE, 0xFF) || (!buffered && StartsWithMark(*bytes, 0xFF, 0xFE))) {
    work.decoding = FONT_DECODING_CMAP;
    sourceName = "UNIJIS-UCS2-H";
    source.byteOrder = static_cast<uint8_t>((*bytes)[0]) == 0xFE ? 1 : 0;
    if (buffered) source.byteOrder = 1;
    std::string rest;
    if (!buffered) {
      rest = bytes->substr(2);
    } else {
      // Language escapes (ESC after a 0 byte at an odd count) and two
      // marks of old writers are cleaned up on the way.
      for (size_t i = 2; i < bytes->size(); ++i) {
        const uint8_t b = static_cast<uint8_t>((*bytes)[i]);
        const uint8_t next = i + 1 < bytes->size() ? static_cast<uint8_t>((*bytes)[i + 1]) : 0;
        if (b == 0x1B && rest.size() % 2 == 1 && rest.back() == '\0') {
          rest.pop_back();
          i += 4;
        } else if (b == 0x20 && next == 0x1A) {
          rest += "\x20\x2E";
          ++i;
        } else if (b == 0xFF && next == 0x72) {
          rest += "\xFF\x2D";
          ++i;
        } else {
          rest.push_back(static_cast<char>(b));
        }
      }
    }
    *bytes = std::move(rest);
  } else if (bytes->size() >= 2 && (*bytes)[0] == 'D' && (*bytes)[1] == ':') {
    *bytes = FormatDate(*bytes);
  } else {
    *bytes = EscapeControls(*bytes, lineFeeds);
  }
  const std::string& target = doc.encodingName;
  if (work.decoding == FONT_DECODING_CODE_TABLE) {
    bool mapped = false;
    const Status s = MapThroughFont(work, bytes, TextTargetFor(target.c_str()), &mapped);
    if (!Ok(s)) return s;
    sourceName = kUcs2;
    source.byteOrder = 1;
  }
  ConvertPrepared(TargetRecord(doc), target.c_str(), source, sourceName.c_str(), bytes);
  return Status::kOk;
}

}  // namespace

Status ConvertStringWithFont(const TextOutputTD& doc, char* buffer, int32_t* length, const FontTD* font) {
  if (buffer == nullptr || length == nullptr || *length < 1) return Status::kOk;
  std::string bytes(buffer, static_cast<size_t>(*length));
  const Status s = ConvertFieldValue(doc, &bytes, font, false, LineFeeds::kEscaped);
  if (!Ok(s)) return s;
  const size_t n = std::min<size_t>(bytes.size(), 127);
  std::memcpy(buffer, bytes.data(), n);
  buffer[n] = '\0';
  *length = static_cast<int32_t>(n);
  return Status::kOk;
}

Status ConvertBufferWithFont(const TextOutputTD& doc, ByteBufferTD* buffer, const FontTD* font,
                             LineFeeds lineFeeds) {
  if (buffer == nullptr || buffer->data == nullptr || buffer->length < 1) return Status::kOk;
  std::string bytes(reinterpret_cast<const char*>(buffer->data), static_cast<size_t>(buffer->length));
  const Status s = ConvertFieldValue(doc, &bytes, font, true, lineFeeds);
  if (!Ok(s)) return s;
  if (bytes.size() >= static_cast<size_t>(INT32_MAX)) return Status::kNoMemory;
  if (!Ok(ResetByteBuffer(buffer, static_cast<int32_t>(bytes.size()) + 1))) return Status::kNoMemory;
  if (!Ok(AppendByteBuffer(buffer, bytes.data(), static_cast<int32_t>(bytes.size())))) return Status::kNoMemory;
  buffer->data[buffer->length] = 0;
  return Status::kOk;
}

namespace {

// source (length + its NUL, read as WINDOWS31J) to UTF-16 into destination,
// which holds at least 4 x length + 1 bytes; *length receives the bytes
// written. True when the conversion ran; false leaves the destination
// untouched.
bool ConvertToUtf16(const TextOutputTD& doc, void* destination, const char* source, int32_t* length) {
  if (destination == nullptr || source == nullptr || length == nullptr || *length < 0 ||
      *length > (INT32_MAX - 10) / 4 - 1) {
    return false;
  }
  ConverterTargetTD target;
  target.byteOrder = doc.openOptions.converterWord1;
  ConverterScope converter;
  if (!converter.Open(target, "UTF-16")) return false;
  if (!converter.Select(ConverterSourceTD{0, 0, 1}, "WINDOWS31J")) return false;
  std::string out;
  const bool ok = converter.Convert(std::string(source, static_cast<size_t>(*length) + 1), &out);
  const size_t room = 4 * static_cast<size_t>(*length) + 1;
  const size_t n = std::min(out.size(), room);
  std::memcpy(destination, out.data(), n);
  *length = static_cast<int32_t>(n);
  return ok;
}

}  // namespace

void ConvertNameToUtf16Field(const TextOutputTD& doc, TextTablesTD& text, char16_t* destination,
                             size_t capacityUnits, const char* source) {
  if (destination == nullptr || capacityUnits == 0 || source == nullptr) return;
  // Each byte gives at most one unit: the name is cut to the field first.
  const size_t length = std::min(std::strlen(source), capacityUnits - 1);
  auto put = [destination](const std::u16string& field) {
    std::copy(field.begin(), field.end(), destination);
    destination[field.size()] = 0;
  };
  // Every run carries its font's names: each is converted once, and the
  // one asked for last is at hand without a lookup.
  Utf16NameTD* last = &text.lastUtf16Name;
  if (last->capacityUnits == capacityUnits && last->name.size() == length &&
      std::memcmp(last->name.data(), source, length) == 0) {
    put(last->field);
    return;
  }
  std::pair<size_t, std::string> key(capacityUnits, std::string(source, length));
  auto remember = [last, capacityUnits](const std::string& name, const std::u16string& field) {
    // Unset while it is filled: one half filled (memory ran out) would
    // answer the next lookup of the name with the field of another.
    last->capacityUnits = 0;
    last->name = name;
    last->field = field;
    last->capacityUnits = capacityUnits;
  };
  const auto found = text.utf16Names.find(key);
  if (found != text.utf16Names.end()) {
    put(found->second);
    remember(key.second, found->second);
    return;
  }
  const std::string& cut = key.second;
  std::u16string field;
  std::vector<char16_t> units(4 * length + 8, 0);
  int32_t n = static_cast<int32_t>(length);
  if (!ConvertToUtf16(doc, units.data(), cut.c_str(), &n)) {
    for (size_t i = 0; i < length; ++i) field.push_back(static_cast<uint8_t>(cut[i]));
  } else {
    const size_t got = std::min(static_cast<size_t>(std::max(n, 0)) / 2, capacityUnits - 1);
    for (size_t i = 0; i < got && units[i] != 0; ++i) field.push_back(units[i]);
  }
  put(field);
  remember(cut, field);
  // A document of endless names keeps no endless list.
  if (text.utf16Names.size() >= kMaxKnownNames) text.utf16Names.clear();
  text.utf16Names.emplace(std::move(key), std::move(field));
}

bool EqualNamesNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

void CopyUtf16String(char16_t* destination, size_t capacityUnits, const char16_t* source) {
  if (destination == nullptr || capacityUnits == 0) return;
  size_t i = 0;
  if (source != nullptr) {
    for (; i + 1 < capacityUnits && source[i] != 0; ++i) destination[i] = source[i];
  }
  destination[i] = 0;
}

bool EqualUtf16Strings(const char16_t* a, const char16_t* b) {
  const int32_t n = GetUtf16Length(a, 0);
  return n == GetUtf16Length(b, 0) && (n == 0 || std::memcmp(a, b, static_cast<size_t>(n) * 2) == 0);
}

int32_t GetUtf16Length(const char16_t* text, int32_t inBytes) {
  if (text == nullptr) return 0;
  int32_t n = 0;
  while (text[n] != 0 && n < INT32_MAX / 2) ++n;
  return inBytes == 1 ? n * 2 : n;
}

bool FontAllowsShortOctal(const FontListTD& fonts, int32_t fontIndex) {
  if (fontIndex < 0 || fontIndex >= static_cast<int32_t>(fonts.size())) return false;
  const FontTD* font = fonts[static_cast<size_t>(fontIndex)];
  if (font == nullptr) return false;
  const int32_t kind = font->decoding;
  if (kind == FONT_DECODING_TOUNICODE || kind == FONT_DECODING_STANDARD || kind == FONT_DECODING_CODE_TABLE) return true;
  return kind != 0 && font->orderingKind != 6;
}
