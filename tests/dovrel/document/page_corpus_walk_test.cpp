// Every page of every corpus PDF that peers open normally (the table of the
// page-count test) begins, hands out its items up to the end marker and
// ends: in the normal walk with flags 0, as the converter reads pages, and in
// the recording walk with annotations and widgets asked for.

#include <string>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "support/test_paths.h"

namespace {

struct CorpusPagesTD {
  const char* path;
  int pages;
};

const CorpusPagesTD kCorpusPages[] = {
#include "corpus_pages.inc"
};

// Walks every page of the file; the first failure, or "" when none.
std::string WalkAllPages(const std::string& path, uint32_t optionBits, int flags, int* walked) {
  FileOpenOptionTD options;
  options.optionBits = optionBits;
  DocContextTD* handle = nullptr;
  int state = 0;
  std::string failure;
  int r = Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state);
  int count = 0;
  if (r != PDF_OK && !(r >= PDF_RESTRICTED && r <= PDF_RESTRICTED_LAST)) {
    failure = "open " + std::to_string(r);
  } else if ((r = Pdf_FileBegin(handle, "")) != PDF_OK) {
    failure = "begin " + std::to_string(r);
  } else if ((r = Pdf_GetPageCount(handle, &count)) != PDF_OK) {
    failure = "count " + std::to_string(r);
  }
  ContentItemTD item{};
  for (int page = 1; failure.empty() && page <= count; ++page) {
    const std::string at = "page " + std::to_string(page) + ": ";
    int number = page;
    if ((r = Pdf_PageBegin(handle, &number, flags)) != PDF_OK) {
      failure = at + "begin " + std::to_string(r);
      break;
    }
    // A walk that does not reach its end marker within this many calls is
    // taken for one that never ends (the corpus pages hold far fewer items).
    const size_t bound = 1000000;
    const int32_t end = page == count ? CONTENT_LAST_PAGE_END : CONTENT_PAGE_END;
    int cursor = 0;
    size_t calls = 0;
    for (; calls < bound; ++calls) {
      if ((r = Pdf_GetContent(handle, &item, &cursor)) != PDF_OK) {
        failure = at + "item " + std::to_string(r);
        break;
      }
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    }
    if (failure.empty() && item.kind != end) failure = at + "ended with kind " + std::to_string(item.kind);
    if (item.kind == CONTENT_IMAGE && optionBits == 0) FreeByteBuffer(&item.image.data);
    if ((r = Pdf_PageEnd(handle)) != PDF_OK && failure.empty()) failure = at + "end " + std::to_string(r);
    ++*walked;
  }
  if (handle != nullptr) {
    EXPECT_EQ(Pdf_FileEnd(handle), PDF_OK);
    EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);
  }
  return failure;
}

TEST(PageCorpusWalk, EveryPageBeginsDeliversAndEnds) {
  ASSERT_GT(std::size(kCorpusPages), 100u);
  int normal = 0;
  int recorded = 0;
  int expected = 0;
  for (const CorpusPagesTD& entry : kCorpusPages) {
    SCOPED_TRACE(entry.path);
    const std::string path = testkit::CorpusFile(entry.path);
    EXPECT_EQ(WalkAllPages(path, 0, 0, &normal), "");
    EXPECT_EQ(WalkAllPages(path, 0x10000000u, PAGEOPT_ANNOTATIONS | PAGEOPT_WIDGETS, &recorded), "");
    expected += entry.pages;
  }
  EXPECT_EQ(normal, expected);
  EXPECT_EQ(recorded, expected);
}

}  // namespace
