#pragma once
// Small readers for the value after a dictionary key, the skipping
// operations, and the reader of a stream's raw bytes.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include <dovrel/pdf_basic_types.h>

struct FileContextTD;
struct ByteBufferTD;

// Reads "N G R" or "N G obj" (N only when ref->objectNumber <= 0 on entry).
// 0 when found; otherwise 1 with the reference zeroed and the stream put back.
int ReadObjectRef(std::istream* stream, ObjRefTD* ref);
// 0 and *value when the next token is a number; otherwise 1, stream put back.
int ReadIntegerValue(std::istream* stream, int32_t* value);
// Reads one token; a number goes to *f (mode 1 and f given) or else to *i.
// "null" and non-numbers leave both untouched. Answers the token read's result.
int ReadNumberValue(std::istream* stream, float* f, int32_t* i, int mode);
// Reads "[llx lly urx ury]"; on a stream failure the rectangle is zeroed and
// the stream put back where the call began.
std::istream* ReadRectValue(std::istream* stream, PdfRectTD* rect);
// Reads up to maxCount numbers of a (possibly indirect) array on the current
// stream. Always 0.
int ReadFloatArray(FileContextTD* ctx, float* values, int32_t maxCount);

// Whether a token skipper stops at "endobj".
enum class EndobjStop { kPass, kStop };

// Token skippers: 0 at the keyword; 1 at "endobj" when asked to stop there;
// otherwise the read failure.
int SkipToKeyword(std::istream* stream, const char* keyword, EndobjStop endobj = EndobjStop::kPass);
int SkipToRawKeyword(std::istream* stream, const char* keyword, EndobjStop endobj = EndobjStop::kPass);
// Raw tokens until one of the keywords (0, token holds it) or "endobj" (1).
int SkipToAnyKeyword(std::istream* stream, std::string& token, const std::vector<std::string>& keywords);
// Skips one value of the current stream (an indirect reference only as "N G R").
int SkipDirectValue(FileContextTD* ctx);
// Counts "R" tokens up to the next "]" and puts the stream back.
int CountArrayReferences(FileContextTD* ctx, int32_t* count);
// Called after the "stream" keyword: steps back onto the line end and skips it.
int SkipLineEnd(FileContextTD* ctx);
