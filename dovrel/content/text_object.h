#pragma once
// Text objects: the operators between BT and ET. The text state lives in
// the current graphics state, the text matrix in the working run; every
// show operator hands the working run to the text-showing unit, which
// finishes runs into the page's text-run list.

#include <cstdint>
#include <string>

#include <dovrel/pdf_content.h>  // TxtTD, TextItemTD

#include "bytes/status.h"

struct ContentRunTD;
struct ByteBufferTD;

// What the interpreter keeps between the operators of text objects.
struct TextObjectStateTD {
  int32_t runContinued = 0;    // 1 once a show operator finished a run in this text object
  float carriedOffset = 0.0f;  // what the numbers ending a TJ array add to the next run's start
  int32_t pendingOperand = 0;  // a string or array cut by the end of the content: 1 literal, 2 hex, 3 array
  std::string pendingBytes;    // the cut operand's bytes; inside a text object the last name's text
};

// Run flag: a positioning operator (or a quote operator) came after the
// text object's previous finished run.
constexpr int32_t kRunRepositioned = 0x100;

// Most bytes of name text one operator collects.
constexpr int32_t kTextNameBytes = 256;

// The operands since the last operator of a text object.
struct TextOperandsTD {
  float values[7] = {};        // the first six numbers
  int32_t count = 0;           // every number, also those beyond the sixth
  char name[kTextNameBytes] = {};  // the name operands, unescaped, joined, NUL-terminated
  int32_t nameLength = 0;

  void ClearNumbers() { count = 0; }
  void ClearName() {
    name[0] = '\0';
    nameLength = 0;
  }
};

// Entered just after "BT": runs to "ET" or the end of the content and
// leaves the position after the last token read. 0; 1001 an operator with
// the wrong operands ended it; 7000 an array ran past the data; 5000; or a
// tokenizer failure. The runs finished before a failure stay.
Status InterpretTextObject(ContentRunTD& content, ByteBufferTD* buffer, int32_t* position);

// Resets the working run for a new text object from the graphics state.
void BeginTextObject(ContentRunTD& content, TxtTD* run);
// Tc Tw TL Tf Tr Ts Tz. 1001 for wrong operands or a font not found.
Status SetTextStateInText(ContentRunTD& content, TextItemTD* item, const std::string& op, TextOperandsTD* ops);
// Td TD Tm T*. 1001 for the wrong number of operands.
Status PositionTextOperator(ContentRunTD& content, TextItemTD* item, const std::string& op, TextOperandsTD* ops);
// d i j J M w.
void SetLineStateInText(ContentRunTD& content, TextItemTD* item, const std::string& op, TextOperandsTD* ops);
// g G k K rg RG sc SC scn SCN cs CS gs: device colours; the run takes the state's.
Status SetColorInText(ContentRunTD& content, TextItemTD* item, const std::string& op, TextOperandsTD* ops,
                   ByteBufferTD* buffer, int32_t* position);
// A number (isName 0) into the next slot; a name (without its slash)
// unescaped onto the name text, cut at the buffer's room.
void PushTextOperand(ContentRunTD& content, TextOperandsTD* ops, const std::string& token, int32_t isName);

// Copies source up to its NUL into destination (room for capacity bytes,
// NUL included), decoding \n \r \t \b \f \\ \( \) and one to three octal
// digits. False at a bad escape (what was written stays, terminated).
// *written receives the bytes written.
bool UnescapeNameOperand(char* destination, int32_t capacity, const char* source, int32_t* written);
// Whether the first length bytes (the first byte for 0) are digits, white
// space, "+", "-" or "." up to a "(" or "<".
[[nodiscard]] bool IsNumericText(const char* text, int32_t length);
