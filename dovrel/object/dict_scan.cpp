#include "object/dict_scan.h"

#include <dovrel/pdf_result.h>

#include "object/file_context.h"
#include "object/object_locator.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"

int SkipLiteralString(std::istream* in) {
  int64_t depth = 1;
  bool escaped = false;
  for (;;) {
    char c = 0;
    const int r = ToPdfResult(ReadStreamChar(in, &c));
    if (r != PDF_OK) return r;
    if (escaped) {
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return PDF_OK;
    }
  }
}

int SkipCommentRest(std::istream* in) {
  char c = 0;
  SeekStream(in, -1, 1);
  int r = ToPdfResult(ReadStreamChar(in, &c));
  while (r == PDF_OK && c != '\r' && c != '\n') r = ToPdfResult(ReadStreamChar(in, &c));
  return r;
}

bool IsRawComment(const std::string& token) { return !token.empty() && token[0] == '%'; }

namespace {

// Passes over nested values until `close` balances the opening already read.
int SkipNested(std::istream* in, const char* open, const char* close) {
  int64_t depth = 1;
  std::string token;
  for (;;) {
    int r = ToPdfResult(ReadRawToken(in, token));
    if (r != PDF_OK) return r;
    if (IsRawComment(token)) {
      r = SkipCommentRest(in);
      if (r != PDF_OK) return r;
    } else if (token == open) {
      ++depth;
    } else if (token == close) {
      if (--depth == 0) return PDF_OK;
    } else if (token == "(") {
      r = SkipLiteralString(in);
      if (r != PDF_OK) return r;
    } else if (token == "endobj" || token == "obj") {
      return DICT_SCAN_END;  // the object ends inside the value
    }
  }
}

}  // namespace

int SkipArray(std::istream* in) { return SkipNested(in, "[", "]"); }

int SkipDictionary(std::istream* in) { return SkipNested(in, "<<", ">>"); }

int NextDictKey(std::istream* in, DictScanTD* scan, std::string& token) {
  for (;;) {
    int r = ToPdfResult(ReadRawToken(in, token));
    if (r != PDF_OK) return r;
    if (IsRawComment(token)) {
      r = SkipCommentRest(in);
      if (r != PDF_OK) return r;
      continue;
    }
    if (token == "endobj" || token == "obj" || token == "stream") return DICT_SCAN_END;
    if (token == "<<") {
      ++scan->depth;
      scan->started = true;
      continue;
    }
    if (!scan->started) {
      // A body that is not a dictionary ("null", a number, ...) has no keys.
      return DICT_SCAN_END;
    }
    if (token == ">>") {
      if (--scan->depth <= 0) return DICT_SCAN_END;
      continue;
    }
    if (token == "(") {
      r = SkipLiteralString(in);
      if (r != PDF_OK) return r;
      continue;
    }
    const bool topLevel = scan->depth == 1 && scan->arrayDepth == 0;
    if (token == "[") {
      if (topLevel && scan->reportArrays) return DICT_SCAN_TOKEN;
      ++scan->arrayDepth;
      continue;
    }
    if (token == "]") {
      if (scan->arrayDepth > 0) --scan->arrayDepth;
      continue;
    }
    if (topLevel && token.size() > 1 && token[0] == '/') return DICT_SCAN_TOKEN;
  }
}

int ReadReferenceArray(std::istream* in, std::vector<ObjRefTD>* refs, size_t maxCount) {
  for (;;) {
    ObjRefTD ref{};
    if (!ReadObjectRef(in, &ref) || ref.objectNumber <= 0) break;
    if (refs->size() < maxCount) refs->push_back(ref);
  }
  return SkipArray(in);
}

int ReadIntegerCallback(FileContextTD* ctx, void* value) {
  std::string token;
  const int r = ToPdfResult(ReadStreamToken(ctx->reading.input, token));
  if (r != PDF_OK) return r;
  if (!IsNumberToken(token)) return 1;
  *static_cast<int32_t*>(value) = ConvertTextToInt(token.c_str());
  return PDF_OK;
}

int ReadParentReference(std::istream* in, ObjRefTD* parent) {
  *parent = ObjRefTD{};
  DictScanTD scan;
  std::string token;
  for (;;) {
    const int r = NextDictKey(in, &scan, token);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    if (token == "/Parent") {
      if (!ReadObjectRef(in, parent) || parent->objectNumber <= 0) *parent = ObjRefTD{};
      return PDF_OK;
    }
  }
}
