// Every file of the corpus folder of damaged PDFs either opens, begins and
// delivers the paper information and the items of all its pages, or answers
// a clean result code. Files known to open must keep opening with their page count.

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "bytes/byte_buffer.h"
#include "support/prerequisite.h"
#include "support/test_paths.h"

namespace {

// Most pages whose paper information is asked per file (one file claims
// 2147483647 pages).
constexpr int kMaxPagesAsked = 1000;
// Most pages whose items are walked per file, and most items per page.
constexpr int kMaxPagesWalked = 100;
constexpr int kMaxItems = 100000;
constexpr int kAnyCount = -1;

// Files of robustness/damaged that open and begin, with their page count.
// Before the rebuild from lookups, bad11, append-xref-loop and
// PDFBOX-3148-2-fuzzed failed at Pdf_FileBegin with 1002.
const std::map<std::string, int> kKnownToOpen = {
    {"PDFBOX-3148-2-fuzzed.pdf", 1},
    {"PDFBOX-4352-0.pdf", 1},  // its /Encrypt value is no dictionary
    {"Pages-tree-refs.pdf", 2},
    {"append-xref-loop.pdf", 30},
    {"bad-token-startxref.pdf", 1},
    {"bad-xref-entry.pdf", 1},
    {"bad10.pdf", 1},
    {"bad11.pdf", 1},
    {"bad12.pdf", 1},
    {"bad13.pdf", 1},
    {"bad16.pdf", 1},
    {"bad19.pdf", 1},
    {"bad2.pdf", 1},
    {"bad29.pdf", 1},
    {"bad3.pdf", 1},
    {"bad30.pdf", 1},
    {"bad33.pdf", 1},
    {"bad36.pdf", 1},
    {"bad39.pdf", 1},
    {"bad5.pdf", 1},
    {"bad9.pdf", 1},
    {"badlin1.pdf", 30},
    {"broken-lzw.pdf", 1},
    {"bug1020226.pdf", 0},
    {"close-path-bug.pdf", 1},
    {"content-stream-errors.pdf", 4},
    {"damaged-inline-image.pdf", 1},
    {"damaged-stream.pdf", 1},
    {"dangling-bad-xref.pdf", 1},
    {"empty-object.pdf", 1},
    {"eof-in-inline-image.pdf", 1},
    {"eof-reading-token.pdf", 1},
    {"filled-background.pdf", 3},
    {"fuzz-16214.pdf", 1},
    {"helloworld-bad.pdf", 1},
    {"issue-143.pdf", 0},  // its catalog, in an object stream without an end, has no /Pages
    {"issue-149.pdf", 1},
    {"issue-297.pdf", 1},
    {"issue-848.pdf", 8},
    {"issue15590.pdf", 0},
    {"issue19800.pdf", 1},
    {"issue6069.pdf", 1},
    {"issue9252.pdf", 1},
    {"leading-junk.pdf", 30},
    {"malformed-from-issue-932.pdf", 1},
    {"no-space-in-xref.pdf", 1},
    {"obj0.pdf", 1},
    {"operator_list_cycle.pdf", 1},
    {"pages-loop.pdf", 1},
    {"poppler-67295-0.pdf", kAnyCount},  // claims an absurd page count
    {"poppler-937-0-fuzzed.pdf", 1},
    {"recover-xref-stream.pdf", 1},
    {"scan-bad.pdf", 1},
    {"sci-notation.pdf", 1},
    {"selenium-pypdf-issue-177.pdf", 1},
    {"split-content-stream-errors.pdf", 1},
    {"toy.pdf", 1},
    {"xref-errors.pdf", 1},
    {"xref_command_missing.pdf", 1},
    {"zero-offset.pdf", 1},
};

struct FileOutcome {
  bool opened = false;  // open and begin answered 0
  int failure = 0;      // the first non-zero result otherwise
  int count = -1;
};

// Begins the page, takes its items up to the end item and ends it. Any
// result is acceptable; the walk must end.
void WalkItems(DocContextTD* handle, int page) {
  int number = page;
  int r = Pdf_PageBegin(handle, &number, 0);
  ContentItemTD item;
  int cursor = 0;
  bool ended = false;
  for (int i = 0; r == PDF_OK && i < kMaxItems && !ended; ++i) {
    r = Pdf_GetContent(handle, &item, &cursor);
    if (r != PDF_OK) break;
    if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
    ended = item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END;
  }
  if (r == PDF_OK) {
    EXPECT_TRUE(ended) << "page " << page;
  }
  EXPECT_EQ(Pdf_PageEnd(handle), PDF_OK);
}

FileOutcome ReadWholeFile(const std::string& path) {
  FileOutcome out;
  FileOpenOptionTD options;
  DocContextTD* handle = nullptr;
  int state = 0;
  int r = Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state);
  if (r != PDF_OK && !(r >= PDF_RESTRICTED && r <= PDF_RESTRICTED_LAST)) {
    out.failure = r;
  } else if ((r = Pdf_FileBegin(handle, "")) != PDF_OK) {
    out.failure = r;
  } else {
    out.opened = true;
    EXPECT_EQ(Pdf_GetPageCount(handle, &out.count), PDF_OK);
    EXPECT_GE(out.count, 0);
    for (int page = 1; page <= out.count && page <= kMaxPagesAsked; ++page) {
      PaperInfoTD info;
      EXPECT_EQ(Pdf_GetPaperInfo(handle, page, &info), PDF_OK) << "page " << page;
      if (page <= kMaxPagesWalked) WalkItems(handle, page);
    }
  }
  if (handle != nullptr) {
    EXPECT_EQ(Pdf_FileEnd(handle), PDF_OK);
    EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);
  }
  return out;
}

TEST(DocumentDamagedCorpus, EveryFileOpensOrAnswersACleanCode) {
  const std::filesystem::path dir = testkit::CorpusFile("robustness/damaged");
  TESTKIT_REQUIRE(testkit::ExistingPath(dir));
  std::map<std::string, bool> seen;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const FileOutcome got = ReadWholeFile(entry.path().string());
    if (!got.opened) {
      EXPECT_GT(got.failure, 0);
    }
    const auto known = kKnownToOpen.find(name);
    if (known == kKnownToOpen.end()) continue;
    seen[name] = true;
    EXPECT_TRUE(got.opened) << "answered " << got.failure;
    if (known->second != kAnyCount) {
      EXPECT_EQ(got.count, known->second);
    }
  }
  // The table names files of the folder only.
  EXPECT_EQ(seen.size(), kKnownToOpen.size());
}

}  // namespace
