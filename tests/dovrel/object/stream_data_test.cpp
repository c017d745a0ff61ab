#include "object/stream_data.h"

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "bytes/byte_buffer.h"
#include "decode/codec_dispatch.h"
#include "decode/filter_list.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/object_resolver.h"
#include "content/image_filter_chain.h"
#include "graphics/image_types.h"
#include "object_test_doc.h"

namespace {

using objtest::TestDoc;

std::string Bytes(const ByteBufferTD& b) {
  return b.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.data), b.length);
}

// Reads the stream object `num` of the document as a stream reader does:
// its /Length from the parsed dictionary, then the body (with or without
// the length repair).
int ReadObjectStream(TestDoc& d, int num, bool repair, std::string* out) {
  const ResolvedValue stream = ResolveReference(&d.ctx, ObjRefTD{num, 0});
  if (!stream->IsStream()) return -12345;
  ScopedFilterList list;
  (void)ReadStreamDictEntries(&d.ctx, *stream, list.get());
  OwnedByteBuffer data;
  const ObjRefTD self{num, 0};
  const int r = ToPdfResult(ReadStreamValueData(&d.ctx, *stream, data.get(), list.get(), repair ? &self : nullptr));
  *out = Bytes(*data.get());
  return r;
}

TEST(StreamDataTest, LineEndAfterTheKeyword) {
  struct Case {
    const char* afterKeyword;
    const char* data;
    const char* expected;
  };
  const Case cases[] = {
      {"\r\n", "DATA", "DATA"},
      {"\n", "DATA", "DATA"},
      {"\r", "\nAB", "AB\n"},     // the LF after a lone CR is the line end
      {" \r\n", "XY", " \r\nXY"},  // a space is data, and so are CR LF after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.afterKeyword)));
    testkit::PdfBuilder b;
    b.Stream("<< >>", c.data, {.afterKeyword = c.afterKeyword, .num = 1});
    TestDoc d(b.BuildFile(testkit::NoXref));
    std::string out;
    EXPECT_EQ(ReadObjectStream(d, 1, true, &out), PDF_OK);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(StreamDataTest, WrongLengthIsRepairedAtEndstream) {
  struct Case {
    const char* what;
    const char* data;
    const char* beforeEnd;
    int64_t length;
    int result;
    const char* expected;
  };
  const Case cases[] = {
      {"correct length", "HELLO", "\n", 5, PDF_OK, "HELLO"},
      {"CR LF before endstream", "HELLO", "\r\n", 100, PDF_OK, "HELLO"},
      {"LF before endstream", "HELLO", "\n", 2, PDF_OK, "HELLO"},
      {"CR before endstream", "HELLO", "\r", 3, PDF_OK, "HELLO"},
      {"space before endstream", "HELLO", " ", 40, PDF_OK, "HELLO"},
      {"endstream right after the data", "HELLO", "", 9, PDF_OK, "HELLO"},
      {"negative length", "HELLO", "\n", -5, PDF_OK, "HELLO"},
      {"absurd length", "HELLO", "\n", 2147483647, PDF_OK, "HELLO"},
      {"length far beyond the file", "HELLO", "\n", 99999, PDF_OK, "HELLO"},
      {"empty body with a positive length", "", "", 5, PDF_ERR_SYNTAX, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::PdfBuilder b;
    b.Stream("<< >>", c.data, {.length = c.length, .beforeEnd = c.beforeEnd, .num = 1});
    b.Object(2, "(next)");
    TestDoc d(b.BuildFile(testkit::NoXref));
    std::string out;
    EXPECT_EQ(ReadObjectStream(d, 1, true, &out), c.result);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(StreamDataTest, LengthIsTrustedOnlyWithinTheFileWithoutRepair) {
  struct Case {
    int64_t length;
    int result;
  };
  // A length beyond the data never sizes a buffer; a negative one is refused.
  for (const Case c : {Case{2147483647, PDF_ERR_READ}, Case{99999, PDF_ERR_READ}, Case{-1, PDF_ERR_SYNTAX},
                       Case{0, PDF_OK}}) {
    SCOPED_TRACE(c.length);
    testkit::PdfBuilder b;
    b.Stream("<< >>", "HELLO", {.length = c.length, .num = 1});
    TestDoc d(b.BuildFile(testkit::NoXref));
    std::string out;
    EXPECT_EQ(ReadObjectStream(d, 1, false, &out), c.result);
    EXPECT_EQ(out, "");
  }
}

// The chain runs step by step over the body; a failing step answers its code
// and leaves nothing of the body behind.
TEST(StreamDataTest, FilterChainDecodesOrEmptiesTheBody) {
  struct Case {
    const char* dict;
    const char* data;
    int result;
    const char* expected;
  };
  const Case cases[] = {
      {"<< /Filter /ASCIIHexDecode >>", "48454C4C4F>", PDF_OK, "HELLO"},
      {"<< /Filter [/ASCIIHexDecode /ASCIIHexDecode] >>", "343834353443344334463E>", PDF_OK, "HELLO"},
      {"<< /Filter /FlateDecode >>", "not deflated at all", PDF_ERR_SYNTAX, ""},
      {"<< /Filter [/ASCIIHexDecode /FlateDecode] >>", "0102030405>", PDF_ERR_SYNTAX, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    testkit::PdfBuilder b;
    b.Stream(c.dict, c.data, {.num = 1});
    TestDoc d(b.BuildFile(testkit::NoXref));
    std::string out;
    EXPECT_EQ(ReadObjectStream(d, 1, false, &out), c.result);
    EXPECT_EQ(out, c.expected);
  }
}

// Without "endstream" the data end where the object does: before "endobj",
// or, where no "endobj" token follows (glued to other bytes), before the
// next object; never inside the next object.
TEST(StreamDataTest, StreamWithoutEndstreamRunsToTheEndOfItsObject) {
  // Object 2 as written after object 1: its "endobj" glued to digits is no
  // token, so the file then has no "endobj" after object 1's data.
  const char* const glued = "2 0 obj\n(next)\n0endobj\n";
  const char* const plain = "2 0 obj\n(next)\nendobj\n";
  struct Case {
    const char* what;
    const char* object1;
    const char* object2;
    const char* expected;
  };
  const Case cases[] = {
      {"wrong length, endobj", "<< /Length 3 >>\nstream\nHELLO WORLD\nendobj\n", glued, "HELLO WORLD"},
      {"no length, CR LF before endobj", "<< >>\nstream\nAB CD\r\nendobj\n", glued, "AB CD"},
      {"length ending at endobj stands", "<< /Length 5 >>\nstream\nHELLO\nendobj\n", glued, "HELLO"},
      {"empty body", "<< /Length 3 >>\nstream\nendobj\n", glued, ""},
      {"length beyond the file", "<< /Length 99999 >>\nstream\nHELLO\nendobj\n", glued, "HELLO"},
      {"no endobj token: up to the next object", "<< >>\nstream\nAB CD\n", glued, "AB CD"},
      {"the next object's endobj is not this one's end", "<< >>\nstream\nAB CD\n", plain, "AB CD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string head = "%PDF-1.7\n";
    const std::string first = "1 0 obj\n" + std::string(c.object1);
    TestDoc d(head + first + c.object2);
    const int64_t at2 = static_cast<int64_t>(head.size() + first.size());
    d.Plain(1, 0, static_cast<int64_t>(head.size()), at2);
    d.Plain(2, 0, at2, static_cast<int64_t>(d.bytes().size()));
    std::string out;
    EXPECT_EQ(ReadObjectStream(d, 1, true, &out), PDF_OK);
    EXPECT_EQ(out, c.expected);
  }
}

// ---- /Filter and /DecodeParms ----

struct EntryExpect {
  int32_t kind, predictor, columns, colors, bpc, earlyChange;
  int32_t k = 0, blackIs1 = 0, byteAlign = 0, flags = 0;
};

void ExpectEntries(const FilterListTD& list, const std::vector<EntryExpect>& expected, int32_t cursor = 0) {
  ASSERT_EQ(list.entries.size(), expected.size());
  EXPECT_EQ(list.cursor, cursor);
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const FilterParamsTD& e = list.entries[i];
    const EntryExpect& x = expected[i];
    EXPECT_EQ(e.kind, x.kind);
    EXPECT_EQ(e.predictor, x.predictor);
    EXPECT_EQ(e.columns, x.columns);
    EXPECT_EQ(e.colors, x.colors);
    EXPECT_EQ(e.bitsPerComponent, x.bpc);
    EXPECT_EQ(e.earlyChange, x.earlyChange);
    EXPECT_EQ(e.k, x.k);
    EXPECT_EQ(e.blackIs1, x.blackIs1);
    EXPECT_EQ(e.encodedByteAlign, x.byteAlign);
    EXPECT_EQ(e.flags, x.flags);
  }
}

// The chain the entries of a stream dictionary build, read as a value.
void ReadDictChain(const std::string& dict, FilterListTD* list) {
  testkit::PdfBuilder b;
  b.Stream("<< " + dict + " >>", "x", {.writeLength = false, .num = 1});
  TestDoc d(b.BuildFile(testkit::NoXref));
  const ResolvedValue stream = ResolveReference(&d.ctx, ObjRefTD{1, 0});
  EXPECT_EQ(ReadStreamDictEntries(&d.ctx, *stream, list), Status::kOk);
}

TEST(FilterReaderTest, FilterNamesAndParametersMeetInEitherOrder) {
  const EntryExpect flate{1, 1, 1, 1, 8, 1};
  const EntryExpect flate12{1, 12, 4, 1, 8, 0};
  // Entries that an array or a null makes carry the defaults (EarlyChange 1).
  const EntryExpect a85{4, 0, 0, 0, 0, 1};
  const EntryExpect filled{0, 0, 0, 0, 0, 1};
  const EntryExpect placeholder{0, 0, 0, 0, 0, 0};
  struct Case {
    const char* dict;
    std::vector<EntryExpect> entries;
    int32_t cursor = 0;  // an unknown name leaves it ahead
  };
  const Case cases[] = {
      {"/Filter [/A85 /Fl] /DecodeParms [null << /Predictor 12 /Columns 4 >>]", {a85, flate12, filled}},
      {"/DecodeParms [null << /Predictor 12 /Columns 4 >>] /Filter [/ASCII85Decode /FlateDecode]",
       {a85, {1, 12, 4, 1, 8, 1}, filled}},
      {"/Filter /Fl", {flate}},
      {"/Filter /FlateDecode", {flate}},
      {"/Filter /LZWDecode", {{2, 1, 1, 1, 8, 1}}},
      {"/DecodeParms << /EarlyChange 0 >> /Filter /LZWDecode", {{2, 1, 1, 1, 8, 0}}},
      {"/Filter /LZW /DecodeParms << /EarlyChange 0 >>", {{2, 1, 1, 1, 8, 0}}},
      // EarlyChange is 1 unless parameters say otherwise, in an array too.
      {"/Filter [/LZWDecode]", {{2, 1, 1, 1, 8, 1}}},
      {"/Filter [/AHx /LZW]", {{3, 0, 0, 0, 0, 1}, {2, 1, 1, 1, 8, 1}}},
      {"/DecodeParms [null] /Filter [/LZW]", {{2, 1, 1, 1, 8, 1}, filled, filled}},
      {"/Filter [/LZW] /DecodeParms [<< /EarlyChange 0 >>]", {{2, 1, 1, 1, 8, 0}}},
      {"/DecodeParms [<< /EarlyChange 0 >>] /Filter [/LZW]", {{2, 1, 1, 1, 8, 0}, filled}},
      {"/Filter /CCF /DecodeParms << /K -1 /Columns 1728 /BlackIs1 true /EndOfLine true "
       "/EncodedByteAlign false >>",
       {{6, 0, 1728, 0, 0, 1, -1, 1, 0, 4}}},
      {"/Filter /CCF /DecodeParms << /BlackIs1 false /EncodedByteAlign true >>", {{6, 0, 0, 0, 0, 1, 0, 0, 1, 0}}},
      // EndOfBlock false is a flag bit of its own; true keeps the default 0.
      {"/Filter /CCF /DecodeParms << /EndOfBlock false /K 1 >>", {{6, 0, 0, 0, 0, 1, 1, 0, 0, 8}}},
      {"/Filter /CCF /DecodeParms << /EndOfBlock true /EndOfLine true >>", {{6, 0, 0, 0, 0, 1, 0, 0, 0, 4}}},
      // A lone null is the whole value; the keys after it are still read.
      {"/DecodeParms null /Filter /Fl", {flate}},
      // An unknown name stops the chain where it stands (here: nothing placed).
      {"/Filter /flatedecode", {placeholder}},
      {"/Filter [/AHx /Crypt /Fl]", {{3, 0, 0, 0, 0, 1}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    FilterListTD list;
    ReadDictChain(c.dict, &list);
    ExpectEntries(list, c.entries, c.cursor);
    ReleaseFilterList(&list);
  }
}

TEST(FilterReaderTest, UnknownNameIsAnErrorOfTheFilterValue) {
  TestDoc d(std::string("%PDF-1.4\n"));
  FilterListTD list;
  EXPECT_EQ(AddFilterValue(&d.ctx, PdfValue::Name("flatedecode"), &list), Status::kFilter);
  ReleaseFilterList(&list);
}

// Values given by reference: the dictionaries to parse are objects 21 and
// 23 of the file, and the objects they name lie beside them.
class IndirectFilterTest : public ::testing::Test {
 protected:
  static testkit::PdfFile Build() {
    testkit::PdfBuilder b;
    b.Object(12, "/FlateDecode");
    b.Object(13, "<< /Predictor 12 /Columns 14 0 R >>");
    b.Object(14, "7");
    b.Object(15, "15 0 R");  // a /Filter that names itself
    b.Stream("<< /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 16 0 R >> >>", "X", {.num = 16});
    b.Stream("<< >>", "GLOBALS", {.num = 17});
    b.Object(21, "<< /Filter /Fl /DecodeParms 13 0 R >>");
    b.Object(23, "<< /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 17 0 R >> >>");
    return b.BuildFile(testkit::NoXref);
  }
  IndirectFilterTest() : doc(Build()) { doc.ctx.reading.streamLength = 555; }
  // Reads the stream entries of object num's dictionary, parsed as a value.
  Status Walk(int num, FilterListTD* list) {
    const ResolvedValue dict = ResolveReference(&doc.ctx, ObjRefTD{num, 0});
    return ReadStreamDictEntries(&doc.ctx, *dict, list);
  }
  void ExpectAtRest() {
    EXPECT_EQ(doc.ctx.file.streamStack.size(), 1u);
    EXPECT_EQ(doc.ctx.reading.input, doc.file());
    EXPECT_EQ(doc.ctx.reading.streamLength, 555);
  }
  TestDoc doc;
};

TEST_F(IndirectFilterTest, FilterByReferenceFollowsTheChainRule) {
  struct Case {
    const char* name;
    int num;
    Status result;
    std::vector<EntryExpect> entries;
  };
  const Case cases[] = {
      {"a name by reference", 12, Status::kOk, {{1, 1, 1, 1, 8, 1}}},
      {"an object that names itself: a loop, null", 15, Status::kOk, {}},
      {"an object the file lacks", 99, Status::kRead, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterListTD list;
    EXPECT_EQ(AddFilterValue(&doc.ctx, PdfValue::Ref(ObjRefTD{c.num, 0}), &list), c.result);
    ExpectEntries(list, c.entries);
    ExpectAtRest();
    ReleaseFilterList(&list);
  }
}

TEST_F(IndirectFilterTest, ParametersByReferenceWithAnIndirectColumns) {
  FilterListTD list;
  EXPECT_EQ(Walk(21, &list), Status::kOk);
  ExpectEntries(list, {{1, 12, 7, 1, 8, 1}});
  ExpectAtRest();
  ReleaseFilterList(&list);
}

TEST_F(IndirectFilterTest, Jbig2GlobalsAreDecodedIntoTheEntry) {
  FilterListTD list;
  EXPECT_EQ(Walk(23, &list), Status::kOk);
  ASSERT_EQ(list.entries.size(), 1u);
  EXPECT_EQ(list.entries[0].kind, FILTER_JBIG2);
  ASSERT_EQ(list.entries[0].jbig2GlobalsLength, 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(list.entries[0].jbig2Globals), 7), "GLOBALS");
  ExpectAtRest();
  ReleaseFilterList(&list);
}

TEST_F(IndirectFilterTest, Jbig2GlobalsNamingTheirOwnStreamEndWithAnError) {
  FilterListTD list;
  EXPECT_NE(Walk(16, &list), Status::kOk);
  ExpectAtRest();
  ReleaseFilterList(&list);
}

// ---- The image chain ----

class ImageFilterChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(image.name, "Im1");
    image.scaleX = 1.0f;
    image.scaleY = 1.0f;
  }
  void Fill(ByteBufferTD* b, const std::string& bytes) {
    EXPECT_EQ(AppendByteBuffer(b, bytes.data(), static_cast<int32_t>(bytes.size())), Status::kOk);
  }
  FilterListTD List(std::initializer_list<int32_t> kinds) {
    FilterListTD list;
    for (int32_t k : kinds) {
      list.entries.emplace_back();
      list.entries.back().kind = k;
      SetFilterDefaults(&list.entries.back());
    }
    return list;
  }
  Status Run(FilterListTD* list, int32_t components, int32_t decodeCount, int32_t family) {
    return ApplyImageFilterChain(&ctx, &data, &work, list, &image, &dctFlag, &rasterColorSpace, components,
                                 decodeCount, family, 4, 3, 8);
  }
  void TearDown() override { FreeImageData(&image); }
  DocContextTD ctx;
  ImgTD image;
  OwnedByteBuffer data;
  OwnedByteBuffer work;
  int32_t dctFlag = 0;
  int32_t rasterColorSpace = 0;
};

TEST_F(ImageFilterChainTest, StopsInFrontOfDctOnlyWhenTheJpegCanBeHandedOn) {
  struct Case {
    const char* what;
    int32_t components, decodeCount, family;
    float scaleX, scaleY;
    const char* name;
    bool keepsJpeg;
  };
  const Case cases[] = {
      {"plain RGB image", 3, 0, 2, 1, 1, "Im1", true},
      {"four components", 4, 0, 3, 1, 1, "Im1", false},
      {"with /Decode", 3, 6, 2, 1, 1, "Im1", false},
      {"ICCBased", 3, 0, 7, 1, 1, "Im1", false},
      {"flipped vertically only", 3, 0, 2, 1, -1, "Im1", false},
      {"flipped both ways", 3, 0, 2, -1, -1, "Im1", true},
      {"no name: the mask of another", 3, 0, 2, 1, 1, "", false},
      {"no name and no object: inline", 3, 0, 2, 1, 1, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data.Reset();
    Fill(data.get(), "\xFF\xD8jpeg");
    image.dataForm = 0;
    image.scaleX = c.scaleX;
    image.scaleY = c.scaleY;
    std::strcpy(image.name, c.name);
    image.objectNumber = std::strstr(c.what, "inline") != nullptr ? 0 : 7;
    dctFlag = 0;
    FilterListTD list = List({FILTER_DCT});
    // A decoded step refuses bytes that are no JPEG: malformed data, not a codec's own code.
    EXPECT_EQ(Run(&list, c.components, c.decodeCount, c.family), c.keepsJpeg ? Status::kOk : Status::kSyntax);
    EXPECT_EQ(dctFlag, 1);
    EXPECT_EQ(list.entries[0].colors, c.components);
    EXPECT_EQ(image.dataForm, c.keepsJpeg ? 2 : 0);
    EXPECT_EQ(Bytes(*data.get()), c.keepsJpeg ? std::string("\xFF\xD8jpeg") : std::string());
    ReleaseFilterList(&list);
  }
}

TEST_F(ImageFilterChainTest, ImageFillsTheParametersOfItsSteps) {
  Fill(data.get(), testkit::Deflate("ABCDEFGHIJKL"));
  FilterListTD list = List({FILTER_FLATE});
  EXPECT_EQ(Run(&list, 3, 0, 2), Status::kOk);
  EXPECT_EQ(Bytes(*data.get()), "ABCDEFGHIJKL");
  const FilterParamsTD& e = list.entries[0];
  EXPECT_EQ(e.columns, 4);
  EXPECT_EQ(e.rows, 0);  // Colors 1 disagrees with three components
  EXPECT_EQ(e.bitsPerComponent, 8);
  EXPECT_EQ(e.colors, 1);
  EXPECT_EQ(work->length, 0);
  ReleaseFilterList(&list);
}

TEST_F(ImageFilterChainTest, CcittTakesTheImageSizeAndAFailureEmptiesTheChainsBuffers) {
  Fill(data.get(), "not flate");
  Fill(&image.data, "old");
  FilterListTD list = List({FILTER_CCITTFAX});
  list.entries[0].columns = 99;
  list.entries[0].rows = 99;
  // Whatever the step yields, its size came from the image.
  const Status r = Run(&list, 1, 0, 1);
  EXPECT_EQ(list.entries[0].columns, 4);
  EXPECT_EQ(list.entries[0].rows, 3);
  EXPECT_EQ(image.dataForm, 1);
  if (!Ok(r)) {
    EXPECT_EQ(data->data, nullptr);
    EXPECT_EQ(work->data, nullptr);
  }
  ReleaseFilterList(&list);

  // A Flate step over bad data fails: nothing half-decoded is left to read,
  // and the image's own bytes stay with the image, whose holder frees them.
  data.Reset();
  Fill(data.get(), "not flate");
  FilterListTD flate = List({FILTER_FLATE});
  EXPECT_NE(Run(&flate, 1, 0, 1), Status::kOk);
  EXPECT_EQ(data->data, nullptr);
  EXPECT_EQ(data->length, 0);
  EXPECT_EQ(work->data, nullptr);
  EXPECT_EQ(Bytes(image.data), "old");
  ReleaseFilterList(&flate);
}

}  // namespace
