/*
 * Checks the functions that read values and raw stream data straight from an input stream, mostly
 * through tables of input text and expected outcome. Each table row gets a fresh stream. The tests
 * compare not just status and outputs but also what can be read next, because callers go on from
 * wherever a call leaves the input. Calls that take a document context get it from TextContext,
 * which points the context at the test's own stream, and raw data lands in an OwnedBuffer that
 * frees it at the end of the scope.
 */
#include "object/stream_data.h"
#include "object/value_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "bytes/byte_buffer.h"
#include "bytes/memory_stream.h"
#include "object/tokenizer.h"

namespace {

// The read status is dropped, so a row that has used up its input expects an empty token. Names
// come back without their slash: "/X" is expected as "X".
std::string NextToken(std::istream* in) {
  std::string token;
  ReadStreamToken(in, token);
  return token;
}

// Byte by byte, so blanks and line ends left in the input show up, which a token read would hide.
// The stream is in a failed state afterwards.
std::string Rest(std::istream* in) {
  std::string rest;
  char c;
  while (in->get(c)) rest.push_back(c);
  return rest;
}

// A document context reading from one in-memory text.
struct TextContext {
  // ctx keeps plain pointers to in, so the object has to stay where it was built. in is declared
  // before ctx and therefore outlives it on destruction.
  explicit TextContext(const std::string& text) : in(text) {
    ctx.reading.input = &in;
    ctx.file.streamStack[0] = StreamEntryTD{&in, nullptr};
  }
  std::istringstream in;
  DocContextTD ctx;
};

// The buffer starts zeroed, so the destructor can run even when a read was refused and data is
// still null. It also runs when an ASSERT leaves the test early.
struct OwnedBuffer {
  ByteBufferTD b{};
  ~OwnedBuffer() { FreeByteBuffer(&b); }
};

}  // namespace

// A preset object number of 0 makes the call read the number itself. With 7 preset, "0 R" alone
// completes the reference 7 0 R.
TEST(ValueReaderTest, ReadObjectRef) {
  struct Case {
    std::string input;
    int32_t presetNumber;
    bool found;
    ObjRefTD expected;
    std::string next;  // token read after the call
  };
  const std::vector<Case> cases = {
      {"12 0 R /X", 0, true, {12, 0}, "X"},
      {"12 0 obj <<", 0, true, {12, 0}, "<<"},
      {"12 0 [ ", 0, false, {0, 0}, "12"},  // not a reference: put back
      {"/Name 0 R ", 0, false, {0, 0}, "Name"},
      {"0 R /X", 7, true, {7, 0}, "X"},  // the number was consumed by the caller
      {"12 0", 0, false, {0, 0}, "12"},   // ends early
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    // Generation 5 appears in no expected result, so a call that left the field untouched would be
    // noticed. A failed call has to clear both fields to 0.
    ObjRefTD ref{c.presetNumber, 5};
    EXPECT_EQ(ReadObjectRef(&in, &ref), c.found) << c.input;
    EXPECT_EQ(ref.objectNumber, c.expected.objectNumber) << c.input;
    EXPECT_EQ(ref.generation, c.expected.generation) << c.input;
    EXPECT_EQ(NextToken(&in), c.next) << c.input;
  }
}

TEST(ValueReaderTest, ReadIntegerAndNumberValues) {
  {
    std::istringstream in("/Name ");
    EXPECT_EQ(ReadIntegerValue(&in), std::nullopt);
    EXPECT_EQ(NextToken(&in), "Name");
  }
  {
    std::istringstream in("-42 x");
    EXPECT_EQ(ReadIntegerValue(&in), std::optional<int32_t>(-42));
  }
  // Mode 0 stores an int, cutting 3.7 to 3, and mode 1 stores a float when there is an output for
  // it. The -1 presets show which output was left alone: null and a name give kOk yet store
  // nothing, and empty input gives kRead.
  struct Case {
    std::string input;
    int mode;
    bool giveFloat;
    Status result;
    float f;
    int32_t i;
  };
  const std::vector<Case> cases = {
      {"null ", 1, true, Status::kOk, -1.0f, -1},
      {"/N ", 0, true, Status::kOk, -1.0f, -1},
      {"3.7 ", 0, true, Status::kOk, -1.0f, 3},
      {"3.7 ", 1, true, Status::kOk, 3.7f, -1},
      {"3.7 ", 1, false, Status::kOk, -1.0f, 3},  // no float output: the int gets it
      {"-0.5 ", 1, true, Status::kOk, -0.5f, -1},
      {"", 1, true, Status::kRead, -1.0f, -1},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.input);
    float f = -1.0f;
    int32_t i = -1;
    EXPECT_EQ(ReadNumberValue(&in, c.giveFloat ? &f : nullptr, &i, c.mode), c.result) << c.input;
    EXPECT_FLOAT_EQ(f, c.f) << c.input << " mode " << c.mode;
    EXPECT_EQ(i, c.i) << c.input << " mode " << c.mode;
  }
}

// Elements that are not numbers take no slot, so [1 /A 2.5 null -3] fills three. Reading stops
// once max is reached, leaving "4" unread for max 3 and even the "[" for max 0.
TEST(ValueReaderTest, ReadFloatArray) {
  struct Case {
    std::string input;
    int32_t max;
    std::vector<float> expected;
    std::string next;
  };
  const std::vector<Case> cases = {
      {"[1 2 3 4] /N", 3, {1, 2, 3}, "4"},
      {"[1 2] /N", 6, {1, 2}, "N"},
      {"[1 2", 6, {1, 2}, ""},  // a number cut off by the end still counts
      {"[1 /A 2.5 null -3] /N", 6, {1, 2.5f, -3}, "N"},
      {"[1 2] /N", 0, {}, "["},
  };
  for (const Case& c : cases) {
    TextContext t(c.input);
    // Eight slots are more than any row fills, so the check of the slot just past the expected
    // values stays in range.
    std::vector<float> values(8, -99.0f);
    EXPECT_EQ(ReadFloatArray(&t.ctx, values.data(), c.max), Status::kOk) << c.input;
    const std::vector<float> stored(values.begin(), values.begin() + c.expected.size());
    EXPECT_EQ(stored, c.expected) << c.input;
    EXPECT_EQ(values[c.expected.size()], -99.0f) << c.input;  // nothing beyond
    // The row "[1 2" runs into the end of the input, so the call must also clear the stream's end
    // state before it returns.
    EXPECT_TRUE(t.in.good()) << c.input;
    EXPECT_EQ(NextToken(&t.in), c.next) << c.input;
  }
}

TEST(ValueReaderTest, ReadFloatArrayThroughMissingReference) {
  // No cross-reference: the referenced array cannot be found, so nothing is
  // stored and the caller's dictionary is not taken for the array.
  TextContext t("5 0 R /Next 1 2 ]");
  float values[4] = {-1, -1, -1, -1};
  EXPECT_EQ(ReadFloatArray(&t.ctx, values, 4), Status::kOk);
  EXPECT_EQ(values[0], -1);
  // Even when the lookup fails, the context must be back on the caller's stream with no extra
  // stack entry, and the input must stand just past "5 0 R".
  EXPECT_EQ(t.ctx.reading.input, &t.in);
  EXPECT_EQ(t.ctx.file.streamStack.size(), 1u);
  EXPECT_EQ(NextToken(&t.in), "Next");
}

// With kStop an endobj ends the search as kNone. Without it endobj is passed like other tokens,
// and the search fails with kRead at the end of the data. On success the line feed after the
// keyword is consumed too, so "abc" comes next.
TEST(ValueReaderTest, SkipToKeywords) {
  {
    std::istringstream in("<< >> endobj ");
    EXPECT_EQ(SkipToKeyword(&in, "stream", EndobjStop::kStop), Status::kNone);
  }
  {
    std::istringstream in("<< >> endobj ");
    EXPECT_EQ(SkipToKeyword(&in, "stream"), Status::kRead);
  }
  {
    std::istringstream in("<< /Length 3 >> stream\nabc");
    EXPECT_EQ(SkipToKeyword(&in, "stream", EndobjStop::kStop), Status::kOk);
    EXPECT_EQ(Rest(&in), "abc");
  }
}

// Dictionaries nest but arrays do not: in "[1 [2] 3]" the skip ends after the 2, leaving "3".
// Brackets inside strings do not count, and after a number the call must tell "12 0 R" from a
// plain 12 without losing the token that follows.
TEST(ValueReaderTest, SkipDirectValue) {
  struct Case {
    std::string input;
    Status result;
    std::string next;
  };
  const std::vector<Case> cases = {
      {"<< /A (x\\)) /B << >> >> /Next", Status::kOk, "Next"},
      {"<< /A <4142> /B (>>) /C [1 2] >> /Next", Status::kOk, "Next"},
      {"<< /A << /B << /C 1 >> >> >> /Next", Status::kOk, "Next"},
      {"[1 [2] 3] /Next", Status::kOk, "3"},  // the first "]" ends the array
      {"[/A (b) 1 0 R] /Next", Status::kOk, "Next"},
      {"12 0 R /Next", Status::kOk, "Next"},
      {"12 /Next", Status::kOk, "Next"},
      {"/Name /Next", Status::kOk, "Next"},
      {"true /Next", Status::kOk, "Next"},
      {"(str) /Next", Status::kOk, "Next"},
      {"<4142> /Next", Status::kOk, "Next"},
      {"<< /A 1", Status::kRead, ""},
      {"<< /A (open", Status::kRead, ""},
      {"[1 2", Status::kRead, ""},
  };
  for (const Case& c : cases) {
    TextContext t(c.input);
    EXPECT_EQ(SkipDirectValue(&t.ctx), c.result) << c.input;
    if (Ok(c.result)) {
      EXPECT_EQ(NextToken(&t.in), c.next) << c.input;
    }
  }
}

TEST(ValueReaderTest, SkipDirectValueOnDeepNesting) {
  // Nesting is counted, not recursed into.
  std::string dict;
  // These dictionaries have no keys, so the skip has to work from the pairing of the brackets
  // alone.
  for (int i = 0; i < 50000; ++i) dict += "<<";
  for (int i = 0; i < 50000; ++i) dict += ">>";
  TextContext t(dict + " /Next");
  EXPECT_EQ(SkipDirectValue(&t.ctx), Status::kOk);
  EXPECT_EQ(NextToken(&t.in), "Next");
}

// Any run of carriage returns and then one line feed belongs to the line end. A second line feed
// is data, and so is a blank straight after the keyword. A carriage return with nothing behind it
// is a read failure.
TEST(ValueReaderTest, SkipLineEnd) {
  struct Case {
    std::string input;
    Status result;
    std::string rest;
  };
  const std::vector<Case> cases = {
      {"stream\r\nDATA", Status::kOk, "DATA"},
      {"stream\nDATA", Status::kOk, "DATA"},
      {"stream\r\r\nDATA", Status::kOk, "DATA"},
      {"stream\rDATA", Status::kOk, "DATA"},
      {"stream\n\nDATA", Status::kOk, "\nDATA"},
      {"stream DATA", Status::kOk, " DATA"},
      {"stream\r", Status::kRead, ""},
  };
  for (const Case& c : cases) {
    TextContext t(c.input);
    std::string token;
    // SkipLineEnd carries on from where the token read leaves the stream, so the keyword must be
    // read first.
    ASSERT_EQ(ReadStreamToken(&t.in, token), Status::kOk);
    ASSERT_EQ(token, "stream");
    EXPECT_EQ(SkipLineEnd(&t.ctx), c.result) << c.input;
    if (Ok(c.result)) {
      EXPECT_EQ(Rest(&t.in), c.rest) << c.input;
    }
  }
}

// The byte count comes from reading.streamLength, not from the text, which is why rows without
// /Length still read 10 bytes. With expect 1 the call first looks for the "stream" keyword; with 0
// it starts at the line end before the data.
TEST(ValueReaderTest, ReadRawStreamData) {
  struct Case {
    std::string input;
    int32_t length;
    int expect;
    int result;
    std::string data;
  };
  const std::string body = "0123456789";
  const std::vector<Case> cases = {
      {"<< /Length 10 >> stream\r\n" + body + "endstream", 10, 1, 0, body},
      {"<< >> stream\n" + body, 10, 1, 0, body},
      // The LF that ends the keyword's token and a first data byte LF are both line ends.
      {"<< >> stream\n\nABC", 3, 1, 0, "ABC"},
      {"\r\n" + body, 4, 0, 0, "0123"},
      {"stream\n" + body, 0, 1, 0, ""},
      {"stream\n" + body, 11, 1, PDF_ERR_READ, ""},   // past the end of the data
      {"stream\n" + body, -1, 1, PDF_ERR_READ, ""},   // negative /Length
      {"stream\n" + body, std::numeric_limits<int32_t>::max(), 1, PDF_ERR_READ, ""},
      {"<< >> endobj", 3, 1, PDF_ERR_READ, ""},       // no "stream" keyword
  };
  for (const Case& c : cases) {
    TextContext t(c.input);
    t.ctx.reading.streamLength = c.length;
    OwnedBuffer buffer;
    // The status is converted to the public result code so that it can be compared with
    // PDF_ERR_READ in the table.
    EXPECT_EQ(ToPdfResult(ReadRawStreamData(&t.ctx, nullptr, &buffer.b, &t.in, c.expect)), c.result) << c.input;
    if (c.result == 0) {
      ASSERT_EQ(buffer.b.length, static_cast<int32_t>(c.data.size())) << c.input;
      EXPECT_EQ(buffer.b.position, 0);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.b.data), c.data.size()), c.data);
    } else {
      // A refused length allocates nothing.
      EXPECT_EQ(buffer.b.length, 0) << c.input;
      // A small block is tolerated, but the length must be checked against the data before space
      // is reserved, or the largest int32 row would ask for about 2 GB.
      EXPECT_LE(buffer.b.capacity, 64) << c.input;
    }
  }
}

TEST(ValueReaderTest, ReadRawStreamDataFromMemoryStream) {
  const std::string text = "1 0 obj << /Length 5 >> stream\r\nHELLO\r\nendstream\r\nendobj ";
  std::unique_ptr<CMemoryStream> mem(MemStreamOpen(0));
  ASSERT_EQ(MemStreamWrite(text.data(), 1, static_cast<int32_t>(text.size()), mem.get()),
            static_cast<int32_t>(text.size()));
  // Writing leaves the position at the end of the text, so the stream has to be rewound before
  // reading.
  SeekStream(mem.get(), 0, 0);
  DocContextTD ctx;
  ctx.reading.input = mem.get();
  ctx.reading.streamLength = 5;
  OwnedBuffer buffer;
  ASSERT_EQ(ReadRawStreamData(&ctx, nullptr, &buffer.b, mem.get(), 1), Status::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.b.data), 5), "HELLO");
  EXPECT_EQ(NextToken(mem.get()), "endstream");

  SeekStream(mem.get(), 0, 0);
  // The text is only 57 bytes long and still says /Length 5, so the refusal comes from this value
  // alone.
  ctx.reading.streamLength = 1000;
  OwnedBuffer refused;
  EXPECT_EQ(ReadRawStreamData(&ctx, nullptr, &refused.b, mem.get(), 1), Status::kRead);
  EXPECT_EQ(refused.b.data, nullptr);
}
