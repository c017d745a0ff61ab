// Drawing clusters, pictures and the wide-band marks of the text step.

#include <unistd.h>

#include <random>

#include <gtest/gtest.h>

#include "../analysis/rulings_test_util.h"
#include "5_compose/CDrawingClusters.h"
#include "compose_test_util.h"
#include "2_gate/CTempFileLog.h"
#include "sheetwright/writer_records.h"

namespace {

using namespace composetest;

// Keeps just the index lists, so comparisons cover which boxes joined and in what order; a
// difference in a cluster's box goes unnoticed.
std::vector<std::vector<size_t>> Items(const std::vector<CDrawingCluster>& clusters) {
  std::vector<std::vector<size_t>> out;
  for (const auto& c : clusters) out.push_back(c.items);
  return out;
}

// The clusters by testing every pair, for comparison.
std::vector<std::vector<size_t>> Reference(const std::vector<CGRDXBox>& boxes, float w, float h) {
  // Works in two stages: a seeding pass grows a cluster from each box not yet held, then merging
  // passes join whole clusters until one pass joins none. Items stay in the order they joined,
  // unsorted, so a result with the same members in another order does not compare equal.
  struct C {
    std::vector<size_t> items;
    CGRDXBox box;
  };
  std::vector<C> clusters;
  std::vector<bool> held(boxes.size(), false);
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (held[i]) continue;
    held[i] = true;
    C c{{i}, boxes[i]};
    // A big box neither seeds a group nor, by the check below, joins one. The seed is tested once,
    // before the loop, so a cluster that grows big here still takes boxes until its pass ends.
    if (!CDrawingClusters::IsBig(boxes[i], w, h)) {
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        if (held[j] || CDrawingClusters::IsBig(boxes[j], w, h)) continue;
        // The test uses the grown box, not the seed's own. A box passed over before the growth is
        // not tried again in this pass; the merging stage picks up such cases.
        if (CDrawingClusters::Overlap(c.box, boxes[j])) {
          held[j] = true;
          c.items.push_back(j);
          c.box = CDrawingClusters::Union(c.box, boxes[j]);
        }
      }
    }
    clusters.push_back(c);
  }
  for (;;) {
    std::vector<C> next;
    std::vector<bool> taken(clusters.size(), false);
    for (size_t i = 0; i < clusters.size(); ++i) {
      if (taken[i]) continue;
      taken[i] = true;
      C copy = clusters[i];
      // A cluster that became big through its unions is left alone from the next pass on.
      if (!CDrawingClusters::IsBig(copy.box, w, h)) {
        for (size_t j = i + 1; j < clusters.size(); ++j) {
          if (taken[j] || CDrawingClusters::IsBig(clusters[j].box, w, h)) continue;
          if (CDrawingClusters::Overlap(copy.box, clusters[j].box)) {
            taken[j] = true;
            copy.items.insert(copy.items.end(), clusters[j].items.begin(), clusters[j].items.end());
            copy.box = CDrawingClusters::Union(copy.box, clusters[j].box);
          }
        }
      }
      next.push_back(copy);
    }
    // A pass can only keep or lower the number of clusters, so an equal count means nothing
    // joined, and the loop must end.
    const bool same = next.size() == clusters.size();
    clusters = next;
    if (same) break;
  }
  std::vector<std::vector<size_t>> out;
  for (const auto& c : clusters) out.push_back(c.items);
  return out;
}

// In the second pair y still overlaps by 6, so the x overlap of exactly 5 is what keeps the boxes
// apart.
TEST(ComposePictures, OverlapMustExceedFivePointsBothWays) {
  const CGRDXBox a{0, 0, 20, 20};
  EXPECT_EQ(CDrawingClusters::Find({a, CGRDXBox{14, 14, 40, 40}}, 600, 800).size(), 1u);  // 6 and 6
  EXPECT_EQ(CDrawingClusters::Find({a, CGRDXBox{15, 14, 40, 40}}, 600, 800).size(), 2u);  // 5 in x
}

// Box 0 covers both others, far beyond the five points, yet takes neither; boxes 1 and 2 share 10
// by 10 points and join.
TEST(ComposePictures, BigDrawingStaysAlone) {
  const std::vector<CGRDXBox> boxes{CGRDXBox{0, 0, 500, 700}, CGRDXBox{10, 10, 30, 30}, CGRDXBox{20, 20, 40, 40}};
  EXPECT_EQ(Items(CDrawingClusters::Find(boxes, 600, 800)), (std::vector<std::vector<size_t>>{{0}, {1, 2}}));
}

// In the first set box 0 ends at 20 and box 2 starts at 28, so they meet only through the union
// 0..34, which overlaps box 2 by 6. In the second set box 0 shares just 3 points in x with box 1
// and ends above box 2, which starts at 22. Boxes 1 and 2 share 23 by 8 points, and their union
// 0,0,40,45 then covers box 0.
TEST(ComposePictures, ChainsJoinWhileSeedingAndWhileMerging) {
  // Each overlaps the next: the growing box takes all three.
  EXPECT_EQ(Items(CDrawingClusters::Find({CGRDXBox{0, 0, 20, 20}, CGRDXBox{14, 14, 34, 34},
                                          CGRDXBox{28, 28, 48, 48}},
                                         600, 800)),
            (std::vector<std::vector<size_t>>{{0, 1, 2}}));
  // The first overlaps neither, but the union of the other two.
  EXPECT_EQ(Items(CDrawingClusters::Find({CGRDXBox{0, 0, 20, 20}, CGRDXBox{17, 0, 40, 30},
                                          CGRDXBox{0, 22, 40, 45}},
                                         600, 800)),
            (std::vector<std::vector<size_t>>{{0, 1, 2}}));
}

TEST(ComposePictures, IndexedClustersMatchTheReference) {
  // The fixed seed repeats the same boxes on every run, so a round named in a failure can be
  // reproduced.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> at(0.0f, 580.0f);
  std::uniform_real_distribution<float> size(1.0f, 40.0f);
  for (int round = 0; round < 20; ++round) {
    std::vector<CGRDXBox> boxes;
    for (int i = 0; i < 150; ++i) {
      const float x = at(random), y = at(random);
      boxes.push_back(CGRDXBox{x, y, x + size(random), y + size(random)});
    }
    // Rounds 0, 5, 10 and 15 add a box larger than the 500 by 700 one that stays alone above,
    // placed last so the other indices do not shift.
    if (round % 5 == 0) boxes.push_back(CGRDXBox{0, 0, 590, 700});
    EXPECT_EQ(Items(CDrawingClusters::Find(boxes, 600, 800)), Reference(boxes, 600, 800)) << "round " << round;
  }
}

TEST(ComposePictures, NoDrawingAndNoRegionMakeNoPicture) {
  CGRDXGridComposer composer;
  composer.pageWidth = 595.0f;
  composer.pageHeight = 842.0f;
  CGRDXLineStore store;
  composer.ComposePictures(store, {});
  EXPECT_TRUE(composer.pictures.empty());
}

// Draws the pictures of a region on an A4 page that holds one text item.
void DrawRegionOfOneText(CGRDXGridComposer& composer) {
  composer.pageWidth = 595.0f;
  composer.pageHeight = 842.0f;
  texttest::TextItem item(u"Region", 100, 100, 10, 5);
  CPageRegionPtr region(new CPageRegion);
  std::shared_ptr<TxtTD> copy(new TxtTD(item.record));
  region->texts.push_back(copy);
  composer.DrawRegionPictures({region});
  // The region's copy points into the item: it must not free it.
  copy->text.data = nullptr;
  // Both pointers are cleared after the drawing call and before the copy is destroyed at the end
  // of the function.
  copy->trailingBlock = nullptr;
  // Anything that still holds the region finds no text in it once the item is gone.
  region->texts.clear();
}

TEST(ComposePictures, RegionOfTextOnlyGivesOnePictureDeletedWithTheComposer) {
  // The log outlives the inner block, so the file's disappearance checked at the end comes from
  // the composer's destruction, not the log's.
  CTempFileLog log;
  CTempFileLog::Scope scope(log);
  std::string file;
  {
    CGRDXGridComposer composer;
    DrawRegionOfOneText(composer);
    ASSERT_EQ(composer.pictures.size(), 1u);
    // The name is copied out because the picture is out of reach once the composer is gone.
    file = composer.pictures[0]->fileName;
    EXPECT_EQ(access(file.c_str(), F_OK), 0);

    IXWCpp::CXWDrawing drawing;
    // A value other than the expected 0 shows that FillWriterPicture sets the field itself.
    drawing.pictureType = 5;
    ASSERT_TRUE(composer.pictures[0]->FillWriterPicture(drawing));
    EXPECT_EQ(drawing.pictureType, 0);
    EXPECT_DOUBLE_EQ(drawing.left, composer.pictures[0]->left.Value());
    EXPECT_DOUBLE_EQ(drawing.bottom, composer.pictures[0]->bottom.Value());
    EXPECT_EQ(drawing.fileName.Text()[0], static_cast<char16_t>(file[0]));
    drawing.fileName.pool.Free();
  }
  EXPECT_NE(access(file.c_str(), F_OK), 0);
}

TEST(ComposePictures, PicturesNoSheetShowsMakeNoFile) {
  // The same region with and without pictures for the sheet: the same box,
  // and a file only where a sheet would read it.
  CTempFileLog log;
  CTempFileLog::Scope scope(log);
  CGRDXPicturePtr pictures[2];
  for (int noPictures = 0; noPictures < 2; ++noPictures) {
    CGRDXGridComposer composer;
    composer.noPictures = static_cast<uint8_t>(noPictures);
    DrawRegionOfOneText(composer);
    ASSERT_EQ(composer.pictures.size(), 1u);
    // The picture is kept past its composer for the edge comparison below, while the file is
    // looked for inside the loop, with the composer still alive.
    pictures[noPictures] = composer.pictures[0];
    if (noPictures == 0) {
      EXPECT_EQ(access(pictures[0]->fileName.c_str(), F_OK), 0);
    }
  }
  EXPECT_TRUE(pictures[1]->fileName.empty());
  EXPECT_EQ(pictures[1]->left.Value(), pictures[0]->left.Value());
  EXPECT_EQ(pictures[1]->top.Value(), pictures[0]->top.Value());
  EXPECT_EQ(pictures[1]->right.Value(), pictures[0]->right.Value());
  EXPECT_EQ(pictures[1]->bottom.Value(), pictures[0]->bottom.Value());
}

TEST(ComposePictures, FillWriterPictureSnapsSmallEdges) {
  CGRDXPicture picture;
  picture.fileName = "/tmp/p.emf";
  // The small offsets have opposite signs, and both must become exactly 0, while 30 and 40 pass
  // through unchanged. The test creates no file: only the name is handed over.
  picture.left = 0.004f;
  picture.right = 30.0f;
  picture.top = -0.009f;
  picture.bottom = 40.0f;
  IXWCpp::CXWDrawing drawing;
  ASSERT_TRUE(picture.FillWriterPicture(drawing));
  EXPECT_EQ(drawing.left, 0.0);
  EXPECT_EQ(drawing.top, 0.0);
  EXPECT_DOUBLE_EQ(drawing.right, 30.0);
  EXPECT_DOUBLE_EQ(drawing.bottom, 40.0);
  EXPECT_EQ(std::u16string(drawing.fileName.Text()), u"/tmp/p.emf");
  // The name's pool is freed by hand, after the last read of its text.
  drawing.fileName.pool.Free();
}

TEST(ComposePictures, WideBandMarksTheBlocksInsideIt) {
  CGRDXLineStore store;
  rulings::PathRecord band;
  // The band spans 560 of the page's 595 points and runs from 100 to 120 down it.
  band.Re(20, 100, 580, 120).Paint(PAINT_FILL).Fill(0.8f, 0.8f, 0.8f);
  CGRDXGraphicPtr g(new CGRDXGraphic);
  g->pageWidth = 595.0f;
  g->pageHeight = 842.0f;
  g->LoadFromPath(band.Record());
  ASSERT_FALSE(g->IsNotSolidBox());
  store.AddPathToGroup(g);

  CGRDXGridComposer composer;
  // The y of "in" lies within the band, "out" is past its edge at 120 by just 0.005, which is
  // enough to leave it unmarked, and "far" is well away.
  composer.blocks = Blocks({TextRun("in", 50, 110), TextRun("out", 50, 120.005f), TextRun("far", 50, 300)});
  // Three blocks must remain, one for each run, for the indices below to refer to the intended
  // texts.
  ASSERT_EQ(composer.blocks.size(), 3u);
  composer.MarkWideBands(store.pathGroups);
  EXPECT_EQ(composer.blocks[0]->BandFlag(), 1);
  // A marked block carries the band's own edges, 20 and 580, not those of its text, which starts
  // at 50.
  EXPECT_FLOAT_EQ(composer.blocks[0]->BandLeft(), 20.0f);
  EXPECT_FLOAT_EQ(composer.blocks[0]->BandRight(), 580.0f);
  EXPECT_EQ(composer.blocks[1]->BandFlag(), 0);
  EXPECT_EQ(composer.blocks[2]->BandFlag(), 0);
}

}  // namespace
