#pragma once
// Reading PDF syntax: stream primitives, the tokenizers, delimited-block
// readers and the small string and number helpers every reader shares.
// Readers answer a Status; kRead means the stream failed or ended.

#include <cstdint>
#include <istream>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "bytes/float_convert.h"  // ConvertDoubleToFloat, for the readers of numbers
#include "bytes/status.h"

// ---- Stream primitives (any seekable std::istream, CMemoryStream included) ----
// Reads one byte into *out (0 when nothing could be read).
Status ReadStreamChar(std::istream* stream, char* out);
// Steps the read position one byte back.
Status UnreadStreamChar(std::istream* stream);
// Reads elementSize * count bytes; kRead on a short read or a bad size.
Status ReadStreamBlock(void* destination, int32_t elementSize, int32_t count, std::istream* stream);
// origin: 0 start, 1 current, 2 end. Clears the state before and after.
void SeekStream(std::istream* stream, int64_t position, int origin);
// Read position, or -1 when the stream is failed or bad.
int64_t TellStream(std::istream* stream);

// ---- Tokenizers ----
// Names come without their '/'; '%' comments are skipped.
Status ReadStreamToken(std::istream* stream, std::string& token);
// Names keep their '/'; no comments; at most 255 characters per token.
Status ReadRawToken(std::istream* stream, std::string& token);
// Skips leading whitespace and '/', then collects up to the terminator (consumed).
void ReadUntilChar(std::istream* stream, std::string& text, char terminator);
// In-memory tokenizers over bytes[*position .. end).
void ReadBufferToken(const uint8_t* bytes, int32_t* position, int32_t end, std::string& token);
void ReadBufferTokenEscaped(const uint8_t* bytes, int32_t* position, int32_t end, std::string& token);
// Whether an odd run of backslashes stands directly before bytes[index].
bool IsEscapedAt(const uint8_t* bytes, int32_t index);
// Scans tokens for keyword; *found = 1 and *position just after it when found.
void FindKeywordInBuffer(const uint8_t* bytes, int32_t* position, int32_t end, const char* keyword,
                         int* found);

// ---- Delimited blocks (called just after the opening delimiter) ----
// Nested pairs stay in the body; the delimiter that closes the block ends it
// and is not part of the body. A closing delimiter as the very first character
// stays as the whole body (an empty string), with length 0.
// At most 1,023 characters; the backslash of an escaped delimiter is removed.
Status ReadBalancedBlock(std::istream* stream, char open, char close, std::string& body);
// The same, called just before the opening delimiter: the body holds the
// whole balanced element with both delimiters (and any whitespace before it).
Status ReadDelimitedElement(std::istream* stream, char open, char close, std::string& body);
// At most max(*n, 65535) - 1 characters; backslash + CR is a line continuation.
// *n receives the number of characters before the closing delimiter.
Status ReadLiteralStringBody(std::istream* stream, char open, char close, std::string& body, int32_t* n);
// Like ReadLiteralStringBody but keeps every backslash (decrypted and unescaped later).
Status ReadLiteralStringBodyEncrypted(std::istream* stream, char open, char close, std::string& body,
                                      int32_t* n);

// ---- String and number helpers ----
bool StrEqual(const char* a, const char* b);
[[nodiscard]] bool TokenEquals(const std::string& token, const char* text);
// 0 when the first n characters match ignoring case; 1 otherwise (also n <= 0,
// a null string, or a string shorter than n).
int CompareNoCaseN(const char* a, const char* b, int32_t n);
// Optional '-' then one or more of digits and '.'.
bool IsNumberText(const char* text);
[[nodiscard]] bool IsNumberToken(const std::string& token);
// kind 2 hex, 3 octal, 4 binary, otherwise decimal with an optional '-'; wraps at 32 bits.
int32_t ParseIntegerText(const char* text, int kind);
// byteOrder 1: big-endian, otherwise little-endian.
uint16_t GetUInt16(int byteOrder, const uint8_t* p);
// Copies count bytes (the whole string when count is 0) and terminates;
// null, and nothing written, when the source is null or empty.
char* CopyCString(char* destination, const char* source, int32_t count);
// Appends the whole source when both exist and the source is not empty.
char* AppendCString(char* destination, const char* source, int32_t count);
void DropFirstChar(char* text);
void EraseFirstChar(std::string& text);
bool ObjRefEquals(const ObjRefTD* a, const ObjRefTD* b);
ObjRefTD* ClearObjectRef(ObjRefTD* ref);
// Decodes '#xx' escapes of a name in place (at most 256 decoded bytes; a part
// from the first ',' or '_' on is kept as it stands).
void DecodeNameEscapes(std::string& name);

// Locale-independent text-to-number conversions with the C runtime's atof /
// atoi meaning: leading whitespace, the longest valid prefix, 0 when none.
double ConvertTextToDouble(const char* text);
// Out-of-range integers saturate at the int32 limits.
int32_t ConvertTextToInt(const char* text);
