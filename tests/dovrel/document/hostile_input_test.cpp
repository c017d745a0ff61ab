// Files made to cost without end: object numbers at the edge of the integer
// range, and pages whose forms multiply their work. Each opens, and each page
// ends in bounded work with what it made, the next page unharmed.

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
#include "support/pdf_builder.h"
#include "support/prerequisite.h"
#include "support/test_paths.h"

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
// the innermost, which strokes one line. Page 2 is a plain page of one path.
std::string FormTree(int levels, const std::string& innermost) {
  PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
  b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
              " /Resources << /XObject << /F 10 0 R >> >> >>");
  b.Object(4, "<< /Length 5 >>\nstream\n/F Do\nendstream");
  b.Object(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Resources << >> >>");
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

// The corpus copy of the file that ran for minutes: its one page ends.
TEST(HostileInput, CorpusFormTreeEnds) {
  const std::string path = testkit::CorpusFile("robustness/hostile/form-tree-2e40.pdf");
  TESTKIT_REQUIRE(testkit::ExistingPath(path));
  FileOpenOptionTD options = doctest::Options();
  DocContextTD* handle = nullptr;
  int state = 0;
  ASSERT_EQ(Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state), PDF_OK);
  ASSERT_EQ(Pdf_FileBegin(handle, ""), PDF_OK);
  EXPECT_EQ(WalkPage(handle, 1).begun, PDF_OK);
  EXPECT_EQ(Pdf_FileEnd(handle), PDF_OK);
  EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);
}

}  // namespace
