/*
 * Rewrites escape sequences in string bodies by building a new string from the first n bytes and
 * swapping it in, so bytes beyond n are dropped. The two literal forms share one walk that differs
 * by a flag; the UTF-16 form has its own, since there the byte position decides what counts as an
 * escape.
 */
#include "object/string_unescape.h"

#include <algorithm>

namespace {

// Both literal walks share this; `full` adds octal and \b.
void UnescapeLiteral(std::string* text, int32_t* n, bool full) {
  if (text == nullptr || n == nullptr) return;
  // A negative count becomes 0 and one beyond the text becomes its size, so the indexing below
  // stays inside.
  const int32_t count = std::clamp<int32_t>(*n, 0, static_cast<int32_t>(std::min<size_t>(text->size(), INT32_MAX)));
  const std::string& in = *text;
  std::string out;
  out.reserve(static_cast<size_t>(count));
  int32_t i = 0;
  while (i < count) {
    const char c = in[static_cast<size_t>(i)];
    // A backslash that is the last counted byte has nothing to escape and is copied as it is.
    if (c != '\\' || i + 1 >= count) {
      out.push_back(c);
      ++i;
      continue;
    }
    const char e = in[static_cast<size_t>(i) + 1];
    switch (e) {
      case 'n': out.push_back('\n'); i += 2; continue;
      case 'r': out.push_back('\r'); i += 2; continue;
      case 't': out.push_back('\t'); i += 2; continue;
      case 'f': out.push_back('\f'); i += 2; continue;
      case '(': case ')': case '\\': out.push_back(e); i += 2; continue;
      case '\n':
        // Continuation: the backslash, the LF and a CR right after it vanish.
        i += 2;
        if (i < count && in[static_cast<size_t>(i)] == '\r') ++i;
        continue;
      case '\r': i += 2; continue;
      default: break;
    }
    if (full && e == 'b') {
      out.push_back('\b');
      i += 2;
      continue;
    }
    if (full && e >= '0' && e <= '7') {
      // Up to three octal digits: \101 gives 65, \18 gives byte 1 and leaves the 8 as text, and
      // \777 (511) is masked to 255.
      int value = 0;
      int j = i + 1;
      for (int digits = 0; digits < 3 && j < count; ++digits, ++j) {
        const char d = in[static_cast<size_t>(j)];
        if (d < '0' || d > '7') break;
        value = value * 8 + (d - '0');
      }
      out.push_back(static_cast<char>(value & 0xFF));
      i = j;
      continue;
    }
    out.push_back(c);
    out.push_back(e);
    i += 2;
  }
  *text = std::move(out);
  *n = static_cast<int32_t>(text->size());
}

}  // namespace

void UnescapeLiteralString(std::string* text, int32_t* n) { UnescapeLiteral(text, n, true); }

void UnescapeLiteralBasic(std::string* text, int32_t* n) { UnescapeLiteral(text, n, false); }

void UnescapeUtf16String(std::string* text, int32_t* n) {
  if (text == nullptr || n == nullptr) return;
  const std::string& in = *text;
  const size_t size = in.size();
  const size_t count = static_cast<size_t>(std::clamp<int64_t>(*n, 0, static_cast<int64_t>(size)));
  auto at = [&](size_t k) -> char { return k < size ? in[k] : '\0'; };
  std::string out;
  out.reserve(count);
  size_t i = 0;
  while (i < count) {
    const char c = in[i];
    // Position is counted in the input, so the low byte of a big-endian 00 5C stays. A match drops
    // the backslash and keeps the letter itself, not a control character.
    if (c == '\\' && i % 2 == 0) {
      const char e = at(i + 1);
      if (e == '\\' || e == 'r' || e == 'n' || e == 'f') {
        out.push_back(e);
        i += 2;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  *text = std::move(out);
  *n = static_cast<int32_t>(text->size());
}
