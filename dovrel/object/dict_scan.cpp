/*
 * Moves the stream past literal strings and comments byte by byte, so brackets and names inside
 * them are not read as tokens.
 */
#include "object/dict_scan.h"

#include <cstdint>

#include "object/tokenizer.h"

Status SkipLiteralString(std::istream* in) {
  int64_t depth = 1;
  bool escaped = false;
  for (;;) {
    char c = 0;
    const Status r = ReadStreamChar(in, &c);
    if (!Ok(r)) return r;
    if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return Status::kOk;
    }
  }
}

Status SkipCommentRest(std::istream* in) {
  char c = 0;
  // Steps back one byte, since a line end already taken would make the loop eat the next line.
  SeekStream(in, -1, 1);
  Status r = ReadStreamChar(in, &c);
  while (Ok(r) && c != '\r' && c != '\n') r = ReadStreamChar(in, &c);
  return r;
}

bool IsRawComment(const std::string& token) { return !token.empty() && token[0] == '%'; }
