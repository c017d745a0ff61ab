#include "object/text_string_convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// PDFDocEncoding differs from Latin-1 only in these ranges.
constexpr char16_t kDoc18To1F[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kDoc80ToA0[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC};

char16_t PdfDocToUnicode(uint8_t b) {
  if (b >= 0x18 && b <= 0x1F) return kDoc18To1F[b - 0x18];
  if (b >= 0x80 && b <= 0xA0) return kDoc80ToA0[b - 0x80];
  if (b == 0x7F) return 0xFFFD;
  return b;
}

enum class Target { kUtf16Le, kUtf8, kUnknown };

Target TargetFromName(const char* name) {
  if (name == nullptr) return Target::kUnknown;
  static const char* const kUtf16Names[] = {"UTF-16", "UTF-16LE", "ISO-10646-UCS-2", "UCS-2"};
  for (const char* u : kUtf16Names)
    if (std::strcmp(name, u) == 0) return Target::kUtf16Le;
  if (std::strcmp(name, "UTF-8") == 0) return Target::kUtf8;
  return Target::kUnknown;
}

void AppendUnits(const std::vector<char16_t>& units, Target target, std::string* out) {
  if (target == Target::kUtf16Le) {
    for (char16_t u : units) {
      out->push_back(static_cast<char>(u & 0xFF));
      out->push_back(static_cast<char>(u >> 8));
    }
    return;
  }
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // unpaired surrogate
    }
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
}

}  // namespace

int ConvertTextString(std::string* text, FileContextTD* /*ctx*/, int32_t* n, const char* targetEncoding) {
  if (text == nullptr || n == nullptr || *n < 1) return 0;
  const Target target = TargetFromName(targetEncoding);
  const size_t count = std::min(static_cast<size_t>(*n), text->size());
  const auto* in = reinterpret_cast<const uint8_t*>(text->data());
  const bool isDate = count >= 2 && in[0] == 'D' && in[1] == ':';
  // Other targets are left to the full converter; a date is plain ASCII in
  // every 8-bit target, so it is formatted here all the same.
  if (target == Target::kUnknown && !isDate) return 0;

  std::vector<char16_t> units;
  units.reserve(count);
  if (count >= 2 && ((in[0] == 0xFE && in[1] == 0xFF) || (in[0] == 0xFF && in[1] == 0xFE))) {
    const bool bigEndian = in[0] == 0xFE;
    for (size_t i = 2; i + 1 < count; i += 2)
      units.push_back(bigEndian ? static_cast<char16_t>((in[i] << 8) | in[i + 1])
                                : static_cast<char16_t>((in[i + 1] << 8) | in[i]));
  } else if (isDate) {
    // Date: YYYYMMDDHHmmSS becomes YYYY/MM/DD HH:mm:SS; the zone is dropped.
    size_t copied = 0;
    for (size_t i = 2; i < count && copied < 19; ++i) {
      units.push_back(in[i]);
      ++copied;
      const size_t digits = i - 1;  // characters of the date taken so far
      if (copied < 19) {
        if (digits == 4 || digits == 6) {
          units.push_back('/');
          ++copied;
        } else if (digits == 8) {
          units.push_back(' ');
          ++copied;
        } else if (digits == 10 || digits == 12) {
          units.push_back(':');
          ++copied;
        }
      }
    }
  } else {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t b = in[i];
      const char* escape = nullptr;
      switch (b) {
        case 8: escape = "\\b"; break;
        case 9: escape = "\\t"; break;
        case 10: escape = "\\n"; break;
        case 12: escape = "\\f"; break;
        case 13: escape = "\\r"; break;
        default: break;
      }
      if (escape != nullptr) {
        units.push_back(static_cast<char16_t>(escape[0]));
        units.push_back(static_cast<char16_t>(escape[1]));
      } else {
        units.push_back(PdfDocToUnicode(b));
      }
    }
  }

  std::string out;
  if (target == Target::kUnknown) {
    for (char16_t u : units) out.push_back(u < 0x80 ? static_cast<char>(u) : '?');
  } else {
    AppendUnits(units, target, &out);
  }
  *text = std::move(out);
  *n = static_cast<int32_t>(std::min<size_t>(text->size(), INT32_MAX));
  return 0;
}
