#pragma once
// A page of a built document, begun through Pdf_PageBegin and walked through
// Pdf_GetContent; text runs and images can be added to its lists by hand
// (the interpreter does not make them yet). The page is ended and the
// document closed when the object goes out of scope.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "doc_test_util.h"
#include "document/doc_context.h"
#include "bytes/byte_buffer.h"
#include "support/pdf_builder.h"

namespace pagetest {

constexpr uint32_t kRecording = 0x10000000u;

inline std::string Doc(const std::vector<testkit::PageSpec>& pages, const testkit::DocOpts& opts = {}) {
  testkit::PdfBuilder b;
  testkit::AddDocument(b, pages, opts);
  return b.Build();
}

inline bool IsEndKind(int32_t kind) {
  return kind == CONTENT_PAGE_END || kind == CONTENT_LAST_PAGE_END || kind == CONTENT_GLYPH_END ||
         kind == CONTENT_PATTERN_END;
}

// A begun page walked to its end marker: how many image items came (each
// freed on the way) and whether the end marker was reached.
struct PageWalk {
  int images = 0;
  bool ended = false;
};

inline PageWalk WalkToPageEnd(DocContextTD* handle) {
  PageWalk walk;
  ContentItemTD item{};
  int cursor = 0;
  for (int i = 0; i < 100000 && !walk.ended; ++i) {
    if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
    if (item.kind == CONTENT_IMAGE) {
      ++walk.images;
      FreeByteBuffer(&item.image.data);
    }
    walk.ended = item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END;
  }
  return walk;
}

class OpenPage {
 public:
  explicit OpenPage(std::string bytes, int page = 1, int flags = 0, uint32_t options = 0)
      : doc_(std::move(bytes), options) {
    EXPECT_EQ(doc_.openResult, PDF_OK);
    EXPECT_EQ(doc_.Begin(), PDF_OK);
    Begin(page, flags);
  }
  OpenPage(const OpenPage&) = delete;
  OpenPage& operator=(const OpenPage&) = delete;
  ~OpenPage() {
    ReleaseItem();
    if (begun_) Pdf_PageEnd(ctx());
  }

  DocContextTD* ctx() { return doc_.handle; }

  int Begin(int page, int flags = 0) {
    int number = page;
    beginResult = Pdf_PageBegin(ctx(), &number, flags);
    begun_ = true;
    cursor = 0;
    return beginResult;
  }
  int End() {
    ReleaseItem();
    begun_ = false;
    return Pdf_PageEnd(ctx());
  }

  // One call at the current cursor.
  int Next() { return Pdf_GetContent(ctx(), &item, &cursor); }

  // From cursor 0 to an end kind (at most `limit` calls). The copies keep
  // every pointer but the image bytes, which the next call frees.
  std::vector<ContentItemTD> Walk(int limit = 10000) {
    std::vector<ContentItemTD> items;
    cursor = 0;
    for (int i = 0; i < limit; ++i) {
      EXPECT_EQ(Next(), PDF_OK);
      items.push_back(item);
      items.back().image.data = ByteBufferTD{};
      if (IsEndKind(item.kind)) break;
    }
    return items;
  }

  static std::vector<int32_t> Kinds(const std::vector<ContentItemTD>& items) {
    std::vector<int32_t> kinds;
    for (const ContentItemTD& i : items) kinds.push_back(i.kind);
    return kinds;
  }

  ContentItemTD item{};
  int cursor = 0;
  int beginResult = -1;

 private:
  // Image bytes of the normal walk belong to the item.
  void ReleaseItem() {
    if (item.kind == CONTENT_IMAGE && (ctx()->doc.openOptions.optionBits & 0xF0000000u) == 0) {
      FreeByteBuffer(&item.image.data);
    }
    item.kind = 0;
  }

  doctest::OpenedDoc doc_;
  bool begun_ = false;
};

// A run of two bytes at (x, y) in user space, identity text matrix; its
// other values as `from` holds them.
inline PageRunTD* AddRun(DocContextTD* ctx, float x, float y, float size, TxtTD from = TxtTD{}) {
  from.item.originX = x;
  from.item.originY = y;
  from.item.fontSize = size;
  from.item.textMatrix = MatrixTD{1.0f, 0.0f, 0.0f, 1.0f, x, y};
  EXPECT_EQ(AppendByteBuffer(&from.text, "a\0b\0", 4), Status::kOk);
  PageRunTD* run = ctx->page.runStore.MakeFrom(from);
  EXPECT_NE(run, nullptr);
  ctx->page.textRuns.push_back(run);
  return run;
}

// An image whose bytes are `bytes`, placed at (x, y).
inline ImgTD& AddImage(DocContextTD* ctx, int32_t dataForm, const std::string& bytes, float x, float y,
                       float sampleWidth, float sampleHeight, float scaleY = 1.0f) {
  ImgTD image;
  image.dataForm = dataForm;
  image.x = x;
  image.y = y;
  image.sampleWidth = sampleWidth;
  image.sampleHeight = sampleHeight;
  image.scaleX = 1.0f;
  image.scaleY = scaleY;
  image.matrix = MatrixTD{sampleWidth, 0.0f, 0.0f, sampleHeight * scaleY, x, y};
  if (!bytes.empty()) {
    EXPECT_EQ(AppendByteBuffer(&image.data, bytes.data(), static_cast<int32_t>(bytes.size())), Status::kOk);
  }
  ctx->page.images.push_back(image);
  return ctx->page.images.back();
}

inline void SetClipKeys(ImgTD* image, const std::vector<int32_t>& keys) {
  image->clipKeys = static_cast<int32_t*>(std::calloc(keys.size() + 1, sizeof(int32_t)));
  for (size_t i = 0; i < keys.size(); ++i) image->clipKeys[i] = keys[i];
  image->clipKeyCount = static_cast<int32_t>(keys.size());
}

}  // namespace pagetest
