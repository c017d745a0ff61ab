// Damaged or hostile records: each drawing call answers false and writes
// nothing, so the picture stays a valid EMF holding only the good items and
// its rectangle counts only them. Run under ASan: no read past any array.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../picture_fixtures.h"
#include "emf_reader.h"
#include "metaquill/metaquill.h"
#include "metaquill_records.h"

namespace {

namespace fs = std::filesystem;
using namespace mqtest;

// Each test gets a folder of its own, so it can also check what the folder holds at the end. Begin
// leaves one good item in the picture and EndWithOnlyTheGoodSquare proves that it is still the
// only one, so the calls a test makes between the two must leave no trace in the records or in the
// rectangle.
class PictureFile : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X's, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/metaquill_damage_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/picture.emf";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Widens char by char, which is right for ASCII paths such as these. Callers pass c_str() of the
  // temporary, which lives until the end of the full expression and so through the call.
  std::u16string WidePath(const std::string& p) const { return std::u16string(p.begin(), p.end()); }

  // Opens the picture and draws one good 10 x 10 square at (10, 10).
  void Begin(CMetaquill& q) {
    ASSERT_TRUE(q.metaquillFile(WidePath(path_).c_str(), RectTD{0, 0, 100, 100}, u"damage"));
    // A fill covers exactly 10 to 20. A stroke would add half its line width to the rectangle
    // checked at the end.
    Path good({Rect(10, 10, 20, 20)}, PAINT_FILL);
    std::vector<ClippingPathTD*> none;
    ASSERT_TRUE(q.outPutGraphics(&good.group, none));
  }

  // Closes it and checks it parses with only the good square drawn.
  void EndWithOnlyTheGoodSquare(CMetaquill& q) {
    // Closing comes first because the file is read back from disk and parsed further down.
    ASSERT_TRUE(q.closeEMFFile());
    RectTD r;
    ASSERT_TRUE(q.getEmfRect(r));
    // A refused item that was still counted would widen these edges: the squares in
    // NothingVisibleIsNoItem, for one, would push right and bottom to 90.
    EXPECT_FLOAT_EQ(r.left, 10);
    EXPECT_FLOAT_EQ(r.top, 10);
    EXPECT_FLOAT_EQ(r.right, 20);
    EXPECT_FLOAT_EQ(r.bottom, 20);
    std::ifstream in(path_, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    emfcheck::EmfFile emf;
    ASSERT_EQ(emfcheck::Parse(bytes, emf), "");
    // Records are counted as well, since a stray one that lies inside the square would leave the
    // rectangle unchanged.
    EXPECT_EQ(emf.CountOf(62), 1u);  // the one FILLPATH
    EXPECT_EQ(emf.CountOf(84) + emf.CountOf(81), 0u);
  }

  std::string dir_, path_;
};

// NaN compares false with every number, so a test such as v > limit lets it through. A range check
// must be written so that NaN fails it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST_F(PictureFile, DamagedPathsAndClipsAreRefused) {
  struct Case {
    const char* name;
    std::function<bool(CMetaquill&)> draw;
  };
  // Makes a draw call for a Case. The lambda captures copies, so it stays usable after this call
  // returns, and builds a new Path each time it runs. spoil comes after the constructor has set
  // the counts and pointers, and nothing syncs them again, so the damage reaches outPutGraphics.
  // Without a spoil function the damage is in the segments or the paint code.
  auto path = [](std::vector<PathSegmentTD> segs, int32_t code, std::function<void(Path&)> spoil = nullptr) {
    return [=](CMetaquill& q) {
      Path p(segs, code);
      if (spoil) spoil(p);
      std::vector<ClippingPathTD*> none;
      return q.outPutGraphics(&p.group, none);
    };
  };
  // A segment has room for four points, x0,y0 to x3,y3. A count of 5 would lead a reader that
  // follows it past the last one.
  PathSegmentTD fivePoints = Line(1, 1);
  fivePoints.pointCount = 5;
  PathSegmentTD negativePoints = Line(1, 1);
  negativePoints.pointCount = -1;
  const std::vector<Case> cases = {
      {"five points", path({Move(0, 0), fivePoints}, PAINT_STROKE)},
      {"negative point count", path({Move(0, 0), negativePoints}, PAINT_STROKE)},
      {"curve with two points", path({Move(0, 0), Seg(SEG_CURVETO, {1, 1, 2, 2})}, PAINT_STROKE)},
      {"unknown segment type", path({Move(0, 0), Seg(9, {1, 1})}, PAINT_STROKE)},
      {"not a number", path({Move(0, 0), Line(kNaN, 1)}, PAINT_FILL)},
      {"too far to fit 32 bits", path({Move(0, 0), Line(1e30f, 1)}, PAINT_FILL)},
      {"negative segment count", path({Rect(0, 0, 5, 5)}, PAINT_FILL, [](Path& p) { p.group.segmentCount = -3; })},
      {"segments without an array", path({Rect(0, 0, 5, 5)}, PAINT_FILL, [](Path& p) { p.group.segments = nullptr; })},
      {"more segments than allowed",
       path({Rect(0, 0, 5, 5)}, PAINT_FILL, [](Path& p) { p.group.segmentCount = 1 << 30; })},
      {"unknown paint code", path({Rect(0, 0, 5, 5)}, 42)},
      {"seven dashes", path({Rect(0, 0, 5, 5)}, PAINT_STROKE, [](Path& p) { p.group.paint.dashCount = 7; })},
      {"negative dash", path({Rect(0, 0, 5, 5)}, PAINT_STROKE, [](Path& p) {
         // The count has to take in the entry, or the negative length would lie outside the dash
         // pattern and be no damage.
         p.group.paint.dashCount = 2;
         p.group.paint.dashLengths[0] = -1;
       })},
      {"line width not a number",
       path({Rect(0, 0, 5, 5)}, PAINT_STROKE, [](Path& p) { p.group.paint.lineWidth = kNaN; })},
      {"null clip",
       [](CMetaquill& q) {
         Path p({Rect(0, 0, 5, 5)}, PAINT_FILL);
         std::vector<ClippingPathTD*> clips = {nullptr};
         return q.outPutGraphics(&p.group, clips);
       }},
      {"damaged clip",
       [](CMetaquill& q) {
         // The path is good and the curve in the clip has one point, so a false answer can only
         // come from the clip.
         Path p({Rect(0, 0, 5, 5)}, PAINT_FILL);
         Clip c({Seg(SEG_CURVETO, {1, 1})}, CLIP_NONZERO);
         std::vector<ClippingPathTD*> clips = {&c.clip};
         return q.outPutGraphics(&p.group, clips);
       }},
      {"null path",
       [](CMetaquill& q) {
         std::vector<ClippingPathTD*> none;
         return q.outPutGraphics(nullptr, none);
       }},
  };
  // One picture takes all the cases in turn, so a refusal must also leave it able to go on and to
  // close properly.
  CMetaquill q;
  Begin(q);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.draw(q));
  }
  EndWithOnlyTheGoodSquare(q);
}

// A PNG header claiming a size past the pixel cap, with no pixel data.
std::vector<uint8_t> HugePngHeader(uint32_t w, uint32_t h) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Appends one chunk: the body's length, the type, the body and a CRC, with numbers high byte
  // first, so a length of 13 is 00 00 00 0D. The length leaves out the type, while the CRC covers
  // type and body. The CRC is correct, so a reader has no reason to refuse the chunk for its
  // checksum before it gets to the size.
  auto chunk = [&out](const char* type, std::vector<uint8_t> body) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(body.size() >> (8 * i)));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    const uint32_t crc = uint32_t(crc32(0, typed.data(), uInt(typed.size())));
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(crc >> (8 * i)));
  };
  std::vector<uint8_t> ihdr;
  // Width and height go high byte first: 20000 is 0x4E20 and becomes 00 00 4E 20.
  for (uint32_t v : {w, h}) {
    for (int i = 3; i >= 0; --i) ihdr.push_back(uint8_t(v >> (8 * i)));
  }
  // Bit depth 8, colour type 6 (RGBA), then compression, filter and interlace 0. With the two
  // sizes this makes the 13 bytes an IHDR must have.
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IEND", {});
  return out;
}

TEST_F(PictureFile, DamagedImagesAreRefused) {
  const std::vector<uint32_t> px(4, 0xFF0000);
  std::vector<uint8_t> bmp = picfix::MakeBmp(24, false, 2, 2, px);
  // A 24-bit row of 2 pixels is 6 bytes padded to 8, so cutting 3 bytes takes the padding and one
  // byte of a real pixel.
  std::vector<uint8_t> truncated(bmp.begin(), bmp.end() - 3);
  std::vector<uint8_t> rle = picfix::MakeBmp(8, false, 2, 2, px);
  // Offset 30 is the low byte of the compression field: 14 bytes of file header, then 16 into the
  // info header. 1 means 8-bit run-length coding, which is why this BMP is made with 8 bits.
  rle[30] = 1;
  std::vector<uint8_t> jpeg = picfix::MakeJpeg(picfix::JpegKind::Jfif, 8, 8, 0x808080);
  std::vector<uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t state;
    MatrixTD m;
  };
  // Puts the image at (50, 50)-(90, 90): x runs from e to e + a, y from f - d to f. That is clear
  // of the good square, so an image taken by mistake would show in the rectangle.
  const MatrixTD place{40, 0, 0, 40, 50, 90};
  // The two PNG sizes strain the arithmetic as well as memory: 100000 x 30000 is 3,000,000,000
  // pixels, past a signed 32-bit integer, and 20000 x 20000 at four bytes a pixel is 1.6 billion
  // bytes.
  const std::vector<Case> cases = {
      {"garbage as a BMP", {'B', 'M', 1, 2, 3}, IMAGE_BITMAP, place},
      {"truncated BMP", truncated, IMAGE_BITMAP, place},
      {"run-length BMP", rle, IMAGE_BITMAP, place},
      {"truncated JPEG", cutJpeg, IMAGE_JPEG, place},
      {"garbage as a PNG", {0x89, 'P', 'N', 'G'}, IMAGE_PNG, place},
      {"PNG of 20000 x 20000 pixels", HugePngHeader(20000, 20000), IMAGE_PNG, place},
      {"mask PNG of 100000 x 30000 pixels", HugePngHeader(100000, 30000), IMAGE_MASK_PNG, place},
      {"unknown state", bmp, 9, place},
      {"no bytes", {}, IMAGE_BITMAP, place},
      {"placement not a number", bmp, IMAGE_BITMAP, MatrixTD{kNaN, 0, 0, 40, 50, 90}},
      {"placement too far", bmp, IMAGE_BITMAP, MatrixTD{40, 0, 0, 40, 3e9f, 90}},
  };
  CMetaquill q;
  Begin(q);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img(c.bytes, c.state, 2, 2, c.m);
    std::vector<ClippingPathTD*> none;
    EXPECT_FALSE(q.outPutImages(&img.image, none, 0));
  }
  std::vector<ClippingPathTD*> none;
  EXPECT_FALSE(q.outPutImages(nullptr, none, 0));
  EndWithOnlyTheGoodSquare(q);
}

TEST_F(PictureFile, DamagedTextsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(Text&)> spoil;
  };
  // Each case spoils one field of a good run whose text is 3 units in 6 bytes. A length of 3 ends
  // inside a unit; -2 is even, so a check for odd lengths alone would miss it.
  const std::vector<Case> cases = {
      {"odd byte length", [](Text& t) { t.run.text.length = 3; }},
      {"negative byte length", [](Text& t) { t.run.text.length = -2; }},
      {"text without bytes", [](Text& t) { t.run.text.data = nullptr; }},
      {"glyph ends without an array", [](Text& t) { t.run.trailingBlock = nullptr; }},
      {"negative glyph end count", [](Text& t) { t.run.glyphEndCount = -1; }},
      {"size not a number", [](Text& t) { t.run.item.fontSize = kNaN; }},
      {"size zero", [](Text& t) { t.run.item.fontSize = 0; }},
      {"origin too far", [](Text& t) { t.run.item.originX = 1e20f; }},
  };
  CMetaquill q;
  Begin(q);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so damage done by one does not carry over to the next.
    Text t(u"abc", 10, 50, 10, {15, 20, 25});
    c.spoil(t);
    EXPECT_FALSE(q.outPutText(&t.run));
  }
  EXPECT_FALSE(q.outPutText(nullptr));
  EndWithOnlyTheGoodSquare(q);
}

// These calls are valid but paint nothing, so they answer true, unlike the damaged ones, and still
// add no record and leave the rectangle alone.
TEST_F(PictureFile, NothingVisibleIsNoItem) {
  CMetaquill q;
  Begin(q);
  std::vector<ClippingPathTD*> none;
  for (int32_t code : {PAINT_NONE, PAINT_END, PAINT_CLIP, PAINT_CLIP_EVENODD}) {
    Path p({Rect(30, 30, 90, 90)}, code);
    EXPECT_TRUE(q.outPutGraphics(&p.group, none)) << code;
  }
  Path shading({}, PAINT_SHADING);  // a shading without a path carries nothing here
  EXPECT_TRUE(q.outPutGraphics(&shading.group, none));
  Path clippedAway({Rect(30, 30, 90, 90)}, PAINT_FILL);
  // A clip without segments lets nothing through. That differs from an empty clip list, which
  // means no clipping at all.
  Clip empty({}, CLIP_NONZERO);
  Clip elsewhere({Rect(0, 0, 5, 5)}, CLIP_NONZERO);
  for (Clip* c : {&empty, &elsewhere}) {
    std::vector<ClippingPathTD*> clips = {&c->clip};
    EXPECT_TRUE(q.outPutGraphics(&clippedAway.group, clips));
  }
  // Zero units with no glyph ends is a valid run, even though trailingBlock is null. In
  // DamagedTextsAreRefused the same null is damage because the end count is still 3.
  Text blank(u"", 30, 30, 10, {});
  EXPECT_TRUE(q.outPutText(&blank.run));
  EndWithOnlyTheGoodSquare(q);
}

TEST_F(PictureFile, ShortGlyphEndsShareTheRestOfTheAdvance) {
  CMetaquill q;
  ASSERT_TRUE(q.metaquillFile(WidePath(path_).c_str(), RectTD{0, 0, 100, 100}, nullptr));
  // Four units, two ends: the last two share what is left of the 40-point advance.
  Text t(u"abcd", 10, 50, 10, {15, 25});
  // Replaces the 15 the constructor worked out from the last end (25 - 10), so the run now reaches
  // to 10 + 40 = 50.
  t.run.item.advance = 40;
  ASSERT_TRUE(q.outPutText(&t.run));
  ASSERT_TRUE(q.closeEMFFile());
  std::ifstream in(path_, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  emfcheck::EmfFile emf;
  ASSERT_EQ(emfcheck::Parse(bytes, emf), "");
  // dx is in twentieths of a point. The ends 15 and 25 give steps of 5 and 10 points, so 100 and
  // 200. From 25 to 50 there are 25 points left, 12.5 for each of the last two units, so 250 and
  // 250.
  EXPECT_NE(emfcheck::Listing(emf).find("n 4 \"abcd\" dx 100 200 250 250"), std::string::npos)
      << emfcheck::Listing(emf);
  RectTD r;
  ASSERT_TRUE(q.getEmfRect(r));
  EXPECT_FLOAT_EQ(r.right, 50);
}

TEST_F(PictureFile, FileLifeCycle) {
  CMetaquill early;
  // Filled with non-zero values so that the check below shows a refused getEmfRect clearing its
  // output.
  RectTD r{1, 2, 3, 4};
  std::vector<ClippingPathTD*> none;
  Path p({Rect(0, 0, 5, 5)}, PAINT_FILL);
  EXPECT_FALSE(early.outPutGraphics(&p.group, none));
  EXPECT_FALSE(early.closeEMFFile());
  EXPECT_FALSE(early.getEmfRect(r));
  EXPECT_FLOAT_EQ(r.right, 0);

  // A symbolic link at the path is refused and its target kept.
  const std::string target = dir_ + "/target", link = dir_ + "/link.emf";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // link is tried.
  std::ofstream(target) << "keep";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  CMetaquill viaLink;
  EXPECT_FALSE(viaLink.metaquillFile(WidePath(link).c_str(), RectTD{0, 0, 10, 10}, u"x"));
  std::ifstream kept(target);
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "keep");

  CMetaquill missingFolder;
  EXPECT_FALSE(missingFolder.metaquillFile(WidePath(dir_ + "/no/such.emf").c_str(), RectTD{0, 0, 10, 10}, u"x"));

  CMetaquill twice;
  // The second open is refused without harm to the first: closing still succeeds once. After that,
  // drawing and closing answer false, but the rectangle can still be asked for.
  ASSERT_TRUE(twice.metaquillFile(WidePath(path_).c_str(), RectTD{0, 0, 10, 10}, u"x"));
  EXPECT_FALSE(twice.metaquillFile(WidePath(path_).c_str(), RectTD{0, 0, 10, 10}, u"x"));
  ASSERT_TRUE(twice.closeEMFFile());
  EXPECT_FALSE(twice.closeEMFFile());
  EXPECT_FALSE(twice.outPutGraphics(&p.group, none));
  EXPECT_TRUE(twice.getEmfRect(r));
  EXPECT_FLOAT_EQ(r.right, 0);  // nothing drawn
}

// A measured picture answers every call as a file would and gives the same
// box, without making a file.
TEST_F(PictureFile, AMeasuredPictureAnswersAsAFileWould) {
  const std::vector<uint32_t> px(4, 0xFF0000);
  const std::vector<uint8_t> bmp = picfix::MakeBmp(24, false, 2, 2, px);
  const std::vector<uint8_t> jpeg = picfix::MakeJpeg(picfix::JpegKind::Jfif, 8, 8, 0x808080);
  const std::vector<uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + jpeg.size() / 2);
  // Cuts the image box 50 to 90 down to 55 to 70 across and leaves its height alone.
  Clip narrow({Rect(55, 0, 70, 100)}, CLIP_NONZERO);
  Clip elsewhere({Rect(0, 0, 5, 5)}, CLIP_NONZERO);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t state;
    MatrixTD m;
    Clip* clip;
  };
  // The turned JPEG has x = 60 - 20v and y = 70 - 30u for u and v from 0 to 1, so its box is (40,
  // 40)-(60, 70).
  const std::vector<Case> cases = {
      {"bitmap", bmp, IMAGE_BITMAP, MatrixTD{40, 0, 0, 40, 50, 90}, nullptr},
      {"clipped bitmap", bmp, IMAGE_BITMAP, MatrixTD{40, 0, 0, 40, 50, 90}, &narrow},
      {"turned JPEG", jpeg, IMAGE_JPEG, MatrixTD{0, 30, -20, 0, 60, 70}, nullptr},
      {"clipped away", bmp, IMAGE_BITMAP, MatrixTD{40, 0, 0, 40, 50, 90}, &elsewhere},
      {"truncated JPEG", cutJpeg, IMAGE_JPEG, MatrixTD{40, 0, 0, 40, 50, 90}, nullptr},
      {"no bytes", {}, IMAGE_BITMAP, MatrixTD{40, 0, 0, 40, 50, 90}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img(c.bytes, c.state, 2, 2, c.m);
    std::vector<ClippingPathTD*> clips;
    if (c.clip != nullptr) clips.push_back(&c.clip->clip);
    CMetaquill file, measured;
    ASSERT_TRUE(file.metaquillFile(WidePath(path_).c_str(), RectTD{0, 0, 100, 100}, u"sss"));
    ASSERT_TRUE(measured.metaquillMeasure(RectTD{0, 0, 100, 100}, u"sss"));
    // The file's own answer is the reference, so this holds for accepted and refused images alike.
    EXPECT_EQ(measured.outPutImages(&img.image, clips, 0), file.outPutImages(&img.image, clips, 0));
    EXPECT_EQ(measured.closeEMFFile(), file.closeEMFFile());
    RectTD a, b;
    EXPECT_EQ(measured.getEmfRect(a), file.getEmfRect(b));
    EXPECT_EQ(std::vector<float>({a.left, a.top, a.right, a.bottom}), std::vector<float>({b.left, b.top, b.right, b.bottom}));
    EXPECT_FALSE(measured.closeEMFFile());
    // Clears the path for the next case and for the check at the end that the folder is empty.
    fs::remove(path_);
  }
  // Damage past a JPEG's headers (a second frame header) shows only when it
  // is decoded: a measured picture, whose pixels nobody sees, takes it.
  std::vector<uint8_t> damaged = jpeg;
  // A JPEG ends with a two-byte end marker, so this goes in just before it and the headers at the
  // front stay as they were.
  damaged.insert(damaged.end() - 2, {0xFF, 0xC0, 0x00, 0x02});
  Image img(damaged, IMAGE_JPEG, 2, 2, MatrixTD{40, 0, 0, 40, 50, 90});
  std::vector<ClippingPathTD*> none;
  CMetaquill file, measured;
  ASSERT_TRUE(file.metaquillFile(WidePath(path_).c_str(), RectTD{0, 0, 100, 100}, u"sss"));
  ASSERT_TRUE(measured.metaquillMeasure(RectTD{0, 0, 100, 100}, u"sss"));
  EXPECT_FALSE(file.outPutImages(&img.image, none, 0));
  EXPECT_TRUE(measured.outPutImages(&img.image, none, 0));
  // With the drawn file gone, an empty folder proves that no measured picture left one behind.
  fs::remove(path_);
  EXPECT_TRUE(fs::is_empty(dir_));
  CMetaquill twice;
  ASSERT_TRUE(twice.metaquillMeasure(RectTD{0, 0, 10, 10}, nullptr));
  EXPECT_FALSE(twice.metaquillMeasure(RectTD{0, 0, 10, 10}, nullptr));
  CMetaquill hostile;
  EXPECT_FALSE(hostile.metaquillMeasure(RectTD{0, 0, kNaN, 10}, nullptr));
}

}  // namespace
