#include "object/value_place.h"

#include <dovrel/pdf_result.h>

#include "object/dict_scan.h"
#include "object/file_context.h"
#include "object/stream_position_guard.h"
#include "object/tokenizer.h"

namespace {

bool EndsObject(const std::string& token) { return token == "endobj" || token == "obj" || token == "stream"; }

// The next raw token that is no comment.
bool NextToken(std::istream* in, std::string& token) {
  for (;;) {
    if (ReadRawToken(in, token) != PDF_OK || token.empty()) return false;
    if (!IsRawComment(token)) return true;
    if (SkipCommentRest(in) != PDF_OK) return false;
  }
}

// Passes over the rest of a value whose first token was read; false when
// the value runs into the end of its object or of the data.
bool SkipRest(std::istream* in, const std::string& first) {
  if (first == "<<") return SkipDictionary(in) == PDF_OK;
  if (first == "[") return SkipArray(in) == PDF_OK;
  if (first == "(") return SkipLiteralString(in) == PDF_OK;
  if (first == "<") {
    std::string token;
    for (;;) {
      if (ReadRawToken(in, token) != PDF_OK || EndsObject(token)) return false;
      if (token == ">") return true;
    }
  }
  if (!IsNumberToken(first)) return true;
  // A number may begin "N G R".
  const int64_t after = TellStream(in);
  std::string generation, keyword;
  if (ReadRawToken(in, generation) == PDF_OK && IsNumberToken(generation) && ReadRawToken(in, keyword) == PDF_OK &&
      keyword == "R") {
    return true;
  }
  SeekStream(in, after, 0);
  return true;
}

// One step from the value at the input: true with the input just before the
// value the step leads to.
bool Step(std::istream* in, const ValuePathStep& step) {
  std::string token;
  if (!NextToken(in, token)) return false;
  if (step.key.empty()) {
    if (token != "[") return false;
    for (size_t i = 0; i < step.index; ++i) {
      if (!NextToken(in, token) || token == "]" || EndsObject(token) || !SkipRest(in, token)) return false;
    }
    // The element must be there.
    const int64_t element = TellStream(in);
    if (!NextToken(in, token) || token == "]" || EndsObject(token)) return false;
    SeekStream(in, element, 0);
    return true;
  }
  if (token != "<<") return false;
  size_t seen = 0;
  for (;;) {
    if (!NextToken(in, token) || token == ">>" || EndsObject(token)) return false;
    if (token.size() > 1 && token[0] == '/' && token.compare(1, std::string::npos, step.key) == 0) {
      if (seen++ == step.index) return true;
    }
    // A key's value, or a value where a key belongs: passed over alike.
    if (token[0] == '/') {
      if (!NextToken(in, token) || token == ">>" || EndsObject(token)) return false;
    }
    if (!SkipRest(in, token)) return false;
  }
}

}  // namespace

int64_t FindValuePlace(FileContextTD* ctx, const std::vector<ValuePathStep>& path) {
  std::istream* in = ctx->reading.input;
  if (in == nullptr) return -1;
  StreamPositionGuard back(ctx);
  for (const ValuePathStep& step : path) {
    if (!Step(in, step)) return -1;
  }
  return TellStream(in);
}

std::vector<EntryPlaceTD> FindAllEntryPlaces(FileContextTD* ctx) {
  std::vector<EntryPlaceTD> places;
  std::istream* in = ctx->reading.input;
  if (in == nullptr) return places;
  StreamPositionGuard back(ctx);
  std::string token;
  if (!NextToken(in, token) || token != "<<") return places;
  for (;;) {
    if (!NextToken(in, token) || token == ">>" || EndsObject(token)) return places;
    if (token[0] == '/') {
      places.push_back(EntryPlaceTD{token.substr(1), TellStream(in)});
      if (!NextToken(in, token) || token == ">>" || EndsObject(token)) return places;
    }
    if (!SkipRest(in, token)) return places;
  }
}

std::vector<int64_t> FindEntryPlaces(FileContextTD* ctx, const std::vector<std::string>& keys) {
  std::vector<int64_t> places(keys.size(), -1);
  for (const EntryPlaceTD& entry : FindAllEntryPlaces(ctx)) {
    for (size_t k = 0; k < keys.size(); ++k) {
      if (entry.key == keys[k]) places[k] = entry.position;
    }
  }
  return places;
}
