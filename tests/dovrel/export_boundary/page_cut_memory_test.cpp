// A page whose begin runs out of memory is named as cut by memory, not
// taken for a complete page: wherever the allocation fails, a begin that
// answers 5000 leaves Pdf_GetPageCut answering PAGE_CUT_MEMORY.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "failing_allocator.h"
#include "support/pdf_builder.h"

namespace {

// Allocation indices tried: every one up to this many, spread evenly beyond.
constexpr int64_t kMaxFailurePoints = 200;

struct Document {
  explicit Document(const std::string& pdf) : source(std::make_unique<std::istringstream>(pdf)) {
    FileOpenOptionTD options{};
    int encrypt = 0;
    opened = Pdf_FileOpen(source.get(), &handle, &options, &encrypt) == PDF_OK && Pdf_FileBegin(handle, "") == PDF_OK;
  }
  ~Document() {
    if (handle == nullptr) return;
    Pdf_PageEnd(handle);
    Pdf_FileEnd(handle);
    Pdf_FileClose(handle);
  }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  std::unique_ptr<std::istringstream> source;
  DocContextTD* handle = nullptr;
  bool opened = false;
};

int BeginPageFailingAt(DocContextTD* handle, int64_t failAt) {
  int page = 1;
  failing_allocator::Arm(failAt);
  const int result = Pdf_PageBegin(handle, &page, 0);
  failing_allocator::Disarm();
  return result;
}

TEST(PageCutMemory, ABeginOutOfMemoryIsACutByMemory) {
  const std::string pdf = testkit::MinimalPdf(1);
  int64_t allocations = 0;
  {
    Document doc(pdf);
    ASSERT_TRUE(doc.opened);
    failing_allocator::Arm(-1);
    int page = 1;
    ASSERT_EQ(Pdf_PageBegin(doc.handle, &page, 0), PDF_OK);
    allocations = failing_allocator::Disarm();
    int cause = -1;
    ASSERT_EQ(Pdf_GetPageCut(doc.handle, &cause), PDF_OK);
    EXPECT_EQ(cause, PAGE_CUT_NONE);
  }
  ASSERT_GT(allocations, 0);
  const int64_t step = std::max<int64_t>(1, allocations / kMaxFailurePoints);
  int outOfMemory = 0;
  for (int64_t at = 0; at < allocations; at += step) {
    Document doc(pdf);
    ASSERT_TRUE(doc.opened);
    const int result = BeginPageFailingAt(doc.handle, at);
    int cause = -1;
    ASSERT_EQ(Pdf_GetPageCut(doc.handle, &cause), PDF_OK);
    if (result == PDF_ERR_NOMEMORY) {
      ++outOfMemory;
      EXPECT_EQ(cause, PAGE_CUT_MEMORY) << "allocation " << at;
    }
  }
  EXPECT_GT(outOfMemory, 0);
}

}  // namespace
