// Every corpus PDF that peers open normally (outside the encrypted folder)
// opens, begins, reports the page count qpdf reports, ends and closes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "document/doc_context.h"
#include "support/test_paths.h"

namespace {

struct CorpusPagesTD {
  const char* path;
  int pages;
};

const CorpusPagesTD kCorpusPages[] = {
#include "corpus_pages.inc"
};

// Opens a corpus file by path (the document owns the stream), begins it and
// answers the stored page count; -1 when a step fails.
int PageCountOf(const std::string& path, uint32_t optionBits, std::string* failure, int* mapped) {
  FileOpenOptionTD options;
  options.optionBits = optionBits;
  DocContextTD* handle = nullptr;
  int state = 0;
  int r = Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state);
  int count = -1;
  if (r != PDF_OK && !(r >= PDF_RESTRICTED && r <= PDF_RESTRICTED_LAST)) {
    *failure = "open " + std::to_string(r);
  } else if ((r = Pdf_FileBegin(handle, "")) != PDF_OK) {
    *failure = "begin " + std::to_string(r);
  } else if ((r = Pdf_GetPageCount(handle, &count)) != PDF_OK) {
    *failure = "count " + std::to_string(r);
  } else {
    *mapped = static_cast<int>(handle->doc.pageMap.size());
    // The first and the last page can be found and measured.
    PaperInfoTD info;
    for (int page : {1, count}) {
      if (count > 0 && (r = Pdf_GetPaperInfo(handle, page, &info)) != PDF_OK) {
        *failure = "paper info of page " + std::to_string(page) + ": " + std::to_string(r);
      }
    }
  }
  if (handle != nullptr) {
    EXPECT_EQ(Pdf_FileEnd(handle), PDF_OK);
    EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);
  }
  return count;
}

TEST(DocumentCorpusPages, NormalFilesReportQpdfPageCount) {
  ASSERT_GT(std::size(kCorpusPages), 100u);
  for (const CorpusPagesTD& entry : kCorpusPages) {
    SCOPED_TRACE(entry.path);
    const std::string path = testkit::CorpusFile(entry.path);
    std::string failure;
    int mapped = -1;
    // Pages found lazily, as the converter finds them.
    EXPECT_EQ(PageCountOf(path, 0, &failure, &mapped), entry.pages) << failure;
    EXPECT_EQ(failure, "");
    // With the navigation structures: the full walk maps every page.
    failure.clear();
    EXPECT_EQ(PageCountOf(path, OPENOPT_NAVIGATION, &failure, &mapped), entry.pages) << failure;
    EXPECT_EQ(failure, "");
    EXPECT_EQ(mapped, entry.pages);
  }
}

}  // namespace
