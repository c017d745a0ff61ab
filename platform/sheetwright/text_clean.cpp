#include "sheetwright/text_clean.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace sheetwright {
namespace {

bool XmlCarries(char32_t c) {
  if (c == 0x9 || c == 0xA || c == 0xD) return true;
  if (c < 0x20) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  if (c == 0xFFFE || c == 0xFFFF) return false;
  return c <= 0x10FFFF;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Copies the units from the first up to the first one that is not
// printable ASCII, at most count, one byte each; answers how many. Four
// units are tried at once: each is below 0x80 when no bit of 0xFF80 is set,
// and then at least 0x20 when adding 0x60 reaches 0x80 (no carry leaves a
// unit below 0x80).
std::size_t CopyPrintableAscii(const char16_t* text, std::size_t count, char* out) {
  constexpr std::uint64_t kHigh = 0xFF80FF80FF80FF80u;
  constexpr std::uint64_t kLift = 0x0060006000600060u;
  constexpr std::uint64_t kSeven = 0x0080008000800080u;
  std::size_t done = 0;
  for (; count - done >= 4; done += 4) {
    std::uint64_t four;
    std::memcpy(&four, text + done, sizeof four);
    if ((four & kHigh) != 0 || ((four + kLift) & kSeven) != kSeven) break;
    for (std::size_t k = 0; k < 4; ++k) out[done + k] = static_cast<char>(text[done + k]);
  }
  while (done < count && text[done] >= 0x20 && text[done] < 0x80) {
    out[done] = static_cast<char>(text[done]);
    ++done;
  }
  return done;
}

}  // namespace

namespace {

// Calls keep(c) for every code point CleanCodePoints keeps; answers the
// UTF-16 units they take.
template <class Keep>
std::size_t ForEachCleanPoint(std::u16string_view text, std::size_t maxUnits, Keep keep) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (!XmlCarries(c)) continue;
    const std::size_t width = c >= 0x10000 ? 2 : 1;
    if (width > maxUnits - units) break;
    units += width;
    keep(c);
  }
  return units;
}

}  // namespace

std::u32string CleanCodePoints(std::u16string_view text, std::size_t maxUnits) {
  std::u32string out;
  ForEachCleanPoint(text, maxUnits, [&](char32_t c) { out.push_back(c); });
  return out;
}

std::size_t CleanUtf8Into(std::u16string_view text, std::size_t maxUnits, std::string& out) {
  // Printable ASCII, most of a sheet's text and every usual font name, is
  // kept as it is, one unit and one byte each: copied straight until the
  // first other unit or the limit, the rest cleaned point by point.
  const std::size_t plainLimit = std::min(text.size(), maxUnits);
  out.resize(plainLimit);
  const std::size_t ascii = CopyPrintableAscii(text.data(), plainLimit, out.data());
  out.resize(ascii);
  if (ascii == text.size()) return ascii;
  return ascii + ForEachCleanPoint(text.substr(ascii), maxUnits - ascii, [&](char32_t c) { AppendUtf8(out, c); });
}

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

std::size_t Utf16Units(std::u32string_view text) {
  std::size_t units = 0;
  for (char32_t c : text) units += c >= 0x10000 ? 2 : 1;
  return units;
}

std::string CleanUtf8(std::u16string_view text, std::size_t maxUnits) {
  std::string out;
  (void)CleanUtf8Into(text, maxUnits, out);
  return out;
}

std::u32string FromUtf8(std::string_view text) {
  // Only our own well-formed UTF-8 comes here.
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (length > text.size() - i) break;
    char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string CutHeaderText(std::string text) {
  if (text.size() > kMaxHeaderBytes) {
    std::size_t cut = kMaxHeaderBytes;
    while (cut > 0 && IsUtf8Continuation(text[cut])) --cut;
    text.resize(cut);
  }
  // An odd run of trailing ampersands ends in a code without its letter.
  std::size_t ampersands = 0;
  while (ampersands < text.size() && text[text.size() - 1 - ampersands] == '&') ++ampersands;
  if (ampersands % 2 == 1) text.pop_back();
  return text;
}

std::string DropPictureCodes(std::string_view text) {
  constexpr std::string_view kPicture = "&[Picture]";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out.push_back(text[i++]);
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '&') {
      out += "&&";
      i += 2;
      if (i < text.size() && text[i] == 'G') out += "\xE2\x80\x8B";  // U+200B
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == 'G') {
      i += 2;
      continue;
    }
    if (text.substr(i, kPicture.size()) == kPicture) {
      i += kPicture.size();
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string HeaderText(std::u16string_view text) { return CutHeaderText(DropPictureCodes(CleanUtf8(text))); }

std::u32string FoldCase(std::u32string_view text) {
  std::u32string out(text);
  for (char32_t& c : out) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) ||
        (c >= 0x410 && c <= 0x42F)) {
      c += 0x20;
    } else if (c >= 0x400 && c <= 0x40F) {
      c += 0x50;
    } else if (c >= 0xFF21 && c <= 0xFF3A) {
      c += 0x20;
    }
  }
  return out;
}

}  // namespace sheetwright
