// Every page of every corpus PDF that peers open normally begins, hands out
// its items and ends with each of the annotation, widget and links-only
// flags as it does without them, the interactive form read at open: the
// interactive readers cost a page nothing it would not lose without them.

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
#include "../document/corpus_pages.inc"
};

// The results of every page's begin, walk and end, one letter each:
// "." all 0, "b" begin failed, "w" the walk failed or did not end.
std::string WalkResults(const std::string& path, int flags) {
  FileOpenOptionTD options;
  options.optionBits = OPENOPT_NAVIGATION;
  DocContextTD* handle = nullptr;
  int state = 0;
  int r = Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state);
  std::string results;
  int count = 0;
  if ((r == PDF_OK || (r >= PDF_RESTRICTED && r <= PDF_RESTRICTED_LAST)) && Pdf_FileBegin(handle, "") == PDF_OK &&
      Pdf_GetPageCount(handle, &count) == PDF_OK) {
    ContentItemTD item{};
    for (int page = 1; page <= count; ++page) {
      int number = page;
      if (Pdf_PageBegin(handle, &number, flags) != PDF_OK) {
        results += 'b';
        Pdf_PageEnd(handle);
        continue;
      }
      char result = 'w';
      int cursor = 0;
      for (int calls = 0; calls < 1000000; ++calls) {
        if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
        if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) {
          result = '.';
          break;
        }
      }
      if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
      item.kind = 0;
      results += Pdf_PageEnd(handle) == PDF_OK ? result : 'e';
    }
  }
  if (handle != nullptr) {
    Pdf_FileEnd(handle);
    Pdf_FileClose(handle);
  }
  return results;
}

TEST(AnnotationCorpusWalk, FlagsChangeNoPageResult) {
  ASSERT_GT(std::size(kCorpusPages), 100u);
  for (const CorpusPagesTD& entry : kCorpusPages) {
    SCOPED_TRACE(entry.path);
    const std::string path = testkit::CorpusFile(entry.path);
    const std::string plain = WalkResults(path, 0);
    EXPECT_EQ(plain.size(), static_cast<size_t>(entry.pages));
    for (const int flags : {PAGEOPT_ANNOTATIONS, PAGEOPT_WIDGETS, PAGEOPT_LINKS_ONLY}) {
      EXPECT_EQ(WalkResults(path, flags), plain) << flags;
    }
  }
}

}  // namespace
