// The page reader keeps at most CGRDXReader::kMaxPageItems items of one
// page: a page of millions of items cannot grow its stores without bound,
// and the next page starts afresh.

#include <vector>

#include <gtest/gtest.h>

#include "4_reader/CGRDXReader.h"

namespace {

TEST(PageReaderBounds, ItemsPastThePageBoundArePassedOver) {
  PathSegmentTD segment{};
  segment.type = 1;
  segment.pointCount = 1;
  ClippingPathTD clip{};
  clip.kind = 1;
  clip.segmentCount = 1;
  clip.segmentCapacity = 1;
  clip.segments = &segment;

  CGRDXReader reader;
  const int past = static_cast<int>(CGRDXReader::kMaxPageItems) + 5;
  for (int key = 0; key < past; ++key) reader.AddClipPath(clip, key);
  EXPECT_EQ(reader.ClipTable().Size(), static_cast<size_t>(CGRDXReader::kMaxPageItems));
  EXPECT_FALSE(reader.ClipTable().FindClipPath(past - 1));

  reader.ClearPage();
  reader.AddClipPath(clip, 7);
  EXPECT_TRUE(reader.ClipTable().FindClipPath(7));
}

}  // namespace
