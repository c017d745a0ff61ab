// Damaged copies of a good multi-page document open through the exported life
// cycle and deliver the good document's page count, paper information and
// item kinds wherever the data they need is still in the file; where it is
// not, they answer a clean code.

#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "doc_test_util.h"
#include "document/doc_context.h"
#include "bytes/byte_buffer.h"
#include "object/object_locator.h"
#include "object/xref_rebuild.h"
#include "object/xref_table.h"
#include "support/pdf_builder.h"
#include "support/pdf_damage.h"

namespace {

using doctest::OpenedDoc;
using testkit::PdfBuilder;
using testkit::PdfFile;
using testkit::XrefKind;

// Object numbers of the document: the page structure first, the content
// streams after it (so a cut among the contents leaves every page whole).
constexpr int kCatalog = 1;
constexpr int kPages = 2;
constexpr int kMiddle = 5;  // a Pages node holding pages 3 and 4
constexpr int kFont = 8;
constexpr int kPageNums[] = {3, 4, 6, 7};
constexpr int kContentNums[] = {9, 10, 11, 12};
constexpr int kObjStm = 13;  // holds the page objects in the compressed shape

struct Shape {
  XrefKind kind = testkit::XrefTable;
  bool update = false;      // a second section rewrites page 1 with other boxes
  bool compressed = false;  // page objects live in an object stream (stream kinds)
};

// Hooks for damage that must be made while building.
struct BuildDamage {
  testkit::XrefOpts xref{};            // options of the first section
  std::string page3Header{};           // replaces "6 0 obj"
  std::string prevText{};              // replaces the newest /Prev number (update shape)
};

std::string PageBody(int index) {
  const std::string parent = index >= 2 ? "5 0 R" : "2 0 R";
  const std::string contents = " /Contents " + std::to_string(kContentNums[index]) + " 0 R";
  switch (index) {
    case 0:
      return "<< /Type /Page /Parent " + parent + " /MediaBox [0 0 612 792]" + contents + " >>";
    case 1:
      return "<< /Type /Page /Parent " + parent +
             " /MediaBox [0 0 842 595] /CropBox [10 20 800 580] /Rotate 90" + contents + " >>";
    case 2:  // MediaBox inherited from the middle node
      return "<< /Type /Page /Parent " + parent + " /Rotate 180 /TrimBox [5 5 95 95]" + contents + " >>";
    default:
      return "<< /Type /Page /Parent " + parent +
             " /MediaBox [0 0 200 300] /Rotate 270 /BleedBox [1 2 199 298] /ArtBox [3 4 50 60]" + contents +
             " >>";
  }
}

PdfFile BuildDoc(const Shape& shape, const BuildDamage& damage = {}) {
  PdfBuilder b;
  b.Object(kCatalog, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(kPages, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 4 >>");
  const bool compressed = shape.compressed && shape.kind != testkit::XrefTable;
  testkit::Ref stm{};
  if (compressed) stm = b.ObjStm({.num = kObjStm});
  for (int i = 0; i < 4; ++i) {
    if (i == 2) {
      b.Object(kMiddle, "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R] /Count 2 /MediaBox [0 0 100 100] >>");
    }
    if (compressed) {
      b.Compressed(stm, PageBody(i), kPageNums[i]);
    } else if (kPageNums[i] == 6 && !damage.page3Header.empty()) {
      b.Object(PageBody(i), {.num = 6, .header = damage.page3Header});
    } else {
      b.Object(kPageNums[i], PageBody(i));
    }
  }
  b.Object(kFont, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < 4; ++i) {
    // A clip, a path or two, and text: the page delivers items of several kinds.
    std::string content = "q 10 10 80 80 re W n 0 0 m 50 " + std::to_string(20 * i + 5) + " l S Q ";
    if (i % 2 == 1) content += "5 5 20 20 re f ";
    content += "BT /F1 12 Tf 72 700 Td (page " + std::to_string(i + 1) + ") Tj ET";
    b.Stream("<< >>", content, {.num = kContentNums[i]});
  }
  b.Root({kCatalog, 0});
  b.Xref(damage.xref);
  if (shape.update) {
    b.Update();
    b.Object(kPageNums[0], "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 500] /Rotate 90 /Contents 9 0 R >>");
    b.Root({kCatalog, 0});
  }
  PdfFile f = b.BuildFile(shape.kind);
  if (!damage.prevText.empty()) {
    const testkit::SectionPlace& s = f.Last();
    size_t width = 0;
    while (s.prevValue + static_cast<int64_t>(width) < static_cast<int64_t>(f.size()) &&
           std::isdigit(static_cast<unsigned char>(f.bytes[static_cast<size_t>(s.prevValue) + width])))
      ++width;
    testkit::Replace(f, s.prevValue, static_cast<int64_t>(width), damage.prevText);
  }
  return f;
}

std::string Describe(const PaperInfoTD& p) {
  std::ostringstream out;
  auto rect = [&out](const char* name, const PdfRectTD& r) {
    out << ' ' << name << '[' << r.llx << ' ' << r.lly << ' ' << r.urx << ' ' << r.ury << ']';
  };
  out << "rotate " << p.rotation << " upright " << static_cast<int>(p.upright);
  rect("page", p.pageBox);
  rect("media", p.mediaBox);
  rect("crop", p.cropBox);
  rect("bleed", p.bleedBox);
  rect("trim", p.trimBox);
  rect("art", p.artBox);
  return out.str();
}

// What a document delivers through the exports.
struct Delivery {
  int open = -1;
  int begin = -1;
  int count = -1;
  std::vector<std::string> paper;  // per page; "failed N" when the page is not delivered
  std::vector<std::vector<int32_t>> kinds;  // per page: the kinds of its items, or {-result}
  bool rebuildRan = false;

  bool Opened() const { return open == PDF_OK && begin == PDF_OK; }
};

// Kinds of the items of one page, from Pdf_PageBegin to the end item; {-r}
// when a step answers r.
std::vector<int32_t> ItemKinds(DocContextTD* handle, int page) {
  int number = page;
  int r = Pdf_PageBegin(handle, &number, 0);
  std::vector<int32_t> kinds;
  ContentItemTD item;
  int cursor = 0;
  for (int i = 0; r == PDF_OK && i < 10000; ++i) {
    r = Pdf_GetContent(handle, &item, &cursor);
    if (r != PDF_OK) break;
    kinds.push_back(item.kind);
    if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
  }
  Pdf_PageEnd(handle);
  if (r != PDF_OK) return {-r};
  return kinds;
}

Delivery Deliver(const std::string& bytes) {
  Delivery d;
  OpenedDoc doc(bytes);
  d.open = doc.openResult;
  if (doc.handle == nullptr || doc.openResult != PDF_OK) return d;
  d.begin = doc.Begin();
  if (d.begin == PDF_OK) {
    EXPECT_EQ(Pdf_GetPageCount(doc.handle, &d.count), PDF_OK);
    for (int page = 1; page <= d.count && page <= 64; ++page) {
      PaperInfoTD info;
      const int r = Pdf_GetPaperInfo(doc.handle, page, &info);
      d.paper.push_back(r == PDF_OK ? Describe(info) : "failed " + std::to_string(r));
      d.kinds.push_back(ItemKinds(doc.handle, page));
    }
  }
  d.rebuildRan = doc.handle->file.xrefRebuildRan;
  return d;
}

enum Expect { kSame, kClean };

void ExpectDelivery(const Delivery& got, const Delivery& good, Expect expect) {
  if (expect == kSame) {
    EXPECT_EQ(got.open, PDF_OK);
    EXPECT_EQ(got.begin, PDF_OK);
    EXPECT_EQ(got.count, good.count);
    EXPECT_EQ(got.paper, good.paper);
    EXPECT_EQ(got.kinds, good.kinds);
    return;
  }
  // A clean answer: a result code, or a document whose pages are the good ones.
  if (!got.Opened()) {
    EXPECT_TRUE(got.open > 0 || got.begin > 0) << got.open << " " << got.begin;
  } else if (got.count == good.count) {
    for (size_t i = 0; i < got.paper.size(); ++i) {
      if (got.paper[i].rfind("failed", 0) != 0) {
        EXPECT_EQ(got.paper[i], good.paper[i]) << "page " << i + 1;
      }
      if (got.kinds[i].size() > 1) {
        EXPECT_EQ(got.kinds[i], good.kinds[i]) << "page " << i + 1;
      }
    }
  }
}

const char* KindName(XrefKind kind) {
  return kind == testkit::XrefTable ? "table" : kind == testkit::XrefStream ? "stream" : "hybrid";
}

struct Variant {
  const char* name;
  Shape shape;
  std::function<void(PdfFile&)> damage;  // after building; null: none
  BuildDamage atBuild;
  Expect expect;
  bool olderVersion = false;  // the pages are those of the file before its update
};

TEST(DocumentDamagedVariants, GoodDocumentsOpenWithoutRebuild) {
  for (XrefKind kind : {testkit::XrefTable, testkit::XrefStream, testkit::XrefHybrid}) {
    for (bool update : {false, true}) {
      SCOPED_TRACE(std::string(KindName(kind)) + (update ? " update" : ""));
      const Delivery good = Deliver(BuildDoc({kind, update, kind != testkit::XrefTable}).bytes);
      ASSERT_TRUE(good.Opened());
      EXPECT_FALSE(good.rebuildRan);
      ASSERT_EQ(good.count, 4);
      for (const std::string& p : good.paper) EXPECT_NE(p.rfind("failed", 0), 0u) << p;
      EXPECT_NE(good.paper[0], good.paper[1]);
      // Every page delivers its items, ending with the end of the page.
      ASSERT_EQ(good.kinds.size(), 4u);
      for (const std::vector<int32_t>& k : good.kinds) {
        ASSERT_GT(k.size(), 1u);
        EXPECT_TRUE(k.back() == CONTENT_PAGE_END || k.back() == CONTENT_LAST_PAGE_END);
      }
      EXPECT_EQ(good.kinds[3].back(), CONTENT_LAST_PAGE_END);
    }
  }
}

TEST(DocumentDamagedVariants, DeliverTheGoodPagesWhereTheDataIsThere) {
  std::vector<Variant> variants;
  for (XrefKind kind : {testkit::XrefTable, testkit::XrefStream, testkit::XrefHybrid}) {
    const bool stream = kind == testkit::XrefStream;
    const Shape single{kind, false, false};
    const Shape updated{kind, true, false};
    const Expect needsTrailer = stream ? kClean : kSame;  // only "trailer" keywords name a /Root to the scan
    // Wrong offsets in the rows. Classic rows are edited in place; stream
    // rows get their damage while building.
    auto shifted = [&](const char* name, std::map<int, int64_t> shift, int64_t all) {
      Variant v{name, single, nullptr, {}, kSame};
      if (stream) {
        v.atBuild.xref.shift = shift;
        v.atBuild.xref.shiftAll = all;
      } else {
        v.damage = [shift, all](PdfFile& f) {
          for (const auto& [num, delta] : shift) testkit::ShiftXrefEntry(f, num, delta);
          if (all != 0) testkit::ShiftAllXrefEntries(f, all);
        };
      }
      variants.push_back(v);
    };
    shifted("catalog row 10 bytes too far", {{kCatalog, 10}}, 0);
    shifted("page-tree root row 5 bytes short", {{kPages, -5}}, 0);
    shifted("row of page 3 off by 3, of a content stream by 40", {{6, 3}, {11, 40}}, 0);
    shifted("every row 7 bytes too far", {}, 7);
    shifted("every row 12 bytes short", {}, -12);
    variants.push_back({"no startxref", single, [](PdfFile& f) { testkit::RemoveStartxref(f); }, {}, needsTrailer});
    variants.push_back({"xref data deleted", single, [](PdfFile& f) { testkit::DeleteXrefTable(f); }, {},
                        needsTrailer});
    variants.push_back({"%%EOF cut off", single, [](PdfFile& f) { testkit::DropTail(f, 6); }, {}, kSame});
    variants.push_back({"startxref number cut short", single, [](PdfFile& f) { testkit::DropTail(f, 8); }, {},
                        needsTrailer});
    variants.push_back({"/Prev names its own section", updated, [](PdfFile& f) { testkit::MakePrevLoop(f); }, {},
                        kSame});
    // The second reader refuses a chain of streams it cannot read to the end.
    variants.push_back({"/Prev is no number", updated, nullptr, {.prevText = "[99]"}, stream ? kClean : kSame});
    variants.push_back({"newest xref data deleted", updated, [](PdfFile& f) { testkit::DeleteXrefTable(f); }, {},
                        needsTrailer});
    // The last "startxref" left names the first section: the file reads as it
    // was before its update.
    variants.push_back({"update without startxref", updated, [](PdfFile& f) { testkit::RemoveStartxref(f); }, {},
                        kSame, true});
    variants.push_back({"page 3 stored under generation 1", single, nullptr, {.page3Header = "6 1 obj"}, kSame});
    if (kind != testkit::XrefTable) {
      Variant v{"object stream row 4 bytes too far", {kind, false, true}, nullptr, {}, kSame};
      v.atBuild.xref.shift = {{kObjStm, 4}};
      variants.push_back(v);
    }
  }

  for (const Variant& v : variants) {
    SCOPED_TRACE(std::string(KindName(v.shape.kind)) + ": " + v.name);
    Shape reference = v.shape;
    if (v.olderVersion) reference.update = false;
    const Delivery good = Deliver(BuildDoc(reference).bytes);
    ASSERT_TRUE(good.Opened());
    PdfFile f = BuildDoc(v.shape, v.atBuild);
    if (v.damage) v.damage(f);
    ExpectDelivery(Deliver(f.bytes), good, v.expect);
  }
}

// Damage that qpdf or pdftotext read through: the pages are the good ones.
TEST(DocumentDamagedVariants, DamagePeersReadThroughDeliversTheGoodPages) {
  const std::string directRoot = "/Root << /Type /Catalog /Pages 2 0 R >>";
  auto replaceRoot = [directRoot](PdfFile& f) {
    const size_t at = f.bytes.rfind("/Root 1 0 R");
    ASSERT_NE(at, std::string::npos);
    testkit::Replace(f, static_cast<int64_t>(at), 11, directRoot);
  };
  auto streamLength = [](int64_t delta) {
    return [delta](PdfFile& f) {
      const testkit::ObjPlace& stream = f.Obj(f.Last().xrefStreamNum);
      testkit::SetLength(f, stream.num, stream.dataLength + delta);
    };
  };
  // A /Prev added to the newest trailer or stream dictionary.
  auto prevTo = [](std::function<int64_t(const PdfFile&)> where) {
    return [where](PdfFile& f) {
      const int64_t value = where(f);
      const size_t at = f.bytes.find("/Root", static_cast<size_t>(f.Last().dict));
      ASSERT_NE(at, std::string::npos);
      testkit::Insert(f, static_cast<int64_t>(at), "/Prev " + std::to_string(value) + " ");
    };
  };
  const auto pagesObject = [](const PdfFile& f) { return f.Obj(kPages).offset; };
  const auto beyondTheFile = [](const PdfFile& f) { return static_cast<int64_t>(f.size()) + 5000; };
  struct Case {
    const char* name;
    XrefKind kind;
    std::function<void(PdfFile&)> damage;
  };
  const std::vector<Case> cases = {
      // Both peers scan a file whose /Prev leads to no section.
      {"/Prev names an object, table", testkit::XrefTable, prevTo(pagesObject)},
      {"/Prev names an object, stream", testkit::XrefStream, prevTo(pagesObject)},
      {"/Prev beyond the file, stream", testkit::XrefStream, prevTo(beyondTheFile)},
      {"/Prev names an object, hybrid", testkit::XrefHybrid, prevTo(pagesObject)},
      // qpdf takes a /Root written in place in the trailer or stream dictionary.
      {"trailer /Root written in place", testkit::XrefTable, replaceRoot},
      {"xref stream /Root written in place", testkit::XrefStream, replaceRoot},
      {"trailer /Root in place, no catalog object", testkit::XrefTable,
       [replaceRoot](PdfFile& f) {
         replaceRoot(f);
         const int64_t body = f.Obj(kCatalog).body;
         const size_t at = f.bytes.find("/Type /Catalog", static_cast<size_t>(body));
         ASSERT_NE(at, std::string::npos);
         testkit::Overwrite(f, static_cast<int64_t>(at), "/Type /Nothing");
       }},
      // Both peers read a cross-reference stream up to its endstream.
      {"xref stream /Length beyond the file", testkit::XrefStream, streamLength(100000)},
      {"xref stream /Length 5 bytes short", testkit::XrefStream, streamLength(-5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Delivery good = Deliver(BuildDoc({c.kind, false, false}).bytes);
    ASSERT_TRUE(good.Opened());
    PdfFile f = BuildDoc({c.kind, false, false});
    c.damage(f);
    ExpectDelivery(Deliver(f.bytes), good, kSame);
  }
}

// Every cut of the file: once the trailer's data are whole the pages are the
// good ones; before that the answer is a clean code.
TEST(DocumentDamagedVariants, EveryCutOfTheTailOpensOrFailsCleanly) {
  for (XrefKind kind : {testkit::XrefTable, testkit::XrefStream, testkit::XrefHybrid}) {
    SCOPED_TRACE(KindName(kind));
    const PdfFile good = BuildDoc({kind, false, false});
    const Delivery reference = Deliver(good.bytes);
    ASSERT_TRUE(reference.Opened());
    const testkit::SectionPlace& s = good.Last();
    // Past this point the pages must come out whole.
    int64_t whole = -1;
    if (kind == testkit::XrefStream) {
      whole = s.eof;  // the startxref number must stand complete
    } else {
      whole = good.bytes.find(">>", static_cast<size_t>(s.dict)) + 2;  // the trailer dictionary closed
    }
    const int64_t start = good.Obj(kContentNums[0]).offset;
    for (int64_t cut = start; cut < static_cast<int64_t>(good.size()); cut += (cut >= whole - 40 ? 1 : 9)) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      PdfFile f = good;
      testkit::Truncate(f, cut);
      const Delivery got = Deliver(f.bytes);
      ExpectDelivery(got, reference, cut >= whole ? kSame : kClean);
    }
  }
}

// The loader stops at a trailer value it cannot take (an /ID element that is
// no string); the second reader finds the chain sound, so the document opens
// with what the chain lists, older sections included.
TEST(DocumentDamagedVariants, UnreadableTrailerIdStillOpensTheWholeDocument) {
  for (XrefKind kind : {testkit::XrefTable, testkit::XrefHybrid}) {
    for (bool update : {false, true}) {
      SCOPED_TRACE(std::string(KindName(kind)) + (update ? " update" : ""));
      const Delivery good = Deliver(BuildDoc({kind, update, false}).bytes);
      PdfFile f = BuildDoc({kind, update, false});
      const int64_t root = f.bytes.find("/Root", static_cast<size_t>(f.Last().dict));
      ASSERT_GT(root, 0);
      testkit::Insert(f, root, "/ID [/x] ");
      const Delivery got = Deliver(f.bytes);
      ExpectDelivery(got, good, kSame);
      EXPECT_TRUE(got.rebuildRan);
    }
  }
}

// A cross-reference stream's row for itself is not needed to read it, and
// writers get it wrong: the entry takes the place where the stream was read.
TEST(DocumentDamagedVariants, XrefStreamOwnRowTakesItsRealPlace) {
  PdfBuilder b;
  testkit::AddDocument(b, {testkit::PageSpec{}, testkit::PageSpec{}});
  b.Xref({.streamNum = 40});
  const PdfFile plain = b.BuildFile(testkit::XrefStream);
  // The row of stream 40 names the catalog's offset instead.
  b.Xref({.streamNum = 40, .shift = {{40, plain.Obj(1).offset - plain.Last().xref}}});
  const PdfFile f = b.BuildFile(testkit::XrefStream);
  ASSERT_EQ(f.Last().xref, plain.Last().xref);
  OpenedDoc doc(f.bytes);
  ASSERT_EQ(doc.openResult, PDF_OK);
  const XrefEntryTD* self = FindXrefEntry(&doc.handle->file.xrefTable, 40, 0);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(self->offset, f.Last().xref);
  EXPECT_EQ(self->type, 1);
  const XrefEntryTD* catalog = FindXrefEntry(&doc.handle->file.xrefTable, 1, 0);
  ASSERT_NE(catalog, nullptr);
  EXPECT_EQ(catalog->offset, f.Obj(1).offset);
  ASSERT_EQ(SeekObject(doc.handle, 40, 0), Status::kOk);
  LeaveObject(doc.handle, 0);
  EXPECT_FALSE(doc.handle->file.xrefRebuildRan);
  EXPECT_EQ(doc.Begin(), PDF_OK);
  EXPECT_EQ(doc.PageCount(), 2);
}

// A lookup rebuilds at most once per document: an object that is nowhere
// stays missing without a second scan, and what the rebuild repaired stays.
TEST(DocumentDamagedVariants, LookupsRebuildOnceAndKeepTheRepair) {
  PdfFile f = BuildDoc({testkit::XrefTable, true, false});
  testkit::MakePrevLoop(f);
  OpenedDoc doc(f.bytes);
  ASSERT_EQ(doc.openResult, PDF_OK);
  EXPECT_FALSE(doc.handle->file.xrefRebuildRan);
  EXPECT_EQ(FindXrefEntry(&doc.handle->file.xrefTable, kPages, 0), nullptr);  // only the newest section was read
  ASSERT_EQ(doc.Begin(), PDF_OK);
  EXPECT_TRUE(doc.handle->file.xrefRebuildRan);
  EXPECT_EQ(doc.handle->file.xrefRebuildMode, XREF_VERIFY_SOUND);
  // The newest page 1 stays the one the table named; the old header is not taken.
  const XrefEntryTD* page1 = FindXrefEntry(&doc.handle->file.xrefTable, kPageNums[0], 0);
  ASSERT_NE(page1, nullptr);
  EXPECT_EQ(page1->offset, f.Obj(kPageNums[0]).offset);
  EXPECT_EQ(f.Obj(kPageNums[0]).section, 1);

  for (int num : {33, 34}) {
    const size_t entries = doc.handle->file.xrefTable[0].size();
    EXPECT_EQ(SeekObject(doc.handle, num, 0), Status::kRead);
    EXPECT_EQ(doc.handle->file.xrefTable[0].size(), entries);
    EXPECT_EQ(doc.handle->file.streamStack.size(), 1u);
  }
  for (int num : {kCatalog, kPages, kMiddle, kFont, 12}) {
    ASSERT_EQ(SeekObject(doc.handle, num, 0), Status::kOk) << num;
    LeaveObject(doc.handle, 0);
  }
}

// Objects that no row lists, in a generation the table has no entry of and
// below the highest number, are found by the rebuild of the first lookup.
TEST(DocumentDamagedVariants, ObjectsListedNowhereAreFoundByTheRebuild) {
  for (XrefKind kind : {testkit::XrefTable, testkit::XrefStream}) {
    SCOPED_TRACE(KindName(kind));
    PdfBuilder b;
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.Object(2, "<< /Type /Pages /Kids [3 1 R 4 0 R] /Count 2 >>");
    b.Object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>", {.num = 3, .gen = 1, .inXref = false});
    b.Object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 600] >>", {.num = 4, .inXref = false});
    b.Object(5, "(highest)");
    b.Root({1, 0});
    OpenedDoc doc(b.Build(kind));
    ASSERT_EQ(doc.openResult, PDF_OK);
    ASSERT_EQ(doc.Begin(), PDF_OK);
    ASSERT_EQ(doc.PageCount(), 2);
    PaperInfoTD info;
    ASSERT_EQ(Pdf_GetPaperInfo(doc.handle, 1, &info), PDF_OK);
    EXPECT_EQ(info.mediaBox.urx, 300.0f);
    ASSERT_EQ(Pdf_GetPaperInfo(doc.handle, 2, &info), PDF_OK);
    EXPECT_EQ(info.mediaBox.urx, 500.0f);
    EXPECT_TRUE(doc.handle->file.xrefRebuildRan);
  }
}

// An object whose header carries another generation than its row is still
// read when the rebuild knows no better place, on every visit.
TEST(DocumentDamagedVariants, OtherGenerationInTheHeaderIsReadOnEveryVisit) {
  BuildDamage damage;
  damage.page3Header = "6 1 obj";
  const PdfFile f = BuildDoc({testkit::XrefTable, false, false}, damage);
  OpenedDoc doc(f.bytes);
  ASSERT_EQ(doc.openResult, PDF_OK);
  for (int visit = 0; visit < 3; ++visit) {
    SCOPED_TRACE(visit);
    ASSERT_EQ(SeekObject(doc.handle, 6, 0), Status::kOk);
    EXPECT_EQ(doc.handle->file.streamStack.size(), 2u);
    LeaveObject(doc.handle, 0);
    EXPECT_TRUE(doc.handle->file.xrefRebuildRan);
    const XrefEntryTD* e = FindXrefEntry(&doc.handle->file.xrefTable, 6, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->offset, f.Obj(6).offset);
  }
}

// An object stream with neither /Length, "endstream" nor an "endobj"
// token, its catalog reached only through it, in a file without a table:
// the data run up to the next object, and the catalog and its page open.
TEST(DocumentDamagedVariants, ObjectStreamWithoutEndOpensItsCatalog) {
  const std::string bytes =
      "%PDF-1.5\n"
      "3 0 obj\n<< /Type /Pages /Kids [4 0 R] /Count 1 >>\nendobj\n"
      "4 0 obj\n<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 400] >>\nendobj\n"
      "1 0 obj\n<< /Type /ObjStm /N 1 /First 4 >>\nstream\n2 0\n<< /Type /Catalog /Pages 3 0 R >>\n"
      "5 0 obj\n(tail)\n0endobj\n"
      "trailer\n<< /Size 6 /Root 2 0 R >>\n%%EOF\n";
  OpenedDoc doc(bytes);
  ASSERT_EQ(doc.openResult, PDF_OK);
  ASSERT_EQ(doc.Begin(), PDF_OK);
  ASSERT_EQ(doc.PageCount(), 1);
  PaperInfoTD info;
  ASSERT_EQ(Pdf_GetPaperInfo(doc.handle, 1, &info), PDF_OK);
  EXPECT_EQ(info.mediaBox.urx, 300.0f);
}

}  // namespace
