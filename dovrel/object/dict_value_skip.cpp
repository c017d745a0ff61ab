#include "object/dict_value_skip.h"

#include <cstdint>
#include <string>

#include <dovrel/pdf_result.h>

#include "object/dict_scan.h"
#include "object/tokenizer.h"

namespace {

// Puts a bare stream back where it stood unless the tokens read since make
// what the caller wanted.
class BareStreamMark {
 public:
  explicit BareStreamMark(std::istream* in) : in_(in), position_(TellStream(in)) {}
  ~BareStreamMark() {
    if (!kept_ && position_ >= 0) SeekStream(in_, position_, 0);
  }
  BareStreamMark(const BareStreamMark&) = delete;
  BareStreamMark& operator=(const BareStreamMark&) = delete;
  void Keep() { kept_ = true; }

 private:
  std::istream* in_;
  int64_t position_;
  bool kept_ = false;
};

}  // namespace

int SkipDictValue(std::istream* in) {
  std::string token;
  int r = ToPdfResult(ReadRawToken(in, token));
  while (r == PDF_OK && IsRawComment(token)) {
    r = SkipCommentRest(in);
    if (r == PDF_OK) r = ToPdfResult(ReadRawToken(in, token));
  }
  if (r != PDF_OK) return r;
  if (token == "<<") return SkipDictionary(in);
  if (token == "[") return SkipArray(in);
  if (token == "(") return SkipLiteralString(in);
  if (token == "endobj" || token == "obj" || token == ">>") return DICT_SCAN_END;
  if (token == "<") {
    for (;;) {
      r = ToPdfResult(ReadRawToken(in, token));
      if (r != PDF_OK) return r;
      if (token == ">") return PDF_OK;
      if (token == "endobj" || token == "obj") return DICT_SCAN_END;
    }
  }
  if (!IsNumberToken(token)) return PDF_OK;
  // A number may begin a reference.
  BareStreamMark mark(in);
  std::string generation, keyword;
  if (Ok(ReadRawToken(in, generation)) && IsNumberToken(generation) &&
      Ok(ReadRawToken(in, keyword)) && keyword == "R") {
    mark.Keep();
  }
  return PDF_OK;
}
