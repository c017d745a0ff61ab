#include "object/encrypt_dict.h"

#include <cstring>
#include <string>

#include "object/file_context.h"
#include "object/object_decryption.h"
#include "object/resolved_value.h"
#include "object/stream_position_guard.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"

namespace {

// Raw string texts keep room for their terminating zero.
constexpr int32_t kMaxEncryptTextBytes = kEncryptTextSize - 1;

// Copies a crypt-filter name, cut to what the field holds with its zero.
void CopyFilterName(char (&field)[kCryptFilterNameSize], const std::string& name) {
  std::memset(field, 0, sizeof field);
  const size_t n = name.size() < sizeof field - 1 ? name.size() : sizeof field - 1;
  std::memcpy(field, name.data(), n);
}

// A CFM of AESV2 or AESV3 sets the crypt kind; the last one read wins.
Status ReadCryptMethod(FileContextTD* ctx, std::string& token) {
  const Status rc = ReadStreamToken(ctx->reading.input, token);
  if (!Ok(rc)) return rc;
  if (TokenEquals(token, "AESV2")) ctx->security.encryptInfo.cryptKind = CRYPT_AESV2;
  else if (TokenEquals(token, "AESV3")) ctx->security.encryptInfo.cryptKind = CRYPT_AESV3;
  return Status::kOk;
}

// One crypt filter's dictionary, entered after its "<<", read to its ">>".
Status ReadOneCryptFilter(FileContextTD* ctx, std::string& token) {
  int depth = 1;
  for (;;) {
    Status rc = ReadStreamToken(ctx->reading.input, token);
    if (!Ok(rc)) return rc;
    if (TokenEquals(token, "<<")) {
      ++depth;
    } else if (TokenEquals(token, ">>")) {
      if (--depth <= 0) return Status::kOk;
    } else if (TokenEquals(token, "obj") || TokenEquals(token, "endobj")) {
      return Status::kOk;
    } else if (TokenEquals(token, "CFM")) {
      rc = ReadCryptMethod(ctx, token);
      if (!Ok(rc)) return rc;
    }
  }
}

using DictionaryReader = Status (*)(FileContextTD*, std::string&);

// Reads the dictionary of a referenced object with `reader` and comes back.
// The dictionary is read while the cross-reference table is still being
// loaded, so the object is found through that table (whose offsets do not
// yet count the bytes before "%PDF"). An object the table lacks, or one that
// is not a dictionary, holds no crypt filter: nothing is read.
Status ReadReferencedCryptFilter(FileContextTD* ctx, const ObjRefTD& ref, std::string& token,
                                 DictionaryReader reader) {
  const XrefEntryTD* entry = FindXrefEntry(&ctx->file.xrefTable, ref.objectNumber, ref.generation);
  if (entry == nullptr || entry->type == 2 || entry->offset <= 0) return Status::kOk;
  StreamPositionGuard back(ctx);
  std::istream* in = ctx->reading.input;
  SeekStream(in, static_cast<int64_t>(entry->offset) + ctx->file.headerOffset, 0);
  if (!Ok(SkipToKeyword(in, "obj", EndobjStop::kStop))) return Status::kOk;
  if (!Ok(ReadStreamToken(in, token)) || !TokenEquals(token, "<<")) return Status::kOk;
  // The Encrypt dictionary itself is whole: damage in an object it points
  // at leaves the filter unknown rather than failing the load.
  reader(ctx, token);
  return Status::kOk;
}

// The /CF map, entered after its "<<": each filter is a dictionary, or a
// reference to one, followed once.
Status ReadCryptFilterMap(FileContextTD* ctx, std::string& token) {
  std::istream* in = ctx->reading.input;
  for (;;) {
    ObjRefTD ref{};
    if (ReadObjectRef(in, &ref)) {
      ReadReferencedCryptFilter(ctx, ref, token, ReadOneCryptFilter);
      continue;
    }
    Status rc = ReadStreamToken(in, token);
    if (!Ok(rc)) return rc;
    if (TokenEquals(token, "<<")) {
      rc = ReadOneCryptFilter(ctx, token);
      if (!Ok(rc)) return rc;
    } else if (TokenEquals(token, ">>") || TokenEquals(token, "obj") || TokenEquals(token, "endobj")) {
      return Status::kOk;
    }
  }
}

// The value of /CF: the map itself, or a reference to it, followed once.
Status ReadCryptFilterValue(FileContextTD* ctx, std::string& token) {
  std::istream* in = ctx->reading.input;
  ObjRefTD ref{};
  if (ReadObjectRef(in, &ref)) return ReadReferencedCryptFilter(ctx, ref, token, ReadCryptFilterMap);
  const Status rc = ReadStreamToken(in, token);
  if (!Ok(rc)) return rc;
  // Anything else is one token that names no filter.
  return TokenEquals(token, "<<") ? ReadCryptFilterMap(ctx, token) : Status::kOk;
}

}  // namespace

Status ReadEncryptString(FileContextTD* ctx, char* field, int32_t n) {
  char text[kEncryptTextSize] = {};
  int32_t stored = 0;
  char c = 0;

  // Find the string's opening delimiter.
  for (;;) {
    if (!Ok(ReadStreamChar(ctx->reading.input, &c))) {
      std::memset(field, 0, kEncryptTextSize);
      return Status::kRead;
    }
    if (c == '<' || c == '(' || c == 0) break;
  }
  text[stored++] = c;

  Status rc = Status::kOk;
  if (c == '<') {
    // The digits of a well-formed value come as a block, then up to '>'.
    for (int32_t i = 1; i < n && stored < kMaxEncryptTextBytes; ++i) {
      if (!Ok(ReadStreamChar(ctx->reading.input, &c))) { rc = Status::kRead; break; }
      text[stored++] = c;
    }
    while (Ok(rc) && stored < kMaxEncryptTextBytes) {
      if (!Ok(ReadStreamChar(ctx->reading.input, &c))) { rc = Status::kRead; break; }
      text[stored++] = c;
      if (c == '>') break;
    }
  } else {
    // Literal: balanced parentheses belong to the string; a backslash
    // travels with the byte after it, so "\)" never closes it.
    int depth = 0;
    while (stored < kMaxEncryptTextBytes) {
      if (!Ok(ReadStreamChar(ctx->reading.input, &c))) { rc = Status::kRead; break; }
      text[stored++] = c;
      if (c == '\\') {
        if (stored >= kMaxEncryptTextBytes) break;
        if (!Ok(ReadStreamChar(ctx->reading.input, &c))) { rc = Status::kRead; break; }
        text[stored++] = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (depth == 0) break;
        --depth;
      }
    }
  }

  std::memcpy(field, text, kEncryptTextSize);
  field[kMaxEncryptTextBytes] = 0;
  return rc;
}

Status ReadEncryptDictionary(FileContextTD* ctx) {
  EncryptInfoTD& info = ctx->security.encryptInfo;
  info.cryptKind = CRYPT_RC4;
  info.EncryptMetadata = 1;
  std::string token;
  Status rc = ReadStreamToken(ctx->reading.input, token);
  if (!Ok(rc)) return rc;
  if (TokenEquals(token, "null")) return Status::kOk;
  if (!TokenEquals(token, "<<")) {
    // No dictionary, so no handler and no keys: nothing in the file can
    // be decrypted with it, and it is read as not encrypted.
    ResetEncryptInfo(ctx);
    return Status::kOk;
  }

  int32_t r = 0;
  int32_t v = 0;
  int depth = 1;

  for (bool done = false; !done;) {
    rc = ReadStreamToken(ctx->reading.input, token);
    if (!Ok(rc)) return rc;

    if (TokenEquals(token, "<<")) {
      ++depth;
    } else if (TokenEquals(token, ">>")) {
      if (--depth <= 0) done = true;
    } else if (TokenEquals(token, "obj") || TokenEquals(token, "endobj")) {
      done = true;
    } else if (TokenEquals(token, "null")) {
      return Status::kOk;
    } else if (TokenEquals(token, "Filter")) {
      rc = ReadStreamToken(ctx->reading.input, token);
      if (!Ok(rc)) return rc;
      // Another security handler: nothing more here is ours to read.
      if (!TokenEquals(token, "Standard")) done = true;
    } else if (TokenEquals(token, "R") || TokenEquals(token, "V") || TokenEquals(token, "Length")) {
      const char key = token[0];
      rc = ReadStreamToken(ctx->reading.input, token);
      if (!Ok(rc)) return rc;
      if (IsNumberToken(token)) {
        const int32_t value = ConvertTextToInt(token.c_str());
        if (key == 'R') { info.R = value; r = value; }
        else if (key == 'V') { info.V = value; v = value; }
        else info.Length = value;
      }
    } else if (TokenEquals(token, "P")) {
      rc = ReadStreamToken(ctx->reading.input, token);
      if (!Ok(rc)) return rc;
      info.P = ParseIntegerText(token.c_str(), 0);
    } else if (TokenEquals(token, "O")) {
      if (!Ok(rc = ReadEncryptString(ctx, info.O, 32))) return rc;
    } else if (TokenEquals(token, "U")) {
      if (!Ok(rc = ReadEncryptString(ctx, info.U, 32))) return rc;
    } else if (TokenEquals(token, "OE")) {
      if (!Ok(rc = ReadEncryptString(ctx, info.OE, 32))) return rc;
    } else if (TokenEquals(token, "UE")) {
      if (!Ok(rc = ReadEncryptString(ctx, info.UE, 32))) return rc;
    } else if (TokenEquals(token, "Perms")) {
      if (!Ok(rc = ReadEncryptString(ctx, info.Perms, 16))) return rc;
    } else if (TokenEquals(token, "EncryptMetadata")) {
      rc = ReadStreamToken(ctx->reading.input, token);
      if (!Ok(rc)) return rc;
      if (TokenEquals(token, "false")) info.EncryptMetadata = 0;
    } else if (TokenEquals(token, "StrF") || TokenEquals(token, "StmF") || TokenEquals(token, "EFF")) {
      char(&field)[kCryptFilterNameSize] =
          TokenEquals(token, "StrF") ? info.StrF : TokenEquals(token, "StmF") ? info.StmF : info.EFF;
      rc = ReadStreamToken(ctx->reading.input, token);
      if (!Ok(rc)) return rc;
      CopyFilterName(field, token);
    } else if (TokenEquals(token, "CF")) {
      rc = ReadCryptFilterValue(ctx, token);
      if (!Ok(rc)) return rc;
    }
  }

  // Revisions below 4 know only RC4 and always encrypt metadata.
  if (r < 4 && v < 4) {
    info.EncryptMetadata = 1;
    info.cryptKind = CRYPT_RC4;
  }
  // Without /Length the crypt method decides: AES keys have fixed sizes.
  if (info.Length <= 0) {
    info.Length = info.cryptKind == CRYPT_AESV2 ? 128 : info.cryptKind == CRYPT_AESV3 ? 256 : 40;
  }
  ctx->security.encryptState = ENCRYPT_OPEN;
  return Status::kOk;
}

Status ReadEncryptReference(FileContextTD* ctx) {
  const int64_t start = TellStream(ctx->reading.input);
  EncryptInfoTD& info = ctx->security.encryptInfo;

  // A dictionary read through a reference is never read again.
  if (info.encryptRef.objectNumber > 0 && info.cryptKind != CRYPT_NONE) return Status::kOk;

  ClearObjectRef(&info.encryptRef);
  ReadObjectRef(ctx->reading.input, &info.encryptRef);
  if (info.encryptRef.objectNumber < 1) return ReadEncryptDictionary(ctx);

  ctx->security.encryptState = ENCRYPT_NEEDS_PASSWORD;

  if (ctx->file.headerOffset < 1) {
    SeekStream(ctx->reading.input, start, 0);
    return ReadResolvedValue(ctx, ReadEncryptDictionary);
  }

  // While loading, table offsets still lack the bytes before "%PDF", so the
  // object is located here rather than through the object locator.
  const XrefEntryTD* entry =
      FindXrefEntry(&ctx->file.xrefTable, info.encryptRef.objectNumber, info.encryptRef.generation);
  if (entry == nullptr) return Status::kOk;
  SeekStream(ctx->reading.input, static_cast<int64_t>(entry->offset) + ctx->file.headerOffset, 0);
  Status rc = SkipToKeyword(ctx->reading.input, "obj");
  if (!Ok(rc)) return rc;
  rc = ReadEncryptDictionary(ctx);
  if (!Ok(rc)) return rc;
  SeekStream(ctx->reading.input, start, 0);
  return Status::kOk;
}
