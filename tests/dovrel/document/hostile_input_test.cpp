// Files made to cost without end: object numbers at the edge of the integer
// range, and pages whose forms multiply their work. Each opens, and each page
// ends in bounded work with what it made, the next page unharmed.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "doc_test_util.h"
#include "support/cpu_limited_child.h"
#include "support/pdf_builder.h"
#include "support/prerequisite.h"
#include "support/test_paths.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator interface (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

using doctest::OpenedDoc;
using testkit::PdfBuilder;

struct PageWalk {
  int begun = -1;
  int64_t paths = 0;
  int64_t items = 0;
};

PageWalk WalkPage(DocContextTD* handle, int page) {
  PageWalk walk;
  int number = page;
  walk.begun = Pdf_PageBegin(handle, &number, 0);
  ContentItemTD item{};
  int cursor = 0;
  while (walk.begun == PDF_OK) {
    if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    if (item.kind == CONTENT_PATH) ++walk.paths;
    ++walk.items;
  }
  Pdf_PageEnd(handle);
  return walk;
}

// A page of one path whose objects carry numbers that the file gives but no
// table may hold: after them the catalog's "one above the highest number"
// must not overflow (UBSan fails the test), and the page reads.
TEST(HostileInput, ObjectNumbersAtTheIntegerEdgeAreNotTableEntries) {
  const std::string page =
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
      "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << >> >>\n"
      "endobj\n4 0 obj\n<< /Length 17 >>\nstream\n0 0 m 100 100 l S\nendstream\nendobj\n";
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      // No cross-reference: the scan finds the object.
      {"scanned", "%PDF-1.7\n" + page + "2147483647 0 obj\n<< /Foo 1 >>\nendobj\n" +
                      "trailer\n<< /Size 5 /Root 1 0 R >>\n%%EOF\n"},
      {"scanned, negative", "%PDF-1.7\n" + page + "-2147483648 0 obj\n<< /Foo 1 >>\nendobj\n" +
                                "trailer\n<< /Size 5 /Root 1 0 R >>\n%%EOF\n"},
      // A classic subsection running past INT32_MAX (its rows point nowhere).
      {"subsection", "%PDF-1.7\n" + page + "xref\n2147483646 3\n0000000009 00000 n \n0000000009 00000 n \n" +
                         "0000000009 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R >>\n%%EOF\n"},
      {"reference", "%PDF-1.7\n" + page + "5 0 obj\n<< /Next 2147483647 0 R >>\nendobj\n" +
                        "trailer\n<< /Size 6 /Root 1 0 R /Info 2147483647 0 R >>\n%%EOF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDoc doc(c.bytes);
    ASSERT_TRUE(doc.Opened()) << doc.openResult;
    ASSERT_EQ(doc.Begin(), PDF_OK);
    ASSERT_EQ(doc.PageCount(), 1);
    const PageWalk walk = WalkPage(doc.handle, 1);
    EXPECT_EQ(walk.begun, PDF_OK);
    EXPECT_EQ(walk.paths, 1);
  }
}

// Forms nested `levels` deep, each drawing the next twice: 2^levels runs of
// the innermost, which strokes one line. Page 2 is a plain page of one path;
// with copies the two pages come that many times, sharing their contents.
std::string FormTree(int levels, const std::string& innermost, int copies = 1) {
  PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids = "3 0 R 5 0 R";
  for (int i = 1; i < copies; ++i) kids += " " + std::to_string(100 + 2 * i) + " 0 R " + std::to_string(101 + 2 * i) + " 0 R";
  b.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(2 * copies) + " >>");
  const std::string tree = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                           " /Resources << /XObject << /F 10 0 R >> >> >>";
  const std::string plain = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Resources << >> >>";
  b.Object(3, tree);
  b.Object(4, "<< /Length 5 >>\nstream\n/F Do\nendstream");
  b.Object(5, plain);
  for (int i = 1; i < copies; ++i) {
    b.Object(100 + 2 * i, tree);
    b.Object(101 + 2 * i, plain);
  }
  b.Object(6, "<< /Length 17 >>\nstream\n0 0 m 100 100 l S\nendstream");
  for (int i = 0; i < levels; ++i) {
    const int num = 10 + i;
    const bool last = i + 1 == levels;
    const std::string data = last ? innermost : "/F Do /F Do";
    const std::string resources = last ? "" : " /Resources << /XObject << /F " + std::to_string(num + 1) + " 0 R >> >>";
    b.Object(num, "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792]" + resources + " /Length " +
                      std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  }
  b.Root(testkit::Ref{1, 0});
  return b.Build();
}

// Each variant has one bound lowered, which it reaches first: form runs
// with nothing drawn, items made, operators run, content bytes read. The
// page ends cleanly with what it made, within that bound, and the next page
// reads as if alone.
TEST(HostileInput, FormTreePageEndsWithinItsBudget) {
  struct Case {
    const char* name;
    int levels;
    std::string innermost;
    ContentBudgetBoundsTD bounds;
  };
  const std::vector<Case> cases = {
      {"empty forms", 40, "q Q", {.forms = 400}},
      {"a line in each", 40, "0 0 m 100 100 l S", {.items = 300}},
      {"many operators", 30, "q Q q Q q Q q Q", {.operators = 2000}},
      {"many bytes", 30, std::string(4000, ' ') + "q Q", {.contentBytes = 200000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDoc doc(FormTree(c.levels, c.innermost));
    ASSERT_TRUE(doc.Opened()) << doc.openResult;
    ASSERT_EQ(doc.Begin(), PDF_OK);
    ASSERT_EQ(doc.PageCount(), 2);
    SetContentBudgetBounds(doc.handle, c.bounds);
    const PageWalk first = WalkPage(doc.handle, 1);
    EXPECT_EQ(first.begun, PDF_OK);
    EXPECT_TRUE(ContentBudgetSpent(doc.handle));
    EXPECT_LE(first.items, c.bounds.items + 1);
    const PageWalk second = WalkPage(doc.handle, 2);
    EXPECT_EQ(second.begun, PDF_OK);
    EXPECT_EQ(second.paths, 1);
    EXPECT_FALSE(ContentBudgetSpent(doc.handle));
  }
}

// Pages that share one costly content are not each a page's worth of work:
// the document's is bounded too. Once it is spent, every later page begins
// (answering 0) and ends at once with nothing, even a page of one line.
TEST(HostileInput, SpentDocumentEndsEveryLaterPageAtOnce) {
  OpenedDoc doc(FormTree(40, "0 0 m 100 100 l S", 10));
  ASSERT_TRUE(doc.Opened()) << doc.openResult;
  ASSERT_EQ(doc.Begin(), PDF_OK);
  ASSERT_EQ(doc.PageCount(), 20);
  SetContentBudgetBounds(doc.handle, {.items = 300});
  SetDocumentContentBudgetBounds(doc.handle, {.items = 1000});
  std::vector<PageWalk> walks;
  int64_t items = 0;
  for (int page = 1; page <= 20; ++page) {
    walks.push_back(WalkPage(doc.handle, page));
    EXPECT_EQ(walks.back().begun, PDF_OK) << page;
    items += walks.back().items;
  }
  EXPECT_LE(items, 1000 + 1);
  EXPECT_LE(DocumentContentWork(doc.handle).items, 1000 + 1);
  // The plain pages (even ones) read their line until the document's work
  // is spent; from the first that does not, no page makes anything.
  EXPECT_EQ(walks[1].paths, 1);
  size_t first = 1;
  while (first < walks.size() && walks[first].paths == 1) first += 2;
  EXPECT_LT(first, 10u);
  for (size_t i = first; i < walks.size(); ++i) EXPECT_EQ(walks[i].items, 0) << "page " << i + 1;
}

// Walks every page of a corpus file (each must begin), then checks that
// the document's work stayed within its bound and that at most `working`
// pages did any.
void WalkCorpusFormTree(const std::string& relative, int pages, int working) {
  const std::string path = testkit::CorpusFile(relative);
  TESTKIT_REQUIRE(testkit::ExistingPath(path));
  FileOpenOptionTD options = doctest::Options();
  DocContextTD* handle = nullptr;
  int state = 0;
  ASSERT_EQ(Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state), PDF_OK);
  ASSERT_EQ(Pdf_FileBegin(handle, ""), PDF_OK);
  int count = 0;
  ASSERT_EQ(Pdf_GetPageCount(handle, &count), PDF_OK);
  ASSERT_EQ(count, pages);
  int worked = 0;
  for (int page = 1; page <= count; ++page) {
    const int64_t before = DocumentContentWork(handle).forms;
    ASSERT_EQ(WalkPage(handle, page).begun, PDF_OK) << page;
    if (DocumentContentWork(handle).forms > before) ++worked;
  }
  EXPECT_LE(DocumentContentWork(handle).forms, DocumentContentBounds(handle).forms + 1);
  EXPECT_LE(worked, working);
  EXPECT_EQ(Pdf_FileEnd(handle), PDF_OK);
  EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);
}

// The corpus copy of the file that ran for minutes: its one page ends.
TEST(HostileInput, CorpusFormTreeEnds) { WalkCorpusFormTree("robustness/hostile/form-tree-2e40.pdf", 1, 1); }

// A thousand pages, each drawing that tree: the document's work is bounded
// by the file's size, so a few pages spend it and the rest end at once.
TEST(HostileInput, CorpusThousandPagesOfTheFormTreeEnd) {
  WalkCorpusFormTree("robustness/hostile/form-tree-1000-pages.pdf", 1000, 3);
}

// How a child that opened a file ended.
enum ChildEnd { kChildOk = 0, kChildOtherCode = 1, kChildOutOfMemory = 3 };

// Bytes a child may spend opening one small file: far above what a bounded
// open needs, far below what an unbounded one asks.
constexpr size_t kChildMemoryBytes = size_t{2} << 30;

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator ignores address-space limits: a hook keeps the bound.
void BoundAllocations(const volatile void*, size_t) {
  if (__sanitizer_get_current_allocated_bytes() > kChildMemoryBytes) _exit(kChildOutOfMemory);
}
void NoteFree(const volatile void*) {}
#endif

// Opens a corpus file with navigation in a child held to 60 CPU seconds and
// kChildMemoryBytes.
testkit::ChildOutcome OpenInBoundedChild(const std::string& path) {
  return testkit::RunCpuLimited(60, [&path] {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_install_malloc_and_free_hooks(BoundAllocations, NoteFree);
#else
    const rlimit memory{kChildMemoryBytes, kChildMemoryBytes};
    setrlimit(RLIMIT_AS, &memory);
#endif
    FileOpenOptionTD options = doctest::Options(OPENOPT_NAVIGATION);
    DocContextTD* handle = nullptr;
    int state = 0;
    int r = Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state);
    if (r == PDF_OK) r = Pdf_FileBegin(handle, "");
    return r == PDF_OK ? kChildOk : kChildOtherCode;
  });
}

// One field whose Kids name one widget a million times, under a 64 KB FT:
// each kid is queued once and shares what its parent passes down, so the
// open ends in bounded work and memory with a clean code.
TEST(HostileInput, CorpusFieldWithAMillionSameKidsOpens) {
  const std::string path = testkit::CorpusFile("robustness/hostile/acroform-samekid-1e6.pdf");
  TESTKIT_REQUIRE(testkit::ExistingPath(path));
  const testkit::ChildOutcome o = OpenInBoundedChild(path);
  ASSERT_TRUE(o.exited) << o.Describe();
  EXPECT_EQ(o.code, kChildOk) << o.Describe();
}

// A hundred pages whose objects lie in one object stream inflating to 255
// MiB: the stream is decoded and counted once, not once per object (which
// ran for many minutes), and every page reads its content. The last
// member is read without the padding after it, which each read walked
// (some 25 CPU seconds in the sanitized build); now about 4 (release: 2).
TEST(HostileInput, CorpusObjectStreamBombEnds) {
  const std::string path = testkit::CorpusFile("robustness/hostile/objstm-bomb-pages-100.pdf");
  TESTKIT_REQUIRE(testkit::ExistingPath(path));
  const testkit::ChildOutcome o = testkit::RunCpuLimited(15, [&] {
    FileOpenOptionTD options = doctest::Options();
    DocContextTD* handle = nullptr;
    int state = 0;
    if (Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state) != PDF_OK) return 1;
    if (Pdf_FileBegin(handle, "") != PDF_OK) return 2;
    int count = 0;
    if (Pdf_GetPageCount(handle, &count) != PDF_OK || count != 100) return 3;
    for (int page = 1; page <= count; ++page) {
      const PageWalk walk = WalkPage(handle, page);
      if (walk.begun != PDF_OK || walk.paths == 0) return 4;
    }
    Pdf_FileEnd(handle);
    Pdf_FileClose(handle);
    return 0;
  });
  EXPECT_TRUE(o.exited) << o.Describe();
  EXPECT_EQ(o.code, 0) << o.Describe();
}

}  // namespace
