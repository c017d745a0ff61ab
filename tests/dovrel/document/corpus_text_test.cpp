// The text delivered for every page of the corpus's table PDFs holds the
// characters that pdftotext extracts from them (stored per page as counts
// per character by make_corpus_text_counts.py): at least 98 % of them over
// the whole set.

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "document/doc_context.h"
#include "support/test_paths.h"

namespace {

using CharCounts = std::map<uint32_t, int64_t>;

struct PageCountsTD {
  std::string path;
  int page = 0;
  CharCounts counts;
};

// Each line holds a path, a tab, a page number, a tab and then space-separated items of a
// hexadecimal code and a decimal count, so "41:12" adds twelve of U+0041. Blank lines and items
// that don't parse are skipped. A file that can't be opened yields an empty list, which the
// caller's size check turns into a failure.
std::vector<PageCountsTD> ReadStoredCounts() {
  std::vector<PageCountsTD> pages;
  std::ifstream in(std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/document/corpus_text_counts.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    PageCountsTD p;
    std::string counts;
    if (!std::getline(fields, p.path, '\t')) continue;
    fields >> p.page;
    fields.ignore(1);
    std::getline(fields, counts);
    std::istringstream items(counts);
    std::string item;
    while (items >> item) {
      unsigned code = 0;
      long long n = 0;
      if (std::sscanf(item.c_str(), "%x:%lld", &code, &n) == 2) p.counts[code] += n;
    }
    pages.push_back(std::move(p));
  }
  return pages;
}

// White space as the generating script counts it (Python's str.isspace).
bool IsSpace(uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Non-space characters of the page's runs, concatenated (UTF-16LE output).
CharCounts DeliveredCounts(DocContextTD* handle) {
  CharCounts counts;
  for (const PageRunTD* run : handle->page.textRuns) {
    const uint8_t* d = run->text.data;
    // Steps by whole two-byte units, so an odd last byte is ignored.
    for (int32_t i = 0; d != nullptr && i + 1 < run->text.length; i += 2) {
      uint32_t c = d[i] | (d[i + 1] << 8);
      if (c >= 0xD800 && c <= 0xDBFF && i + 3 < run->text.length) {
        const uint32_t low = d[i + 2] | (d[i + 3] << 8);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
          // 0x1F600. The extra step skips the low half; a surrogate without its partner is counted
          // under its own value.
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      if (!IsSpace(c)) counts[c] += 1;
    }
  }
  return counts;
}

TEST(CorpusText, TablePagesHoldWhatPdftotextFinds) {
  const std::vector<PageCountsTD> pages = ReadStoredCounts();
  ASSERT_GT(pages.size(), 100u);
  FileOpenOptionTD options;
  // DeliveredCounts reads the runs as two-byte units, so it depends on this encoding.
  std::snprintf(options.encodingName, sizeof(options.encodingName), "UTF-16");
  std::snprintf(options.languageName, sizeof(options.languageName), "Japanese");
  options.converterWord2 = 0x40000001;
  options.converterWord3 = 1;
  options.converterShort = 44;

  int64_t found = 0;
  int64_t total = 0;
  std::string worst;
  // Above any real share, so the first page with stored characters replaces it.
  double worstShare = 2.0;
  DocContextTD* handle = nullptr;
  std::string openPath;
  // Clearing the handle makes a second call harmless and marks that no document is open.
  auto close = [&] {
    if (handle == nullptr) return;
    Pdf_FileEnd(handle);
    Pdf_FileClose(handle);
    handle = nullptr;
  };
  for (const PageCountsTD& p : pages) {
    // Consecutive entries with the same path share one open document. The path is noted before the
    // open, so a file that fails is reported once, and its remaining pages still add to the total
    // with nothing found.
    if (p.path != openPath) {
      close();
      openPath = p.path;
      int state = 0;
      const int r = Pdf_FileOpenFilename(testkit::CorpusFile(p.path).c_str(), &handle, &options, &state);
      if ((r != PDF_OK && !(r >= PDF_RESTRICTED && r <= PDF_RESTRICTED_LAST)) || Pdf_FileBegin(handle, "") != PDF_OK) {
        ADD_FAILURE() << p.path << " does not open: " << r;
        close();
      }
    }
    int64_t pageFound = 0;
    int64_t pageTotal = 0;
    CharCounts delivered;
    int number = p.page;
    // The runs are read before Pdf_PageEnd. A page that doesn't begin leaves the counts empty and
    // so scores zero.
    if (handle != nullptr && Pdf_PageBegin(handle, &number, 0) == PDF_OK) delivered = DeliveredCounts(handle);
    if (handle != nullptr) Pdf_PageEnd(handle);
    for (const auto& [code, n] : p.counts) {
      const auto it = delivered.find(code);
      // Matches are capped per character: of 5 stored, 7 delivered count as 5 and 3 as 3. Surplus
      // text can't make up for missing text, and order isn't compared.
      pageFound += it == delivered.end() ? 0 : std::min(n, it->second);
      pageTotal += n;
    }
    found += pageFound;
    total += pageTotal;
    if (pageTotal > 0 && static_cast<double>(pageFound) / pageTotal < worstShare) {
      worstShare = static_cast<double>(pageFound) / pageTotal;
      worst = p.path + " page " + std::to_string(p.page);
    }
  }
  close();
  ASSERT_GT(total, 0);
  // Weighted by characters, not averaged over pages: 990 of 1000 on one page and 0 of 10 on
  // another give 990/1010, about 98.02 %, which passes.
  const double share = static_cast<double>(found) / static_cast<double>(total);
  std::printf("corpus text: %lld of %lld characters (%.2f %%); lowest page %s at %.2f %%\n",
              static_cast<long long>(found), static_cast<long long>(total), share * 100.0, worst.c_str(),
              worstShare * 100.0);
  RecordProperty("share", std::to_string(share));
  EXPECT_GE(share, 0.98);
}

}  // namespace
