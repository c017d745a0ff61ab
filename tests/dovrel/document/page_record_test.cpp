// The open page's record: what its lists own is freed when the page is
// reset or the record goes, run buffers going back to the pool the run
// list was given; the run store and the run and path lists keep their
// memory for the next page.

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "document/doc_context.h"
#include "document/page_state.h"

namespace {

constexpr int32_t kRunBytes = 40;

// A run whose text buffer came from the pool; its block is returned.
void* AddPooledRun(DocContextTD& ctx) {
  PageRunTD* run = ctx.page.runStore.Make();
  EXPECT_NE(run, nullptr);
  EXPECT_EQ(ctx.text.runBuffers.Reset(&run->text, kRunBytes), Status::kOk);
  run->trailingBlock = ctx.text.runBuffers.TakeFloats(3);
  run->glyphEndCount = 3;
  ctx.page.textRuns.push_back(run);
  return run->text.data;
}

// The block the pool hands out next for a run buffer of kRunBytes.
void* NextPooledBlock(RunBufferPoolTD& pool) {
  OwnedByteBuffer fresh;
  EXPECT_EQ(pool.Reset(fresh.get(), kRunBytes), Status::kOk);
  return fresh->data;
}

// One item of every owning list.
void FillPage(DocContextTD& ctx) {
  ImgTD image;
  EXPECT_EQ(AppendByteBuffer(&image.data, "rgb", 3), Status::kOk);
  image.clipKeys = static_cast<int32_t*>(std::calloc(2, sizeof(int32_t)));
  image.clipKeyCount = 1;
  ctx.page.images.push_back(image);
  GraphicGroupTD path;
  path.segments = static_cast<PathSegmentTD*>(std::calloc(4, sizeof(PathSegmentTD)));
  path.segmentCapacity = 4;
  path.clipIndices = static_cast<int32_t*>(std::calloc(1, sizeof(int32_t)));
  path.clipCount = 1;
  ctx.page.pathList.push_back(path);
  AnnotEntryTD entry;
  entry.subtype = ANNOT_TEXT;
  TextAnnotTD* note = ctx.page.annotations.MakeRecord(&entry.text);
  EXPECT_EQ(AppendByteBuffer(&note->common.contents, "note", 4), Status::kOk);
  ctx.page.annotations.KeepBytes();
  ctx.page.annotations.push_back(entry);
}

TEST(PageRecord, ResetFreesEverythingAndKeepsTheListsMemory) {
  DocContextTD ctx;
  void* block = AddPooledRun(ctx);
  (void)AddPooledRun(ctx);
  FillPage(ctx);
  ctx.page.imageCache[12] = 0;
  ctx.page.sequenceCounter = 9;
  ctx.page.pageSegmentCount = 4;
  ctx.page.type3Delivery[2] = 65;
  const size_t runCapacity = ctx.page.textRuns.capacity();
  const size_t pathCapacity = ctx.page.pathList.capacity();

  ctx.page.Reset();

  EXPECT_TRUE(ctx.page.textRuns.empty());
  EXPECT_TRUE(ctx.page.images.empty());
  EXPECT_TRUE(ctx.page.pathList.empty());
  EXPECT_TRUE(ctx.page.annotations.empty());
  EXPECT_TRUE(ctx.page.imageCache.empty());
  EXPECT_EQ(ctx.page.sequenceCounter, 0);
  EXPECT_EQ(ctx.page.pageSegmentCount, 0);
  EXPECT_EQ(ctx.page.type3Delivery[2], -1);
  EXPECT_EQ(ctx.page.textRuns.capacity(), runCapacity);
  EXPECT_EQ(ctx.page.pathList.capacity(), pathCapacity);
  // The runs' blocks wait in the pool (the one released last comes first).
  (void)NextPooledBlock(ctx.text.runBuffers);
  EXPECT_EQ(NextPooledBlock(ctx.text.runBuffers), block);

  // The record serves the next page.
  (void)AddPooledRun(ctx);
  FillPage(ctx);
  ReleasePage(&ctx);
  EXPECT_TRUE(ctx.page.textRuns.empty());
}

TEST(PageRecord, AContextGoneWithItsPageOpenFreesThePage) {
  // A document context and a glyph sub-context, each dropped with items on
  // its page and no page end: nothing leaks, and the sub-context's run
  // buffers go to the document's pool.
  DocContextTD doc;
  auto sub = std::make_unique<DocContextTD>(doc);
  void* block = AddPooledRun(*sub);
  FillPage(*sub);
  sub.reset();
  EXPECT_EQ(NextPooledBlock(doc.text.runBuffers), block);

  auto other = std::make_unique<DocContextTD>();
  (void)AddPooledRun(*other);
  FillPage(*other);
  other.reset();
}

TEST(PageRecord, ParkedItemsComeBackAndTheListsOwnAgain) {
  // An appearance or icon parks the page's items in plain lists and puts
  // them back by assignment: what the list held then is freed, the items
  // put back are freed with the page.
  DocContextTD ctx;
  FillPage(ctx);
  std::vector<ImgTD> images;
  std::vector<GraphicGroupTD> paths;
  images.swap(ctx.page.images);
  paths.swap(ctx.page.pathList);
  FillPage(ctx);  // the appearance's own items
  ctx.page.images = std::move(images);
  ctx.page.pathList = std::move(paths);
  EXPECT_EQ(ctx.page.images.size(), 1u);
  EXPECT_EQ(ctx.page.pathList.size(), 1u);
  ReleasePage(&ctx);
  EXPECT_TRUE(ctx.page.annotations.empty());
}

}  // namespace
