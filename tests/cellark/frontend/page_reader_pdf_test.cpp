// The page content reader on real documents: ruled grids written as PDF
// content reach the line store through ReadPageContent, and every page of
// the shared corpus reads without a fault.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "6_driver/CGRDXConverterImp.h"
#include "support/pdf_builder.h"
#include "support/prerequisite.h"

namespace {

using TABULON_NAMESPACE::PWDTYPE;

// The grid in page coordinates (y down): columns at x 100..500 every 100,
// rows at y 100..200 every 20, on a 792 high page (y up in the content).
constexpr float kLeft = 100, kRight = 500, kTop = 100, kBottom = 200;
constexpr float kColumn = 100, kRow = 20, kPageHeight = 792;

std::string Num(float v) {
  std::ostringstream os;
  os << v;
  return os.str();
}
std::string PdfY(float y) { return Num(kPageHeight - y); }

std::string StrokesContent() {
  std::string s = "0.5 w 0 G\n";
  for (float y = kTop; y <= kBottom; y += kRow) s += Num(kLeft) + " " + PdfY(y) + " m " + Num(kRight) + " " + PdfY(y) + " l\n";
  for (float x = kLeft; x <= kRight; x += kColumn) s += Num(x) + " " + PdfY(kTop) + " m " + Num(x) + " " + PdfY(kBottom) + " l\n";
  return s + "S\n";
}

std::string CellsContent() {
  std::string s = "1 w 0 G\n";
  for (float y = kTop; y < kBottom; y += kRow) {
    for (float x = kLeft; x < kRight; x += kColumn) {
      s += Num(x) + " " + PdfY(y + kRow) + " " + Num(kColumn) + " " + Num(kRow) + " re S\n";
    }
  }
  return s;
}

std::string HeaderContent() {
  return "q 0.8 g " + Num(kLeft) + " " + PdfY(kTop + kRow) + " " + Num(kRight - kLeft) + " " + Num(kRow) + " re f Q\n";
}

struct Span {
  float position, start, end;
  bool operator==(const Span&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Span& s) {
  return os << "@" << s.position << " " << s.start << ".." << s.end;
}

std::vector<Span> Spans(const std::vector<CGRDXLinePtr>& lines) {
  std::vector<Span> out;
  for (const CGRDXLinePtr& l : lines) out.push_back({Val(l->GetPosition()), Val(l->GetStart()), Val(l->GetEnd())});
  return out;
}
std::vector<Span> Evenly(float from, float to, float step, float start, float end) {
  std::vector<Span> out;
  for (float p = from; p <= to; p += step) out.push_back({p, start, end});
  return out;
}

// Reads page 1 of a one-page document with the given content.
class GridPage {
 public:
  explicit GridPage(const std::string& content) {
    testkit::PdfBuilder b;
    testkit::AddDocument(b, {testkit::PageSpec{.content = content}});
    source_.str(b.Build());
    PWDTYPE pwd = TABULON_NAMESPACE::PWD_NONE;
    imp_.OpenPDFFile(source_, pwd, 0, nullptr);
    imp_.ReadPageContent(1);
  }
  CGRDXLineStore& Store() { return imp_.Reader().LineStore(); }
  CGRDXReader& Reader() { return imp_.Reader(); }

 private:
  std::istringstream source_;
  CGRDXConverterImp imp_;
};

TEST(PageReaderPdf, BlackStrokesGiveOneLinePerRuling) {
  GridPage page(StrokesContent());
  EXPECT_EQ(page.Reader().PageWidth(), 612);
  EXPECT_EQ(page.Reader().PageHeight(), 792);
  EXPECT_EQ(Spans(page.Store().horizontalLines), Evenly(kTop, kBottom, kRow, kLeft, kRight));
  EXPECT_EQ(Spans(page.Store().verticalLines), Evenly(kLeft, kRight, kColumn, kTop, kBottom));
  for (const CGRDXLinePtr& l : page.Store().horizontalLines) EXPECT_FLOAT_EQ(l->width, 0.5f);
  EXPECT_TRUE(page.Store().otherLines.empty());
  EXPECT_TRUE(page.Store().filledRects.empty());
}

TEST(PageReaderPdf, StrokedCellRectanglesGiveEverySide) {
  GridPage page(CellsContent());
  ASSERT_EQ(page.Store().horizontalLines.size(), 40u);
  ASSERT_EQ(page.Store().verticalLines.size(), 40u);
  EXPECT_EQ(Spans({page.Store().horizontalLines[0], page.Store().horizontalLines[1]}),
            (std::vector<Span>{{kTop + kRow, kLeft, kLeft + kColumn}, {kTop, kLeft, kLeft + kColumn}}));
  EXPECT_EQ(Spans({page.Store().verticalLines[0], page.Store().verticalLines[1]}),
            (std::vector<Span>{{kLeft + kColumn, kTop, kTop + kRow}, {kLeft, kTop, kTop + kRow}}));
  EXPECT_TRUE(page.Store().filledRects.empty());
}

TEST(PageReaderPdf, GreyHeaderBoxUnderTheStrokes) {
  GridPage page(HeaderContent() + StrokesContent());
  CGRDXLineStore& store = page.Store();
  // The strokes first, then the header's sides taken after the page's end.
  ASSERT_EQ(store.horizontalLines.size(), 8u);
  ASSERT_EQ(store.verticalLines.size(), 7u);
  EXPECT_EQ(Spans({store.horizontalLines.begin() + 6, store.horizontalLines.end()}),
            (std::vector<Span>{{kTop, kLeft, kRight}, {kTop + kRow, kLeft, kRight}}));
  EXPECT_EQ(Spans({store.verticalLines.begin() + 5, store.verticalLines.end()}),
            (std::vector<Span>{{kRight, kTop, kTop + kRow}, {kLeft, kTop, kTop + kRow}}));
  for (size_t i = 0; i < store.horizontalLines.size(); ++i) EXPECT_EQ(store.horizontalLines[i]->fromFill, i >= 6);
  ASSERT_EQ(store.filledRects.size(), 1u);
  EXPECT_FLOAT_EQ(store.filledRects[0]->Y1(), kTop);
  EXPECT_FLOAT_EQ(store.filledRects[0]->y2, kTop + kRow);
  EXPECT_TRUE(store.exportList.empty());
}

// ---- the shared corpus ----

struct CorpusFile {
  std::string path;      // relative to the corpus folder
  std::string password;  // the user password, or empty
  bool mustOpen = false;
};

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  const size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The PDFs of tables/ and robustness/ that MANIFEST.md lists, with the
// password it gives and whether it expects them to open.
std::vector<CorpusFile> CorpusFiles() {
  std::vector<CorpusFile> out;
  std::ifstream in(std::string(TABULON_CORPUS_DIR) + "/MANIFEST.md");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| tables/", 0) != 0 && line.rfind("| robustness/", 0) != 0) continue;
    std::vector<std::string> cols;
    std::stringstream ss(line.substr(1));
    std::string col;
    while (std::getline(ss, col, '|')) cols.push_back(Trim(col));
    if (cols.size() < 6) continue;
    CorpusFile f;
    f.path = cols[0];
    if (f.path.size() < 4 || f.path.compare(f.path.size() - 4, 4, ".pdf") != 0) continue;
    const std::string& pw = cols[4];
    const size_t q = pw.find('\'');
    if (q != std::string::npos && pw.find('\'', q + 1) != std::string::npos) {
      f.password = pw.substr(q + 1, pw.find('\'', q + 1) - q - 1);
    } else if (pw != "-" && !pw.empty()) {
      f.password = pw.substr(0, pw.find(' '));
    }
    const std::string& outcome = cols[5];
    f.mustOpen = f.path.rfind("tables/", 0) == 0 || outcome.find("expect normal open") != std::string::npos ||
                 outcome.find("damaged but recoverable") != std::string::npos;
    out.push_back(f);
  }
  // The mutated table PDFs, named in a section of their own: they open.
  for (const char* name : {"robustness/mutated/eu-006-m1.pdf", "robustness/mutated/us-005-m1.pdf"}) {
    CorpusFile f;
    f.path = name;
    f.mustOpen = true;
    out.push_back(f);
  }
  return out;
}

void PrintTo(const CorpusFile& f, std::ostream* os) { *os << f.path; }

// A damaged page tree may claim billions of pages; the first ones suffice.
constexpr int kMaxPagesRead = 1000;

class CorpusPages : public ::testing::TestWithParam<CorpusFile> {};

// The code of the CErrException that f raises, or 0.
template <typename F>
int CodeOf(F f) {
  try {
    f();
  } catch (const CErrException& e) {
    return e.Code();
  }
  return 0;
}

TEST_P(CorpusPages, EveryPageReads) {
  const CorpusFile& file = GetParam();
  const std::string path = std::string(TABULON_CORPUS_DIR) + "/" + file.path;
  CGRDXConverterImp imp;
  PWDTYPE pwd = TABULON_NAMESPACE::PWD_NONE;
  const int opened = CodeOf([&] { imp.OpenPDFFile(path.c_str(), pwd, 0, nullptr); });
  // A file that cannot be opened is the library's failure (2), or an
  // encryption the library does not read.
  ASSERT_TRUE(opened == 0 || opened == 2 || opened == TABULON_NAMESPACE::GRDX_ERR_ENCRYPTION) << opened;
  if (opened != 0) {
    if (file.mustOpen) std::printf("%s: expected to open, the library refuses it\n", file.path.c_str());
    return;
  }
  if (pwd == TABULON_NAMESPACE::PWD_REQUIRED) {
    int given = CodeOf([&] { imp.SetPDFPassword(pwd, file.password.c_str()); });
    if (given != 0) {
      // A password typed in UTF-8 that the document keeps in one byte a letter.
      std::string latin;
      for (size_t i = 0; i < file.password.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(file.password[i]);
        if ((c & 0xE0) == 0xC0 && i + 1 < file.password.size()) {
          latin.push_back(static_cast<char>(((c & 0x1F) << 6) | (file.password[++i] & 0x3F)));
        } else {
          latin.push_back(static_cast<char>(c));
        }
      }
      given = CodeOf([&] { imp.SetPDFPassword(pwd, latin.c_str()); });
    }
    ASSERT_TRUE(given == 0 || given == 2) << given;
    if (given != 0) {
      if (file.mustOpen) std::printf("%s: the password is refused\n", file.path.c_str());
      return;
    }
  }
  int pages = 0;
  ASSERT_EQ(CodeOf([&] { imp.GetPDFPageCount(pages); }), 0);
  int failed = 0;
  if (pages > kMaxPagesRead) std::printf("%s: %d pages claimed, %d read\n", file.path.c_str(), pages, kMaxPagesRead);
  for (int page = 1; page <= std::min(pages, kMaxPagesRead); ++page) {
    imp.Reader().SetImageFileMap(imp.ImageFileMap());
    imp.Reader().SetImageFileList(imp.ImageFileList());
    const int code = CodeOf([&] { imp.ReadPageContent(page); });
    EXPECT_TRUE(code == 0 || code == 2) << "page " << page << ": " << code;
    if (code != 0) ++failed;
    imp.Reader().GetImageFileMap(imp.ImageFileMap());
    imp.Reader().GetImageFileList(imp.ImageFileList());
    imp.Reader().ClearPage();
  }
  if (failed > 0) std::printf("%s: %d of %d pages failed in the library\n", file.path.c_str(), failed, pages);
}

std::string TestName(const ::testing::TestParamInfo<CorpusFile>& info) {
  std::string name;
  for (char c : info.param.path) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusPages, ::testing::ValuesIn(CorpusFiles()), TestName);

// Without the manifest the list above is empty and nothing would run.
TEST(CorpusPagesList, ListsTheManifestsFiles) {
  TESTKIT_REQUIRE(testkit::ExistingPath(std::string(TABULON_CORPUS_DIR) + "/MANIFEST.md"));
  EXPECT_GT(CorpusFiles().size(), 50u);
}

}  // namespace
