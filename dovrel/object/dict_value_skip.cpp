/*
 * Reads a value's first raw token and picks from it how to reach the value's end: by nested
 * skipping, by reading to the closing mark, or by stopping at once. A number needs reading ahead,
 * because it may begin a reference, and BareStreamMark undoes that when it does not.
 */
#include "object/dict_value_skip.h"

#include <cstdint>
#include <string>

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

Status SkipDictValue(std::istream* in) {
  std::string token;
  Status r = ReadRawToken(in, token);
  while (Ok(r) && IsRawComment(token)) {
    r = SkipCommentRest(in);
    if (Ok(r)) r = ReadRawToken(in, token);
  }
  if (!Ok(r)) return r;
  if (token == "<<") return SkipDictionary(in);
  if (token == "[") return SkipArray(in);
  if (token == "(") return SkipLiteralString(in);
  // The value is missing here, and the token that shows it has been consumed.
  if (token == "endobj" || token == "obj" || token == ">>") return Status::kNone;
  if (token == "<") {
    for (;;) {
      r = ReadRawToken(in, token);
      if (!Ok(r)) return r;
      if (token == ">") return Status::kOk;
      if (token == "endobj" || token == "obj") return Status::kNone;
    }
  }
  if (!IsNumberToken(token)) return Status::kOk;
  // A number may begin a reference.
  BareStreamMark mark(in);
  // For "12 0 R" the mark is kept; for "12 /Next" the second token is no number, so the stream
  // returns to just after 12.
  std::string generation, keyword;
  if (Ok(ReadRawToken(in, generation)) && IsNumberToken(generation) &&
      Ok(ReadRawToken(in, keyword)) && keyword == "R") {
    mark.Keep();
  }
  return Status::kOk;
}
