/*
 * Reads the code-to-name table that a Type 1 font program declares in its PostScript clear text.
 * The text is cut at "eexec", "/Encoding" is located by plain search, and TokenWalk then hands out
 * the tokens behind it one by one. Either the standard table is copied whole, or a window of the
 * last three tokens picks out the array entries.
 */
#include "text/type1_encoding.h"

#include <string_view>

#include "text/font_program_names.h"

namespace {

bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }
bool IsDelimiter(uint8_t c) { return c == '/' || c == '[' || c == ']' || c == '{' || c == '}' || c == '(' || c == ')' || c == '%'; }

// Tokens of PostScript clear text: a name keeps its "/", comments are passed over.
class TokenWalk {
 public:
  TokenWalk(std::string_view text, size_t at) : text_(text), at_(at) {}

  // An empty view means the end of the text. Otherwise at least one character is consumed, so a
  // caller's loop moves on even at a stray delimiter.
  std::string_view Next() {
    for (;;) {
      while (at_ < text_.size() && IsSpace(static_cast<uint8_t>(text_[at_]))) ++at_;
      if (at_ >= text_.size()) return {};
      if (text_[at_] != '%') break;
      while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
    }
    const size_t start = at_;
    const auto c = static_cast<uint8_t>(text_[at_]);
    if (c != '/' && IsDelimiter(c)) {
      ++at_;
      return text_.substr(start, 1);
    }
    ++at_;
    while (at_ < text_.size() && !IsSpace(static_cast<uint8_t>(text_[at_])) &&
           !IsDelimiter(static_cast<uint8_t>(text_[at_]))) {
      ++at_;
    }
    return text_.substr(start, at_ - start);
  }

 private:
  std::string_view text_;
  size_t at_;
};

// A code 0..255 written as decimal digits; -1 otherwise.
int CodeOf(std::string_view token) {
  // Three digits at most keep the value from overflowing; 256 to 999 are refused at the end.
  if (token.empty() || token.size() > 3) return -1;
  int value = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= 255 ? value : -1;
}

}  // namespace

bool ReadType1Encoding(const uint8_t* data, size_t size, GlyphNamesTD* names) {
  if (data == nullptr) return false;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Only the clear text: the encrypted part begins after "eexec".
  const size_t eexec = text.find("eexec");
  if (eexec != std::string_view::npos) text = text.substr(0, eexec);
  const size_t key = text.find("/Encoding");
  if (key == std::string_view::npos) return false;
  // The 9 is the length of "/Encoding", so the walk starts just behind the key.
  TokenWalk walk(text, key + 9);
  std::string_view token = walk.Next();
  if (token == "StandardEncoding") {
    for (int code = 0; code < 256; ++code) (*names)[code] = kStandardEncodingNames[code] != nullptr ? kStandardEncodingNames[code] : "";
    return true;
  }
  for (auto& name : *names) name.clear();
  // The array ends at the first "def" (or "readonly def") after its entries.
  std::string_view previous[3];
  bool any = false;
  for (; !token.empty() && token != "def"; token = walk.Next()) {
    if (token == "put" && previous[0] == "dup") {
      const int code = CodeOf(previous[1]);
      if (code >= 0 && previous[2].size() > 1 && previous[2][0] == '/') {
        (*names)[code] = std::string(previous[2].substr(1));
        any = true;
      }
    }
    previous[0] = previous[1];
    previous[1] = previous[2];
    previous[2] = token;
  }
  return any;
}
