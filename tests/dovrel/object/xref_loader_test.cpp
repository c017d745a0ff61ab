/*
 * Checks how a PDF's cross-reference is read into the entry table, from startxref through classic
 * tables, streams and hybrids along /Prev. Most tests build the file's bytes with PdfBuilder or by
 * hand, wrap them in an XrefDoc, call Load and compare entries, trailer fields and end offsets
 * with the positions the builder recorded. Damage has to be done before the XrefDoc is made,
 * because it reads from its own copy of the bytes. A few tests skip Load and call one step
 * directly, such as GetBigEndianField, ReadInfoDictionaryFields or FinishXrefLoad, on input they
 * set up themselves.
 */
#include "object/xref_loader.h"
#include "object/object_decryption.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include <dovrel/pdf_info.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "object/object_locator.h"
#include "object/object_resolver.h"
#include "bytes/status.h"
#include "bytes/byte_buffer.h"
#include "support/pdf_builder.h"
#include "support/pdf_damage.h"

namespace {

using testkit::PdfBuilder;
using testkit::PdfFile;
using testkit::XrefKind;
using testkit::XrefOpts;

// A document context over an in-memory file, set up as the open does before
// the cross-reference is read.
class XrefDoc {
 public:
  // The context keeps raw pointers to stream_, so an XrefDoc has to stay where it was built: moved
  // elsewhere, its context would still point into the old object.
  explicit XrefDoc(std::string bytes, int64_t headerOffset = 0)
      : stream_(std::move(bytes), std::ios::in | std::ios::binary),
        ctx_(std::make_unique<DocContextTD>()) {
    ctx_->reading.input = &stream_;
    ctx_->file.streamStack[0] = StreamEntryTD{&stream_, nullptr};
    ResetEncryptInfo(ctx_.get());
    ctx_->file.headerOffset = static_cast<int32_t>(headerOffset);
  }
  // Passes on where the header begins, because the offsets written in the file count from there
  // and not from the first byte.
  explicit XrefDoc(const PdfFile& f) : XrefDoc(f.bytes, f.headerOffset) {}

  Status Load() { return LoadCrossReference(ctx_.get()); }
  DocContextTD& ctx() { return *ctx_; }
  // The table is indexed by generation first and object number second, so a test that expects a
  // generation other than 0 has to pass it. Null means there is no entry.
  const XrefEntryTD* Entry(int num, int gen = 0) { return FindXrefEntry(&ctx_->file.xrefTable, num, gen); }

 private:
  std::istringstream stream_;
  std::unique_ptr<DocContextTD> ctx_;
};

// Names the parameterised runs. The words are plain letters because googletest accepts just
// letters, digits and underscores in such a suffix.
const char* KindName(XrefKind k) {
  switch (k) {
    case testkit::XrefTable: return "table";
    case testkit::XrefStream: return "stream";
    case testkit::XrefHybrid: return "hybrid";
    default: return "none";
  }
}

// Every listed object sits in the table at its absolute position, in use.
void ExpectPlainObjectsAt(XrefDoc& doc, const PdfFile& f, std::initializer_list<int> nums) {
  // Looks under generation 0, so it suits objects that were built without a generation of their
  // own.
  for (int n : nums) {
    SCOPED_TRACE("object " + std::to_string(n));
    const XrefEntryTD* e = doc.Entry(n);
    // A failed ASSERT leaves this helper alone: the remaining numbers go unchecked and the calling
    // test carries on with its next line.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->offset, f.Obj(n).offset);
    EXPECT_EQ(e->objectNumber, n);
    EXPECT_EQ(e->inUse, 1);
  }
}

// ---------------------------------------------------------------- classic

TEST(XrefLoaderClassic, ReadsEntriesTrailerAndEndOffsets) {
  PdfBuilder b;
  auto cat = b.Object("<< /Type /Catalog /Pages 2 0 R >>");
  b.Object("<< /Type /Pages /Kids [] /Count 0 >>");
  b.Object("(third)");
  // Object 3 is a string, yet /Info may point at it: the load is expected to record the reference,
  // not to judge what it leads to.
  b.Root(cat).Info(testkit::Ref{3, 0});
  PdfFile f = b.BuildFile(testkit::XrefTable);

  XrefDoc doc(f);
  ASSERT_EQ(doc.Load(), Status::kOk);
  ExpectPlainObjectsAt(doc, f, {1, 2, 3});
  // Type 0 marks an entry taken from a classic row. The stream tests below expect 1 for a plain
  // object and 2 for a member of an object stream.
  EXPECT_EQ(doc.Entry(1)->type, 0);
  EXPECT_EQ(doc.Entry(0), nullptr);  // the free head enters nothing
  EXPECT_EQ(doc.ctx().file.rootRef.objectNumber, 1);
  EXPECT_EQ(doc.ctx().file.infoRef.objectNumber, 3);
  EXPECT_EQ(doc.ctx().file.infoPosition, 0);
  // Nothing here has a generation above 0, so the table keeps its starting size; the generation 12
  // case below makes it grow.
  EXPECT_EQ(doc.ctx().file.xrefTable.size(), XREF_INITIAL_GENERATIONS);
  EXPECT_EQ(GetMaxObjectNumber(&doc.ctx()), 3);
  // Each object ends where the next known offset begins; the last at "xref".
  EXPECT_EQ(doc.Entry(1)->endOffset, f.Obj(2).offset);
  EXPECT_EQ(doc.Entry(3)->endOffset, f.Last().xref);
  EXPECT_EQ(doc.ctx().security.encryptState, ENCRYPT_NONE);
}

// The subsection is headed 1 although its rows begin with the free entry of object 0. Taken
// literally, the row of object 1 would land under number 2 and that of object 2 under 3, so the
// loader has to count from 0.
TEST(XrefLoaderClassic, SubsectionWronglyHeadedOneReadsFromZero) {
  PdfBuilder b;
  b.Root(b.Object("<< /Type /Catalog >>"));
  b.Object("(two)");
  b.Xref(XrefOpts{.freeHeadAt1 = true});
  PdfFile f = b.BuildFile(testkit::XrefTable);
  XrefDoc doc(f);
  ASSERT_EQ(doc.Load(), Status::kOk);
  ExpectPlainObjectsAt(doc, f, {1, 2});
}

// Hand-written classic sections for cases the builder does not write.
std::string ClassicFile(const std::string& rows, const std::string& trailer) {
  // Places one object, then the caller's rows and trailer. A row writes ten letters O where its
  // offset belongs, so that a case need not know the position; startxref is worked out here too.
  std::string s = "%PDF-1.4\n";
  const size_t obj = s.size();
  s += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const size_t xref = s.size();
  std::string r = rows;
  const std::string mark = "OOOOOOOOOO";
  char num[16];
  std::snprintf(num, sizeof num, "%010zu", obj);
  // Ten digits replace ten letters, so the row keeps its length. The digits hold no O, so every
  // pass removes one mark and the loop ends; the /Encrypt case has two marks and gets the same
  // offset in both rows.
  for (size_t p; (p = r.find(mark)) != std::string::npos;) r.replace(p, mark.size(), num);
  s += "xref\n" + r + "trailer\n" + trailer + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return s;
}

// The table size is checked along with the result because generations index the table: generation
// 12 needs 13 slots, while the refused 70000 leaves the starting 10. A failing case may still
// expect object 1, since entries read before the failing step stay in the table.
TEST(XrefLoaderClassic, HandWrittenSections) {
  struct Case {
    const char* name;
    std::string rows;
    std::string trailer;
    Status result;
    size_t generations;  // table size afterwards
    int num, gen;        // an entry expected (num 0: none)
  };
  // In the /Encrypt case the row of object 2 carries the offset of object 1. The header found
  // there reads 1 0 obj, so the load answers kSyntax, after both rows were read.
  const Case cases[] = {
      {"generation 12 grows the table", "0 2\n0000000000 65535 f \nOOOOOOOOOO 00012 n \n",
       "<< /Root 1 12 R >>", Status::kOk, 13, 1, 12},
      {"generation above 65535 is refused", "0 2\n0000000000 65535 f \nOOOOOOOOOO 70000 n \n",
       "<< /Root 1 0 R >>", Status::kOk, 10, 0, 0},
      {"negative generation", "0 2\n0000000000 65535 f \nOOOOOOOOOO -1 n \n", "<< >>",
       Status::kSyntax, 10, 0, 0},
      {"offset not a number", "0 2\n0000000000 65535 f \nabc 00000 n \n", "<< >>", Status::kSyntax,
       10, 0, 0},
      {"trailer without a dictionary", "0 2\n0000000000 65535 f \nOOOOOOOOOO 00000 n \n", "junk",
       Status::kOk, 10, 1, 0},
      {"comment line between subsections",
       "0 1\n0000000000 65535 f \n% note\n1 1\nOOOOOOOOOO 00000 n \n", "<< /Root 1 0 R >>", Status::kOk,
       10, 1, 0},
      {"/Root that is not a reference", "0 2\n0000000000 65535 f \nOOOOOOOOOO 00000 n \n",
       "<< /Root /Catalog >>", Status::kRead, 10, 1, 0},
      {"/Encrypt whose offset holds another object: the table is not this file's",
       "0 3\n0000000000 65535 f \nOOOOOOOOOO 00000 n \nOOOOOOOOOO 00000 n \n",
       "<< /Root 1 0 R /Encrypt 2 0 R >>", Status::kSyntax, 10, 1, 0},
      {"subsection count far beyond its rows", "0 2000000000\n0000000000 65535 f \n",
       "<< /Root 1 0 R >>", Status::kSyntax, 10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = ClassicFile(c.rows, c.trailer);
    XrefDoc doc(bytes);
    EXPECT_EQ(doc.Load(), c.result);
    EXPECT_EQ(doc.ctx().file.xrefTable.size(), c.generations);
    if (c.num > 0) {
      const XrefEntryTD* e = doc.Entry(c.num, c.gen);
      ASSERT_NE(e, nullptr);
      // Object 1 follows the line "%PDF-1.4" and its line break, which take 9 bytes.
      EXPECT_EQ(e->offset, 9);
    } else {
      // -1 is the answer for a table without entries: a refused row leaves nothing behind, and the
      // free head does not count either. The case with a count of two billion must end up here as
      // well, at the first row that is not there.
      EXPECT_EQ(GetMaxObjectNumber(&doc.ctx()), -1);
    }
  }
}

// ---------------------------------------------------------------- streams

TEST(XrefLoaderStream, WidthsOneTwoOneWithIndex) {
  PdfBuilder b;
  b.Root(b.Object(10, "<< /Type /Catalog >>"));
  b.Object(11, "(eleven)");
  b.Object(12, "(twelve)");
  // Rows are four bytes long: one for the type, two for the offset, one for the generation. /Index
  // holds pairs of first number and count, so 0 1 10 3 covers object 0 and then 10 to 12.
  b.Xref(XrefOpts{.w = {1, 2, 1}, .index = std::vector<int>{0, 1, 10, 3}});
  PdfFile f = b.BuildFile(testkit::XrefStream);
  ASSERT_EQ(f.Last().w, (std::array<int, 3>{1, 2, 1}));

  XrefDoc doc(f);
  ASSERT_EQ(doc.Load(), Status::kOk);
  ExpectPlainObjectsAt(doc, f, {10, 11, 12});
  EXPECT_EQ(doc.Entry(10)->type, 1);
  // The type-0 row of object 0 is entered, not in use.
  ASSERT_NE(doc.Entry(0), nullptr);
  EXPECT_EQ(doc.Entry(0)->inUse, 0);
  // Number 1 lies in the gap that /Index leaves, so it has no record at all, unlike object 0,
  // whose row exists but is not in use.
  EXPECT_EQ(doc.Entry(1), nullptr);
  EXPECT_EQ(doc.ctx().file.rootRef.objectNumber, 10);
  EXPECT_EQ(doc.Entry(10)->endOffset, f.Obj(11).offset);
}

// The rows a stream inflates to are the document's work: counted, and past
// the document's bound the section is not read.
TEST(XrefLoaderStream, DecodedRowsCountAgainstTheDocumentsWork) {
  PdfBuilder b;
  b.Root(b.Object(10, "<< /Type /Catalog >>"));
  PdfFile f = b.BuildFile(testkit::XrefStream);
  {
    // With the default bounds the same file loads and leaves a count above zero, which shows that
    // the refusal below comes from the bound and not from the file.
    XrefDoc doc(f);
    ASSERT_EQ(doc.Load(), Status::kOk);
    EXPECT_GT(DocumentContentWork(&doc.ctx()).contentBytes, 0);
  }
  XrefDoc doc(f);
  // One byte is less than a single row, so the section cannot stay within the bound. It has to be
  // set before Load, because the work is counted while the section is read.
  SetDocumentContentBudgetBounds(&doc.ctx(), {.contentBytes = 1});
  EXPECT_NE(doc.Load(), Status::kOk);
}

TEST(XrefLoaderStream, NullFilterAndParametersReadAsUnfiltered) {
  PdfBuilder b;
  b.Root(b.Object(10, "<< /Type /Catalog >>"));
  b.Object(11, "(eleven)");
  // The rows are written without a filter, so the null /Filter inserted below is true of them.
  b.Xref(XrefOpts{.encoding = testkit::Raw});
  PdfFile f = b.BuildFile(testkit::XrefStream);
  // Inside the stream's dictionary: nothing before the stream moves.
  const size_t at = f.bytes.rfind("/Type /XRef");
  ASSERT_NE(at, std::string::npos);
  // startxref names the start of the stream object, which lies before the insertion, so it stays
  // right too.
  f.bytes.insert(at, "/Filter null /DecodeParms null ");
  XrefDoc doc(f);
  ASSERT_EQ(doc.Load(), Status::kOk);
  ExpectPlainObjectsAt(doc, f, {10, 11});
}

// Members of an object stream have no position in the file. Their entries hold the number of the
// stream in offset and their place inside it in index. The stream and its two members take up
// three numbers, so the plain string becomes object 4.
TEST(XrefLoaderStream, PredictorRowsAndCompressedObjects) {
  PdfBuilder b;
  auto stm = b.ObjStm();
  auto cat = b.Compressed(stm, "<< /Type /Catalog >>");
  b.Compressed(stm, "(member)");
  b.Object("(plain)");
  b.Root(cat);
  b.Xref(XrefOpts{.predictor = true});
  PdfFile f = b.BuildFile(testkit::XrefStream);

  XrefDoc doc(f);
  ASSERT_EQ(doc.Load(), Status::kOk);
  for (int n : {cat.num, cat.num + 1}) {
    const XrefEntryTD* e = doc.Entry(n);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, 2);
    EXPECT_EQ(e->offset, stm.num);
    EXPECT_EQ(e->index, f.Obj(n).index);
    EXPECT_EQ(e->inUse, 1);
  }
  ExpectPlainObjectsAt(doc, f, {stm.num, 4});
}

// Objects 3 and 4 are in the file but their rows are cut off. The load still answers kOk: running
// out of rows ends the section and is no error.
TEST(XrefLoaderStream, TruncatedRowsStopAtTheData) {
  PdfBuilder b;
  b.Root(b.Object("<< /Type /Catalog >>"));
  b.Object("(2)");
  b.Object("(3)");
  b.Object("(4)");
  b.Xref(XrefOpts{.truncateRows = 3});  // rows 0, 1, 2 only
  PdfFile f = b.BuildFile(testkit::XrefStream);

  XrefDoc doc(f);
  ASSERT_EQ(doc.Load(), Status::kOk);
  ExpectPlainObjectsAt(doc, f, {1, 2});
  EXPECT_EQ(doc.Entry(3), nullptr);
  EXPECT_EQ(doc.Entry(4), nullptr);
}

// A hand-written uncompressed cross-reference stream after one object.
const std::string kStreamFileHead = "%PDF-1.5\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
// Kept as a char because it goes straight into the low offset byte of a row. The head is 9 + 8 +
// 21 + 7 = 45 bytes long; past 127 the value would turn negative where char is signed and no
// longer equal the entry's offset. It must stay below kStreamFileHead, whose size it reads at
// start-up.
const char kStreamFileObj2 = static_cast<char>(kStreamFileHead.size());  // offset of "2 0 obj"

// The caller's keys follow /Type /XRef, so a case can add a second /Type, as "not /XRef" does.
// /Length is taken from the rows actually given, whatever /W and /Index promise.
std::string StreamFile(const std::string& dict, const std::string& rows) {
  std::string s = kStreamFileHead;
  const size_t xref = s.size();
  s += "2 0 obj\n<< /Type /XRef " + dict + " /Length " + std::to_string(rows.size()) +
       " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) +
       "\n%%EOF\n";
  return s;
}

// A bad dictionary fails the load and leaves the table empty, while rows that are too few or out
// of range just yield fewer entries with kOk. rows121 is two rows of four bytes, so its first 6
// bytes hold one whole row, and four zero bytes put in front of it add a type-0 row for object 0,
// hence three entries.
TEST(XrefLoaderStream, MalformedDictionariesAndRowBounds) {
  // Rows of object 1 (offset 9) and 2 with widths 1 2 1.
  const std::string rows121 = std::string("\x01\x00\x09\x00\x01\x00", 6) + kStreamFileObj2 + '\0';
  struct Case {
    const char* name;
    std::string dict;
    std::string rows;
    bool loads;        // result 0
    int entries;       // entries in the table afterwards
  };
  // In the last case the generation is three bytes wide: 01 00 00 reads as 65536, one past the
  // limit, so object 1 gets no entry while object 2, with generation 0, does.
  const Case cases[] = {
      {"plain", "/Size 3 /Index [1 2] /W [1 2 1] /Root 1 0 R", rows121, true, 2},
      {"field 2 wider than 4", "/Size 3 /Index [1 2] /W [1 5 1]", rows121, false, 0},
      {"field 1 wider than 4", "/Size 3 /Index [1 2] /W [5 2 1]", rows121, false, 0},
      {"field 3 wider than 4", "/Size 3 /Index [1 2] /W [1 2 9]", rows121, false, 0},
      {"negative width", "/Size 3 /Index [1 2] /W [1 -2 1]", rows121, false, 0},
      {"two widths", "/Size 3 /Index [1 2] /W [1 2]", rows121, false, 0},
      {"no widths", "/Size 3 /Index [1 2]", rows121, false, 0},
      {"zero widths", "/Size 3 /Index [1 2] /W [0 0 0]", rows121, false, 0},
      {"not /XRef", "/Type /ObjStm /Size 3 /Index [1 2] /W [1 2 1]", rows121, false, 0},
      {"index element not a number", "/Size 3 /Index [1 /x] /W [1 2 1]", rows121, false, 0},
      {"index promises more rows than the data", "/Size 3 /Index [1 2000000000] /W [1 2 1]",
       rows121, true, 2},
      {"huge /Size without /Index", "/Size 2000000000 /W [1 2 1]", std::string(4, '\0') + rows121,
       true, 3},
      {"negative count", "/Size 3 /Index [1 -5 1 2] /W [1 2 1]", rows121, true, 2},
      {"half a row at the end", "/Size 3 /Index [1 2] /W [1 2 1]", rows121.substr(0, 6), true, 1},
      {"first number beyond the table's bound", "/Size 3 /Index [2147483647 2] /W [1 2 1]", rows121, true, 0},
      {"generation above 65535", "/Size 3 /Index [1 2] /W [1 2 3]",
       std::string("\x01\x00\x09\x01\x00\x00\x01\x00", 8) + kStreamFileObj2 + std::string(3, '\0'),
       true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XrefDoc doc(StreamFile(c.dict, c.rows));
    const Status rc = doc.Load();
    // The status is compared as a yes or no, so a case fixes that the load fails but not with
    // which status; the number is there for the failure message.
    EXPECT_EQ(rc == Status::kOk, c.loads) << "result " << ToPdfResult(rc);
    int entries = 0;
    // Sums over all generations, so that an entry filed under an unexpected generation is counted
    // too.
    for (const auto& map : doc.ctx().file.xrefTable) entries += static_cast<int>(map.size());
    EXPECT_EQ(entries, c.entries);
    // A refused generation of 65536 must not have made the table grow either.
    EXPECT_EQ(doc.ctx().file.xrefTable.size(), XREF_INITIAL_GENERATIONS);
    if (c.entries >= 2) {
      ASSERT_NE(doc.Entry(2), nullptr);
      // This offset comes out right only if the fields were cut at the widths that /W gives, as
      // object 2 sits in the last row.
      EXPECT_EQ(doc.Entry(2)->offset, kStreamFileObj2);
    }
  }
}

// The field is read from the current position with the highest byte first, and the position moves
// on by the width when the read succeeds. Width 0 gives 0 and moves nothing. A width outside 0 to
// 4, or more bytes than are left (position 2 and width 4 in a buffer of 5), sets the value to 0
// and leaves the position alone.
TEST(XrefLoaderStream, BigEndianFields) {
  uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0xFF};
  struct Case {
    int32_t position, width;
    Status result;
    int32_t value, positionAfter;
  };
  const Case cases[] = {
      {0, 0, Status::kOk, 0, 0},
      {0, 1, Status::kOk, 1, 1},
      {0, 2, Status::kOk, 0x0102, 2},
      {0, 4, Status::kOk, 0x01020304, 4},
      {1, 4, Status::kOk, 0x020304FF, 5},
      {2, 4, Status::kSyntax, 0, 2},
      {0, 5, Status::kSyntax, 0, 0},
      {5, 1, Status::kSyntax, 0, 5},
      {0, -1, Status::kSyntax, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " width " << c.width);
    ByteBufferTD buffer{5, 5, c.position, bytes};
    // -7 is none of the expected values, so a call that fails without writing its result is
    // noticed.
    int32_t value = -7;
    EXPECT_EQ(GetBigEndianField(&buffer, c.width, &value), c.result);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(buffer.position, c.positionAfter);
  }
}

// ---------------------------------------------------------------- chains

class XrefLoaderChain : public testing::TestWithParam<XrefKind> {};

// Runs each chain test for a classic, a stream and a hybrid file, so what a test expects has to
// hold for all three forms unless it asks GetParam.
INSTANTIATE_TEST_SUITE_P(Kinds, XrefLoaderChain,
                         testing::Values(testkit::XrefTable, testkit::XrefStream, testkit::XrefHybrid),
                         [](const auto& info) { return std::string(KindName(info.param)); });

// Three sections: the first holds objects 1 to 5, the second replaces 2 and frees 3, 4 and 5, the
// third uses 5 again with generation 1. The newest word on a number has to stand against older
// rows, whether it says free or in use; object 5 shows that a freeing in the middle does not undo
// the later use.
TEST_P(XrefLoaderChain, NewerSectionWins) {
  PdfBuilder b;
  b.Root(b.Object("<< /Type /Catalog >>"));
  b.Object(2, "(old two)");
  b.Object(3, "(old three)");
  b.Object(4, "(old four)");
  b.Object(5, "(old five)");
  b.Update();
  b.Object(2, "(new two)");
  b.Free(3);     // generation kept
  b.Free(4, 1);  // the next generation, as writers free objects
  b.Free(5, 1);
  b.Update();
  b.Object(5, "(five again)", 1);  // freed by the older update, then used again
  PdfFile f = b.BuildFile(GetParam());

  XrefDoc doc(f);
  ASSERT_EQ(doc.Load(), Status::kOk);
  ASSERT_NE(doc.Entry(2), nullptr);
  EXPECT_EQ(doc.Entry(2)->offset, f.Obj(2).offset);
  // Object 2 was written twice. An offset past the end of the first section shows that the
  // comparison above was made with the newer copy.
  EXPECT_GE(f.Obj(2).offset, f.sections[0].end);
  // A free row, classic or stream, deletes the object: no older row of any
  // generation brings it back, and it reads as null without an error.
  for (const int deleted : {3, 4}) {
    SCOPED_TRACE(deleted);
    for (const int generation : {0, 1}) {
      const XrefEntryTD* entry = doc.Entry(deleted, generation);
      EXPECT_TRUE(entry == nullptr || entry->inUse == 0) << generation;  // a stream's type-0 row keeps its record
    }
    EXPECT_TRUE(IsFreedObject(&doc.ctx(), deleted));
    // Starts as kRead so that the kOk expected below must have been written by LoadObject; the
    // null pointer alone would not tell a deleted object from a failed read.
    Status reached = Status::kRead;
    EXPECT_EQ(LoadObject(&doc.ctx(), ObjRefTD{deleted, 0}, &reached), nullptr);
    EXPECT_EQ(reached, Status::kOk);
    const ResolvedValue value = ResolveReference(&doc.ctx(), ObjRefTD{deleted, 0});
    EXPECT_TRUE(value->IsNull());
    EXPECT_FALSE(value.unreached());
  }
  // The newest row stands, in use included.
  EXPECT_FALSE(IsFreedObject(&doc.ctx(), 5));
  EXPECT_EQ(ResolveReference(&doc.ctx(), ObjRefTD{5, 1})->Text(), "five again");
  EXPECT_EQ(doc.ctx().file.rootRef.objectNumber, 1);
}

// Each case bends the /Prev chain into a loop, and meeting a section for the second time must end
// the chain quietly. When the oldest names the newest, both have been read by then, so object 1 is
// there; when the newest names itself, the older section is not reached and object 1 is not asked
// for.
TEST_P(XrefLoaderChain, PrevLoopsEnd) {
  struct Case {
    const char* name;
    int section;      // whose /Prev is set
    int prevSection;  // the section it names
  };
  const Case cases[] = {{"newest names itself", 1, 1}, {"oldest names the newest", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    b.Root(b.Object("<< /Type /Catalog >>"));
    // The options apply to the section being built, so this call has to come before Update for the
    // older section and after it for the newer one.
    if (c.section == 0) b.Xref(XrefOpts{.prevSection = c.prevSection});
    b.Update();
    b.Object("(newer)");
    if (c.section == 1) b.Xref(XrefOpts{.prevSection = c.prevSection});
    PdfFile f = b.BuildFile(GetParam());

    XrefDoc doc(f);
    EXPECT_EQ(doc.Load(), Status::kOk);
    ASSERT_NE(doc.Entry(2), nullptr);
    EXPECT_EQ(doc.Entry(2)->offset, f.Obj(2).offset);
    if (c.section == 0) {
      EXPECT_NE(doc.Entry(1), nullptr);
    }
  }
}

TEST_P(XrefLoaderChain, OverlongChainIsRefused) {
  PdfBuilder b;
  b.Root(b.Object("<< /Type /Catalog >>"));
  // The first section plus one for each Update makes XREF_MAX_SECTIONS + 1, one more than is
  // allowed. Each section brings one object, so the newest object has that same number.
  for (int i = 0; i < XREF_MAX_SECTIONS; ++i) b.Update().Object("(x)");
  PdfFile f = b.BuildFile(GetParam());
  XrefDoc doc(f);
  EXPECT_EQ(doc.Load(), Status::kSyntax);
  EXPECT_NE(doc.Entry(XREF_MAX_SECTIONS + 1), nullptr);  // the newest section was read
}

// The section is entered before its /Prev is followed, so the failure to reach position 50,000,000
// comes too late to lose object 1 or /Root.
TEST_P(XrefLoaderChain, PrevOutsideTheFileFailsKeepingNewerEntries) {
  PdfBuilder b;
  b.Root(b.Object("<< /Type /Catalog >>"));
  b.Xref(XrefOpts{.prev = 50'000'000});
  PdfFile f = b.BuildFile(GetParam());

  XrefDoc doc(f);
  EXPECT_EQ(doc.Load(), Status::kRead);
  ASSERT_NE(doc.Entry(1), nullptr);
  EXPECT_EQ(doc.ctx().file.rootRef.objectNumber, 1);
}

TEST_P(XrefLoaderChain, BytesBeforeHeaderAreFoldedIn) {
  PdfBuilder b;
  b.Prefix(std::string(1000, 'j'));
  b.Root(b.Object("<< /Type /Catalog >>"));
  b.Object("(two)");
  PdfFile f = b.BuildFile(GetParam());
  ASSERT_EQ(f.headerOffset, 1000);

  XrefDoc doc(f);
  ASSERT_EQ(doc.Load(), Status::kOk);
  // The 1000 bytes are now part of the entries' offsets. The header offset goes back to 0, or
  // later code would add them a second time.
  EXPECT_EQ(doc.ctx().file.headerOffset, 0);
  ExpectPlainObjectsAt(doc, f, {1, 2});
  EXPECT_EQ(doc.Entry(1)->endOffset, f.Obj(2).offset);
}

// The encryption dictionary is read as part of Load, so its listed position needs the prefix added
// as well. Without the 700 it would point into the string of 800 letters before it.
TEST_P(XrefLoaderChain, EncryptFoundBehindBytesBeforeHeader) {
  const std::string o(64, 'A');
  const std::string dict = "<< /Filter /Standard /V 2 /R 3 /Length 128 /P -3904 /O <" + o +
                           "> /U <" + o + "> >>";
  for (int prefix : {0, 700}) {
    SCOPED_TRACE("prefix " + std::to_string(prefix));
    PdfBuilder b;
    if (prefix > 0) b.Prefix(std::string(prefix, 'j'));
    b.Root(b.Object("<< /Type /Catalog >>"));
    // Filler so that the uncorrected position lands inside another object.
    b.Object("(" + std::string(800, 'f') + ")");
    auto enc = b.Object(dict);
    b.Encrypt(enc);
    PdfFile f = b.BuildFile(GetParam());

    XrefDoc doc(f);
    ASSERT_EQ(doc.Load(), Status::kOk);
    const EncryptInfoTD& info = doc.ctx().security.encryptInfo;
    EXPECT_EQ(info.R, 3);
    EXPECT_EQ(info.V, 2);
    EXPECT_EQ(info.P, -3904);
    EXPECT_EQ(info.Length, 128);
    // The angle brackets are expected too: the record holds the hex string as it is written, not
    // the bytes it stands for.
    EXPECT_EQ(std::string(info.O), "<" + o + ">");
    EXPECT_EQ(info.encryptRef.objectNumber, enc.num);
    EXPECT_NE(doc.ctx().security.encryptState, ENCRYPT_NONE);
  }
}

TEST_P(XrefLoaderChain, DirectEncryptDictionaryInTrailer) {
  PdfBuilder b;
  b.Root(b.Object("<< /Type /Catalog >>"));
  const std::string hex(64, '0');
  b.Encrypt("<< /Filter /Standard /V 1 /R 2 /P -44 /O <" + hex + "> /U <" + hex + "> >>");
  PdfFile f = b.BuildFile(GetParam());

  XrefDoc doc(f);
  const Status loaded = doc.Load();
  if (GetParam() == testkit::XrefStream) {
    // The stream dictionary walk takes keys at every depth, so the direct
    // dictionary's /Filter /Standard is taken for the stream's own: the
    // section cannot be decoded, loading answers 1002 and leaves nothing
    // read (the open then rebuilds the cross-reference).
    EXPECT_EQ(loaded, Status::kRead);
    EXPECT_EQ(doc.ctx().security.encryptState, ENCRYPT_NONE);
    EXPECT_EQ(doc.ctx().security.encryptInfo.R, 0);
    EXPECT_TRUE(doc.ctx().file.xrefTable[0].empty());
    return;
  }
  ASSERT_EQ(loaded, Status::kOk);
  EXPECT_EQ(doc.ctx().security.encryptInfo.R, 2);
  EXPECT_EQ(doc.ctx().security.encryptInfo.P, -44);
  // The dictionary gives no /Length, and 40 bits is the default that PDF sets for it.
  EXPECT_EQ(doc.ctx().security.encryptInfo.Length, 40);
  // A direct dictionary belongs to no object, so the reference stays at 0.
  EXPECT_EQ(doc.ctx().security.encryptInfo.encryptRef.objectNumber, 0);
  EXPECT_NE(doc.ctx().security.encryptState, ENCRYPT_NONE);
}

// Object 5 is plain in the first section and compressed in the second. A classic table cannot list
// a compressed object, so the newer entry comes from the stream that /XRefStm names. That stream
// must be read before /Prev is followed, or the old plain row would take the place first.
TEST(XrefLoaderChainHybrid, StreamEntriesWinOverOlderSections) {
  PdfBuilder b;
  b.Root(b.Object("<< /Type /Catalog >>"));
  b.Object(5, "(plain five)");
  b.Update();
  auto stm = b.ObjStm();
  b.Compressed(stm, "(compressed five)", 5);
  b.Object("(plain, newer)");
  PdfFile f = b.BuildFile(testkit::XrefHybrid);

  XrefDoc doc(f);
  ASSERT_EQ(doc.Load(), Status::kOk);
  ASSERT_NE(doc.Entry(5), nullptr);
  EXPECT_EQ(doc.Entry(5)->type, 2);
  EXPECT_EQ(doc.Entry(5)->offset, stm.num);
  ExpectPlainObjectsAt(doc, f, {1, stm.num});
  EXPECT_EQ(doc.Entry(1)->type, 0);  // from the classic table
}

TEST(XrefLoaderChainHybrid, ClassicEntryWinsOverItsXRefStm) {
  // Object 1 is listed by the classic rows (right offset) and by the
  // /XRefStm stream (wrong offset 0x30).
  std::string s = "%PDF-1.5\n";
  const size_t obj = s.size();
  s += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const size_t stm = s.size();
  // The length has to be given: without it the string would end at the first zero byte, after one
  // character.
  const std::string rows("\x01\x00\x30\x00", 4);
  s += "2 0 obj\n<< /Type /XRef /Size 2 /Index [1 1] /W [1 2 1] /Length 4 >>\nstream\n" + rows +
       "\nendstream\nendobj\n";
  const size_t xref = s.size();
  char row[32];
  std::snprintf(row, sizeof row, "%010zu 00000 n \n", obj);
  s += std::string("xref\n0 2\n0000000000 65535 f \n") + row + "trailer\n<< /Size 3 /Root 1 0 R /XRefStm " +
       std::to_string(stm) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

  XrefDoc doc(s);
  ASSERT_EQ(doc.Load(), Status::kOk);
  ASSERT_NE(doc.Entry(1), nullptr);
  // The classic row gives 9; an offset of 48 would mean that the stream's row had replaced it.
  EXPECT_EQ(doc.Entry(1)->offset, static_cast<int32_t>(obj));
  EXPECT_EQ(doc.Entry(1)->type, 0);
}

// ---------------------------------------------------------------- /Info

TEST(XrefLoaderInfo, NewestReferenceWinsAndDirectDictionariesAreRead) {
  PdfBuilder b;
  b.Root(b.Object("<< /Type /Catalog >>"));
  b.Info(b.Object("<< /Title (old) >>"));
  b.Update();
  auto newer = b.Object("<< /Title (new) >>");
  b.Info(newer);
  XrefDoc doc(b.BuildFile(testkit::XrefTable));
  ASSERT_EQ(doc.Load(), Status::kOk);
  EXPECT_EQ(doc.ctx().file.infoRef.objectNumber, newer.num);
  EXPECT_EQ(doc.ctx().file.infoPosition, 0);

  // A direct dictionary (with ">>" inside a string) in a trailer with /Prev.
  PdfBuilder d;
  d.Root(d.Object("<< /Type /Catalog >>"));
  d.Update();
  d.Object("(two)");
  // Neither the >> inside the string nor the unknown /Custom array may end the reading, or /Author
  // behind them would be lost. FEFF marks UTF-16 with the high byte first, so 0041 is the letter
  // A.
  d.Info("<< /Title (a >> b) /Custom [1 2] /Author <FEFF0041> >>");
  XrefDoc direct(d.BuildFile(testkit::XrefTable));
  ASSERT_EQ(direct.Load(), Status::kOk);
  EXPECT_EQ(direct.ctx().file.infoRef.objectNumber, 0);
  EXPECT_EQ(std::u16string(direct.ctx().file.infoDic.Title), u"a >> b");
  EXPECT_EQ(std::u16string(direct.ctx().file.infoDic.Author), u"A");
  // Object 1 is listed by the older section, so finding it shows that /Prev was still followed
  // after the direct dictionary.
  EXPECT_NE(direct.Entry(1), nullptr);
  EXPECT_NE(direct.Entry(2), nullptr);
}

TEST(XrefLoaderInfo, ReadsTextFieldsOfADictionary) {
  // The text begins behind the opening <<, which the caller is expected to have read. The reader
  // stops just past the matching >>, so the next word in the stream is /After.
  XrefDoc doc(" /Title (Hel>>lo) /Custom [1 /x] /Producer <FEFF00410042> /Keywords 7 /ModDate "
              "(D:20240102030405+09'00') >> /After");
  auto info = std::make_unique<InfoDicTD>();
  ASSERT_EQ(ReadInfoDictionaryFields(&doc.ctx(), info.get()), Status::kOk);
  EXPECT_EQ(std::u16string(info->Title), u"Hel>>lo");
  EXPECT_EQ(std::u16string(info->Producer), u"AB");
  EXPECT_NE(std::string(info->ModDate).find("2024"), std::string::npos);  // its form is the converter's
  // /Keywords holds a number and no string, so its field stays empty, and the reading goes on to
  // the fields after it.
  EXPECT_EQ(info->Keywords[0], 0);
  std::string after;
  *doc.ctx().reading.input >> after;
  EXPECT_EQ(after, "/After");

  // Without a record the values are only read past.
  XrefDoc past(" /Title (a >> b) /Author (c) >> /After");
  ASSERT_EQ(ReadInfoDictionaryFields(&past.ctx(), nullptr), Status::kOk);
  *past.ctx().reading.input >> after;
  EXPECT_EQ(after, "/After");
}

// ---------------------------------------------------------------- startxref

TEST(XrefLoaderStartxref, FindsTheSectionDespiteDamage) {
  struct Case {
    const char* name;
    void (*damage)(PdfFile&);
    bool newestRead;  // the newer section's object 3 is in the table
  };
  // Objects 1 and 2 are in the older section, 3 in the newer. With startxref 5 the loader falls
  // back to the first startxref in the file that works, the older section's, so it succeeds
  // without object 3. In the last case the value, counted from the header, lies 7 bytes past the
  // keyword and the section still has to be found.
  const Case cases[] = {
      {"garbage after %%EOF", [](PdfFile& f) { testkit::Append(f, std::string(500, 'g') + "\n"); }, true},
      {"startxref 5: first usable startxref", [](PdfFile& f) { testkit::SetStartxref(f, 5); }, false},
      {"startxref a few bytes past xref",
       [](PdfFile& f) { testkit::SetStartxref(f, f.Last().xref - f.headerOffset + 7); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PdfBuilder b;
    b.Root(b.Object("<< /Type /Catalog >>"));
    b.Object("(two)");
    b.Update();
    b.Object("(three)");
    PdfFile f = b.BuildFile(testkit::XrefTable);
    c.damage(f);

    XrefDoc doc(f);
    ASSERT_EQ(doc.Load(), Status::kOk);
    EXPECT_NE(doc.Entry(1), nullptr);
    EXPECT_EQ(doc.Entry(3) != nullptr, c.newestRead);
  }
}

// The table itself is intact, but the load does not go looking for it: without startxref it has
// nowhere to begin.
TEST(XrefLoaderStartxref, MissingStartxrefFails) {
  PdfBuilder b;
  b.Root(b.Object("<< /Type /Catalog >>"));
  PdfFile f = b.BuildFile(testkit::XrefTable);
  testkit::RemoveStartxref(f);
  XrefDoc doc(f);
  EXPECT_EQ(doc.Load(), Status::kRead);
}

// ---------------------------------------------------------------- finishing

TEST(XrefLoaderFinish, EndOffsetsAndHeaderShift) {
  auto ctx = std::make_unique<DocContextTD>();
  ResetEncryptInfo(ctx.get());
  // In these initialisers the type comes first, the offset third and the object number fifth.
  ctx->file.xrefTable[0][1] = XrefEntryTD{0, 0, 100, 0, 1, 0, 1};
  ctx->file.xrefTable[0][2] = XrefEntryTD{1, 0, 300, 0, 2, 0, 1};
  ctx->file.xrefTable[0][3] = XrefEntryTD{2, 4, 2, 0, 3, 0, 1};   // compressed: not shifted
  ctx->file.xrefTable[0][4] = XrefEntryTD{0, 0, 999, 0, 4, 0, 1};  // offset not in the index
  // Maps an offset to the object that begins there; an object ends at the next key. Object 1 at
  // 100 ends at 300 and object 2 at 300 ends at 400, each plus the header offset of 10. The keys
  // 50 and 400 belong to no object and serve as bounds.
  ctx->file.offsetIndex = {{50, {0, 0}}, {100, {1, 0}}, {300, {2, 0}}, {400, {0, 0}}};
  ctx->file.headerOffset = 10;

  // End offsets have to be looked up with the offsets as read, because the keys are not shifted:
  // searched as 110, object 1 would match no key.
  FinishXrefLoad(ctx.get());
  const XrefGenerationMapTD& m = ctx->file.xrefTable[0];
  EXPECT_EQ(m.at(1).offset, 110);
  EXPECT_EQ(m.at(1).endOffset, 310);
  EXPECT_EQ(m.at(2).endOffset, 410);
  EXPECT_EQ(m.at(3).offset, 2);
  EXPECT_EQ(m.at(3).endOffset, 50);  // no key: the lowest key
  // 999 has no key either and gets the lowest one, 50, but a plain object has the shift added,
  // which makes 60.
  EXPECT_EQ(m.at(4).endOffset, 60);
  EXPECT_EQ(ctx->file.headerOffset, 0);
  EXPECT_EQ(ctx->file.offsetIndex.begin()->first, 50);  // keys stay as inserted
  EXPECT_EQ(ctx->security.encryptState, ENCRYPT_NONE);
}

}  // namespace
