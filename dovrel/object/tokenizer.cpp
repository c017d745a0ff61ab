/*
 * Cuts PDF syntax into tokens, delimited blocks and numbers, from either an istream or a byte
 * buffer. Stream tokens and blocks are built one character at a time through ReadStreamChar, with
 * a look-ahead character handed back by UnreadStreamChar; the buffer readers instead advance a
 * position held by the caller, up to an exclusive end. Each reader leaves its source just behind
 * what it consumed, so successive calls continue from there. The text helpers further down work on
 * tokens already cut and share no state with the readers.
 */
#include "object/tokenizer.h"


#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "bytes/char_class.h"
#include "object/decimal_text.h"

namespace {

// Tokens are built in the caller's string; keeping its storage means a reader
// that loops over tokens allocates only when a token outgrows every earlier one.
// No room is reserved ahead: most tokens fit the string's own small buffer,
// and a reader that takes a fresh string for each object header (every form
// draw does) would otherwise allocate for every token.
void PrepareToken(std::string& token) { token.clear(); }

// Stricter than fail(): eofbit alone already counts as unclean.
bool StreamUnclean(const std::istream* stream) { return stream->rdstate() != std::ios_base::goodbit; }

// After the first character of a delimiter token: "<<" and ">>" are one token,
// anything else goes back to the stream.
Status FinishDelimiterToken(std::istream* stream, char first, std::string& token) {
  // When the input ends right after the delimiter the answer is kRead, although token already
  // holds that character.
  char next = 0;
  if (!Ok(ReadStreamChar(stream, &next))) return Status::kRead;
  if (next == first && (first == '<' || first == '>')) {
    token.push_back(next);
    return Status::kOk;
  }
  return UnreadStreamChar(stream);
}

// Low four bits of the character, letters shifted so that 'a'/'A' give 10.
// Applied to any byte, hexadecimal or not, as names are decoded leniently.
unsigned NameNibble(unsigned char c) {
  // 'A' is 0x41, plus 9 is 0x4A, low bits 10; 'f' is 0x66, plus 9 is 0x6F, low bits 15. A letter
  // that is no hex digit still gives a value: 'G' gives 0.
  unsigned v = c;
  if (c > '9') v += 9;
  return v & 0x0F;
}

// Balanced and Literal drop the backslash in front of an escaped delimiter, and Literal also joins
// lines at backslash + CR. LiteralEncrypted leaves all backslashes in place, so the bytes reach
// the caller as they were stored.
enum class BlockMode { Balanced, Literal, LiteralEncrypted };

// Reads a block body. Called after the opening delimiter, nested pairs stay in
// the body and the closing delimiter that balances the block ends it and is
// dropped. Called before it (fromOpening), the body holds both delimiters.
Status ReadDelimitedBlock(std::istream* stream, char open, char close, std::string& body, int64_t limit,
                       BlockMode mode, int32_t* n, bool fromOpening = false) {
  body.clear();
  if (!stream) return Status::kRead;
  // Counts unescaped openings not yet closed. With fromOpening the block's own delimiter is
  // counted too, so its closer is met at depth 1, not 0.
  int64_t depth = 0;
  int64_t backslashRun = 0;  // backslashes directly before the current character, as read
  bool firstChar = true;
  const bool keepBackslashes = mode == BlockMode::LiteralEncrypted;
  auto setLength = [n](size_t length) {
    if (n) *n = static_cast<int32_t>(length);
  };

  for (;;) {
    char c = 0;
    if (!Ok(ReadStreamChar(stream, &c))) return Status::kRead;
    // An odd run escapes the current character, an even one is made of escaped backslashes: in \)
    // the parenthesis is text, in \\) it closes the block.
    const bool escaped = (backslashRun & 1) != 0;
    backslashRun = (c == '\\') ? backslashRun + 1 : 0;
    const bool wasFirst = firstChar;
    firstChar = false;

    if (mode == BlockMode::Literal && c == '\r' && !body.empty() && body.back() == '\\') {
      body.pop_back();  // backslash + CR continues the line
      continue;
    }
    body.push_back(c);

    if (c == open) {
      if (!escaped) {
        ++depth;
      } else if (!keepBackslashes && body.size() >= 2) {
        // The delimiter was just appended, so its backslash is the last byte but one: a\( becomes
        // a(.
        body.erase(body.size() - 2, 1);
      }
    } else if (c == close) {
      if (!escaped) {
        if (depth == 0) {
          if (wasFirst) {
            setLength(0);
            return Status::kOk;
          }
          body.pop_back();
          setLength(body.size());
          return Status::kOk;
        }
        // This closer matches the opening that began the element, so it stays in body and the read
        // ends.
        if (depth == 1 && fromOpening) {
          setLength(body.size() - 1);
          return Status::kOk;
        }
        --depth;
      } else if (!keepBackslashes && body.size() >= 2) {
        body.erase(body.size() - 2, 1);
      }
    }

    // Reaching the limit is not an error: the caller gets kOk with a cut body, and the stream
    // stands inside the block, not after its closer.
    if (static_cast<int64_t>(body.size()) >= limit) {
      setLength(body.size());
      return Status::kOk;
    }
  }
}

// On entry *n can only raise the limit: null or 100 gives 65534, 70000 gives 69999.
int64_t LiteralLimit(const int32_t* n) {
  const int64_t given = n ? *n : 0;
  return (given > 65535 ? given : 65535) - 1;
}

// Value of a decimal text that std::from_chars found out of range: huge when
// its leading digit stands left of the point (after the exponent), else zero.
double OutOfRangeMagnitude(const char* p, const char* end) {
  // std::from_chars reports overflow and underflow with the same error, so the size is judged from
  // the text. For 1e400 there is one integer digit, 1 + 400 is positive and the result is huge;
  // for 0.001e-400 there are two zeros after the point, -2 - 400 is negative and the result is 0.
  bool afterPoint = false;
  bool seenNonZero = false;
  int64_t intDigits = 0;
  int64_t zerosAfterPoint = 0;
  const char* q = p;
  for (; q < end; ++q) {
    if (*q == '.') {
      afterPoint = true;
      continue;
    }
    if (*q < '0' || *q > '9') break;
    if (!seenNonZero) {
      if (*q != '0') {
        seenNonZero = true;
        if (!afterPoint) intDigits = 1;
      } else if (afterPoint) {
        ++zerosAfterPoint;
      }
    } else if (!afterPoint) {
      ++intDigits;
    }
  }
  int64_t exponent = 0;
  if (q < end && (*q == 'e' || *q == 'E')) {
    ++q;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) negative = *q++ == '-';
    for (; q < end && *q >= '0' && *q <= '9'; ++q) {
      // Growth stops once the exponent has reached a thousand million, which keeps any number of
      // digits from overflowing the 64-bit value while its sign still decides the result.
      if (exponent < 1000000000) exponent = exponent * 10 + (*q - '0');
    }
    if (negative) exponent = -exponent;
  }
  const int64_t magnitude = (intDigits > 0 ? intDigits : -zerosAfterPoint) + exponent;
  return magnitude > 0 ? HUGE_VAL : 0.0;
}

}  // namespace

// ---- Stream primitives ----

Status ReadStreamChar(std::istream* stream, char* out) {
  // Cleared up front, so after a failed read the caller sees a NUL and not the previous character.
  if (out) *out = 0;
  if (!stream) return Status::kRead;
  // What istream::get does, without building a sentry for every byte: a
  // stream that is not clean reads nothing, the end marks it failed.
  std::streambuf* buffer = stream->rdbuf();
  if (StreamUnclean(stream) || buffer == nullptr) {
    stream->setstate(std::ios_base::failbit);
    return Status::kRead;
  }
  const std::streambuf::int_type c = buffer->sbumpc();
  if (std::streambuf::traits_type::eq_int_type(c, std::streambuf::traits_type::eof())) {
    stream->setstate(std::ios_base::eofbit | std::ios_base::failbit);
    return Status::kRead;
  }
  if (out) *out = std::streambuf::traits_type::to_char_type(c);
  return Status::kOk;
}

Status UnreadStreamChar(std::istream* stream) {
  if (!stream) return Status::kRead;
  std::streambuf* buffer = stream->rdbuf();
  // A read that met the end has set failbit and consumed nothing, so there is no character to step
  // back over.
  if (!(stream->rdstate() & (std::ios_base::failbit | std::ios_base::badbit)) && buffer) {
    // Stepping back inside the get area is cheap; a file buffer would
    // otherwise drop and refill its whole buffer for every look-ahead.
    if (std::streambuf::traits_type::eq_int_type(buffer->sungetc(), std::streambuf::traits_type::eof())) {
      buffer->pubseekoff(-1, std::ios_base::cur, std::ios_base::in);
    }
  }
  return StreamUnclean(stream) ? Status::kRead : Status::kOk;
}

Status ReadStreamBlock(void* destination, int32_t elementSize, int32_t count, std::istream* stream) {
  if (!stream) return Status::kRead;
  if (elementSize < 0 || count < 0) return Status::kRead;
  // Widened before multiplying: two large int32_t factors would overflow in 32 bits.
  const int64_t total = static_cast<int64_t>(elementSize) * count;
  if (total == 0) return StreamUnclean(stream) ? Status::kRead : Status::kOk;
  if (!destination) return Status::kRead;
  // A short read sets eofbit and failbit, so it answers kRead even though the first bytes have
  // already been written to destination.
  stream->read(static_cast<char*>(destination), static_cast<std::streamsize>(total));
  return StreamUnclean(stream) ? Status::kRead : Status::kOk;
}

void SeekStream(std::istream* stream, int64_t position, int origin) {
  if (!stream) return;
  // Reading refuses a stream with any state bit set, so callers that ran into the end can go on
  // only because seeking clears it. An unknown origin clears the state and moves nothing.
  stream->clear();
  std::streambuf* buffer = stream->rdbuf();
  if (buffer) {
    std::ios_base::seekdir dir = std::ios_base::beg;
    bool known = true;
    switch (origin) {
      case 0: dir = std::ios_base::beg; break;
      case 1: dir = std::ios_base::cur; break;
      case 2: dir = std::ios_base::end; break;
      default: known = false; break;
    }
    if (known) buffer->pubseekoff(static_cast<std::streamoff>(position), dir, std::ios_base::in);
  }
  stream->clear();
}

int64_t TellStream(std::istream* stream) {
  // Only a failed stream has no position here; eofbit alone does not prevent the answer.
  if (!stream || stream->fail() || !stream->rdbuf()) return -1;
  const std::streampos pos = stream->rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
  return static_cast<int64_t>(static_cast<std::streamoff>(pos));
}

// ---- Tokenizers ----

Status ReadStreamToken(std::istream* stream, std::string& token) {
  // Skips white space, comments and slashes, so /Type and Type both give Type and the caller
  // cannot tell a name from a keyword.
  PrepareToken(token);
  char c = 0;
  for (;;) {
    if (!Ok(ReadStreamChar(stream, &c))) return Status::kRead;
    if (c == '%') {
      // A comment runs to the line end; a '/' also ends it and goes with it.
      do {
        if (!Ok(ReadStreamChar(stream, &c))) return Status::kRead;
      } while (c != '\r' && c != '\n' && c != '/');
      continue;
    }
    if (IsTokenWhite(c) || c == '/') continue;
    break;
  }
  token.push_back(c);
  if (IsDelimiter(c)) return FinishDelimiterToken(stream, c, token);
  for (;;) {
    // A token cut off by the end of the input answers kRead, yet its characters are in token: a
    // final "endobj" with nothing behind it is such a case.
    if (!Ok(ReadStreamChar(stream, &c))) return Status::kRead;
    // One white-space character after the token is consumed, while a delimiter goes back. Code
    // that needs the exact byte after a keyword, as ReadStreamData does after "stream", has to
    // step back by one.
    if (c == '\0' || IsTokenWhite(c)) return Status::kOk;
    if (c == '%' || c == '/' || IsDelimiter(c)) return UnreadStreamChar(stream);
    token.push_back(c);
  }
}

// Unlike ReadStreamToken this keeps the slash of a name and does not skip comments.
Status ReadRawToken(std::istream* stream, std::string& token) {
  constexpr size_t kMaxRawToken = 255;
  PrepareToken(token);
  char c = 0;
  do {
    if (!Ok(ReadStreamChar(stream, &c))) return Status::kRead;
  } while (IsTokenWhite(c));
  token.push_back(c);
  if (IsDelimiter(c)) return FinishDelimiterToken(stream, c, token);
  // A longer run is cut at 255 characters with kOk, and its remainder is read as the next token.
  while (token.size() < kMaxRawToken) {
    if (!Ok(ReadStreamChar(stream, &c))) return Status::kRead;
    if (IsTokenWhite(c)) return Status::kOk;
    if (c == '/' || IsDelimiter(c)) return UnreadStreamChar(stream);
    token.push_back(c);
  }
  return Status::kOk;
}

// The terminator is consumed but not stored: "/ab>" with '>' gives "ab". If the input ends first,
// text keeps what was gathered and only the stream's state shows it.
void ReadUntilChar(std::istream* stream, std::string& text, char terminator) {
  text.clear();
  char c = 0;
  do {
    if (!Ok(ReadStreamChar(stream, &c))) return;
  } while (IsTokenWhite(c) || c == '/');
  while (c != terminator) {
    text.push_back(c);
    if (!Ok(ReadStreamChar(stream, &c))) return;
  }
}

// The end of the buffer closes a token normally, where the stream reader would answer kRead. An
// empty token means that nothing but white space and slashes was left, or that the position was
// outside the buffer.
void ReadBufferToken(const uint8_t* bytes, int32_t* position, int32_t end, std::string& token) {
  PrepareToken(token);
  if (!bytes || !position || *position < 0 || *position >= end) return;
  int32_t pos = *position;
  while (pos < end && (IsTokenWhite(static_cast<char>(bytes[pos])) || bytes[pos] == '/')) ++pos;
  if (pos >= end) {
    *position = pos;
    return;
  }
  const char first = static_cast<char>(bytes[pos++]);
  token.push_back(first);
  if (IsDelimiter(first)) {
    if ((first == '<' || first == '>') && pos < end && bytes[pos] == static_cast<uint8_t>(first)) {
      token.push_back(first);
      ++pos;
    }
    *position = pos;
    return;
  }
  while (pos < end) {
    const char c = static_cast<char>(bytes[pos]);
    if (IsTokenWhite(c)) {
      ++pos;
      break;
    }
    if (c == '/' || IsDelimiter(c)) break;
    token.push_back(c);
    ++pos;
  }
  *position = pos;
}

// Differs from ReadBufferToken in that a slash begins a token and is kept, and a bracket or
// parenthesis behind an odd run of backslashes does not end it. So /A/B gives /A, then /B, and
// a\(b is one token with its backslash.
void ReadBufferTokenEscaped(const uint8_t* bytes, int32_t* position, int32_t end, std::string& token) {
  PrepareToken(token);
  if (!bytes || !position || *position < 0 || *position >= end) return;
  int32_t pos = *position;
  while (pos < end) {
    const char c = static_cast<char>(bytes[pos]);
    const bool started = !token.empty();
    switch (c) {
      case '\r':
      case '\n':
        if (IsEscapedAt(bytes, pos)) {  // an escaped line end is dropped wherever it stands
          ++pos;
          continue;
        }
        [[fallthrough]];
      case '\t':
      case ' ':
        // Advanced before the test, so the white space that ends a token is consumed with it.
        ++pos;
        if (started) goto done;
        continue;
      case '(': case ')': case '[': case ']':
        if (!started) {
          token.push_back(c);
          ++pos;
          goto done;
        }
        if (IsEscapedAt(bytes, pos)) {
          token.push_back(c);
          ++pos;
          continue;
        }
        // The position stays on the delimiter, which the next call returns as a token of its own.
        goto done;
      case '/':
        if (started) goto done;
        token.push_back(c);
        ++pos;
        continue;
      case '<': case '>':
        if (started) goto done;
        token.push_back(c);
        ++pos;
        if (pos < end && bytes[pos] == static_cast<uint8_t>(c)) {
          token.push_back(c);
          ++pos;
        }
        goto done;
      case '{': case '}':
        if (started) goto done;
        token.push_back(c);
        ++pos;
        goto done;
      default:
        token.push_back(c);
        ++pos;
        continue;
    }
  }
done:
  *position = pos;
}

// Counts the backslashes directly in front of index, back to the start of the buffer if need be:
// one or three escape the byte, two or four only escape each other. Index 0 has nothing in front
// and is never escaped.
bool IsEscapedAt(const uint8_t* bytes, int32_t index) {
  if (!bytes || index <= 0) return false;
  int32_t run = 0;
  for (int32_t i = index - 1; i >= 0 && bytes[i] == '\\'; --i) ++run;
  return (run & 1) != 0;
}

// On success *position stands behind the keyword and any single white-space byte that ended it.
// Without a match the search normally runs to end.
void FindKeywordInBuffer(const uint8_t* bytes, int32_t* position, int32_t end, const char* keyword,
                         int* found) {
  if (found) *found = 0;
  if (!bytes || !position || !keyword) return;
  // "ET" inside a string must not end a text object, nor "ID" inside an
  // inline image's lookup string end its dictionary: parentheses are counted.
  const bool outsideStringsOnly = std::strcmp(keyword, "ET") == 0 || std::strcmp(keyword, "ID") == 0;
  int64_t depth = 0;
  std::string token;
  while (*position < end) {
    const int32_t before = *position;
    ReadBufferToken(bytes, position, end, token);
    // A negative position makes the token reader return without moving; this stops the loop from
    // spinning on it.
    if (*position <= before) break;
    if (token == "(") {
      // A parenthesis is a token of one byte with nothing consumed after it, so it lies at
      // *position - 1.
      if (!IsEscapedAt(bytes, *position - 1)) ++depth;
    } else if (token == ")") {
      if (!IsEscapedAt(bytes, *position - 1)) --depth;
    }
    // The token reader drops a name's slash: a keyword is no name.
    int32_t start = before;
    bool named = false;
    // Repeats the skip the token reader made from the same place. Only the last skipped byte
    // counts: /ET is a name, whereas a slash, a space and then ET is the keyword.
    while (start < end && (IsTokenWhite(static_cast<char>(bytes[start])) || bytes[start] == '/')) {
      named = bytes[start] == '/';
      ++start;
    }
    if (token == keyword && !named && (!outsideStringsOnly || depth == 0)) {
      if (found) *found = 1;
      break;
    }
  }
}

// ---- Delimited blocks ----

Status ReadBalancedBlock(std::istream* stream, char open, char close, std::string& body) {
  return ReadDelimitedBlock(stream, open, close, body, 1023, BlockMode::Balanced, nullptr);
}

Status ReadDelimitedElement(std::istream* stream, char open, char close, std::string& body) {
  return ReadDelimitedBlock(stream, open, close, body, 1023, BlockMode::Balanced, nullptr, true);
}

Status ReadLiteralStringBody(std::istream* stream, char open, char close, std::string& body, int32_t* n) {
  return ReadDelimitedBlock(stream, open, close, body, LiteralLimit(n), BlockMode::Literal, n);
}

Status ReadLiteralStringBodyEncrypted(std::istream* stream, char open, char close, std::string& body,
                                      int32_t* n) {
  return ReadDelimitedBlock(stream, open, close, body, LiteralLimit(n), BlockMode::LiteralEncrypted, n);
}

// ---- String and number helpers ----

bool StrEqual(const char* a, const char* b) {
  // Null and the empty string compare equal here; TokenEquals, by contrast, matches nothing when
  // its text is null.
  return std::strcmp(a ? a : "", b ? b : "") == 0;
}

bool TokenEquals(const std::string& token, const char* text) {
  return text != nullptr && token == text;
}

int CompareNoCaseN(const char* a, const char* b, int32_t n) {
  // The answer is 0 for a match and 1 for everything else, with no ordering. A count below 1 is no
  // match.
  if (n <= 0 || !a || !b) return 1;
  const size_t count = static_cast<size_t>(n);
  // Both texts need at least n characters: "abc" and "ABC" match for n = 3 but not for n = 4.
  if (strnlen(a, count) < count || strnlen(b, count) < count) return 1;
  for (size_t i = 0; i < count; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return 1;
  }
  return 0;
}

// A test of the character set, not of the form: 1.2.3 passes, while a leading plus, an exponent,
// empty text and a lone minus do not.
bool IsNumberText(const char* text) {
  if (!text) return false;
  const char* p = text;
  if (*p == '-') ++p;
  if (*p == '\0') return false;
  for (; *p; ++p) {
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return false;
  }
  return true;
}

bool IsNumberToken(const std::string& token) {
  return !token.empty() && IsNumberText(token.c_str());
}

int32_t ParseIntegerText(const char* text, int kind) {
  if (!text) return 0;
  uint32_t radix = 10;
  if (kind == 2) radix = 16;
  else if (kind == 3) radix = 8;
  else if (kind == 4) radix = 2;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  bool negative = false;
  // Only decimal text may carry a sign; in the other radixes a minus ends the number at once,
  // giving 0.
  if (radix == 10 && *p == '-') {
    negative = true;
    ++p;
  }
  // Unsigned arithmetic: the value wraps at 32 bits without undefined behaviour.
  uint32_t value = 0;
  for (;; ++p) {
    const int digit = HexDigitValue(*p);
    // Stops at the first character outside the radix, so 12.7 gives 12 and 19 read as octal gives
    // 1.
    if (digit < 0 || static_cast<uint32_t>(digit) >= radix) break;
    value = value * radix + static_cast<uint32_t>(digit);
  }
  // Large values wrap instead of saturating: 4294967295 comes back as -1. ConvertTextToInt clamps
  // instead.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

uint16_t GetUInt16(int byteOrder, const uint8_t* p) {
  if (!p) return 0;
  // Order 1 puts the high byte first: 12 34 (hex) reads as 0x1234, and any other order gives
  // 0x3412.
  if (byteOrder == 1) return static_cast<uint16_t>((p[0] << 8) | p[1]);
  return static_cast<uint16_t>((p[1] << 8) | p[0]);
}

char* CopyCString(char* destination, const char* source, int32_t count) {
  // An empty source returns null and leaves destination as it was, without a terminator being
  // written.
  if (!source || *source == '\0' || !destination) return nullptr;
  if (count <= 0) {
    std::memcpy(destination, source, std::strlen(source) + 1);
    return destination;
  }
  const size_t wanted = static_cast<size_t>(count);
  const size_t available = strnlen(source, wanted);  // never read past the source's end
  std::memcpy(destination, source, available);
  // Exactly count + 1 bytes are written, so destination must hold that many: "ab" with count 5 is
  // two characters and four zeros.
  std::memset(destination + available, 0, wanted - available + 1);
  return destination;
}

char* AppendCString(char* destination, const char* source, int32_t count) {
  (void)count;
  if (destination && source && *source) std::strcat(destination, source);
  return destination;
}

void DropFirstChar(char* text) {
  if (!text || *text == '\0') return;
  // The length of the whole text equals the length of the tail plus its NUL, so the terminator
  // moves along. The ranges overlap, hence memmove.
  std::memmove(text, text + 1, std::strlen(text));
}

void EraseFirstChar(std::string& text) {
  if (!text.empty()) text.erase(0, 1);
}

bool ObjRefEquals(const ObjRefTD* a, const ObjRefTD* b) {
  // A null reference equals nothing, not even another null.
  if (!a || !b) return false;
  return a->objectNumber == b->objectNumber && a->generation == b->generation;
}

ObjRefTD* ClearObjectRef(ObjRefTD* ref) {
  if (ref) {
    ref->objectNumber = 0;
    ref->generation = 0;
  }
  return ref;
}

void DecodeNameEscapes(std::string& name) {
  constexpr size_t kWorkSize = 1024;
  constexpr size_t kMaxDecoded = 256;
  char work[kWorkSize] = {};
  size_t count = 0;
  const size_t length = name.size();
  size_t i = 0;
  while (i < length && count < kMaxDecoded) {
    char c = name[i++];
    if (c == '#') {
      // A marker at the very end is dropped, and one before a character that is no hex digit
      // vanishes while that character stays.
      if (i >= length) break;
      const char marked = name[i++];
      if (HexDigitValue(static_cast<unsigned char>(marked)) >= 0) {
        const unsigned high = NameNibble(static_cast<unsigned char>(marked));
        unsigned low = 0;
        // Only the first digit is checked; the second is taken as it comes. A#42C gives ABC, and a
        // name ending after one digit, as in A#4, gets a low half of 0.
        if (i < length) low = NameNibble(static_cast<unsigned char>(name[i++]));
        work[count++] = static_cast<char>((high << 4) | low);
        continue;
      }
      c = marked;
    }
    // From here the rest is copied undecoded, past the 256-character bound if need be. A comma
    // written as #2C does not come this way, since decoded characters are stored above.
    if (c == ',' || c == '_') {
      // Style suffixes (",Bold", "_Italic") are kept as written; cut to fit the work area.
      const size_t start = i - 1;
      const size_t room = kWorkSize - 1 - count;
      const size_t take = std::min(length - start, room);
      std::memcpy(work + count, name.data() + start, take);
      count += take;
      break;
    }
    work[count++] = c;
  }
  // A decoded #00 ends the name: whatever follows it is cut off.
  name.assign(work, strnlen(work, count));
}

namespace {

// The quick form on NUL-ended text. A second point or an exponent is left
// to the general reader; anything else answers false.
bool ReadPlainDecimal(const char* p, double* value) {
  const char* stop = nullptr;
  double read = 0.0;
  if (!decimal_text::ReadDigits<false>(p, nullptr, &stop, &read)) return false;
  // Without this check 1.5e3 would be taken as 1.5, since the digits end at the exponent.
  if (*stop == '.' || *stop == 'e' || *stop == 'E') return false;
  *value = read;
  return true;
}

}  // namespace

double ConvertTextToDouble(const char* text) {
  if (!text) return 0.0;
  const char* p = text;
  while (IsCWhite(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // The sign is taken by hand because std::from_chars accepts no plus; a second sign makes the
  // text no number, so --5 is 0.
  if (*p == '+' || *p == '-') return 0.0;
  double value = 0.0;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    const char* end = p + std::strlen(p);
    // The hex format of std::from_chars expects no 0x, so reading starts behind it.
    const auto r = std::from_chars(p + 2, end, value, std::chars_format::hex);
    if (r.ec == std::errc::result_out_of_range) value = HUGE_VAL;
    else if (r.ec != std::errc()) value = 0.0;
  } else if (!ReadPlainDecimal(p, &value)) {
    const char* end = p + std::strlen(p);
    const auto r = std::from_chars(p, end, value, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) value = OutOfRangeMagnitude(p, r.ptr);
    else if (r.ec != std::errc()) value = 0.0;
  }
  return negative ? -value : value;
}

int32_t ConvertTextToInt(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (IsCWhite(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // One more than the largest int32_t, so that -2147483648 is still reached exactly. Clamping at
  // each digit also keeps the 64-bit value from overflowing: 3000000000 ends as 2147483647 and
  // -3000000000 as -2147483648.
  constexpr int64_t kCap = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > kCap) value = kCap;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}
