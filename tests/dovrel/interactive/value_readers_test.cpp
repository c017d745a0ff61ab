// The interactive layer's value readers on parsed values: strings (direct,
// by reference, hex, escaped), names, number arrays, colours, border styles,
// choice options; and the same strings and names in encrypted copies.

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bytes/byte_store.h"
#include "document/doc_context.h"
#include "document/document_records.h"
#include "interactive/form_value_readers.h"
#include "navigation_test_util.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "support/value_entries.h"

namespace {

using doctest::OpenedDoc;

// A buffer whose data is null reads as an empty string, so a reader that found nothing can be
// compared with "". Otherwise exactly length bytes are copied, which keeps embedded zero bytes in
// the comparison.
std::string Bytes(const ByteBufferTD& b) {
  return b.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.length));
}

// The catalog's /Values dictionary of an opened document.
ResolvedValue ValuesOf(DocContextTD* ctx) {
  // Goes from the file's root reference to the catalog and from there to /Values. The EXPECT does
  // not stop a failing test, so callers assert that the result is a dictionary before they use it.
  const ResolvedValue catalog = ResolveReference(ctx, ctx->file.rootRef);
  EXPECT_TRUE(catalog->IsDict());
  return catalog.GetDict("Values");
}

// Object 50 holds one entry for each shape of value the tests need, and 51 and 52 are the targets
// of its references. No object 99 is added, so /Missing leads nowhere. The C++ escapes hide the
// PDF ones: /Escapes is written to the file as (a\\b\101), that is an escaped backslash, a b and
// an octal A.
std::string ValuesDocument() {
  testkit::PdfBuilder b;
  navtest::AddThreePages(b, "/Values 50 0 R");
  b.Object(50,
           "<< /ByRef 51 0 R /Hex <5C6E> /Escapes (a\\\\b\\101) /Octal (x\\777y) /Name /Yes /Hashed /A#20B "
           "/CMYK [0 0 0 1] /Grey [0.25] /RGB [0.1 0.2 0.3] /Two [0.5 0.5] /Five [1 2 3 4 5] /Nested [[0.5] 1 1] "
           "/BS << /S /D /W 2 /D [1 2 3 4 5 6 7 8] >> /BSRef 52 0 R /BSTwice << /W 1 /S /I /W 4 >> /Border [1 2 3 [4 5]] "
           "/Opt [(a) [(x) (y)] /N] /Fields [(f1) (f2)] /Empty [] /Short [7 8] "
           "/Huge [100000000000000000000000000000000000000000000000000 1 2 3] /Missing 99 0 R >>");
  b.Object(51, "(referenced)");
  b.Object(52, "<< /Type /Border /S /U /W 0.5 /D [[3 1] 2] >>");
  return b.Build();
}

// Opens the built document anew for each test and keeps its /Values dictionary at hand. The buffer
// out is shared by the reads of one test: a test frees it between reads when it wants a fresh
// result, and TearDown frees what is left.
class ValueReaders : public ::testing::Test {
 protected:
  // The document must be begun before its catalog is read. A failed ASSERT in SetUp makes the
  // framework skip the test body, so the tests can rely on values being a dictionary.
  void SetUp() override {
    ASSERT_EQ(doc.Begin(""), 0);
    values = ValuesOf(doc.handle);
    ASSERT_TRUE(values->IsDict());
  }
  void TearDown() override { FreeByteBuffer(&out); }
  // Hands out the first entry stored under the key as it stands in the dictionary, for readers
  // that take a plain PdfValue. An absent key gives the null value, so a misspelt key shows up as
  // a failed expectation and not as a null dereference.
  const PdfValue& Value(const char* key) {
    const PdfValue* v = testkit::FirstEntry(*values, key);
    return v != nullptr ? *v : NullValue();
  }
  // The entry resolved, as the readers of resolved values take it.
  ResolvedValue Get(const char* key) const { return values.Get(key); }
  // Declared before values, because members are destroyed in reverse order: the values go first
  // and the document they were read from goes last.
  OpenedDoc doc{ValuesDocument(), OPENOPT_NAVIGATION};
  ResolvedValue values;
  ByteBufferTD out{};
};

// Reads strings along two ways, ReadFormString on resolved values and ReadStringForObject on plain
// ones, and expects the same content from both. /Hex is the telling case: its bytes 5C 6E are a
// backslash and an n, and applying the escape rules of literal strings to them would wrongly give
// a line feed.
TEST_F(ValueReaders, Strings) {
  struct Case {
    const char* key;
    std::string expected;
  };
  const Case cases[] = {
      {"ByRef", "referenced"},      // followed to its object
      {"Hex", "\\n"},               // hex: a backslash and an n stay two bytes
      {"Escapes", "a\\bA"},         // an escaped backslash is one; \101 is A
      {"Name", ""},                 // no string: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Freed before each case, so that text left by the case before cannot pass for a result. This
    // matters most for /Name, which must give an empty buffer and still answer 0.
    FreeByteBuffer(&out);
    ASSERT_EQ(ToPdfResult(ReadFormString(Get(c.key), &out, nullptr)), 0);
    EXPECT_EQ(Bytes(out), c.expected);
  }
  // A reference that leads nowhere answers the object layer's code.
  EXPECT_NE(ToPdfResult(ReadFormString(Get("Missing"), &out, nullptr)), 0);
  FreeByteBuffer(&out);
  // ReadStringForObject takes its document access from this reading object. With a last argument
  // of 0 the result is compared byte for byte; with 1, below, it is compared through
  // navtest::TextOf.
  const InteractiveReadTD reading = InteractiveReadOf(doc.handle);
  ASSERT_EQ(ToPdfResult(ReadStringForObject(&reading, Value("Hex"), &out, 0)), 0);
  EXPECT_EQ(Bytes(out), "\\n");
  FreeByteBuffer(&out);
  ASSERT_EQ(ToPdfResult(ReadStringForObject(&reading, Value("Escapes"), &out, 1)), 0);
  EXPECT_EQ(navtest::TextOf(out), "a\\bA");
}

// Names come out without their slash and with # escapes resolved, so /A#20B gives "A B" because
// hex 20 is a space. The second half runs the two escape decoders on plain strings and then checks
// how ReadDelimitedString adds to a buffer.
TEST_F(ValueReaders, NamesAndEscapeDecoders) {
  ASSERT_EQ(ToPdfResult(ReadNameBytes(Value("Name"), &out)), 0);
  EXPECT_EQ(Bytes(out), "Yes");
  std::string name;
  ASSERT_EQ(ToPdfResult(ReadNameString(Value("Hashed"), &name)), 0);
  EXPECT_EQ(name, "A B");
  FreeByteBuffer(&out);
  ASSERT_EQ(ToPdfResult(ReadNameText(Value("Name"), values, &out)), 0);
  EXPECT_EQ(navtest::TextOf(out), "Yes");

  // The expected results of two independent decoders, both started from in: octal is what
  // DecodeOctalEscapes leaves and simple is what DecodeSimpleEscapes leaves.
  struct Case {
    std::string in, octal, simple;
  };
  // The last row shows how the work is split. The octal decoder leaves all of it alone, while the
  // simple one turns the doubled backslash into one, \n and \t into control characters, and keeps
  // the unknown \q with its backslash. In the second row \777 is octal for 511, over the 255 a
  // byte can hold, so the octal decoder drops it and only z remains.
  const Case cases[] = {
      {"\\101", "A", "\\101"},
      {"\\777z", "z", "\\777z"},          // 511: no byte
      {"\\10", "\\10", "\\10"},           // two digits: copied
      {"a\\\\b\\n\\t\\q", "a\\\\b\\n\\t\\q", "a\\b\n\t\\q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    // Both decoders work in place, so each gets its own copy; otherwise the second would see what
    // the first had already changed.
    std::string octal = c.in, simple = c.in;
    DecodeOctalEscapes(&octal);
    DecodeSimpleEscapes(&simple);
    EXPECT_EQ(octal, c.octal);
    EXPECT_EQ(simple, c.simple);
  }

  FreeByteBuffer(&out);
  // With mode 1 the strings of the array are written with their parentheses and a space between
  // them.
  ASSERT_EQ(ToPdfResult(ReadDelimitedString(Value("Fields"), &out, 1)), 0);
  EXPECT_EQ(Bytes(out), "(f1) (f2)");
  // The buffer is deliberately not freed here: the reader appends, so the earlier text stays in
  // front. Mode 2 adds the decoded string without parentheses.
  ASSERT_EQ(ToPdfResult(ReadDelimitedString(Value("Escapes"), &out, 2)), 0);
  EXPECT_EQ(Bytes(out), "(f1) (f2)a\\bA");
  // Mode 0 succeeds but adds nothing, so the buffer must read exactly as after the call before.
  ASSERT_EQ(ToPdfResult(ReadDelimitedString(Value("Escapes"), &out, 0)), 0);
  EXPECT_EQ(Bytes(out), "(f1) (f2)a\\bA");
}

// The number of array elements picks the colour model: one is grey and is copied to all three
// channels, three are RGB and four are CMYK. For [0 0 0 1] full black gives 0, 0, 0. Two or five
// elements, or a value that is no array, still answer 0 and leave the caller's colour as it was.
// In /Nested an inner array stands where a number is expected, and its 0.5 is used.
TEST_F(ValueReaders, Colours) {
  struct Case {
    const char* key;
    float r, g, b;  // from a start of 9, 9, 9
  };
  const Case cases[] = {
      {"CMYK", 0, 0, 0},        {"Grey", 0.25f, 0.25f, 0.25f}, {"RGB", 0.1f, 0.2f, 0.3f},
      {"Two", 9, 9, 9},         {"Five", 9, 9, 9},             {"Nested", 0.5f, 1, 1},
      {"Name", 9, 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The start value 9 lies outside the 0 to 1 range of colour components, so an untouched
    // channel cannot be mistaken for one that was written.
    float rgb[3] = {9, 9, 9};
    ASSERT_EQ(ToPdfResult(ReadColorArray(Get(c.key), rgb)), 0);
    EXPECT_FLOAT_EQ(rgb[0], c.r);
    EXPECT_FLOAT_EQ(rgb[1], c.g);
    EXPECT_FLOAT_EQ(rgb[2], c.b);
  }
}

// The readers write no more elements than the array has and no more than the target holds. Preset
// values show which slots were left alone: /Short fills two of four, and /Five fills five of the
// matrix's six.
TEST_F(ValueReaders, NumberArraysStayInsideTheirArray) {
  float rect[4] = {-1, -1, -1, -1};
  ASSERT_EQ(ToPdfResult(ReadRectArray(Get("Short"), rect)), 0);
  EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{7, 8, -1, -1}));
  // The first number of /Huge does not fit a float and is read as 0, and the numbers after it keep
  // their places. As rect[0] still held 7 from the read before, the 0 must have been written now.
  ASSERT_EQ(ToPdfResult(ReadRectCallback(Get("Huge"), rect)), 0);
  EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{0, 1, 2, 3}));
  float matrix[6] = {9, 9, 9, 9, 9, 9};
  ASSERT_EQ(ToPdfResult(ReadMatrixCallback(Get("Five"), matrix)), 0);
  EXPECT_EQ(std::vector<float>(matrix, matrix + 6), (std::vector<float>{1, 2, 3, 4, 5, 9}));
}

TEST_F(ValueReaders, BorderStyles) {
  BorderStyleTD bs;
  // In /BS the name /D appears first as the value of /S and later as the key of the dash array.
  // The reader must step over key and value in pairs, or it would take the style name for the dash
  // key.
  ASSERT_EQ(ToPdfResult(ReadBorderStyleDict(Get("BS"), &bs)), 0);
  EXPECT_EQ(bs.style, 1);
  EXPECT_EQ(bs.width, 2.0f);
  EXPECT_EQ(bs.dashCount, 6);  // eight lengths, six kept
  EXPECT_EQ(bs.dash[5], 6.0f);
  BorderStyleTD byRef;
  // Here the dash entry is nested, [[3 1] 2]: the inner array gives the two dash lengths and the
  // number after it gives the phase.
  ASSERT_EQ(ToPdfResult(ReadBorderStyleDict(Get("BSRef"), &byRef)), 0);
  EXPECT_EQ(byRef.style, 4);
  EXPECT_EQ(byRef.width, 0.5f);
  EXPECT_EQ(byRef.dashCount, 2);
  EXPECT_EQ(byRef.dashPhase, 2.0f);
  BorderStyleTD twice;  // of a repeated key the last stands
  ASSERT_EQ(ToPdfResult(ReadBorderStyleDict(Get("BSTwice"), &twice)), 0);
  EXPECT_EQ(twice.width, 4.0f);
  EXPECT_EQ(twice.style, 3);
  BorderStyleTD border;
  // The array is positional: horizontal radius, vertical radius, width, then an optional array of
  // dash lengths. [1 2 3 [4 5]] therefore gives radii 1 and 2, width 3 and two dashes.
  ASSERT_EQ(ToPdfResult(ReadBorderArray(Get("Border"), &border)), 0);
  EXPECT_EQ(border.horizontalRadius, 1.0f);
  EXPECT_EQ(border.verticalRadius, 2.0f);
  EXPECT_EQ(border.width, 3.0f);
  EXPECT_EQ(border.dashCount, 2);
  // An unknown or empty name gets the same code as S, so callers cannot tell a solid border from
  // an unrecognised one by the code.
  for (const char* name : {"S", "X", ""}) EXPECT_EQ(BorderStyleCode(name), 0) << name;
  EXPECT_EQ(BorderStyleCode("I"), 3);
  EXPECT_EQ(BorderStyleCode("B"), 2);
}

// A plain string option has only a display text, while a pair gives the export value first and the
// display text second. The name /N is neither, yet it keeps an empty entry, so that positions in
// the list still match positions in /Opt.
TEST_F(ValueReaders, ChoiceOptionsAndStringArrays) {
  std::vector<ChoiceOptionTD> options;
  // The option buffers are not freed one by one as out is. The store is handed to the reader along
  // with the list and stays in scope for as long as the options are read.
  ByteStore store;
  ASSERT_EQ(ReadChoiceOptions(Get("Opt"), &options, &store), Status::kOk);
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(Bytes(options[0].exportValue), "");
  EXPECT_EQ(Bytes(options[0].displayText), "a");
  EXPECT_EQ(Bytes(options[1].exportValue), "x");
  EXPECT_EQ(Bytes(options[1].displayText), "y");
  EXPECT_EQ(Bytes(options[2].exportValue), "");
  EXPECT_EQ(Bytes(options[2].displayText), "");
  options.clear();
  // A value that is no array is an error here, unlike in the colour reader, which accepts it and
  // does nothing.
  EXPECT_EQ(ReadChoiceOptions(Get("Name"), &options, &store), Status::kSyntax);

  // The old text must vanish: this reader replaces its target where ReadDelimitedString appends.
  // It also puts no space between the strings, and an empty array leaves an empty text.
  std::string text = "old";
  ASSERT_EQ(ToPdfResult(ReadStringArrayText(Get("Fields"), &text)), 0);
  EXPECT_EQ(text, "(f1)(f2)");
  ASSERT_EQ(ToPdfResult(ReadStringArrayText(Get("Empty"), &text)), 0);
  EXPECT_EQ(text, "");
}

// The qpdf-made copies read as the plain file: strings decrypted for their
// object (also inside object streams, decrypted once), names as they are.
TEST(ValueReadersEncrypted, CopiesReadAsThePlainFile) {
  // The plain copy goes through the same expectations as the encrypted ones, so a mistake in the
  // fixtures shows up apart from a mistake in decryption.
  for (const char* name : {"navigation_plain.pdf", "navigation_rc4.pdf", "navigation_aes_objstm.pdf"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/interactive/fixtures/" + name;
    // Opened in binary mode, since translated line ends would shift the file's byte offsets and
    // damage encrypted data.
    OpenedDoc doc(std::make_unique<std::ifstream>(path, std::ios::binary), OPENOPT_NAVIGATION);
    ASSERT_TRUE(doc.Opened()) << doc.openResult;
    ASSERT_EQ(doc.Begin(""), 0);
    const ResolvedValue values = ValuesOf(doc.handle);
    ASSERT_TRUE(values->IsDict());
    struct Case {
      const char* key;
      std::string expected;
    };
    // /Hex holds other bytes here than in the built document, among them FF, which is not ASCII.
    // The literal is split after \xFF because the B behind it is also a hex digit and would be
    // read as part of the escape.
    for (const Case& c : {Case{"ByRef", "referenced"}, Case{"Hex", "A\xFF" "B"}, Case{"Escapes", "a\\bA"}}) {
      ByteBufferTD out{};
      // An EXPECT rather than an ASSERT, so that a failing read still reaches the FreeByteBuffer
      // at the end of the loop body.
      EXPECT_EQ(ToPdfResult(ReadFormString(values.Get(c.key), &out, nullptr)), 0);
      EXPECT_EQ(Bytes(out), c.expected) << c.key;
      FreeByteBuffer(&out);
    }
    ByteBufferTD yes{};
    ASSERT_EQ(ToPdfResult(ReadNameBytes(*testkit::FirstEntry(*values, "Name"), &yes)), 0);
    EXPECT_EQ(Bytes(yes), "Yes");
    FreeByteBuffer(&yes);
    std::vector<ChoiceOptionTD> options;
    ByteStore store;
    ASSERT_EQ(ReadChoiceOptions(values.Get("Opt"), &options, &store), Status::kOk);
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(Bytes(options[1].exportValue), "x");
  }
}

}  // namespace
