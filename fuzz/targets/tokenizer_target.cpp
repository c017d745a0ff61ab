// Tokenizers and value readers on raw bytes. Every pass reads the whole input
// from a fresh stream, so a PDF seed feeds all of them at once; the first
// bytes only pick small choices (stream kind, delimiters, limits).

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_targets.h"
#include "document/doc_context.h"
#include "bytes/byte_buffer.h"
#include "bytes/memory_stream.h"
#include "object/tokenizer.h"
#include "object/stream_data.h"
#include "object/value_reader.h"

// Named, not anonymous: the regression replay compiles every target into one
// translation unit.
namespace fuzz_tokenizer {

// A pass gives up after this many steps; each step consumes input, so the
// bound only matters when a reader stops advancing.
constexpr int kMaxSteps = 1 << 20;

// Broken promises, reported as the target's answer.
enum TokenizerFault : int {
  kFaultRawTokenLength = 1,
  kFaultBalancedLength = 2,
  kFaultLiteralLength = 3,
  kFaultBufferPosition = 4,
  kFaultKeywordPosition = 5,
  kFaultFloatCount = 6,
  kFaultRawStreamLength = 7,
};

// Bytes of the input, read one choice at a time from the front (0 when used up).
struct Choices {
  const uint8_t* data;
  size_t size;
  size_t next = 0;
  uint8_t Take() { return next < size ? data[next++] : 0; }
};

// A fresh stream over the bytes, of the kind chosen for this input.
class Source {
 public:
  Source(const std::string& bytes, bool memoryStream, int32_t blockSize) : bytes_(bytes) {
    if (memoryStream) {
      auto memory = std::make_unique<CMemoryStream>(blockSize);
      if (!bytes.empty()) {
        MemStreamWrite(bytes.data(), 1, static_cast<int32_t>(bytes.size()), memory.get());
      }
      MemStreamSeek(memory.get(), 0, 0);
      memory_ = std::move(memory);
    } else {
      string_ = std::make_unique<std::istringstream>(bytes);
    }
  }
  std::istream* Get() { return memory_ ? static_cast<std::istream*>(memory_.get()) : string_.get(); }

 private:
  const std::string& bytes_;
  std::unique_ptr<CMemoryStream> memory_;
  std::unique_ptr<std::istringstream> string_;
};

// Runs step until it answers non-zero or stops moving the stream forward.
template <typename Step>
void Loop(std::istream* stream, Step step) {
  int64_t last = -1;
  for (int i = 0; i < kMaxSteps; ++i) {
    if (step() != 0) return;
    const int64_t here = TellStream(stream);
    if (here < 0 || here <= last) return;
    last = here;
  }
}

// The number helpers on one token; their results only have to be computed.
void ExerciseNumberHelpers(const std::string& token) {
  volatile double d = ConvertTextToDouble(token.c_str());
  volatile float f = ConvertDoubleToFloat(d);
  volatile int32_t i = ConvertTextToInt(token.c_str());
  for (int kind : {2, 3, 4, 10}) i = ParseIntegerText(token.c_str(), kind);
  volatile int n = IsNumberText(token.c_str()) + IsNumberToken(token);
  n = CompareNoCaseN(token.c_str(), "endobj", 6);
  (void)f;
  (void)i;
  (void)n;
  std::string name = token;
  DecodeNameEscapes(name);
}

int StreamTokenPass(std::istream* stream) {
  std::string token;
  Loop(stream, [&] {
    const int r = ToPdfResult(ReadStreamToken(stream, token));
    ExerciseNumberHelpers(token);
    return r;
  });
  return 0;
}

int RawTokenPass(std::istream* stream) {
  std::string token;
  int fault = 0;
  Loop(stream, [&] {
    const int r = ToPdfResult(ReadRawToken(stream, token));
    if (token.size() > 255) fault = kFaultRawTokenLength;
    return fault != 0 ? fault : r;
  });
  return fault;
}

int UntilCharPass(std::istream* stream, char terminator) {
  std::string text;
  Loop(stream, [&] {
    ReadUntilChar(stream, text, terminator);
    return stream->rdstate() != std::ios_base::goodbit ? 1 : 0;
  });
  return 0;
}

// Blocks start after every opening delimiter that a token read meets.
int BlockPass(std::istream* stream, char open, char close, int mode, int32_t literalLimit) {
  std::string token;
  std::string body;
  int fault = 0;
  Loop(stream, [&] {
    int r = ToPdfResult(ReadRawToken(stream, token));
    if (r != 0) return r;
    if (token.empty() || token[0] != open) return 0;
    if (mode == 0) {
      r = ToPdfResult(ReadBalancedBlock(stream, open, close, body));
      if (body.size() > 1023) fault = kFaultBalancedLength;
    } else {
      int32_t n = literalLimit;
      const int64_t limit = (literalLimit > 65535 ? literalLimit : 65535) - 1;
      r = ToPdfResult(mode == 1 ? ReadLiteralStringBody(stream, open, close, body, &n)
                                : ReadLiteralStringBodyEncrypted(stream, open, close, body, &n));
      // *n is only an answer when the block closed.
      if (static_cast<int64_t>(body.size()) > limit ||
          (r == 0 && (n < 0 || static_cast<size_t>(n) > body.size()))) {
        fault = kFaultLiteralLength;
      }
    }
    return fault != 0 ? fault : r;
  });
  return fault;
}

// Number and reference readers; a failed read puts the stream back, so one
// token is skipped to go on.
int ValuePass(std::istream* stream, int which) {
  std::string token;
  Loop(stream, [&] {
    int r = 0;
    switch (which) {
      case 0: {
        ObjRefTD ref{0, 0};
        r = ReadObjectRef(stream, &ref) ? 0 : 1;
        break;
      }
      case 1: {
        r = ReadIntegerValue(stream).has_value() ? 0 : 1;
        break;
      }
      default: {
        float f = 0;
        int32_t i = 0;
        return ToPdfResult(ReadNumberValue(stream, &f, &i, 1));
      }
    }
    if (r != 0) return ToPdfResult(ReadStreamToken(stream, token));
    return 0;
  });
  return 0;
}

int SkipPass(std::istream* stream, int which) {
  // Stopping at "endobj" is no failure: the pass goes on after it.
  const auto failed = [](Status s) { return !Ok(s) && s != Status::kNone ? 1 : 0; };
  Loop(stream, [&] {
    switch (which) {
      case 0: return ToPdfResult(SkipToKeyword(stream, "endobj"));
      default: return failed(SkipToKeyword(stream, "R", EndobjStop::kStop));
    }
  });
  return 0;
}

// Readers that take the document context: its input is the stream and its
// cross-reference table is empty, so every indirect reference is missing.
int ContextPass(std::istream* stream, int which, int32_t floatCount, int32_t streamLength) {
  DocContextTD ctx;
  ctx.reading.input = stream;
  ctx.file.streamStack[0] = StreamEntryTD{stream, nullptr};
  int fault = 0;
  std::string token;
  ByteBufferTD buffer;
  Loop(stream, [&] {
    switch (which) {
      case 0: {
        const int r = ToPdfResult(SkipDirectValue(&ctx));
        if (r != 0) return r;
        // A value that was not there consumes nothing: step over one token.
        return ToPdfResult(ReadStreamToken(stream, token));
      }
      case 1: {
        int r = ToPdfResult(ReadStreamToken(stream, token));
        if (r != 0) return r;
        if (token != "[" && token != "Rect") return 0;
        float values[16];
        std::memset(values, 0, sizeof values);
        // Sentinels past the count show a reader writing too far.
        for (int32_t k = floatCount; k < 16; ++k) values[k] = 12345.0f;
        ReadFloatArray(&ctx, values, floatCount);
        for (int32_t k = floatCount; k < 16; ++k) {
          if (values[k] != 12345.0f) fault = kFaultFloatCount;
        }
        return fault;
      }
      case 2: {
        const int r = ToPdfResult(SkipToKeyword(stream, "stream"));
        if (r != 0) return r;
        return ToPdfResult(SkipLineEnd(&ctx));
      }
      default: {
        ctx.reading.streamLength = streamLength;
        const int r = ToPdfResult(ReadRawStreamData(&ctx, nullptr, &buffer, stream, 1));
        if (r == 0 && buffer.length != streamLength) fault = kFaultRawStreamLength;
        return fault != 0 ? fault : r;
      }
    }
  });
  FreeByteBuffer(&buffer);
  ctx.reading.input = nullptr;
  ctx.file.streamStack.clear();
  return fault;
}

int BufferPass(const uint8_t* bytes, int32_t end, int escaped) {
  std::string token;
  int32_t position = 0;
  for (int i = 0; i < kMaxSteps && position < end; ++i) {
    const int32_t before = position;
    if (escaped) {
      ReadBufferTokenEscaped(bytes, &position, end, token);
    } else {
      ReadBufferToken(bytes, &position, end, token);
    }
    if (position < before || position > end) return kFaultBufferPosition;
    if (position == before) break;
    if (position > 0) (void)IsEscapedAt(bytes, position - 1);
  }
  return 0;
}

int KeywordPass(const uint8_t* bytes, int32_t end) {
  for (const char* keyword : {"ET", "BT", "stream", "endobj", "EI"}) {
    int32_t position = 0;
    for (int i = 0; i < kMaxSteps && position < end; ++i) {
      const int32_t before = position;
      int found = 0;
      FindKeywordInBuffer(bytes, &position, end, keyword, &found);
      if (position < before || position > end) return kFaultKeywordPosition;
      if (!found || position == before) break;
    }
  }
  return 0;
}

}  // namespace fuzz_tokenizer

int FuzzTokenizerOne(const uint8_t* data, size_t size) {
  using namespace fuzz_tokenizer;
  if (size > kFuzzMaxInputSize) return 0;
  Choices choices{data, size};
  const uint8_t first = choices.Take();
  const bool memoryStream = (first & 1) != 0;
  const int32_t blockSize = 1 + (first >> 1);  // small blocks cross many block borders
  static const char kPairs[][2] = {{'(', ')'}, {'<', '>'}, {'[', ']'}, {'{', '}'}, {'(', '('}};
  const auto& pair = kPairs[choices.Take() % 5];
  const int32_t literalLimits[] = {0, 1, 65535, 65536, 100000, -1, INT32_MIN, INT32_MAX};
  const int32_t literalLimit = literalLimits[choices.Take() % 8];
  const int32_t floatCount = 1 + choices.Take() % 16;
  const int32_t streamLengths[] = {0, 1, 16, 100, -1, INT32_MAX, INT32_MIN, 65536};
  const uint8_t lengthChoice = choices.Take();
  const int32_t streamLength = lengthChoice < 248 ? lengthChoice : streamLengths[lengthChoice - 248];
  const char terminator = static_cast<char>(choices.Take());

  // Two more passes besides the token pass; reading every pass over every
  // input would make each input many times slower.
  const uint8_t passA = choices.Take();
  const uint8_t passB = choices.Take();

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto pass = [&](int index, std::istream* s) -> int {
    switch (index) {
      case 0: return RawTokenPass(s);
      case 1: return UntilCharPass(s, terminator);
      case 2: case 3: case 4: return BlockPass(s, pair[0], pair[1], index - 2, literalLimit);
      case 5: case 6: case 7: return ValuePass(s, index - 5);
      case 8: case 9: return SkipPass(s, index - 8);
      default: return ContextPass(s, index - 10, floatCount, streamLength);
    }
  };
  constexpr int kPassCount = 14;
  int fault = 0;
  for (int index : {-1, passA % kPassCount, passB % kPassCount}) {
    if (fault != 0) break;
    Source source(bytes, memoryStream, blockSize);
    fault = index < 0 ? StreamTokenPass(source.Get()) : pass(index, source.Get());
  }
  if (fault != 0) return fault;

  const int32_t end = static_cast<int32_t>(size);
  fault = BufferPass(data, end, 0);
  if (fault == 0) fault = BufferPass(data, end, 1);
  if (fault == 0) fault = KeywordPass(data, end);
  return fault;
}
