#include "object/value_extent.h"

#include "bytes/char_class.h"

namespace {

bool IsTokenByte(uint8_t c) { return !IsContentWhite(c) && !IsDelimiterOrSlash(c) && c != '%'; }

// Past a literal string whose '(' is at `at`: nested parentheses, each
// backslash taking the byte after it. -1 when the bytes end first.
int64_t LiteralStringEnd(const uint8_t* bytes, int64_t length, int64_t at) {
  int64_t depth = 0;
  for (int64_t i = at; i < length; ++i) {
    const uint8_t c = bytes[i];
    if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i + 1;
    }
  }
  return -1;
}

}  // namespace

int64_t ValueEndInBytes(const uint8_t* bytes, int64_t length) {
  if (bytes == nullptr) return -1;
  int64_t depth = 0;  // open arrays and dictionaries
  int64_t i = 0;
  while (i < length) {
    const uint8_t c = bytes[i];
    if (IsContentWhite(c)) {
      ++i;
      continue;
    }
    if (c == '%') {
      while (i < length && bytes[i] != '\r' && bytes[i] != '\n') ++i;
      continue;
    }
    int64_t end = -1;  // past the token that starts at i
    if (c == '(') {
      end = LiteralStringEnd(bytes, length, i);
    } else if (c == '<' || c == '>') {
      const bool doubled = i + 1 < length && bytes[i + 1] == c;
      if (doubled) {
        depth += c == '<' ? 1 : -1;
        end = i + 2;
      } else if (c == '<') {
        for (int64_t k = i + 1; k < length && end < 0; ++k)
          if (bytes[k] == '>') end = k + 1;
      } else {
        end = i + 1;  // a stray '>' is a token of its own
      }
      if (i + 1 >= length) end = -1;  // "<" or ">" may be half of a pair
    } else if (c == '[' || c == ']' || c == '{' || c == '}') {
      depth += c == '[' ? 1 : (c == ']' ? -1 : 0);
      end = i + 1;
    } else {
      int64_t k = i + 1;
      while (k < length && IsTokenByte(bytes[k])) ++k;
      end = k < length ? k : -1;
    }
    if (end < 0) return -1;
    i = end;
    if (depth <= 0) return i;
  }
  return -1;
}
