// A measured image must build the same records as a written one, only
// without holding the rows' bytes: same answer, box, record count and
// length, and the held bytes are the written ones with the rows cut out.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "../picture_fixtures.h"
#include "metaquill/emf_image.h"
#include "metaquill/metaquill.h"
#include "metaquill_records.h"

namespace {

using namespace mqtest;
namespace mq = metaquill;

std::vector<uint32_t> Pixels(int width, int height) {
  std::vector<uint32_t> px;
  for (int i = 0; i < width * height; ++i) px.push_back(i % 3 == 0 ? 0xFF0000 : i % 3 == 1 ? 0x00FF00 : 0x102030);
  return px;
}

std::vector<uint8_t> Rgba(int width, int height, bool halfClear) {
  std::vector<uint8_t> px;
  for (int i = 0; i < width * height; ++i) {
    px.insert(px.end(), {uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29), uint8_t(halfClear && i % 2 ? 0 : 255)});
  }
  return px;
}

// A JPEG whose frame header claims width x height: its layout reads, its
// pixels would not decode.
std::vector<uint8_t> JpegClaiming(uint16_t width, uint16_t height) {
  std::vector<uint8_t> jpeg = picfix::MakeJpeg(picfix::JpegKind::Jfif, 8, 8, 0x808080);
  for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      break;
    }
  }
  return jpeg;
}

TEST(MeasuredImage, BuildsTheWrittenRecordsWithoutTheRows) {
  const std::vector<uint8_t> bmp24 = picfix::MakeBmp(24, false, 3, 5, Pixels(3, 5));
  const std::vector<uint8_t> truncated(bmp24.begin(), bmp24.end() - 3);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Source {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t state;
    int width, height;
  };
  const std::vector<Source> sources = {
      {"1-bit BMP", picfix::MakeBmp(1, false, 9, 3, Pixels(9, 3)), IMAGE_BITMAP, 9, 3},
      {"4-bit top-down BMP", picfix::MakeBmp(4, true, 5, 4, Pixels(5, 4)), IMAGE_BITMAP, 5, 4},
      {"8-bit BMP", picfix::MakeBmp(8, false, 7, 2, Pixels(7, 2)), IMAGE_BITMAP, 7, 2},
      {"24-bit BMP", bmp24, IMAGE_BITMAP, 3, 5},
      {"32-bit top-down BMP", picfix::MakeBmp(32, true, 4, 4, Pixels(4, 4)), IMAGE_BITMAP, 4, 4},
      {"JPEG", picfix::MakeJpeg(picfix::JpegKind::Jfif, 10, 6, 0x336699), IMAGE_JPEG, 10, 6},
      {"PNG", picfix::MakePng(6, 3, Rgba(6, 3, false)), IMAGE_PNG, 6, 3},
      {"stencil PNG", picfix::MakePng(6, 3, Rgba(6, 3, true)), IMAGE_MASK_PNG, 6, 3},
      {"truncated BMP", truncated, IMAGE_BITMAP, 3, 5},
      {"garbage as a PNG", {0x89, 'P', 'N', 'G'}, IMAGE_PNG, 2, 2},
      {"no bytes", {}, IMAGE_BITMAP, 2, 2},
  };
  struct Placement {
    const char* name;
    MatrixTD m;
  };
  const std::vector<Placement> placements = {
      {"upright", MatrixTD{40, 0, 0, 30, 50, 90}},
      {"turned", MatrixTD{0, 30, -20, 0, 60, 70}},
      {"rows reversed", MatrixTD{40, 0, 0, -30, 50, 60}},
      {"skewed", MatrixTD{40, 5, 8, 30, 10, 80}},
      {"not a number", MatrixTD{nan, 0, 0, 30, 50, 90}},
      {"too far", MatrixTD{40, 0, 0, 30, 3e9f, 90}},
  };
  for (const Source& s : sources) {
    for (const Placement& p : placements) {
      SCOPED_TRACE(std::string(s.name) + ", " + p.name);
      Image img(s.bytes, s.state, s.width, s.height, p.m);
      mq::EmfRecordList written, measured;
      mq::Box writtenBox, measuredBox;
      const bool wrote = mq::AppendImage(written, img.image, writtenBox, false);
      ASSERT_EQ(mq::AppendImage(measured, img.image, measuredBox, true), wrote);
      if (!wrote) continue;
      EXPECT_TRUE(written.Complete());
      EXPECT_EQ(measured.Count(), written.Count());
      EXPECT_EQ(measured.Size(), written.Size());
      EXPECT_EQ(std::vector<float>({measuredBox.left, measuredBox.top, measuredBox.right, measuredBox.bottom}),
                std::vector<float>({writtenBox.left, writtenBox.top, writtenBox.right, writtenBox.bottom}));
      // The held bytes are the written ones less one run (the rows).
      const std::vector<uint8_t>& w = written.Bytes();
      const std::vector<uint8_t>& m = measured.Bytes();
      ASSERT_LE(m.size(), w.size());
      const size_t head = size_t(std::mismatch(m.begin(), m.end(), w.begin()).first - m.begin());
      const size_t tail = size_t(std::mismatch(m.rbegin(), m.rend(), w.rbegin()).first - m.rbegin());
      EXPECT_GE(head + tail, m.size());
    }
  }
}

// Rows only counted still count against the picture's size limit: pictures
// too large for one file are refused when measured too.
TEST(MeasuredImage, UnheldRowsCountAgainstThePictureLimit) {
  const std::vector<uint8_t> large = JpegClaiming(16384, 16384);  // rows of 768 MiB
  const MatrixTD place{40, 0, 0, 40, 50, 90};
  std::vector<ClippingPathTD*> none;
  CMetaquill q;
  ASSERT_TRUE(q.metaquillMeasure(RectTD{0, 0, 100, 100}, u"sss"));
  Image img(large, IMAGE_JPEG, 16384, 16384, place);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(q.outPutImages(&img.image, none, 0));
  EXPECT_FALSE(q.outPutImages(&img.image, none, 0));  // past 4 GiB
  Image small(picfix::MakeBmp(24, false, 2, 2, Pixels(2, 2)), IMAGE_BITMAP, 2, 2, place);
  EXPECT_TRUE(q.outPutImages(&small.image, none, 0));
  EXPECT_TRUE(q.closeEMFFile());
  RectTD r;
  ASSERT_TRUE(q.getEmfRect(r));
  EXPECT_FLOAT_EQ(r.left, 50);
  EXPECT_FLOAT_EQ(r.right, 90);
}

// A list holding only counts of its rows cannot reach a file.
TEST(MeasuredImage, ARecordListWithUnheldBytesIsNotWritten) {
  mq::EmfRecordList list;
  list.Begin(mq::EMR_STRETCHDIBITS);
  list.U32(7);
  list.Unheld(6);
  ASSERT_TRUE(list.End());
  EXPECT_EQ(list.Size(), 20u);  // 8 + 4 + 6, padded to 4
  EXPECT_EQ(list.Bytes().size(), 14u);
  EXPECT_EQ(list.Bytes()[4], 20u);  // the size field counts what is not held
  EXPECT_FALSE(list.Complete());
  list.Clear();
  EXPECT_TRUE(list.Complete());
  EXPECT_EQ(list.Size(), 0u);
}

}  // namespace
