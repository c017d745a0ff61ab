/*
 * Reads or passes over single values token by token, straight from the input stream and without
 * building a PdfValue. ReadObjectRef and ReadIntegerValue are probes: when the text does not fit,
 * they clear the stream state and seek back, so another form can be tried at the same place.
 * ReadNumberValue and the token skippers do not go back. ReadFloatArray and SkipDirectValue probe
 * for a reference first, since its leading number would otherwise pass for a plain value.
 */
#include "object/value_reader.h"

#include "object/object_visit.h"

#include <cstring>

#include "bytes/byte_buffer.h"
#include "object/file_context.h"
#include "object/object_locator.h"
#include "object/stream_data.h"
#include "object/tokenizer.h"

namespace {

float TokenToFloat(const std::string& token) {
  return ConvertDoubleToFloat(ConvertTextToDouble(token.c_str()));
}

}  // namespace

bool ReadObjectRef(std::istream* stream, ObjRefTD* ref) {
  if (!stream || !ref) return false;
  const int64_t start = TellStream(stream);
  std::string token;
  bool found = false;
  do {
    // A positive number on entry means the caller has already read N, so only G and the keyword
    // are read. A failed probe then goes back to just after N, not before it. To read N here, the
    // caller must pass a zeroed reference.
    if (ref->objectNumber <= 0) {
      if (!Ok(ReadStreamToken(stream, token)) || !IsNumberToken(token)) break;
      ref->objectNumber = ConvertTextToInt(token.c_str());
    }
    if (!Ok(ReadStreamToken(stream, token)) || !IsNumberToken(token)) break;
    ref->generation = ConvertTextToInt(token.c_str());
    if (!Ok(ReadStreamToken(stream, token))) break;
    found = token == "R" || token == "obj";
  } while (false);
  if (found) return true;
  stream->clear();
  ClearObjectRef(ref);
  SeekStream(stream, start, 0);
  return false;
}

std::optional<int32_t> ReadIntegerValue(std::istream* stream) {
  if (!stream) return std::nullopt;
  const int64_t start = TellStream(stream);
  std::string token;
  ReadStreamToken(stream, token);
  // A number cut off by the end of the stream is still a number.
  if (IsNumberToken(token)) return ConvertTextToInt(token.c_str());
  stream->clear();
  SeekStream(stream, start, 0);
  return std::nullopt;
}

Status ReadNumberValue(std::istream* stream, float* f, int32_t* i, int mode) {
  std::string token;
  const Status result = ReadStreamToken(stream, token);
  // A token that is no number has been consumed all the same; it is not put back.
  if (token != "null" && IsNumberToken(token)) {
    if (mode == 1 && f) *f = TokenToFloat(token);
    else if (i) *i = ConvertTextToInt(token.c_str());
  }
  return result;
}

Status ReadFloatArray(FileContextTD* ctx, float* values, int32_t maxCount) {
  if (!ctx || !ctx->reading.input) return Status::kOk;
  ObjRefTD ref{0, 0};
  ObjectVisit visit(ctx);
  if (ReadObjectRef(ctx->reading.input, &ref)) {
    // A missing array: reading on here would take the caller's own
    // dictionary for the array.
    if (!Ok(visit.Enter(ref))) return Status::kOk;
  }

  if (values && maxCount > 0 && ctx->reading.input) {
    std::string token;
    int32_t stored = 0;
    // "[" and other non-numbers are passed over without taking a slot. With maxCount 4, "[0 0 612
    // 792]" fills four slots and stops with "]" still unread. A shorter array stops at "]" and
    // leaves the remaining slots untouched, so the caller must preset them.
    for (;;) {
      const Status result = ReadStreamToken(ctx->reading.input, token);
      // Examined even after a failed read: a number cut off by the end counts.
      if (IsNumberToken(token)) values[stored++] = TokenToFloat(token);
      if (!Ok(result) || stored >= maxCount || token == "]") break;
    }
  }

  // Back to where the reference ended, so the caller can go on reading.
  visit.Leave();
  if (ctx->reading.input) ctx->reading.input->clear();
  return Status::kOk;
}

Status SkipToKeyword(std::istream* stream, const char* keyword, EndobjStop endobj) {
  if (!keyword) return Status::kNone;
  std::string token;
  for (;;) {
    const Status read = ReadStreamToken(stream, token);
    if (!Ok(read)) return read;
    if (token == keyword) return Status::kOk;
    if (endobj == EndobjStop::kStop && token == "endobj") return Status::kNone;
  }
}

Status SkipDirectValue(FileContextTD* ctx) {
  if (!ctx || !ctx->reading.input) return Status::kRead;
  std::istream* stream = ctx->reading.input;
  ObjRefTD ref{0, 0};
  if (ReadObjectRef(stream, &ref)) return Status::kOk;

  std::string token;
  Status result = ReadStreamToken(stream, token);
  if (!Ok(result)) return result;
  std::string body;
  if (token == "[") return SkipToKeyword(stream, "]");
  if (token == "<") return SkipToKeyword(stream, ">");
  if (token == "(") return ReadBalancedBlock(stream, '(', ')', body);
  if (token == "<<") {
    // Nested dictionaries are counted: "<< /A << /B 1 >> >>" takes depth through 1, 2, 1, 0.
    int64_t depth = 1;
    while (depth > 0) {
      result = ReadStreamToken(stream, token);
      if (!Ok(result)) return result;
      if (token == "<<") {
        ++depth;
      } else if (token == ">>") {
        --depth;
      } else if (token == "<") {
        // Strings are taken whole and their text dropped, so that a ">>" inside one does not lower
        // the depth.
        result = ReadBalancedBlock(stream, '<', '>', body);
      } else if (token == "(") {
        result = ReadBalancedBlock(stream, '(', ')', body);
      }
      if (!Ok(result)) return result;
    }
  }
  return Status::kOk;
}

Status SkipLineEnd(FileContextTD* ctx) {
  if (!ctx || !ctx->reading.input) return Status::kRead;
  // The reader must already be past one byte of the line end; stepping back makes that byte the
  // first one examined. Every "\r" in a row is dropped, then at most one "\n"; another byte is put
  // back as the first of the data.
  SeekStream(ctx->reading.input, -1, 1);
  for (;;) {
    char c = 0;
    if (!Ok(ReadStreamChar(ctx->reading.input, &c))) {
      LeaveObject(ctx, std::streampos(0));
      return Status::kRead;
    }
    if (c == '\r') continue;
    if (c != '\n') UnreadStreamChar(ctx->reading.input);
    return Status::kOk;
  }
}
