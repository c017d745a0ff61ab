#include "text/value_skip.h"

#include <string>

#include <dovrel/pdf_result.h>

#include "object/dict_scan.h"
#include "object/tokenizer.h"

int SkipValue(std::istream* in) {
  std::string token;
  int r = ReadRawToken(in, token);
  while (r == PDF_OK && IsRawComment(token)) {
    r = SkipCommentRest(in);
    if (r == PDF_OK) r = ReadRawToken(in, token);
  }
  if (r != PDF_OK) return r;
  if (token == "<<") return SkipDictionary(in);
  if (token == "[") return SkipArray(in);
  if (token == "(") return SkipLiteralString(in);
  if (token == "endobj" || token == "obj" || token == ">>") return DICT_SCAN_END;
  if (token == "<") {
    for (;;) {
      r = ReadRawToken(in, token);
      if (r != PDF_OK) return r;
      if (token == ">") return PDF_OK;
      if (token == "endobj" || token == "obj") return DICT_SCAN_END;
    }
  }
  if (!IsNumberToken(token)) return PDF_OK;
  // A number may begin a reference.
  const int64_t after = TellStream(in);
  std::string generation, keyword;
  if (ReadRawToken(in, generation) == PDF_OK && IsNumberToken(generation) &&
      ReadRawToken(in, keyword) == PDF_OK && keyword == "R") {
    return PDF_OK;
  }
  SeekStream(in, after, 0);
  return PDF_OK;
}
