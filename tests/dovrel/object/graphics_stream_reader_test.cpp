// Stream dictionaries read as values: the filter chain and length of a
// dictionary, whatever the order of Filter and DecodeParms; stream bodies
// read and decoded.

#include "object/graphics_stream_reader.h"

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include <string>
#include <utility>
#include <vector>

#include "bytes/byte_buffer.h"
#include "decode/filter_list.h"
#include "object/filter_reader.h"
#include "object/object_resolver.h"
#include "object/tokenizer.h"
#include "object_test_doc.h"

namespace {

using objtest::TestDoc;

// A null data pointer becomes an empty string, because building a std::string from null is
// undefined. Passing the length keeps zero bytes inside the data.
std::string Bytes(const ByteBufferTD& b) {
  return b.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.data), b.length);
}

// What a chain holds: the cursor, then each entry's fields that are not 0.
std::string Describe(const FilterListTD& list) {
  // The cursor comes first because it can differ between chains whose entries look alike; an
  // unsupported second filter name, for instance, leaves it at 1.
  std::string s = "cursor " + std::to_string(list.cursor);
  // An entry prints its bar even when all its fields are 0, so the text also pins the number of
  // entries.
  for (const FilterParamsTD& e : list.entries) {
    s += " |";
    const std::pair<const char*, int32_t> fields[] = {
        {"kind", e.kind},    {"pred", e.predictor},         {"colors", e.colors},
        {"cols", e.columns}, {"rows", e.rows},              {"bpc", e.bitsPerComponent},
        {"early", e.earlyChange}, {"k", e.k},               {"black", e.blackIs1},
        {"align", e.encodedByteAlign}, {"flags", e.flags},
    };
    for (const auto& [name, v] : fields) {
      // Leaving out zeros makes absence meaningful: /EarlyChange 0 shows up in the expected text
      // only as a missing "early=1".
      if (v != 0) s += std::string(" ") + name + "=" + std::to_string(v);
    }
    // The globals are printed as bytes rather than as an address, so a row can check that the
    // referenced stream's content arrived.
    if (e.jbig2Globals != nullptr) {
      s += " globals=" + std::string(reinterpret_cast<const char*>(e.jbig2Globals), e.jbig2GlobalsLength);
    }
  }
  return s;
}

// Resolves object num, reads its dictionary into a fresh list and returns that list as text; the
// length and status come back through the pointers. The resolved value is dereferenced unchecked,
// so num must name an object of the document.
std::string ValueChain(TestDoc& d, int num, int32_t* length, Status* status) {
  const ResolvedValue stream = ResolveReference(&d.ctx, ObjRefTD{num, 0});
  ScopedFilterList list;
  // The document is shared by many calls. Without this reset, a dictionary with no usable /Length
  // would report the length an earlier one left behind.
  d.ctx.reading.streamLength = -1;
  *status = ReadStreamDictEntries(&d.ctx, *stream, list.get());
  *length = d.ctx.reading.streamLength;
  // The text is built while the list is still in scope, so nothing returned points into it.
  return Describe(*list.get());
}

// The chains and lengths the stream loaders have always built, whatever the
// order of Filter and DecodeParms.
TEST(GraphicsStreamReader, ChainsAndLengthsOfStreamDictionaries) {
  // These objects are the targets of the references in the table below. Number 99 is deliberately
  // not among them, which makes /Length 99 0 R a dangling reference.
  testkit::PdfBuilder b;
  b.Object(40, "/FlateDecode");
  b.Object(41, "<< /Predictor 12 /Columns 7 >>");
  b.Object(42, "9");
  b.Object(43, "30");
  b.Stream("<< /Type /Globals >>", "GLOBALBYTES", {.num = 44});
  struct Case {
    const char* dict;
    const char* chain;
    int32_t length = -1;  // -1: left as it was
  };
  // A null in a parameter array keeps its place: in [null << /Predictor 2 ... >>] the predictor
  // lands on the second filter. The rows with such an array also end in one more entry of kind 0,
  // shown as "| early=1". Flate and LZW entries given no parameters show pred=1 colors=1 cols=1
  // bpc=8, while an /AHx entry shows only early=1.
  const Case cases[] = {
      {"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 5 >>",
       "cursor 0 | kind=1 pred=12 colors=1 cols=5 bpc=8 early=1"},
      {"/DecodeParms << /Predictor 12 /Columns 5 >> /Filter /FlateDecode",
       "cursor 0 | kind=1 pred=12 colors=1 cols=5 bpc=8 early=1"},
      {"/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 2 /Colors 3 /Columns 4 >>]",
       "cursor 0 | kind=3 early=1 | kind=1 pred=2 colors=3 cols=4 bpc=8 | early=1"},
      {"/DecodeParms [null << /Predictor 2 /BitsPerComponent 4 >>] /Filter [/AHx /Fl]",
       "cursor 0 | kind=3 early=1 | kind=1 pred=2 colors=1 cols=1 bpc=4 early=1 | early=1"},
      {"/Filter /LZWDecode /DecodeParms << /EarlyChange 0 >>", "cursor 0 | kind=2 pred=1 colors=1 cols=1 bpc=8"},
      {"/DecodeParms << /EarlyChange 0 >> /Filter /LZW", "cursor 0 | kind=2 pred=1 colors=1 cols=1 bpc=8"},
      {"/Filter [/LZWDecode]", "cursor 0 | kind=2 pred=1 colors=1 cols=1 bpc=8 early=1"},
      {"/DecodeParms [null] /Filter [/AHx /LZW]",
       "cursor 0 | kind=3 early=1 | kind=2 pred=1 colors=1 cols=1 bpc=8 early=1 | early=1"},
      {"/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 1728 /Rows 42 0 R /BlackIs1 true "
       "/EndOfBlock false /EncodedByteAlign true /EndOfLine true >>",
       "cursor 0 | kind=6 cols=1728 rows=9 early=1 k=-1 black=1 align=1 flags=12"},
      {"/Filter 40 0 R /DecodeParms 41 0 R", "cursor 0 | kind=1 pred=12 colors=1 cols=7 bpc=8 early=1"},
      {"/Filter /FlateDecode /DecodeParms null", "cursor 0 | kind=1 pred=1 colors=1 cols=1 bpc=8 early=1"},
      {"/Filter null", "cursor 0"},
      // An unsupported name stops the chain where it stands.
      {"/Filter /NoSuchDecode /DecodeParms << /Predictor 12 >>", "cursor 0 | pred=12 early=1"},
      {"/Filter [/FlateDecode /NoSuchDecode]", "cursor 1 | kind=1 pred=1 colors=1 cols=1 bpc=8 early=1"},
      {"/Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 44 0 R >>", "cursor 0 | kind=8 early=1 globals=GLOBALBYTES"},
      // A key of a nested dictionary counts as the entry's own.
      {"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Nested << /Columns 3 >> /Columns 6 >>",
       "cursor 0 | kind=1 pred=12 colors=1 cols=3 bpc=8 early=1"},
      // A dictionary's own keys fill its entry wherever a nested one stands.
      {"/Filter /FlateDecode /DecodeParms << /Nested << /Columns 3 >> /Predictor 12 >>",
       "cursor 0 | kind=1 pred=12 colors=1 cols=3 bpc=8 early=1"},
      // A repeated key: the last stands.
      {"/Filter /AHx /Filter /FlateDecode /DecodeParms << /Columns 5 >> /DecodeParms << /Columns 7 /Columns 9 >>",
       "cursor 0 | kind=1 pred=1 colors=1 cols=9 bpc=8 early=1"},
      {"/Length 43 0 R /Filter /RL", "cursor 0 | kind=5 early=1", 30},
      {"/Length 99 0 R", "cursor 0"},  // a length that leads nowhere is no length
  };
  // Object numbers in the order of the cases; the loop further down pairs the two by index.
  std::vector<int> nums;
  for (const Case& c : cases) {
    // The builder must add no /Length of its own, or the rows that expect -1 would see one.
    nums.push_back(b.Stream("<< " + std::string(c.dict) + " >>", "xyz", {.writeLength = false}).num);
  }
  TestDoc doc(b.BuildFile());
  for (size_t i = 0; i < nums.size(); ++i) {
    SCOPED_TRACE(cases[i].dict);
    // Neither start value is expected by a row, so a result that was not written cannot pass for a
    // right one.
    int32_t length = 0;
    Status status = Status::kSyntax;
    EXPECT_EQ(ValueChain(doc, nums[i], &length, &status), cases[i].chain);
    // Rows with an unsupported filter name or a dangling /Length also return kOk; their outcome
    // shows only in the chain and the length.
    EXPECT_EQ(status, Status::kOk);
    EXPECT_EQ(length, cases[i].length);
  }
}

// A filter name of an array may be given by reference (through a chain
// too): the chain is the one the names written in place build.
TEST(GraphicsStreamReader, FilterNamesByReference) {
  // Object 41 leads to 40, which holds the name. Object 42 is a whole array with such a reference
  // inside, so "42 0 R" takes three hops to reach /FlateDecode.
  testkit::PdfBuilder b;
  b.Object(40, "/FlateDecode");
  b.Object(41, "40 0 R");
  b.Object(42, "[/AHx 41 0 R]");
  const int control = b.Stream("<< /Filter [/AHx /FlateDecode] >>", "xyz", {.writeLength = false}).num;
  std::vector<int> nums;
  // The order matters: the first three spell the two-filter chain of control, the last a chain of
  // one filter that is compared with single.
  for (const char* filter : {"[/AHx 40 0 R]", "[/AHx 41 0 R]", "42 0 R", "[40 0 R]"}) {
    nums.push_back(b.Stream("<< /Filter " + std::string(filter) + " >>", "xyz", {.writeLength = false}).num);
  }
  const int single = b.Stream("<< /Filter [/FlateDecode] >>", "xyz", {.writeLength = false}).num;
  TestDoc doc(b.BuildFile());
  int32_t length = 0;
  Status status = Status::kSyntax;
  const std::string expected = ValueChain(doc, control, &length, &status);
  // Guards the comparisons below: if control itself gave an empty chain, equally empty results
  // would match it.
  EXPECT_NE(expected.find("kind=3"), std::string::npos) << expected;
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(ValueChain(doc, nums[i], &length, &status), expected) << i;
  EXPECT_EQ(ValueChain(doc, nums[3], &length, &status), ValueChain(doc, single, &length, &status));
}

// Hands the same value to the filter, parameter and length readers, since they disagree on what is
// an error. A dangling reference fails the first two with kRead but is accepted as a length; a
// bare name is an error as a filter and as a length, yet passes as parameters.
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
    // A second list keeps the entries of the filter call from affecting the parameter call.
    ScopedFilterList parms;
    EXPECT_EQ(AddDecodeParmsValue(&doc.ctx, c.value, parms.get()), c.parms);
    EXPECT_EQ(ReadLengthEntry(&doc.ctx, c.value), c.length);
  }
  // A value of the wrong type inside a parameter dictionary does fail, unlike a name standing in
  // place of the dictionary.
  PdfValue parms = PdfValue::Dict();
  parms.Append("Columns", PdfValue::Name("wide"));
  ScopedFilterList list;
  EXPECT_EQ(AddDecodeParmsValue(&doc.ctx, parms, list.get()), Status::kRead);
}

TEST(GraphicsStreamReader, BodiesAreReadDecodedAndLeaveTheReaderInPlace) {
  testkit::PdfBuilder b;
  const int flate = b.Stream("<< /Kind /Flate >>", "hello, values", testkit::Flate).num;
  // The hex pairs 48 and 49 are the letters H and I; the space is skipped and ">" ends the data.
  const int hex = b.Stream("<< /Filter /AHx >>", "48 49>", {.filter = "/ASCIIHexDecode"}).num;
  // A dictionary without a stream body, which gives kState; number 88 below is not defined at all
  // and gives kRead.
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
    // Checked for the failing cases too: a load must put back the position and the object number
    // whether or not it succeeded.
    EXPECT_EQ(TellStream(doc.ctx.reading.input), before);
    EXPECT_EQ(doc.ctx.reading.objectNumber, 0);
  }
  OwnedByteBuffer out;
  // A direct value that is no stream gets the same kState as a reference to one.
  EXPECT_EQ(ReadStreamValueData(&doc.ctx, PdfValue::Name("x"), out.get(), nullptr, nullptr), Status::kState);
}

// PNG "Up" rows of width 4 over the given bytes.
std::string PngUpRows(const std::string& raw) {
  std::string out;
  // PNG takes the row above the first as zeros, so the first row is stored unchanged.
  std::string prev(4, '\0');
  // The input length must be a multiple of 4, as the inner loop reads four bytes per row without a
  // check.
  for (size_t i = 0; i < raw.size(); i += 4) {
    // Filter type 2 is "Up". This byte precedes each row, so 12 bytes of input become 15.
    out.push_back('\x02');
    // Stores the difference from the byte above, modulo 256: under "ABCD" the row "EFGH" becomes 4
    // 4 4 4.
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
  // The body is built in the reverse of the decoding order: predictor rows, then Flate, then hex.
  // /Columns 4 must match the row width of PngUpRows, and the null leaves the hex step without
  // parameters.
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
    // The position stands at the end of the data, which for the empty results means both are 0.
    EXPECT_EQ(out->position, out->length);
    // Only the file's own stream may remain, also after a body that failed to decode, since the
    // next case uses the same document.
    EXPECT_EQ(d.ctx.file.streamStack.size(), 1u);
  }
}

}  // namespace
