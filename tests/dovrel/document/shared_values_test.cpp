// A value that many pages or forms reach (a /Contents array, an /Annots
// array, a /Font or /XObject dictionary) is parsed once per document, also
// when it is larger than the object cache's bound: the parser's count of
// values shows it, whatever the route that reads it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "doc_test_util.h"
#include "document/doc_context.h"
#include "support/pdf_builder.h"

namespace {

using doctest::OpenedDoc;
using testkit::PdfBuilder;

constexpr int kPages = 20;
constexpr int kShared = 2000;  // elements of the shared value
// Small beside the shared value (about 150 KB parsed), so that it can only
// be kept past the bound.
constexpr size_t kCacheBytes = 4096;

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

struct Walked {
  uint64_t valuesParsed = 0;  // over every page after the open
  int textPages = 0;
  int annotations = 0;
};

Walked WalkPages(const std::string& bytes, int pages, int flags) {
  Walked walked;
  OpenedDoc doc(bytes);
  EXPECT_EQ(doc.openResult, PDF_OK);
  EXPECT_EQ(doc.Begin(), PDF_OK);
  if (doc.handle == nullptr) return walked;
  doc.handle->file.objectCache.SetMaxBytes(kCacheBytes);
  const uint64_t before = doc.handle->file.valuesParsed;
  for (int page = 1; page <= pages; ++page) {
    int number = page;
    EXPECT_EQ(Pdf_PageBegin(doc.handle, &number, flags), PDF_OK) << page;
    ContentItemTD item{};
    int cursor = 0;
    bool text = false;
    while (Pdf_GetContent(doc.handle, &item, &cursor) == PDF_OK) {
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
      text = text || item.kind == CONTENT_TEXT;
      if (item.kind == CONTENT_ANNOTATION) ++walked.annotations;
    }
    walked.textPages += text ? 1 : 0;
    Pdf_PageEnd(doc.handle);
  }
  walked.valuesParsed = doc.handle->file.valuesParsed - before;
  return walked;
}

// Catalog 1, Pages 2, Helvetica 3, pages 100.. each ending with pageExtra.
void AddPages(PdfBuilder* b, int pages, const std::string& pageExtra) {
  b->Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (int i = 0; i < pages; ++i) kids += std::to_string(100 + i) + " 0 R ";
  b->Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                   " /MediaBox [0 0 612 792] >>");
  b->Object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  for (int i = 0; i < pages; ++i) b->Object(100 + i, "<< /Type /Page /Parent 2 0 R" + pageExtra + " >>");
  b->Root(testkit::Ref{1, 0});
}

const char kText[] = "BT /F1 10 Tf 72 700 Td (cell) Tj ET";

TEST(SharedValues, AValueManyPagesOrFormsReachIsParsedOnce) {
  struct Case {
    const char* name;
    int pages;
    int flags;
    std::string (*build)();
    int textPages;
    int annotations;
  };
  const Case cases[] = {
      {"pages sharing one /Contents array", kPages, 0,
       [] {
         PdfBuilder b;
         AddPages(&b, kPages, " /Contents 5 0 R /Resources << /Font << /F1 3 0 R >> >>");
         b.Object(5, "[" + Repeat("6 0 R ", kShared) + "]");
         b.Stream("<< >>", kText, testkit::StreamOpts{.num = 6});
         return b.Build();
       },
       kPages, 0},
      {"pages sharing one /Annots array", kPages, PAGEOPT_ANNOTATIONS,
       [] {
         PdfBuilder b;
         AddPages(&b, kPages, " /Annots 5 0 R");
         b.Object(5, "[" + Repeat("6 0 R ", kShared) + "]");
         b.Object(6, "<< /Type /Annot /Subtype /Link /Rect [10 10 20 20] /Border [0 0 0] >>");
         return b.Build();
       },
       0, kPages},
      {"pages sharing one /Font dictionary", kPages, 0,
       [] {
         PdfBuilder b;
         AddPages(&b, kPages, " /Contents 6 0 R /Resources << /Font 5 0 R >>");
         b.Object(5, "<< " + Repeat("/F0 7 0 R ", kShared) + "/F1 3 0 R >>");
         b.Object(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
         b.Stream("<< >>", kText, testkit::StreamOpts{.num = 6});
         return b.Build();
       },
       kPages, 0},
      {"forms sharing one /XObject dictionary", 1, 0,
       [] {
         constexpr int kForms = 30;
         PdfBuilder b;
         AddPages(&b, 1, " /Contents 6 0 R /Resources << /XObject 5 0 R >>");
         std::string names;
         std::string draws;
         for (int i = 0; i < kForms; ++i) {
           names += "/X" + std::to_string(i) + " " + std::to_string(200 + i) + " 0 R ";
           draws += "/X" + std::to_string(i) + " Do ";
           b.Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /XObject 5 0 R"
                    " /Font << /F1 3 0 R >> >> >>",
                    kText, testkit::StreamOpts{.num = 200 + i});
         }
         b.Object(5, "<< " + Repeat("/Pad 3 0 R ", kShared) + names + ">>");
         b.Stream("<< >>", draws, testkit::StreamOpts{.num = 6});
         return b.Build();
       },
       1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Walked walked = WalkPages(c.build(), c.pages, c.flags);
    EXPECT_EQ(walked.textPages, c.textPages);
    EXPECT_EQ(walked.annotations, c.annotations);
    // Once: the shared value's elements and a few small objects a page.
    EXPECT_GE(walked.valuesParsed, static_cast<uint64_t>(kShared));
    EXPECT_LT(walked.valuesParsed, static_cast<uint64_t>(2 * kShared));
  }
}

}  // namespace

// One Font dictionary shared by three pages names one font twice (/F1 and
// /F2) and another once: it is read on the first page only, and every page
// finds each of its names, the two names the same font.
TEST(SharedValues, EveryNameOfASharedFontDictionaryServesEveryPage) {
  PdfBuilder b;
  const std::string widths = " /FirstChar 32 /LastChar 122 /Widths [" + Repeat(" 600", 91) + "] >>";
  const testkit::Ref one = b.Object("<< /Type /Font /Subtype /TrueType /BaseFont /FaceOne" + widths);
  const testkit::Ref two = b.Object("<< /Type /Font /Subtype /TrueType /BaseFont /FaceTwo" + widths);
  const testkit::Ref fonts =
      b.Object("<< /F1 " + one.R() + " /F2 " + one.R() + " /F3 " + two.R() + " >>");
  std::vector<testkit::PageSpec> specs(3);
  for (int i = 0; i < 3; ++i) {
    // Page 1 names F2, page 2 F1 and page 3 F3, then F2.
    const std::string name = i == 0 ? "F2" : i == 1 ? "F1" : "F3";
    specs[static_cast<size_t>(i)].content = "BT /" + name + " 12 Tf 72 700 Td (Total) Tj ET";
    specs[static_cast<size_t>(i)].resources = "<< /Font " + fonts.R() + " >>";
  }
  specs[2].content += " BT /F2 12 Tf 72 680 Td (More) Tj ET";
  testkit::AddDocument(b, specs);
  OpenedDoc doc(b.Build(testkit::XrefTable));
  ASSERT_EQ(doc.openResult, PDF_OK);
  ASSERT_EQ(doc.Begin(), PDF_OK);
  std::vector<std::vector<int>> fontsShown;
  for (int page = 1; page <= 3; ++page) {
    int number = page;
    ASSERT_EQ(Pdf_PageBegin(doc.handle, &number, 0), PDF_OK);
    ContentItemTD item{};
    int cursor = 0;
    fontsShown.emplace_back();
    while (Pdf_GetContent(doc.handle, &item, &cursor) == PDF_OK) {
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
      if (item.kind == CONTENT_TEXT) fontsShown.back().push_back(item.text.item.fontIndex);
    }
    Pdf_PageEnd(doc.handle);
  }
  ASSERT_EQ(fontsShown[0].size(), 1u);
  const int first = fontsShown[0][0];
  ASSERT_EQ(fontsShown[2].size(), 2u);
  const int other = fontsShown[2][0];
  EXPECT_NE(first, other);
  EXPECT_EQ(fontsShown, (std::vector<std::vector<int>>{{first}, {first}, {other, first}}));
}
