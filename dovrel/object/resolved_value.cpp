/*
 * Reads a value at the current stream position, in place or behind a reference, and hands it to a
 * callback or turns it into bytes. ReadResolvedValue, ReadResolvedValueWith and ReadTextString
 * first try for a reference and, when they find one, read inside an ObjectVisit. The three string
 * readers share ReadStringRaw, which finds the delimiters and decrypts; they then undo escapes
 * and, for converted text, change the encoding. They share the one stream in ctx->reading.input,
 * so where it stands after a call matters as much as the result.
 */
#include "object/resolved_value.h"

#include "bytes/char_class.h"

#include <dovrel/pdf_result.h>

#include <algorithm>
#include <cstring>

#include "decode/security_handler.h"
#include "object/file_context.h"
#include "object/object_decryption.h"
#include "object/object_locator.h"
#include "object/object_visit.h"
#include "object/string_unescape.h"
#include "object/text_string_convert.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"

namespace {

// Longest hex body ReadStringBytes takes (the literal reader's own limit).
constexpr int32_t kHexBytesBodyLimit = 0;  // max(0, 65535) - 1 characters

// The identity and stream position around one visit of a referenced object.

// Reads "N G R" at the current position. True with *ref set for a reference;
// otherwise the stream is back where it was.
bool ReadReference(FileContextTD* ctx, ObjRefTD* ref) {
  const int64_t start = TellStream(ctx->reading.input);
  *ref = ObjRefTD{0, 0};
  ReadObjectRef(ctx->reading.input, ref);
  // Object number 0 stands for no reference, which is why ref is zeroed before the call.
  if (ref->objectNumber > 0) return true;
  if (start >= 0) SeekStream(ctx->reading.input, start, 0);
  return false;
}


ObjRefTD IdentityOf(const FileContextTD* ctx, const ObjRefTD* identity) {
  return identity != nullptr ? *identity : ctx->file.infoRef;
}

// How a string value was read.
enum class StringKind { kNone, kLiteral, kHex };

// Reads one string value (the shared first steps of the three readers).
// literalLimit: n of the literal reader (0 for the default 65,534 characters);
// wideHex: hex body read by the literal reader (65,534 characters) instead of
// the balanced-block reader (1,023). *decryptFailed is set when the handler
// could not decrypt; the raw token is then delivered.
Status ReadStringRaw(FileContextTD* ctx, const ObjRefTD* identity, int32_t literalLimit, bool wideHex,
                     std::string* bytes, StringKind* kind, bool* decryptFailed) {
  // The outputs are reset first, so a failed token read leaves no bytes, kNone and no decryption
  // failure behind.
  bytes->clear();
  *kind = StringKind::kNone;
  *decryptFailed = false;
  std::string token;
  Status r = ReadStreamToken(ctx->reading.input, token);
  if (!Ok(r)) return r;
  const ObjRefTD id = IdentityOf(ctx, identity);
  const bool encrypted = StringsAreEncrypted(ctx);

  if (token == "(") {
    *kind = StringKind::kLiteral;
    // n goes in as the limit and comes back as the length that the resize below uses.
    int32_t n = literalLimit;
    r = encrypted ? ReadLiteralStringBodyEncrypted(ctx->reading.input, '(', ')', *bytes, &n)
                  : ReadLiteralStringBody(ctx->reading.input, '(', ')', *bytes, &n);
    if (!Ok(r)) return r;
    // The clamp lets resize only shorten the text: a negative n gives an empty string, and an n
    // above the size changes nothing.
    bytes->resize(static_cast<size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(bytes->size()))));
    if (encrypted && !bytes->empty()) {
      std::string sealed = "(" + *bytes + ")";
      r = DecryptStringToken(ctx, ctx->security.encryptInfo, id, sealed);
      // kSyntax is kept as a flag so that the caller can still deliver the bytes; any other
      // failure ends the read here.
      if (r == Status::kSyntax) *decryptFailed = true;
      else if (!Ok(r)) return r;
      *bytes = std::move(sealed);
    }
    return Status::kOk;
  }

  if (token == "<") {
    *kind = StringKind::kHex;
    std::string body;
    if (wideHex) {
      int32_t n = kHexBytesBodyLimit;
      r = ReadLiteralStringBody(ctx->reading.input, '<', '>', body, &n);
      if (!Ok(r)) return r;
      body.resize(static_cast<size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(body.size()))));
    } else {
      r = ReadBalancedBlock(ctx->reading.input, '<', '>', body);
      if (!Ok(r)) return r;
      if (body == ">") body.clear();  // "<>": the block reader keeps a lone closing '>'
    }
    if (encrypted && !body.empty()) {
      // Both outcomes of the decryption return from this block: a further pass through
      // DecodeHexStringBody would take decrypted bytes that happen to look like hex digits for
      // digits.
      std::string sealed = "<" + body + ">";
      r = DecryptStringToken(ctx, ctx->security.encryptInfo, id, sealed);
      if (r == Status::kSyntax) {
        *decryptFailed = true;
        *bytes = std::move(sealed);
        return Status::kOk;
      }
      if (!Ok(r)) return r;
      *bytes = std::move(sealed);  // the handler decoded the digits itself
      return Status::kOk;
    }
    int32_t n = static_cast<int32_t>(std::min<size_t>(body.size(), INT32_MAX));
    DecodeHexStringBody(bytes, body, &n);
    return Status::kOk;
  }
  return Status::kOk;  // not a string: no bytes
}

int32_t Count(const std::string& s) { return static_cast<int32_t>(std::min<size_t>(s.size(), INT32_MAX)); }

// Zeroes the destination and copies at most min(limit, capacity) bytes.
int32_t CopyOut(const std::string& bytes, uint8_t* destination, int32_t capacity, int32_t limit) {
  if (destination == nullptr || capacity <= 0) return 0;
  std::memset(destination, 0, static_cast<size_t>(capacity));
  // The smallest of the three wins: 300 bytes with a capacity of 512 and a limit of 256 copy 256,
  // and the rest of the destination stays zero.
  const int32_t n = std::min({Count(bytes), capacity, limit});
  if (n > 0) std::memcpy(destination, bytes.data(), static_cast<size_t>(n));
  return n;
}

}  // namespace

// When Enter fails the reader is not called, so whatever it would have set keeps its former value
// although the result is kOk. Callers that need to notice this must set a default first.
Status ReadResolvedValue(FileContextTD* ctx, ValueReaderFn reader) {
  ObjRefTD ref;
  if (!ReadReference(ctx, &ref)) return reader(ctx);
  ObjectVisit visit(ctx);
  if (!Ok(visit.Enter(ref))) return Status::kOk;  // the value counts as absent
  const Status r = reader(ctx);
  visit.Leave();
  return r;
}

Status ReadResolvedValueWith(FileContextTD* ctx, void* arg, ValueReaderArgFn reader) {
  ObjRefTD ref;
  if (!ReadReference(ctx, &ref)) return reader(ctx, arg);
  ObjectVisit visit(ctx);
  const Status seek = visit.Enter(ref);
  if (!Ok(seek)) return seek;
  const Status r = reader(ctx, arg);
  // Leave runs whatever the reader returned, but only after an Enter that succeeded.
  visit.Leave();
  return r;
}

Status ReadLengthValue(FileContextTD* ctx) {
  std::string token;
  const Status r = ReadStreamToken(ctx->reading.input, token);
  if (!Ok(r)) return r;
  // The test comes before the assignment, so streamLength keeps its former value when the token is
  // not a number.
  if (!IsNumberToken(token)) return Status::kRead;
  ctx->reading.streamLength = ConvertTextToInt(token.c_str());
  return Status::kOk;
}

// Reads tokens up to the bracket that closes the outermost array. For [1 [2 3] 4] depth goes 1, 2,
// 1 and the stored values are 1, 2, 3, 4. A null out still moves the stream past the array.
Status ReadIntArrayValue(FileContextTD* ctx, void* intArray) {
  auto* out = static_cast<IntArrayOutTD*>(intArray);
  if (out != nullptr) out->count = 0;
  std::string token;
  int depth = 0;
  for (;;) {
    const Status r = ReadStreamToken(ctx->reading.input, token);
    if (!Ok(r)) return r;
    if (token == "[") {
      ++depth;
    } else if (token == "]") {
      // depth is 1 at the outermost closing bracket; at 0 the bracket had no opening one, and it
      // ends the read too.
      if (depth <= 1) return Status::kOk;
      --depth;
    } else if (token == "obj" || token == "endobj") {
      // An object boundary stops an array that is never closed; the numbers found so far count as
      // the result.
      return Status::kOk;
    } else if (IsNumberToken(token) && out != nullptr && out->values != nullptr &&
               out->count < out->capacity) {
      out->values[out->count++] = ConvertTextToInt(token.c_str());
    }
  }
}

// Skips one leading comment and an optional [, then takes one or two strings. mark moves along
// with the reading, so that each seek goes back to before an opening delimiter and
// ReadDelimitedElement starts there.
Status ReadTrailerIdValue(FileContextTD* ctx) {
  std::istream* in = ctx->reading.input;
  int64_t mark = TellStream(in);
  std::string token;
  Status r = ReadRawToken(in, token);
  if (!Ok(r)) return r;
  if (!token.empty() && token[0] == '%') {
    // The comment runs to the line end, unless the token already ended there.
    char c = 0;
    // One byte back, because the raw token may have taken the line end with it; the loop would
    // then run on and swallow the following line.
    SeekStream(in, -1, 1);
    r = ReadStreamChar(in, &c);
    while (Ok(r) && c != '\r' && c != '\n') r = ReadStreamChar(in, &c);
    if (!Ok(r)) return r;
    mark = TellStream(in);
  } else {
    SeekStream(in, mark, 0);
  }

  r = ReadStreamToken(in, token);
  if (!Ok(r)) return r;
  if (token == "[") {
    mark = TellStream(in);
    r = ReadStreamToken(in, token);
    if (!Ok(r)) return r;
  }
  if (token != "<" && token != "(") return Status::kBadId;
  char open = token[0];
  char close = open == '<' ? '>' : ')';
  SeekStream(in, mark, 0);
  std::string first;
  r = ReadDelimitedElement(in, open, close, first);
  if (!Ok(r)) return r;
  // An empty secondFileId means that no second element has been kept yet. The same test guards the
  // second element below, so once one is held a later /ID replaces neither.
  if (ctx->file.secondFileId.empty()) {
    // The field holds a NUL-terminated text: cut the element to fit.
    char* field = ctx->security.encryptInfo.firstFileId;
    std::memset(field, 0, sizeof ctx->security.encryptInfo.firstFileId);
    // strlen stops at the first NUL inside the element, and the - 1 leaves a zero byte at the end
    // of the field.
    const size_t n = std::min(std::strlen(first.c_str()), sizeof ctx->security.encryptInfo.firstFileId - 1);
    std::memcpy(field, first.data(), n);
  }

  mark = TellStream(in);
  r = ReadStreamToken(in, token);
  // The second element is optional: a failed read or another token, such as the closing ], puts
  // the stream back and still gives kOk.
  if (!Ok(r) || (token != "<" && token != "(")) {
    SeekStream(in, mark, 0);
    return Status::kOk;
  }
  open = token[0];
  close = open == '<' ? '>' : ')';
  SeekStream(in, mark, 0);
  std::string second;
  r = ReadDelimitedElement(in, open, close, second);
  if (!Ok(r)) return r;
  if (ctx->file.secondFileId.empty()) ctx->file.secondFileId = second;
  return Status::kOk;
}

Status ReadStringBytes(FileContextTD* ctx, const ObjRefTD* identity, uint8_t* destination, int32_t* n,
                       int32_t capacity) {
  std::string bytes;
  StringKind kind;
  bool decryptFailed;
  // Taken before the read because n is also the output. A read failure returns with n and
  // destination untouched.
  const int32_t hint = n != nullptr ? *n : 0;
  const Status r = ReadStringRaw(ctx, identity, hint, true, &bytes, &kind, &decryptFailed);
  if (!Ok(r)) return r;
  int32_t count = Count(bytes);
  if (kind == StringKind::kLiteral) UnescapeLiteralString(&bytes, &count);
  UnescapeUtf16String(&bytes, &count);
  const int32_t copied = CopyOut(bytes, destination, capacity, INT32_MAX);
  if (n != nullptr) *n = copied;
  return decryptFailed ? Status::kSyntax : Status::kOk;
}

Status ReadStringValue(FileContextTD* ctx, const ObjRefTD* identity, std::string* out) {
  std::string bytes;
  StringKind kind;
  bool decryptFailed;
  const Status r = ReadStringRaw(ctx, identity, 0, false, &bytes, &kind, &decryptFailed);
  if (!Ok(r)) return r;
  int32_t count = Count(bytes);
  if (kind == StringKind::kLiteral) {
    // The escape pass depends on encryption: an encrypted literal gets UnescapeLiteralBasic, a
    // plain one UnescapeLiteralString. Hex strings have no backslash escapes to undo.
    if (StringsAreEncrypted(ctx)) UnescapeLiteralBasic(&bytes, &count);
    else UnescapeLiteralString(&bytes, &count);
  }
  UnescapeUtf16String(&bytes, &count);
  if (out != nullptr) *out = std::move(bytes);
  return decryptFailed ? Status::kSyntax : Status::kOk;
}

Status ReadTextString(FileContextTD* ctx, const ObjRefTD* identity, const char* targetEncoding,
                      uint8_t* destination, int32_t capacity, int32_t* count, TextStringForm form) {
  ObjRefTD ref;
  if (ReadReference(ctx, &ref)) {
    ObjectVisit visit(ctx);
    const Status seek = visit.Enter(ref);
    if (!Ok(seek)) return seek;
    // The call repeats the reference test, so a reference to a reference is followed too. ref
    // replaces the caller's identity, since a string is decrypted under the object that holds it.
    const Status r = ReadTextString(ctx, &ref, targetEncoding, destination, capacity, count, form);
    visit.Leave();
    return r;
  }

  std::string bytes;
  StringKind kind;
  bool decryptFailed;
  const Status r = ReadStringRaw(ctx, identity, 0, false, &bytes, &kind, &decryptFailed);
  if (!Ok(r)) return r;
  int32_t n = Count(bytes);
  if (kind == StringKind::kLiteral) {
    if (StringsAreEncrypted(ctx)) UnescapeLiteralBasic(&bytes, &n);
    else UnescapeLiteralString(&bytes, &n);
  }
  int32_t limit = kTextStringPlainLimit;
  if (form == TextStringForm::kConverted) {
    UnescapeUtf16String(&bytes, &n);
    // Raw bytes in place of the text would pass for a complete answer.
    const Status converted = ConvertObjectTextString(&bytes, ctx, &n, targetEncoding);
    // This return comes before CopyOut, so a failed conversion leaves destination and count as
    // they were.
    if (!Ok(converted)) return converted;
    limit = kTextStringConvertedLimit;
  }
  bytes.resize(static_cast<size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(bytes.size()))));
  const int32_t copied = CopyOut(bytes, destination, capacity, limit);
  if (count != nullptr) *count = copied;
  return decryptFailed ? Status::kSyntax : Status::kOk;
}

// Holds the first digit of a pair in high until the second one comes. A body of "4A 6" gives one
// byte, 4 * 16 + 10 = 74: the space is skipped and the lone 6 dropped. Bytes are appended, so a
// caller who wants only these must clear out first.
void DecodeHexStringBody(std::string* out, const std::string& body, int32_t* n) {
  if (out == nullptr || n == nullptr) return;
  const size_t count = static_cast<size_t>(std::clamp<int64_t>(*n, 0, static_cast<int64_t>(body.size())));
  // -1 marks that no digit is held, because 0 is a digit itself.
  int high = -1;
  int32_t appended = 0;
  for (size_t i = 0; i < count; ++i) {
    const int v = HexDigitValue(static_cast<uint8_t>(body[i]));
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out->push_back(static_cast<char>(high * 16 + v));
      ++appended;
      high = -1;
    }
  }
  *n = appended;
}
