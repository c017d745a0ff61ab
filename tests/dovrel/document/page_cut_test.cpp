// A page that a bound ends early is told apart from a complete one: its
// caller asks Pdf_GetPageCut why, after the page's items, and still gets
// what was read before the cut.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>
#include <dovrel/pdf_font.h>
#include <dovrel/pdf_result.h>

#include "doc_test_util.h"
#include "document/doc_context.h"
#include "support/cpu_limited_child.h"
#include "support/pdf_builder.h"
#include "text/text_bounds.h"

namespace {

using doctest::OpenedDoc;

struct PageRead {
  int begun = -1;
  int paths = 0;
  int texts = 0;
  int cut = -1;
};

// Begins the page, counts up to `most` of its items, runs pattern cell
// `cell` (0: none), asks why it was cut, ends it.
PageRead ReadPage(DocContextTD* handle, int page, int cell = 0, int most = 10000) {
  PageRead read;
  int number = page;
  read.begun = Pdf_PageBegin(handle, &number, 0);
  ContentItemTD item{};
  int cursor = 0;
  for (int i = 0; i < most && read.begun == PDF_OK; ++i) {
    if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    read.paths += item.kind == CONTENT_PATH;
    read.texts += item.kind == CONTENT_TEXT;
  }
  if (cell > 0 && read.begun == PDF_OK) {
    EXPECT_EQ(Pdf_PatternBegin(handle, cell), PDF_OK);
    Pdf_PatternEnd(handle);
  }
  EXPECT_EQ(Pdf_GetPageCut(handle, &read.cut), PDF_OK);
  Pdf_PageEnd(handle);
  return read;
}

std::string Lines(int count) {
  std::string content;
  for (int i = 0; i < count; ++i) content += "0 " + std::to_string(i) + " m 100 " + std::to_string(i) + " l S\n";
  return content;
}

// pages pages of `lines` stroked lines each, the last also showing `runs`
// strings in a standard font.
std::string Document(int pages, int lines, int runs = 0) {
  testkit::PdfBuilder b;
  const testkit::Ref font = b.Object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::vector<testkit::PageSpec> specs(static_cast<size_t>(pages));
  for (testkit::PageSpec& spec : specs) spec.content = Lines(lines);
  std::string text = "BT /F1 10 Tf 10 700 Td";
  for (int i = 0; i < runs; ++i) text += " (r" + std::to_string(i) + ") Tj 0 -12 Td";
  specs.back().content += text + " ET";
  specs.back().resources = "<< /Font << /F1 " + font.R() + " >> >>";
  testkit::AddDocument(b, specs);
  return b.Build(testkit::XrefTable);
}

class PageCut : public ::testing::Test {
 protected:
  void Open(const std::string& pdf) {
    doc_ = std::make_unique<OpenedDoc>(pdf);
    ASSERT_TRUE(doc_->Opened()) << doc_->openResult;
    ASSERT_EQ(doc_->Begin(), PDF_OK);
  }
  DocContextTD* Handle() { return doc_->handle; }
  std::unique_ptr<OpenedDoc> doc_;
};

TEST_F(PageCut, PageNumbersOutsideTheDocumentAreRefused) {
  Open(Document(2, 1));
  for (int number : {0, -1, -2147483647 - 1, 3}) {
    int page = number;
    EXPECT_EQ(Pdf_PageBegin(Handle(), &page, 0), PDF_ERR_PAGE) << number;
  }
  int cause = -1;
  EXPECT_EQ(Pdf_GetPageCut(nullptr, &cause), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetPageCut(Handle(), nullptr), PDF_ERR_HANDLE);
}

// Each bound that ends a page names itself; the page keeps what it read,
// and a page within the bounds after it is whole again.
TEST_F(PageCut, EachBoundNamesItsCut) {
  Open(Document(3, 4, 6));
  const PageRead whole = ReadPage(Handle(), 3);
  EXPECT_EQ(whole.cut, PAGE_CUT_NONE);
  EXPECT_EQ(whole.paths, 4);
  EXPECT_EQ(whole.texts, 6);

  // A page's own bound: two items of four lines.
  SetContentBudgetBounds(Handle(), {.items = 2});
  const PageRead page = ReadPage(Handle(), 1);
  EXPECT_EQ(page.begun, PDF_OK);
  EXPECT_EQ(page.cut, PAGE_CUT_PAGE_WORK);
  EXPECT_GT(page.paths, 0);
  EXPECT_LT(page.paths, 4);
  SetContentBudgetBounds(Handle(), ContentBudgetBoundsTD{});
  EXPECT_EQ(ReadPage(Handle(), 2).cut, PAGE_CUT_NONE);

  // The page's text runs: four of six strings.
  SetPageTextRunBound(Handle(), 4);
  const PageRead runs = ReadPage(Handle(), 3);
  EXPECT_EQ(runs.begun, PDF_OK);
  EXPECT_EQ(runs.cut, PAGE_CUT_TEXT_RUNS);
  EXPECT_EQ(runs.texts, 4);
  EXPECT_EQ(runs.paths, 4);
}

// The document's bound ends the page that spends it and every page after,
// each of them named as cut by it.
TEST_F(PageCut, TheDocumentBoundCutsThePagesAfterIt) {
  Open(Document(4, 4));
  const ContentBudgetBoundsTD used = DocumentContentWork(Handle());
  ContentBudgetBoundsTD bounds = DocumentContentBounds(Handle());
  bounds.items = used.items + 5;
  SetDocumentContentBudgetBounds(Handle(), bounds);
  std::vector<int> causes;
  std::vector<int> paths;
  for (int page = 1; page <= 4; ++page) {
    const PageRead read = ReadPage(Handle(), page);
    EXPECT_EQ(read.begun, PDF_OK);
    causes.push_back(read.cut);
    paths.push_back(read.paths);
  }
  EXPECT_EQ(causes, (std::vector<int>{PAGE_CUT_NONE, PAGE_CUT_DOCUMENT_WORK, PAGE_CUT_DOCUMENT_WORK,
                                      PAGE_CUT_DOCUMENT_WORK}));
  EXPECT_EQ(paths[0], 4);
  EXPECT_GT(paths[1], 0);
  EXPECT_LT(paths[1], 4);
  EXPECT_EQ(paths[2] + paths[3], 0);
}

// Ten pages share one stream that decodes to 250 MiB of white space
// (through Flate, then RunLength), as their content, as a form they draw or
// as a pattern cell they fill with. Each page may read 1 MiB of content:
// each decodes no more than that, and each is named as cut.
TEST_F(PageCut, AContentStreamIsDecodedOnlyAsFarAsThePageMayRead) {
  constexpr int kPages = 10;
  std::string runs;
  for (int i = 0; i < 250 * 8192; ++i) runs += "\x81 ";  // 128 spaces each
  const std::string encoded = testkit::Deflate(runs + "\x80");
  const testkit::StreamOpts chain{.filter = "[/FlateDecode /RunLengthDecode]"};
  struct Holder {
    const char* name;
    const char* dict;
    const char* content;  // what draws it, or "" for the page's contents
    const char* resource;
  };
  const Holder holders[] = {
      {"contents", "<< >>", "", ""},
      {"form", "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] >>", "/X0 Do", "/XObject << /X0 "},
      {"pattern", "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 >>",
       "/Pattern cs /P0 scn 0 0 50 50 re f", "/Pattern << /P0 "},
  };
  for (const Holder& holder : holders) {
    SCOPED_TRACE(holder.name);
    testkit::PdfBuilder b;
    const testkit::Ref bomb = b.Stream(holder.dict, encoded, chain);
    std::vector<testkit::PageSpec> specs(kPages);
    for (testkit::PageSpec& spec : specs) {
      if (*holder.content == '\0') {
        spec.extra = "/Contents " + bomb.R();
      } else {
        spec.content = holder.content;
        spec.resources = std::string("<< ") + holder.resource + bomb.R() + " >> >>";
      }
    }
    testkit::AddDocument(b, specs);
    Open(b.Build(testkit::XrefTable));
    SetContentBudgetBounds(Handle(), {.contentBytes = 1 << 20});
    const int cell = std::string(holder.name) == "pattern" ? bomb.num : 0;
    const bool ended = testkit::EndsWithinCpuSeconds(5, [this, cell] {
      for (int page = 1; page <= kPages; ++page) {
        const PageRead read = ReadPage(Handle(), page, cell);
        EXPECT_EQ(read.begun, PDF_OK) << page;
        EXPECT_EQ(read.cut, PAGE_CUT_PAGE_WORK) << page;
      }
    });
    EXPECT_TRUE(ended);
  }
}

// A ruled table's values are text runs of one text object, rows of 100.
std::string TableDocument(int rows) {
  constexpr int kColumns = 100;
  testkit::PdfBuilder b;
  const testkit::Ref font = b.Object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  std::string row;
  for (int c = 0; c < kColumns; ++c) row += "(7) Tj 9 0 Td ";
  std::string content = "BT /F1 1 Tf 10 " + std::to_string(2 * rows + 10) + " Td ";
  content.reserve(content.size() + (row.size() + 12) * static_cast<size_t>(rows) + 3);
  for (int r = 0; r < rows; ++r) content += row + "-900 -2 Td\n";
  content += "ET";
  testkit::PageSpec spec;
  spec.content = std::move(content);
  spec.resources = "<< /Font << /F1 " + font.R() + " >> >>";
  spec.mediaBox = "[0 0 920 " + std::to_string(2 * rows + 20) + "]";
  testkit::AddDocument(b, {spec});
  return b.Build(testkit::XrefTable);
}

// A table of a quarter of a million values (rows of 100) is a real page:
// the text-run bound lies above it, so every value is read and the page is
// whole.
TEST_F(PageCut, ALargeTableIsReadWhole) {
  constexpr int kRows = 2500;
  Open(TableDocument(kRows));
  const PageRead table = ReadPage(Handle(), 1, 0, 2 * 100 * kRows);
  EXPECT_EQ(table.cut, PAGE_CUT_NONE);
  EXPECT_EQ(table.texts, 100 * kRows);
}

// The page's item bound ends a text object at the run that spends it, not
// at the object's end, and names the page's bound as the cause.
TEST_F(PageCut, TheItemBoundEndsATextObject) {
  Open(TableDocument(30));
  SetContentBudgetBounds(Handle(), {.items = 1000});
  const PageRead table = ReadPage(Handle(), 1);
  EXPECT_EQ(table.cut, PAGE_CUT_PAGE_WORK);
  EXPECT_GE(table.texts, 1000);
  EXPECT_LE(table.texts, 1001);
}

// Past the memory the document's fonts may hold, a font not yet read is
// read as Helvetica: its text stays, no row is added for it, and its page is
// named as cut. A page naming only fonts already read is whole.
TEST_F(PageCut, FontsPastTheirMemoryBoundKeepTheirText) {
  testkit::PdfBuilder b;
  std::string names;
  std::string text = "BT 10 700 Td";
  for (int i = 0; i < 6; ++i) {
    const testkit::Ref font = b.Object("<< /Type /Font /Subtype /TrueType /BaseFont /Face" + std::to_string(i) +
                                      " /FirstChar 65 /LastChar 66 /Widths [600 600] >>");
    names += " /F" + std::to_string(i) + " " + font.R();
    text += " /F" + std::to_string(i) + " 10 Tf (AB) Tj 0 -12 Td";
  }
  std::vector<testkit::PageSpec> specs(2);
  specs[0].content = text + " ET";
  specs[0].resources = "<< /Font <<" + names + " >> >>";
  specs[1].content = "BT /F0 10 Tf 10 700 Td (AB) Tj ET";
  specs[1].resources = "<< /Font <<" + names.substr(0, names.find(" /F1")) + " >> >>";
  testkit::AddDocument(b, specs);
  Open(b.Build(testkit::XrefTable));
  FontTblTD table{};
  ASSERT_EQ(Pdf_MakeFontTblData(Handle(), &table), PDF_OK);
  const int standard = table.count;

  SetFontMemoryBytes(Handle(), 1);  // one font read passes it
  const PageRead first = ReadPage(Handle(), 1);
  EXPECT_EQ(first.begun, PDF_OK);
  EXPECT_EQ(first.texts, 6);
  EXPECT_EQ(first.cut, PAGE_CUT_DOCUMENT_WORK);
  ASSERT_EQ(Pdf_MakeFontTblData(Handle(), &table), PDF_OK);
  EXPECT_EQ(table.count, standard + 1);

  const PageRead second = ReadPage(Handle(), 2);
  EXPECT_EQ(second.texts, 1);
  EXPECT_EQ(second.cut, PAGE_CUT_NONE);
}

// A small file naming many fonts from object streams: the fonts kept, rows
// of the exported table included, stay within what the file's size allows
// (once 12 KB a font, however many it named), while every string shown in
// them, past the bound in Helvetica, stays on the page.
// The same bound met by the form's own fonts (its DR), read at the open: a
// page listing fields, whose texts are read through those fonts, is named
// as cut; a page without fields is whole.
TEST_F(PageCut, FormFontsPastTheirMemoryBoundCutThePagesOfTheirFields) {
  testkit::PdfBuilder b;
  std::string fonts;
  for (int i = 1; i <= 2; ++i) {
    const testkit::Ref font = b.Object("<< /Type /Font /Subtype /TrueType /BaseFont /Face" + std::to_string(i) +
                                      " /FirstChar 65 /LastChar 66 /Widths [600 600] >>");
    fonts += " /F" + std::to_string(i) + " " + font.R();
  }
  const testkit::Ref field =
      b.Object("<< /FT /Tx /T (total) /V (42) /DA (/F2 12 Tf 0 g) /Type /Annot /Subtype /Widget /Rect [10 10 90 30] >>");
  std::vector<testkit::PageSpec> specs(2);
  specs[0].extra = "/Annots [" + field.R() + "]";
  testkit::AddDocument(b, specs,
                       {.catalogExtra = " /AcroForm << /Fields [" + field.R() + "] /DR << /Font <<" + fonts +
                                        " >> >> /DA (/F2 12 Tf 0 g) >>"});
  const std::string pdf = b.Build(testkit::XrefTable);
  for (const int64_t bound : {int64_t{1}, kFontMemoryBaseBytes}) {
    SCOPED_TRACE(bound);
    OpenedDoc doc(pdf, OPENOPT_NAVIGATION);
    ASSERT_TRUE(doc.Opened()) << doc.openResult;
    SetFontMemoryBytes(doc.handle, bound);  // 1: the first form font passes it
    ASSERT_EQ(doc.Begin(), PDF_OK);
    std::vector<int> causes;
    for (int page = 1; page <= 2; ++page) {
      int number = page;
      ASSERT_EQ(Pdf_PageBegin(doc.handle, &number, PAGEOPT_WIDGETS), PDF_OK);
      int cause = -1;
      EXPECT_EQ(Pdf_GetPageCut(doc.handle, &cause), PDF_OK);
      Pdf_PageEnd(doc.handle);
      causes.push_back(cause);
    }
    const int fieldPage = bound == 1 ? PAGE_CUT_DOCUMENT_WORK : PAGE_CUT_NONE;
    EXPECT_EQ(causes, (std::vector<int>{fieldPage, PAGE_CUT_NONE}));
  }
}

TEST_F(PageCut, ManyFontsAreKeptWithinTheFileSize) {
  constexpr int kFonts = 16000;
  constexpr int kShownEvery = 8;
  testkit::PdfBuilder b;
  std::vector<testkit::Ref> streams;
  std::string names;
  std::string text = "BT";
  for (int i = 0; i < kFonts; ++i) {
    if (i % 4000 == 0) streams.push_back(b.ObjStm());
    const std::string id = std::to_string(i);
    const testkit::Ref font = b.Compressed(streams.back(), "<< /Type /Font /Subtype /Type1 /BaseFont /Face" + id +
                                                               " /FirstChar 65 /LastChar 66 /Widths [600 600] >>");
    names += " /F" + id + " " + font.R();
    const int shown = i / kShownEvery;
    if (i % kShownEvery == 0) {
      text += " /F" + id + " 8 Tf 1 0 0 1 " + std::to_string(10 + shown % 40 * 40) + " " +
              std::to_string(10 + shown / 40 * 12) + " Tm (AB) Tj";
    }
  }
  const testkit::Ref fonts = b.Compressed(streams.back(), "<<" + names + " >>");
  std::vector<testkit::PageSpec> specs(1);
  specs[0].content = text + " ET";
  specs[0].resources = "<< /Font " + fonts.R() + " >>";
  specs[0].mediaBox = "[0 0 1700 700]";
  testkit::AddDocument(b, specs);
  const std::string pdf = b.Build(testkit::XrefStream);
  Open(pdf);
  EXPECT_TRUE(testkit::EndsWithinCpuSeconds(30, [&] {
    const PageRead read = ReadPage(Handle(), 1);
    EXPECT_EQ(read.begun, PDF_OK);
    EXPECT_EQ(read.texts, kFonts / kShownEvery);
    EXPECT_EQ(read.cut, PAGE_CUT_DOCUMENT_WORK);
    FontTblTD table{};
    ASSERT_EQ(Pdf_MakeFontTblData(Handle(), &table), PDF_OK);
    const int64_t allowed = kFontMemoryBaseBytes + kFontMemoryBytesPerFileByte * static_cast<int64_t>(pdf.size());
    EXPECT_GT(table.count, 1000);
    EXPECT_LT(int64_t{table.count} * static_cast<int64_t>(sizeof(FontTblDataTD)), allowed);
  }));
}

}  // namespace
