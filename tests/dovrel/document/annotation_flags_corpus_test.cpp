// Every corpus PDF that peers open (the table of the page-count test, and
// the encrypted files with their passwords) begins and walks its pages with
// the annotation, widget and links-only flags, and fails on no page where
// the same page begun with flags 0 does not fail. The files are opened with
// the navigation option, so that forms are read for the widget flag.
//
// The sweep runs under the sanitizers in every test run, so only the first
// and the last page of each file are walked: the longer files repeat one
// layout across their pages, and one long scanned file takes seconds per
// page.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "support/prerequisite.h"
#include "support/test_paths.h"

namespace {

// The pages of a file of that many pages that the sweep walks.
std::vector<int> SweptPages(int count) {
  std::vector<int> pages;
  for (int page = 1; page <= count; ++page) {
    if (page == 1 || page == count) pages.push_back(page);
  }
  return pages;
}

struct CorpusPagesTD {
  const char* path;
  int pages;
};

const CorpusPagesTD kCorpusPages[] = {
#include "corpus_pages.inc"
};

struct EncryptedTD {
  const char* path;
  const char* password;
};

// The encrypted files the security handler opens, each with one password.
const EncryptedTD kEncrypted[] = {
    {"robustness/encrypted/20-pages.pdf", "user"},
    {"robustness/encrypted/V4-aes.pdf", ""},
    {"robustness/encrypted/V4.pdf", ""},
    {"robustness/encrypted/bug1815476.pdf", ""},
    {"robustness/encrypted/enc-R2,V1.pdf", ""},
    {"robustness/encrypted/enc-R3,V2,U=view,O=master.pdf", "view"},
    {"robustness/encrypted/encrypted-with-images.pdf", ""},
    {"robustness/encrypted/encrypted_doc_no_id.pdf", ""},
    {"robustness/encrypted/issue17215.pdf", ""},
    {"robustness/encrypted/issue3371.pdf", "ELXRTQWS"},
    {"robustness/encrypted/libreoffice-writer-password.pdf", "openpassword"},
    {"robustness/encrypted/password-example.pdf", "test"},
    {"robustness/encrypted/r2-owner-password.pdf", ""},
    {"robustness/encrypted/r4-aes-user-password.pdf", "asdfzxcv"},
};

// What happened to one file: a failure before any page ("" when none), and
// per walked page its failure ("" when none).
struct FileWalkTD {
  std::string opening;
  std::vector<std::string> pages;
};

std::string WalkPage(DocContextTD* handle, int page, bool last, int flags) {
  int number = page;
  int r = Pdf_PageBegin(handle, &number, flags);
  if (r != PDF_OK) {
    Pdf_PageEnd(handle);
    return "begin " + std::to_string(r);
  }
  std::string failure;
  ContentItemTD item{};
  int cursor = 0;
  // A walk that does not reach its end marker within this many calls is
  // taken for one that never ends.
  for (int calls = 0; calls < 1000000; ++calls) {
    if ((r = Pdf_GetContent(handle, &item, &cursor)) != PDF_OK) {
      failure = "item " + std::to_string(r);
      break;
    }
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
  }
  const int32_t end = last ? CONTENT_LAST_PAGE_END : CONTENT_PAGE_END;
  if (failure.empty() && item.kind != end) failure = "ended with kind " + std::to_string(item.kind);
  if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
  if ((r = Pdf_PageEnd(handle)) != PDF_OK && failure.empty()) failure = "end " + std::to_string(r);
  return failure;
}

FileWalkTD WalkFile(const std::string& path, const char* password, int flags) {
  FileWalkTD walk;
  FileOpenOptionTD options;
  options.optionBits = OPENOPT_NAVIGATION;
  DocContextTD* handle = nullptr;
  int state = 0;
  int count = 0;
  int r = Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state);
  if (r != PDF_OK && !(r >= PDF_RESTRICTED && r <= PDF_RESTRICTED_LAST)) {
    walk.opening = "open " + std::to_string(r);
  } else if ((r = Pdf_FileBegin(handle, password)) != PDF_OK) {
    walk.opening = "begin " + std::to_string(r);
  } else if ((r = Pdf_GetPageCount(handle, &count)) != PDF_OK) {
    walk.opening = "count " + std::to_string(r);
  }
  if (walk.opening.empty()) {
    for (const int page : SweptPages(count)) walk.pages.push_back(WalkPage(handle, page, page == count, flags));
  }
  if (handle != nullptr) {
    EXPECT_EQ(Pdf_FileEnd(handle), PDF_OK);
    EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);
  }
  return walk;
}

struct SweptFileTD {
  std::string path;
  const char* password;
};

std::vector<SweptFileTD> SweptFiles() {
  std::vector<SweptFileTD> files;
  for (const CorpusPagesTD& entry : kCorpusPages) files.push_back({entry.path, ""});
  for (const EncryptedTD& entry : kEncrypted) files.push_back({entry.path, entry.password});
  return files;
}

TEST(AnnotationFlagsCorpus, NoPageFailsThatFailsNotWithoutFlags) {
  TESTKIT_REQUIRE(testkit::ExistingPath(testkit::CorpusFile("MANIFEST.md")));
  const int flagSets[] = {PAGEOPT_ANNOTATIONS, PAGEOPT_WIDGETS, PAGEOPT_LINKS_ONLY};
  size_t walked = 0;
  for (const SweptFileTD& file : SweptFiles()) {
    SCOPED_TRACE(file.path);
    const std::string path = testkit::CorpusFile(file.path);
    // The walk without flags is needed only where a flagged one fails.
    std::optional<FileWalkTD> plain;
    for (const int flags : flagSets) {
      SCOPED_TRACE("flags " + std::to_string(flags));
      const FileWalkTD flagged = WalkFile(path, file.password, flags);
      EXPECT_EQ(flagged.opening, "");
      walked += flagged.pages.size();
      if (std::all_of(flagged.pages.begin(), flagged.pages.end(), [](const std::string& f) { return f.empty(); }))
        continue;
      if (!plain) plain = WalkFile(path, file.password, 0);
      ASSERT_EQ(flagged.pages.size(), plain->pages.size());
      for (size_t k = 0; k < plain->pages.size(); ++k) {
        if (plain->pages[k].empty()) {
          EXPECT_EQ(flagged.pages[k], "") << "page " << k + 1;
        }
      }
    }
  }
  EXPECT_GT(walked, 3 * 130u);
}

}  // namespace
