#pragma once
// The content-stream interpreter: loads a page's content streams, cuts them
// into tokens, collects operands and hands every operator to its handler.
// The same interpreter runs form XObjects, pattern cells, Type3 glyph
// procedures and appearance streams; only the page level reads several
// streams (the first 64 KB batch at once, then one stream at a time).

#include <cstdint>
#include <string>

struct DocContextTD;
struct ByteBufferTD;

// Page content is loaded in batches of at least this many bytes.
constexpr int32_t kContentBatchBytes = 65536;
// A token this long ends the run.
constexpr int32_t kMaxContentToken = 32767;
constexpr int32_t kOperandSlots = 9;
constexpr int32_t kOperandSlotBytes = 256;

// The operands collected before an operator: numbers in slots 0 upwards and
// the last name operand (without its slash) in the name slot.
struct OperandAreaTD {
  char slots[kOperandSlots][kOperandSlotBytes] = {};
  char name[kOperandSlotBytes] = {};
  char lastName[256] = {};  // the stream's last name operand or unrecognised operator; "Do" falls back on it
  int32_t count = 0;    // numbers met; above kOperandSlots the operator is skipped
  int32_t spoiled = 0;  // a malformed operand was met: the next operator is skipped

  void ClearNumbers();  // count 0, slots emptied, spoiled cleared
  void Clear();         // numbers and name
  // Stores a number token in the next slot; counts it in any case. A token
  // that does not fit its slot spoils the operator.
  void PushNumber(const std::string& token);
  bool Overflowed() const { return count > kOperandSlots || spoiled != 0; }
};

// Runs the operators of buffer from position 0. 0, or a failure that ends
// the content: a token-reader, stream visit or load failure, or 5000.
int InterpretContentStream(DocContextTD* ctx, ByteBufferTD* buffer);

// A ValueReaderFn for a page's /Contents (one stream or an array of them)
// at the current input position: loads and interprets the content.
int ReadPageContents(DocContextTD* ctx);


// The content tokenizer over buffer from *position. Whitespace is NUL, TAB,
// LF, CR and space; ( ) [ ] < > { } are tokens of their own ("<<" and ">>"
// two-character ones); "/" starts a token and ends a regular one; "%" is not
// special. At the end of the buffer the next listed page stream is loaded
// into it (page level only). An empty token means the content is over.
int ReadContentToken(DocContextTD* ctx, ByteBufferTD* buffer, int32_t* position, std::string& token);
// The same, also giving where the token starts in the buffer (after any
// refill), so a caller can hand the token back by resetting the position.
int ReadContentTokenAt(DocContextTD* ctx, ByteBufferTD* buffer, int32_t* position, std::string& token,
                       int32_t* tokenStart);

// The name under which Do looks an XObject up: during pattern replay "P",
// the digits of the nesting depth from the least significant up, then the name.
std::string XObjectResourceName(const DocContextTD* ctx, const std::string& name);

// The operators handed to the path interpreter.
bool IsPathOperator(const char* op);
// An optional "-" then one or more of digits and ".".
bool IsContentNumber(const std::string& token);

// Text-to-number conversion of an operand slot: the longest valid leading
// number, 0 when none.
float OperandFloat(const char* slot);
int32_t OperandInt(const char* slot);
