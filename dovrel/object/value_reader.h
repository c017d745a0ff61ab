#pragma once
// Small readers for the value after a dictionary key, the skipping
// operations, and the reader of a stream's raw bytes.

#include <cstdint>
#include <istream>
#include <optional>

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
// Reads up to maxCount numbers of a (possibly indirect) array on the current
// stream. Always kOk.
Status ReadFloatArray(FileContextTD* ctx, float* values, int32_t maxCount);

// Whether a token skipper stops at "endobj".
enum class EndobjStop { kPass, kStop };

// Token skipper: kOk at the keyword; kNone at "endobj" when asked to stop
// there (or for no keyword); otherwise the read failure.
[[nodiscard]] Status SkipToKeyword(std::istream* stream, const char* keyword, EndobjStop endobj = EndobjStop::kPass);
// Skips one value of the current stream (an indirect reference only as "N G R").
Status SkipDirectValue(FileContextTD* ctx);
// Called after the "stream" keyword: steps back onto the line end and skips it.
Status SkipLineEnd(FileContextTD* ctx);
