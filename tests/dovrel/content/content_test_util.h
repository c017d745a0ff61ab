#pragma once
// Running content in a document context: either a content buffer on its own
// or a page's /Contents read from a built file whose cross-reference has been
// loaded.

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include "content/content_interpreter.h"
#include "content/path_interpreter.h"
#include "document/doc_context.h"
#include "graphics/image_types.h"
#include "bytes/byte_buffer.h"
#include "object/object_locator.h"
#include "object/resolved_value.h"
#include "object/tokenizer.h"
#include "object/xref_loader.h"

namespace contenttest {

constexpr uint32_t kRecordingMode = 0x10000000u;

// A context with its own input stream over `bytes` (empty for buffer runs).
class ContentDoc {
 public:
  explicit ContentDoc(std::string bytes = std::string(), uint32_t options = 0)
      : bytes_(std::move(bytes)), stream_(bytes_) {
    ctx.reading.input = &stream_;
    ctx.file.streamStack[0] = StreamEntryTD{&stream_, nullptr};
    SetOptionBits(options);
    if (!bytes_.empty()) loadResult = ToPdfResult(LoadCrossReference(&ctx));
  }
  ContentDoc(const ContentDoc&) = delete;
  ContentDoc& operator=(const ContentDoc&) = delete;
  ~ContentDoc() {
    while (ctx.file.streamStack.size() > 1) LeaveObject(&ctx, 0);
    FreePagePaths(&ctx);
    for (ImgTD& image : ctx.page.images) FreeImageData(&image);
  }

  void SetOptionBits(uint32_t bits) { ctx.doc.openOptions.optionBits = bits; }
  void SetPageFlags(int32_t flags) { ctx.page.pageFlags = flags; }

  // Interprets `content` as one buffer (no further streams).
  int Run(const std::string& content) {
    ByteBufferTD buffer{};
    EXPECT_EQ(AppendByteBuffer(&buffer, content.data(), static_cast<int32_t>(content.size())), Status::kOk);
    const int r = ToPdfResult(InterpretContentStream(&ctx, &buffer));
    FreeByteBuffer(&buffer);
    return r;
  }

  // Reads and interprets the /Contents of page object `pageNum`.
  int RunPage(int pageNum) {
    const std::string head = std::to_string(pageNum) + " 0 obj";
    const size_t obj = bytes_.find(head);
    EXPECT_NE(obj, std::string::npos);
    const size_t key = bytes_.find("/Contents", obj);
    EXPECT_NE(key, std::string::npos);
    SeekStream(ctx.reading.input, static_cast<int64_t>(key + 9), 0);
    return ToPdfResult(ReadResolvedValue(
        &ctx, [](FileContextTD* file) { return ReadPageContents(static_cast<DocContextTD*>(file)); }));
  }

  const std::vector<GraphicGroupTD>& paths() const { return ctx.page.pathList; }

  DocContextTD ctx;
  int loadResult = 0;

 private:
  std::string bytes_;
  std::istringstream stream_;
};

}  // namespace contenttest
