#pragma once
// Tokens of the CMap (PostScript) syntax: names, strings, numbers and
// keywords, with comments and white space skipped.

#include <cstddef>
#include <cstdint>
#include <string>

namespace resvault {

enum class CMapTokenKind { End, Name, HexString, LiteralString, Keyword, Delimiter };

struct CMapTokenTD {
  CMapTokenKind kind = CMapTokenKind::End;
  std::string text;  // name without "/", string bytes (hex decoded), keyword or delimiter
  int32_t hexDigits = 0;  // hexadecimal digits of a HexString
  std::string digits;     // those digits as written
};

class CMapTokenizer {
 public:
  CMapTokenizer(const uint8_t* data, size_t length) : data_(data), length_(length) {}
  // Reads the next token; End at the end of the data.
  CMapTokenTD Next();
  size_t position() const { return position_; }
  // Goes back to a position an earlier call reported.
  void Rewind(size_t position) { position_ = position < length_ ? position : length_; }

 private:
  void SkipSpaceAndComments();
  void ReadHexString(CMapTokenTD& token);
  void ReadLiteralString(CMapTokenTD& token);

  const uint8_t* data_;
  size_t length_;
  size_t position_ = 0;
};

}  // namespace resvault
