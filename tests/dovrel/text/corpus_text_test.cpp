// Delivered text of corpus PDFs, read as the converter reads it
// (Pdf_PageBegin and Pdf_GetContent, font programs not kept): TeX ligatures,
// a Symbol subset's glyphs, WinAnsi quotes and text under a predefined
// UTF-16 CMap arrive as their characters, and no table page delivers a
// control character. Under CI a missing corpus fails.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "../document/doc_test_util.h"
#include "support/test_paths.h"

namespace {

// The passwords MANIFEST.md gives for table PDFs.
const std::map<std::string, std::string> kPasswords = {{"tables/camelot/health_protected.pdf", "userpass"}};

bool CorpusPresent(const std::string& relative) {
  if (std::filesystem::exists(testkit::CorpusFile(relative))) return true;
  if (std::getenv("CI") != nullptr) ADD_FAILURE() << "corpus file missing: " << relative;
  return false;
}

// The text runs of every page, one string per run (UTF-16 as delivered).
std::vector<std::vector<std::u16string>> DeliveredText(const std::string& relative) {
  std::vector<std::vector<std::u16string>> pages;
  auto file = std::make_unique<std::ifstream>(testkit::CorpusFile(relative), std::ios::binary);
  doctest::OpenedDoc doc(std::move(file), OPENOPT_NO_FONT_PROGRAMS);
  if (!doc.Opened()) {
    ADD_FAILURE() << relative << " open " << doc.openResult;
    return pages;
  }
  const auto password = kPasswords.find(relative);
  if (doc.Begin(password != kPasswords.end() ? password->second.c_str() : "") != 0) {
    ADD_FAILURE() << relative << " begin";
    return pages;
  }
  const int count = doc.PageCount();
  for (int number = 1; number <= count; ++number) {
    pages.emplace_back();
    int page = number;
    if (Pdf_PageBegin(doc.handle, &page, 0) != 0) continue;
    ContentItemTD item;
    int cursor = 0;
    for (int guard = 0; guard < 1000000; ++guard) {
      const int before = cursor;
      if (Pdf_GetContent(doc.handle, &item, &cursor) != 0) break;
      if (item.kind == CONTENT_TEXT && item.text.text.data != nullptr) {
        std::u16string run;
        for (int32_t i = 0; i + 1 < item.text.text.length; i += 2) {
          run.push_back(static_cast<char16_t>(item.text.text.data[i] | (item.text.text.data[i + 1] << 8)));
        }
        pages.back().push_back(run);
      }
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END || cursor <= before) break;
    }
    Pdf_PageEnd(doc.handle);
  }
  return pages;
}

std::u16string Joined(const std::vector<std::vector<std::u16string>>& pages) {
  std::u16string all;
  for (const auto& page : pages) {
    for (const std::u16string& run : page) all += run;
  }
  return all;
}

TEST(CorpusText, TexLigaturesArriveAsLetters) {
  const std::string relative = "tables/icdar2013/eu-027.pdf";
  if (!CorpusPresent(relative)) GTEST_SKIP() << "no corpus";
  const std::u16string text = Joined(DeliveredText(relative));
  EXPECT_EQ(text.find(u'\r'), std::u16string::npos);
  EXPECT_NE(text.find(u"conditional"), std::u16string::npos);
  // The CMR fonts' fl (code 13) and fi (code 12).
  EXPECT_GE(std::count(text.begin(), text.end(), u'f'), 50);
  EXPECT_NE(text.find(u"fl"), std::u16string::npos);
  EXPECT_NE(text.find(u"fi"), std::u16string::npos);
}

TEST(CorpusText, SymbolSubsetGivesGreaterEqual) {
  const std::string relative = "tables/camelot/column_span_2.pdf";
  if (!CorpusPresent(relative)) GTEST_SKIP() << "no corpus";
  const std::u16string text = Joined(DeliveredText(relative));
  EXPECT_GE(std::count(text.begin(), text.end(), u'≥'), 8);
  EXPECT_EQ(text.find(u'?'), std::u16string::npos);
}

TEST(CorpusText, WinAnsiRightQuotesStayQuotes) {
  const std::string relative = "tables/icdar2013/us-002.pdf";
  if (!CorpusPresent(relative)) GTEST_SKIP() << "no corpus";
  const std::u16string text = Joined(DeliveredText(relative));
  EXPECT_GE(std::count(text.begin(), text.end(), u'’'), 25);
  EXPECT_NE(text.find(u"’s"), std::u16string::npos);
}

// A name set in a non-embedded font through UniCNS-UTF16-H; pdftotext
// reads "胡駿𥕛" there. Its last code (E687) is a private-use one that the
// CMap takes to a CID whose character is U+2555B.
TEST(CorpusText, PredefinedUtf16CMapOfChineseText) {
  const std::string relative = "robustness/font-cjk/issue19182.pdf";
  if (!CorpusPresent(relative)) GTEST_SKIP() << "no corpus";
  const std::u16string text = Joined(DeliveredText(relative));
  EXPECT_NE(text.find(u"胡駿\U0002555B"), std::u16string::npos);
  EXPECT_EQ(text.find(u'\uE687'), std::u16string::npos);
  EXPECT_NE(text.find(u"中文姓名"), std::u16string::npos);
  EXPECT_EQ(text.find(u'〓'), std::u16string::npos);
}

TEST(CorpusText, NoControlCharactersInTablePdfs) {
  const std::string root = testkit::CorpusFile("tables");
  if (!std::filesystem::is_directory(root)) {
    if (std::getenv("CI") != nullptr) FAIL() << "corpus missing: " << root;
    GTEST_SKIP() << "no corpus";
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() == ".pdf") {
      files.push_back("tables/" + std::filesystem::relative(entry.path(), root).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  EXPECT_GE(files.size(), 60u);
  for (const std::string& relative : files) {
    const auto pages = DeliveredText(relative);
    for (size_t p = 0; p < pages.size(); ++p) {
      for (const std::u16string& run : pages[p]) {
        for (const char16_t unit : run) {
          if (unit < 0x20 && unit != 0x09) {
            ADD_FAILURE() << relative << " page " << p + 1 << " delivers U+00" << std::hex << static_cast<int>(unit);
          }
        }
      }
    }
  }
}

}  // namespace
