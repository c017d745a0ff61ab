#pragma once
// Small readers for the value after a dictionary key, the skipping
// operations, and the reader of a stream's raw bytes.

#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"

struct FileContextTD;
struct ByteBufferTD;

// Reads "N G R" or "N G obj" (N only when ref->objectNumber <= 0 on entry).
// Whether one was there; if not, the reference is zeroed and the stream put
// back.
bool ReadObjectRef(std::istream* stream, ObjRefTD* ref);
// The next token when it is a number; otherwise nothing, stream put back.
[[nodiscard]] std::optional<int32_t> ReadIntegerValue(std::istream* stream);
// Reads one token; a number goes to *f (mode 1 and f given) or else to *i.
// "null" and non-numbers leave both untouched. Answers the token read's result.
Status ReadNumberValue(std::istream* stream, float* f, int32_t* i, int mode);
// Reads "[llx lly urx ury]"; on a stream failure the rectangle is zeroed and
// the stream put back where the call began.
std::istream* ReadRectValue(std::istream* stream, PdfRectTD* rect);
// Reads up to maxCount numbers of a (possibly indirect) array on the current
// stream. Always kOk.
Status ReadFloatArray(FileContextTD* ctx, float* values, int32_t maxCount);

// Whether a token skipper stops at "endobj".
enum class EndobjStop { kPass, kStop };

// Token skippers: kOk at the keyword; kNone at "endobj" when asked to stop
// there (or for no keyword); otherwise the read failure.
[[nodiscard]] Status SkipToKeyword(std::istream* stream, const char* keyword, EndobjStop endobj = EndobjStop::kPass);
[[nodiscard]] Status SkipToRawKeyword(std::istream* stream, const char* keyword,
                                      EndobjStop endobj = EndobjStop::kPass);
// Raw tokens until one of the keywords (kOk, token holds it) or "endobj"
// (kNone; also for no keywords); otherwise the read failure.
[[nodiscard]] Status SkipToAnyKeyword(std::istream* stream, std::string& token,
                                      const std::vector<std::string>& keywords);
// Skips one value of the current stream (an indirect reference only as "N G R").
Status SkipDirectValue(FileContextTD* ctx);
// Counts "R" tokens up to the next "]" and puts the stream back.
Status CountArrayReferences(FileContextTD* ctx, int32_t* count);
// Called after the "stream" keyword: steps back onto the line end and skips it.
Status SkipLineEnd(FileContextTD* ctx);
