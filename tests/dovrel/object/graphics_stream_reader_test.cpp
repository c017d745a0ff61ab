// Stream dictionaries read as values against the token walk they replace:
// the same filter chain and length for the same dictionary, whatever the
// order of Filter and DecodeParms; stream bodies read and decoded.

#include "object/graphics_stream_reader.h"

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include <string>
#include <vector>

#include "bytes/byte_buffer.h"
#include "decode/filter_list.h"
#include "object/filter_reader.h"
#include "object/object_resolver.h"
#include "object/object_visit.h"
#include "object/tokenizer.h"
#include "object_test_doc.h"

namespace {

using objtest::TestDoc;

std::string Bytes(const ByteBufferTD& b) {
  return b.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.data), b.length);
}

// What a chain holds, word by word, for comparing two of them.
std::string Describe(const FilterListTD& list) {
  std::string s = "cursor " + std::to_string(list.cursor);
  for (const FilterParamsTD& e : list.entries) {
    s += " | kind " + std::to_string(e.kind) + " pred " + std::to_string(e.predictor) + " colors " +
         std::to_string(e.colors) + " cols " + std::to_string(e.columns) + " rows " + std::to_string(e.rows) +
         " bpc " + std::to_string(e.bitsPerComponent) + " early " + std::to_string(e.earlyChange) + " k " +
         std::to_string(e.k) + " black " + std::to_string(e.blackIs1) + " align " +
         std::to_string(e.encodedByteAlign) + " flags " + std::to_string(e.flags) + " globals " +
         std::string(reinterpret_cast<const char*>(e.jbig2Globals), e.jbig2Globals ? e.jbig2GlobalsLength : 0);
  }
  return s;
}

// The token walk over the dictionary of object num: every top-level token
// handed to the stream-key reader, as the stream loaders did.
std::string TokenChain(TestDoc& d, int num, int32_t* length) {
  ObjectVisit visit(&d.ctx);
  EXPECT_EQ(visit.Enter(ObjRefTD{num, 0}), PDF_OK);
  ScopedFilterList list;
  d.ctx.reading.streamLength = -1;
  std::string t;
  int depth = 0;
  while (Ok(ReadStreamToken(d.ctx.reading.input, t)) && t != "stream") {
    if (t == "<<") ++depth;
    else if (t == ">>") --depth;
    else if (depth == 1) (void)HandleStreamDictKey(&d.ctx, list.get(), t);
  }
  *length = d.ctx.reading.streamLength;
  return Describe(*list.get());
}

std::string ValueChain(TestDoc& d, int num, int32_t* length, Status* status) {
  const ResolvedValue stream = ResolveReference(&d.ctx, ObjRefTD{num, 0});
  ScopedFilterList list;
  d.ctx.reading.streamLength = -1;
  *status = ReadStreamDictEntries(&d.ctx, *stream, list.get());
  *length = d.ctx.reading.streamLength;
  return Describe(*list.get());
}

TEST(GraphicsStreamReader, ChainsAndLengthsAsTheTokenWalkMadeThem) {
  testkit::PdfBuilder b;
  b.Object(40, "/FlateDecode");
  b.Object(41, "<< /Predictor 12 /Columns 7 >>");
  b.Object(42, "9");
  b.Object(43, "30");
  b.Stream("<< /Type /Globals >>", "GLOBALBYTES", {.num = 44});
  const std::vector<std::string> dicts = {
      "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 5 >>",
      "/DecodeParms << /Predictor 12 /Columns 5 >> /Filter /FlateDecode",
      "/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 2 /Colors 3 /Columns 4 >>]",
      "/DecodeParms [null << /Predictor 2 /BitsPerComponent 4 >>] /Filter [/AHx /Fl]",
      "/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>",
      "/DecodeParms << /EarlyChange 0 >> /Filter /LZW",
      "/Filter [/LZWDecode]",
      "/DecodeParms [null] /Filter [/AHx /LZW]",
      "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 1728 /Rows 42 0 R /BlackIs1 true "
      "/EndOfBlock false /EncodedByteAlign true /EndOfLine true >>",
      "/Filter 40 0 R /DecodeParms 41 0 R",
      "/Filter /FlateDecode /DecodeParms null",
      "/Filter null",
      "/Filter /NoSuchDecode /DecodeParms << /Predictor 12 >>",
      "/Filter [/FlateDecode /NoSuchDecode]",
      "/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 44 0 R >>",
      "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Nested << /Columns 3 >> /Columns 6 >>",
  };
  std::vector<int> nums;
  for (const std::string& dict : dicts) {
    nums.push_back(b.Stream("<< " + dict + " >>", "xyz", {.writeLength = false}).num);
  }
  const int byRefLength = b.Stream("<< /Length 43 0 R /Filter /RL >>", "abc", {.writeLength = false}).num;
  const int missingLength = b.Stream("<< /Length 99 0 R >>", "abc", {.writeLength = false}).num;
  nums.push_back(byRefLength);
  nums.push_back(missingLength);
  TestDoc doc(b.BuildFile());
  for (int num : nums) {
    SCOPED_TRACE(num);
    int32_t tokenLength = 0;
    int32_t valueLength = 0;
    Status status = Status::kOk;
    const std::string byTokens = TokenChain(doc, num, &tokenLength);
    EXPECT_EQ(ValueChain(doc, num, &valueLength, &status), byTokens);
    EXPECT_EQ(status, Status::kOk);
    EXPECT_EQ(valueLength, tokenLength);
  }
}

TEST(GraphicsStreamReader, FailuresOfSingleEntries) {
  testkit::PdfBuilder b;
  b.Object(30, "[/FlateDecode]");
  TestDoc doc(b.BuildFile());
  struct Case {
    const char* what;
    PdfValue value;
    Status filter, parms, length;
  };
  const Case cases[] = {
      {"an unknown name", PdfValue::Name("Foo"), Status::kFilter, Status::kOk, Status::kRead},
      {"a reference to nothing", PdfValue::Ref({77, 0}), Status::kRead, Status::kRead, Status::kOk},
      {"an array by reference", PdfValue::Ref({30, 0}), Status::kOk, Status::kOk, Status::kRead},
      {"a number", PdfValue::Int(12), Status::kFilter, Status::kOk, Status::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedFilterList list;
    EXPECT_EQ(AddFilterValue(&doc.ctx, c.value, list.get()), c.filter);
    ScopedFilterList parms;
    EXPECT_EQ(AddDecodeParmsValue(&doc.ctx, c.value, parms.get()), c.parms);
    EXPECT_EQ(ReadLengthEntry(&doc.ctx, c.value), c.length);
  }
  PdfValue parms = PdfValue::Dict();
  parms.Append("Columns", PdfValue::Name("wide"));
  ScopedFilterList list;
  EXPECT_EQ(AddDecodeParmsValue(&doc.ctx, parms, list.get()), Status::kRead);
}

TEST(GraphicsStreamReader, BodiesAreReadDecodedAndLeaveTheReaderInPlace) {
  testkit::PdfBuilder b;
  const int flate = b.Stream("<< /Kind /Flate >>", "hello, values", testkit::Flate).num;
  const int hex = b.Stream("<< /Filter /AHx >>", "48 49>", {.filter = "/ASCIIHexDecode"}).num;
  const int plain = b.Object("<< /Not /AStream >>").num;
  TestDoc doc(b.BuildFile());
  SeekStream(doc.ctx.reading.input, 9, 0);  // somewhere inside the header line
  const int64_t before = TellStream(doc.ctx.reading.input);
  struct Case {
    int num;
    Status status;
    std::string bytes;
  };
  const Case cases[] = {
      {flate, Status::kOk, "hello, values"},
      {hex, Status::kOk, "HI"},
      {plain, Status::kState, ""},
      {88, Status::kRead, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.num);
    OwnedByteBuffer out;
    EXPECT_EQ(LoadStreamValue(&doc.ctx, PdfValue::Ref({c.num, 0}), out.get()), c.status);
    EXPECT_EQ(Bytes(*out.get()), c.bytes);
    EXPECT_EQ(TellStream(doc.ctx.reading.input), before);
    EXPECT_EQ(doc.ctx.reading.objectNumber, 0);
  }
  OwnedByteBuffer out;
  EXPECT_EQ(ReadStreamValueData(&doc.ctx, PdfValue::Name("x"), out.get(), nullptr, nullptr), PDF_ERR_STATE);
}

// PNG "Up" rows of width 4 over the given bytes.
std::string PngUpRows(const std::string& raw) {
  std::string out;
  std::string prev(4, '\0');
  for (size_t i = 0; i < raw.size(); i += 4) {
    out.push_back('\x02');
    for (size_t j = 0; j < 4; ++j) out.push_back(static_cast<char>(raw[i + j] - prev[j]));
    prev = raw.substr(i, 4);
  }
  return out;
}

// Whole streams by reference: the chain with its parameters, and bodies
// that do not decode reading as empty.
TEST(GraphicsStreamReader, WholeStreamsDecodeOrReadAsEmpty) {
  const std::string raw = "ABCDEFGHIJKL";
  testkit::PdfBuilder b;
  b.Stream("<< /DecodeParms [null << /Predictor 12 /Columns 4 >>] >>",
           testkit::HexOf(testkit::Deflate(PngUpRows(raw))) + ">", {.filter = "[/AHx /Fl]", .num = 1});
  b.Stream("<< /Filter /FlateDecode >>", "not zlib at all", {.num = 2});
  b.Stream("<< /Filter /DCTDecode >>", "\xFF\xD8 jpeg", {.num = 3});
  b.Stream("<< >>", "", {.num = 4});
  b.Object(5, "(not a stream)");
  TestDoc d(b.BuildFile());

  struct Case {
    const char* what;
    int num;
    Status status;
    const char* expected;
  };
  const Case cases[] = {
      {"ASCIIHex then Flate with a PNG predictor", 1, Status::kOk, "ABCDEFGHIJKL"},
      {"a body that does not decode reads as empty", 2, Status::kOk, ""},
      {"a DCT step gives no bytes yet", 3, Status::kOk, ""},
      {"an empty body", 4, Status::kOk, ""},
      {"a value that is no stream", 5, Status::kState, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnedByteBuffer out;
    EXPECT_EQ(LoadStreamValue(&d.ctx, PdfValue::Ref({c.num, 0}), out.get()), c.status);
    EXPECT_EQ(Bytes(*out.get()), c.expected);
    EXPECT_EQ(out->position, out->length);
    EXPECT_EQ(d.ctx.file.streamStack.size(), 1u);
  }
}

}  // namespace
