/*
 * Splits CMap text into tokens over a byte buffer it does not own. Next skips white space and
 * comments, picks the token kind from the first byte and hands strings to their own reader, which
 * starts just past the opening bracket. They all move one shared position forward and check it
 * against the length, so an unterminated string or comment stops at the end of the data.
 */
#include "resvault/cmap_tokens.h"

namespace resvault {
namespace {

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }

bool IsDelimiter(uint8_t c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Literal strings in CMaps are short names; a longer one is cut here.
constexpr size_t kMaxLiteralBytes = 1024;

}  // namespace

void CMapTokenizer::SkipSpaceAndComments() {
  while (position_ < length_) {
    uint8_t c = data_[position_];
    if (IsSpace(c)) {
      ++position_;
    } else if (c == '%') {
      while (position_ < length_ && data_[position_] != '\n' && data_[position_] != '\r') ++position_;
    } else {
      return;
    }
  }
}

void CMapTokenizer::ReadHexString(CMapTokenTD& token) {
  token.kind = CMapTokenKind::HexString;
  int high = -1;
  while (position_ < length_) {
    uint8_t c = data_[position_++];
    if (c == '>') break;
    int v = HexValue(c);
    // Other bytes are skipped without disturbing a pending high half, so "81 40" reads like
    // "8140".
    if (v < 0) continue;
    ++token.hexDigits;
    token.digits.push_back(static_cast<char>(c));
    if (high < 0) {
      high = v;
    } else {
      token.text.push_back(static_cast<char>(high << 4 | v));
      high = -1;
    }
  }
  // An odd last digit stands for its high half.
  if (high >= 0) token.text.push_back(static_cast<char>(high << 4));
}

void CMapTokenizer::ReadLiteralString(CMapTokenTD& token) {
  token.kind = CMapTokenKind::LiteralString;
  int depth = 0;
  while (position_ < length_) {
    uint8_t c = data_[position_++];
    if (c == '\\') {
      // An escaped byte is taken as it stands and bypasses the depth count, so an escaped
      // parenthesis neither opens nor closes a level.
      if (position_ < length_) c = data_[position_++];
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) break;
      --depth;
    }
    // Bytes past the limit are still consumed, which leaves the position after the closing
    // parenthesis.
    if (token.text.size() < kMaxLiteralBytes) token.text.push_back(static_cast<char>(c));
  }
}

CMapTokenTD CMapTokenizer::Next() {
  CMapTokenTD token;
  SkipSpaceAndComments();
  // A fresh token is of kind End, so further calls at the end keep returning End.
  if (position_ >= length_) return token;
  uint8_t c = data_[position_];
  if (c == '<') {
    if (position_ + 1 < length_ && data_[position_ + 1] == '<') {
      position_ += 2;
      token.kind = CMapTokenKind::Delimiter;
      token.text = "<<";
      return token;
    }
    ++position_;
    ReadHexString(token);
    return token;
  }
  if (c == '>') {
    position_ += (position_ + 1 < length_ && data_[position_ + 1] == '>') ? 2 : 1;
    token.kind = CMapTokenKind::Delimiter;
    token.text = ">>";
    return token;
  }
  if (c == '(') {
    ++position_;
    ReadLiteralString(token);
    return token;
  }
  if (c == '[' || c == ']' || c == '{' || c == '}' || c == ')') {
    ++position_;
    token.kind = CMapTokenKind::Delimiter;
    token.text.assign(1, static_cast<char>(c));
    return token;
  }
  if (c == '/') {
    ++position_;
    token.kind = CMapTokenKind::Name;
  } else {
    token.kind = CMapTokenKind::Keyword;
  }
  while (position_ < length_) {
    uint8_t b = data_[position_];
    // Delimiters were handled above, so a keyword takes at least one byte and Next moves forward;
    // a slash alone gives an empty name.
    if (IsSpace(b) || IsDelimiter(b)) break;
    token.text.push_back(static_cast<char>(b));
    ++position_;
  }
  return token;
}

}  // namespace resvault
