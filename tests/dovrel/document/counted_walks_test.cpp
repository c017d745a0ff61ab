// Walks whose length the file sets outside page content: a page's /Annots,
// the page's look over the form's widgets, outline items, action trees and
// name-tree pairs. Each element counts into the document's work, so pages
// and holders that share one large list stop once the document's bound is
// spent, and the corpus files built to cost without end end in bounded CPU.

#include <sys/resource.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>
#include <dovrel/pdf_embedded_file.h>
#include <dovrel/pdf_navigation.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "doc_test_util.h"
#include "support/cpu_limited_child.h"
#include "support/pdf_builder.h"
#include "support/prerequisite.h"
#include "support/test_paths.h"

namespace {

using doctest::OpenedDoc;
using testkit::PdfBuilder;

std::string Refs(int first, int count, int repeats = 1) {
  std::string text;
  for (int r = 0; r < repeats; ++r)
    for (int i = 0; i < count; ++i) text += std::to_string(first + i) + " 0 R ";
  return text;
}

// `pages` pages (objects 100..) under Pages 2 and catalog 1 (with `catalog`
// added to it), each page dictionary ending with `pageExtra`.
void AddPages(PdfBuilder* b, int pages, const std::string& pageExtra, const std::string& catalog = "") {
  b->Object(1, "<< /Type /Catalog /Pages 2 0 R" + catalog + " >>");
  b->Object(2, "<< /Type /Pages /Kids [" + Refs(100, pages) + "] /Count " + std::to_string(pages) +
                   " /MediaBox [0 0 612 792] >>");
  for (int i = 0; i < pages; ++i) b->Object(100 + i, "<< /Type /Page /Parent 2 0 R" + pageExtra + " >>");
  b->Root(testkit::Ref{1, 0});
}

// Annotation items each page hands out when begun with `flags`.
std::vector<int> AnnotationsPerPage(DocContextTD* handle, int pages, int flags) {
  std::vector<int> counts;
  for (int page = 1; page <= pages; ++page) {
    int number = page;
    int annotations = 0;
    EXPECT_EQ(Pdf_PageBegin(handle, &number, flags), PDF_OK) << page;
    ContentItemTD item{};
    int cursor = 0;
    while (Pdf_GetContent(handle, &item, &cursor) == PDF_OK) {
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
      if (item.kind == CONTENT_ANNOTATION) ++annotations;
    }
    Pdf_PageEnd(handle);
    counts.push_back(annotations);
  }
  return counts;
}

// Twenty pages share one /Annots array of 500 references (50 Link
// annotations, each listed ten times). The first page reads its 50; each
// element counts, so a document bound of 3,000 items is spent within seven
// pages and every page after hands out none.
TEST(CountedWalks, PagesSharingOneAnnotsArrayStopAtTheDocumentBound) {
  PdfBuilder b;
  AddPages(&b, 20, " /Annots 5 0 R");
  b.Object(5, "[" + Refs(10, 50, 10) + "]");
  for (int i = 0; i < 50; ++i)
    b.Object(10 + i, "<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(10 * i) + " 10 " +
                         std::to_string(10 * i + 8) + " 20] /Border [0 0 0] >>");
  OpenedDoc doc(b.Build());
  ASSERT_TRUE(doc.Opened()) << doc.openResult;
  ASSERT_EQ(doc.Begin(), PDF_OK);
  SetDocumentContentBudgetBounds(doc.handle, {.items = 3000});
  const std::vector<int> counts = AnnotationsPerPage(doc.handle, 20, PAGEOPT_ANNOTATIONS);
  EXPECT_EQ(counts.front(), 50);
  int reading = 0;
  for (int c : counts) reading += c > 0 ? 1 : 0;
  EXPECT_LE(reading, 7);
  for (size_t i = 7; i < counts.size(); ++i) EXPECT_EQ(counts[i], 0) << "page " << i + 1;
  EXPECT_LE(DocumentContentWork(doc.handle).items, 3000 + 1);
}

// Each page begun with the widget flag looks over every widget of the form:
// twenty pages over a field of 2,000 widgets spend a bound of 10,000 items
// (the field walk at the open counts its 2,000 kids too).
TEST(CountedWalks, PagesLookingOverALargeFormCountEachWidget) {
  PdfBuilder b;
  AddPages(&b, 20, " /Annots []", " /AcroForm << /Fields [5 0 R] >>");
  b.Object(5, "<< /FT /Tx /T (f) /Kids [" + Refs(1000, 2000) + "] >>");
  for (int i = 0; i < 2000; ++i)
    b.Object(1000 + i, "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [0 0 10 10] >>");
  OpenedDoc doc(b.Build(), OPENOPT_NAVIGATION);
  ASSERT_TRUE(doc.Opened()) << doc.openResult;
  SetDocumentContentBudgetBounds(doc.handle, {.items = 10000});
  ASSERT_EQ(doc.Begin(), PDF_OK);
  (void)AnnotationsPerPage(doc.handle, 20, PAGEOPT_WIDGETS);
  // The counter stops one past the bound once it is spent.
  EXPECT_EQ(DocumentContentWork(doc.handle).items, 10000 + 1);
}

// Fifty outline items name one action whose /Next lists 99 more: each
// action read counts, so a bound of 1,000 items keeps about ten items'
// trees, not fifty.
TEST(CountedWalks, OutlineItemsSharingOneActionTreeStopAtTheBound) {
  PdfBuilder b;
  AddPages(&b, 1, "", " /Outlines 5 0 R");
  b.Object(5, "<< /Type /Outlines /First 10 0 R /Last 59 0 R /Count 50 >>");
  for (int i = 0; i < 50; ++i) {
    std::string item = "<< /Title (t) /Parent 5 0 R /A 6 0 R";
    if (i > 0) item += " /Prev " + std::to_string(9 + i) + " 0 R";
    if (i < 49) item += " /Next " + std::to_string(11 + i) + " 0 R";
    b.Object(10 + i, item + " >>");
  }
  b.Object(6, "<< /S /URI /URI (a) /Next [" + Refs(200, 99) + "] >>");
  for (int i = 0; i < 99; ++i) b.Object(200 + i, "<< /S /URI /URI (b) >>");
  OpenedDoc doc(b.Build(), OPENOPT_NAVIGATION);
  ASSERT_TRUE(doc.Opened()) << doc.openResult;
  SetDocumentContentBudgetBounds(doc.handle, {.items = 1000});
  ASSERT_EQ(doc.Begin(), PDF_OK);
  int count = 0;
  ASSERT_EQ(Pdf_GetOutlineCount(doc.handle, &count), PDF_OK);
  EXPECT_GE(count, 5);
  EXPECT_LE(count, 11);
  EXPECT_EQ(DocumentContentWork(doc.handle).items, 1000 + 1);
}

// An /EmbeddedFiles tree of 5,000 pairs under one key: each pair counts,
// so a bound of 1,000 items enters at most that many keys.
TEST(CountedWalks, NameTreePairsStopAtTheBound) {
  PdfBuilder b;
  std::string pairs;
  for (int i = 0; i < 5000; ++i) pairs += "(a) 7 0 R ";
  AddPages(&b, 1, "", " /Names << /EmbeddedFiles << /Names [" + pairs + "] >> >>");
  b.Object(7, "<< /Type /Filespec /F (a.txt) >>");
  OpenedDoc doc(b.Build(), OPENOPT_NAVIGATION);
  ASSERT_TRUE(doc.Opened()) << doc.openResult;
  SetDocumentContentBudgetBounds(doc.handle, {.items = 1000});
  ASSERT_EQ(doc.Begin(), PDF_OK);
  EmbeddedFileListTD list{};
  ASSERT_EQ(Pdf_GetEmbedFilesList(doc.handle, &list), PDF_OK);
  EXPECT_GT(list.count, 0);
  EXPECT_LE(list.count, 1000);
  if (list.count > 0) {
    EXPECT_EQ(list.keys[list.count - 1].index, list.count - 1);
  }
}

// Address space a child may use walking one small file: far above what a
// bounded walk needs, far below what the unbounded ones asked (4 GB). The
// sanitizer's allocator ignores the limit; there CPU alone bounds.
constexpr rlim_t kChildAddressSpace = rlim_t{3} << 30;

// Opens a corpus file (with `openBits`), begins every page with
// `pageFlags` and reads the outline count and the embedded-file list, in a
// child held to cpuSeconds. Exits 0 when every call answered 0.
testkit::ChildOutcome WalkInChild(const std::string& path, uint32_t openBits, int pageFlags, int cpuSeconds) {
  return testkit::RunCpuLimited(cpuSeconds, [&] {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit memory{kChildAddressSpace, kChildAddressSpace};
    setrlimit(RLIMIT_AS, &memory);
#endif
    FileOpenOptionTD options = doctest::Options(openBits);
    DocContextTD* handle = nullptr;
    int state = 0;
    if (Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state) != PDF_OK) return 1;
    if (Pdf_FileBegin(handle, "") != PDF_OK) return 2;
    int pages = 0;
    if (Pdf_GetPageCount(handle, &pages) != PDF_OK) return 3;
    for (int page = 1; page <= pages; ++page) {
      int number = page;
      if (Pdf_PageBegin(handle, &number, pageFlags) != PDF_OK) return 4;
      ContentItemTD item{};
      int cursor = 0;
      while (Pdf_GetContent(handle, &item, &cursor) == PDF_OK)
        if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
      Pdf_PageEnd(handle);
    }
    int outlines = 0;
    const int counted = Pdf_GetOutlineCount(handle, &outlines);
    if (counted != PDF_OK && counted != 0xFFFF) return 5;
    EmbeddedFileListTD list{};
    if (Pdf_GetEmbedFilesList(handle, &list) != PDF_OK) return 6;
    Pdf_FileEnd(handle);
    Pdf_FileClose(handle);
    return 0;
  });
}

// The hostile corpus files of these walks (bench/hostile_doc_pdfs.py), each
// of which ran for minutes: each now ends in a few seconds (release) with
// every call answering 0; the sanitized build is given ten times more.
TEST(CountedWalks, CorpusFilesEnd) {
  struct Case {
    const char* file;
    uint32_t openBits;
    int pageFlags;
  };
  const Case cases[] = {
      {"annots-shared-4k-pages.pdf", 0, PAGEOPT_ANNOTATIONS},
      {"outline-shared-actions.pdf", OPENOPT_NAVIGATION, 0},
      {"names-same-key-200k.pdf", OPENOPT_NAVIGATION, 0},
      {"function-fanout-invalid.pdf", 0, 0},
      {"attachments-shared-64.pdf", 0, PAGEOPT_ANNOTATIONS},
      {"shadings-50k-drawn.pdf", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = testkit::CorpusFile(std::string("robustness/hostile/") + c.file);
    TESTKIT_REQUIRE(testkit::ExistingPath(path));
    const testkit::ChildOutcome o = WalkInChild(path, c.openBits, c.pageFlags, 60);
    EXPECT_TRUE(o.exited) << o.Describe();
    EXPECT_EQ(o.code, 0) << o.Describe();
  }
}

}  // namespace
