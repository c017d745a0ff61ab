/*
 * Walks the bytes of a string operand, either collecting them with escapes resolved or only
 * finding where it ends. Both walks start after the opening delimiter at depth 0 and share one
 * nesting rule. They have to consume the same bytes for the same input, since array scanning
 * passes over strings with one and showing text reads them with the other.
 */
#include "content/string_operand.h"

#include "text/text_strings.h"

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// Follows the nesting of the string's delimiters; true at the closing one
// that ends the string.
inline bool EndsString(char c, char open, char close, int32_t& depth) {
  // For a(b)c) the depth goes to 1 at the inner opener and back to 0 at its closer; the last
  // closer meets depth 0 and ends the string, leaving a(b)c.
  if (c == open) {
    depth += 1;
  } else if (c == close) {
    if (depth == 0) return true;
    depth -= 1;
  }
  return false;
}

}  // namespace

int ReadStringOperand(const FontListTD& fonts, int32_t fontIndex, const char* data, char open, char close,
                      std::string* out, int32_t* position, int32_t end) {
  out->clear();
  // Nothing is consumed here: the position stays as it was and the output is empty.
  if (data == nullptr || *position < 0) return 0;
  int32_t p = *position;
  int32_t depth = 0;
  int shortOctal = -1;  // asked of the font only when needed
  while (p < end) {
    // Plain bytes are taken a run at a time.
    const int32_t plain = p;
    while (p < end && data[p] != '\\' && data[p] != open && data[p] != close) ++p;
    if (p > plain) out->append(data + plain, static_cast<size_t>(p - plain));
    if (p >= end) break;
    const char c = data[p];
    if (c == '\\') {
      // A backslash as the last available byte has nothing to escape and is kept as it stands.
      if (p + 1 >= end) {
        out->push_back(c);
        p += 1;
        break;
      }
      const char e = data[p + 1];
      p += 2;
      switch (e) {
        case 'n': out->push_back('\n'); continue;
        case 'r': out->push_back('\r'); continue;
        case 't': out->push_back('\t'); continue;
        case 'b': out->push_back('\b'); continue;
        case 'f': out->push_back('\f'); continue;
        case '\\': out->push_back('\\'); continue;
        case '\n':
        case '\r': continue;  // line continuation
        default: break;
      }
      // An escaped delimiter is kept without its backslash and does not count towards the nesting.
      if (e == open || e == close) {
        out->push_back(e);
        continue;
      }
      if (IsOctal(e)) {
        int value = e - '0';
        int digits = 1;
        // For \101 the value runs 1, 8, 65, which gives the letter A. A fourth digit would be an
        // ordinary byte, and \777 is 511, cut to 255.
        while (digits < 3 && p < end && IsOctal(data[p])) {
          value = value * 8 + (data[p] - '0');
          p += 1;
          digits += 1;
        }
        if (digits == 3) {
          out->push_back(static_cast<char>(value & 0xFF));
        } else {
          // The answer is kept for the rest of the string. When the font refuses short escapes,
          // the digits are consumed but add no byte.
          if (shortOctal < 0) shortOctal = FontAllowsShortOctal(fonts, fontIndex) ? 1 : 0;
          if (shortOctal == 1) out->push_back(static_cast<char>(value & 0xFF));
        }
        continue;
      }
      out->push_back('\\');
      out->push_back(e);
      continue;
    }
    p += 1;
    // Tested before the byte is stored, so inner closers are kept and the final one is not.
    if (EndsString(c, open, close, depth)) break;
    out->push_back(c);
  }
  *position = p;
  return static_cast<int>(out->size());
}

int32_t SkipStringOperand(const char* data, char open, char close, int32_t position, int32_t end) {
  if (data == nullptr || position < 0) return position;
  int32_t p = position;
  int32_t depth = 0;
  while (p < end) {
    const char c = data[p];
    if (c == '\\') {
      // This equals end, the same place the reading walk stops at for a trailing backslash.
      if (p + 1 >= end) return p + 1;
      const char e = data[p + 1];
      p += 2;
      // Only an octal escape takes more than its two bytes.
      if (IsOctal(e)) {
        // Counting starts at 1 because the first digit was already passed with the backslash; at
        // most two more belong to the escape.
        for (int digits = 1; digits < 3 && p < end && IsOctal(data[p]); ++digits) p += 1;
      }
      continue;
    }
    p += 1;
    if (EndsString(c, open, close, depth)) break;
  }
  return p;
}
