#pragma once
// The content-stream interpreter: loads a page's content streams, cuts them
// into tokens, collects operands and hands every operator to its handler.
// The same interpreter runs form XObjects, pattern cells, Type3 glyph
// procedures and appearance streams; only the page level reads several
// streams (the first 64 KB batch at once, then one stream at a time).

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "content/content_bounds.h"
#include "content/content_operands.h"
#include "bytes/status.h"

struct ContentContextTD;
struct ContentRunTD;
struct InterpreterTD;
struct ByteBufferTD;
class PdfValue;

// Page content is loaded in batches of at least this many bytes.
constexpr int32_t kContentBatchBytes = 65536;

// Runs the operators of buffer from position 0. 0, or a failure that ends
// the content: a token-reader, stream visit or load failure, or 5000.
Status InterpretContentStream(ContentContextTD* ctx, ByteBufferTD* buffer);

// A page's /Contents (one stream or an array of them) at the current input
// position: loads and interprets the content.
Status ReadPageContents(ContentContextTD* ctx);
// The same for a /Contents value already parsed: an array of stream
// references, or anything else for the stream `holder` itself.
Status ReadPageContentsValue(ContentContextTD* ctx, const PdfValue& contents, const ObjRefTD& holder);

// The content tokenizer over buffer from *position. Whitespace is NUL, TAB,
// LF, CR and space; ( ) [ ] < > { } are tokens of their own ("<<" and ">>"
// two-character ones); "/" starts a token and ends a regular one; "%" is not
// special. At the end of the buffer the next listed page stream is loaded
// into it (page level only). An empty token means the content is over.
Status ReadContentToken(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, std::string& token);
// The same, also giving where the token starts in the buffer (after any
// refill), so a caller can hand the token back by resetting the position.
Status ReadContentTokenAt(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, std::string& token,
                       int32_t* tokenStart);

// Whether the page's next listed stream can replace buffer (page level only).
bool PageContentFollows(const ContentRunTD& run, const ByteBufferTD* buffer);
// Replaces buffer by the page's next listed stream (a line end appended, as
// the tokenizer's refill does); *position becomes 0. *loaded tells whether
// one came. 0 or the load's failure (the buffer is then empty).
Status LoadNextPageContent(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, bool* loaded);

// What a reader that only passes over a token learns of it.
struct ContentTokenShapeTD {
  int32_t length = 0;  // 0: the content is over
  uint8_t first = 0;
};
// ReadContentTokenAt without copying the token out.
Status PassContentTokenAt(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, ContentTokenShapeTD* shape,
                       int32_t* tokenStart);

// The name under which Do looks an XObject up: during pattern replay "P",
// the digits of the nesting depth from the least significant up, then the name.
std::string XObjectResourceName(const InterpreterTD& interp, const std::string& name);
