// EMF fixtures drawn from hand-built records: each must parse in the test
// reader, give the expected picture rectangle, and list the same records as
// its stored listing (listings/<name>.txt; TABULON_UPDATE_LISTINGS=1 rewrites
// them). With TABULON_EMF_FIXTURE_DIR set the files are also kept there, for
// the LibreOffice render check.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../picture_fixtures.h"
#include "emf_reader.h"
#include "metaquill/metaquill.h"
#include "metaquill_records.h"

namespace {

namespace fs = std::filesystem;
using namespace mqtest;

constexpr float kPageWidth = 200.0f, kPageHeight = 150.0f;

// A file that cannot be opened gives an empty vector, so a listing that is not stored yet fails
// the comparison in the test instead of stopping it.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// One picture to test. draw gets a picture that is already open and must not close it; it answers
// false as soon as one of its calls is refused.
struct Fixture {
  const char* name;
  std::function<bool(CMetaquill&)> draw;
  std::optional<RectTD> rect;  // expected picture rectangle, when pinned
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Fixture.
// Without it, failures would print the parameter as raw bytes.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

// Syncs first, so a caller may change the segment vector after building the Path and still pass
// matching counts and pointers.
bool Draw(CMetaquill& q, Path& p, std::vector<ClippingPathTD*> clips = {}) {
  p.Sync();
  return q.outPutGraphics(&p.group, clips);
}

// An 8 x 8 picture of four quadrants, rows top-down: red green / blue yellow.
std::vector<uint32_t> Quadrants() {
  std::vector<uint32_t> px;
  for (int y = 0; y < 8; ++y) {
    // Row y, column x lands at index 8y + x. For example x = 2, y = 5 is in the lower left quarter
    // and gives 0x0000FF.
    for (int x = 0; x < 8; ++x) px.push_back(y < 4 ? (x < 4 ? 0xFF0000 : 0x00FF00) : (x < 4 ? 0x0000FF : 0xFFFF00));
  }
  return px;
}
const std::vector<uint32_t> kQuadrants = Quadrants();

// Black in the top-left and bottom-right quadrants, white elsewhere.
std::vector<uint32_t> Checker() {
  std::vector<uint32_t> px;
  // Red and yellow, which lie on one diagonal, turn black; green and blue turn white.
  for (uint32_t c : kQuadrants) px.push_back(c == 0xFF0000 || c == 0xFFFF00 ? 0x000000 : 0xFFFFFF);
  return px;
}

std::vector<uint8_t> QuadrantRgba() {
  std::vector<uint8_t> px;
  for (uint32_t c : kQuadrants) {
    // Splits 0xRRGGBB into bytes and adds full opacity: 0xFFFF00 becomes 255, 255, 0, 255.
    px.push_back(uint8_t(c >> 16));
    px.push_back(uint8_t(c >> 8));
    px.push_back(uint8_t(c));
    px.push_back(255);
  }
  return px;
}

// An image placed at (20, 30)-(100, 90) unless a matrix is given.
bool DrawImage(CMetaquill& q, std::vector<uint8_t> data, int32_t state, int w, int h,
               MatrixTD m = MatrixTD{80, 0, 0, 60, 20, 90}, std::vector<ClippingPathTD*> clips = {}) {
  // The default matrix gives x from 20 to 20 + 80 and y from 90 - 60 to 90. The fill colour is set
  // for every image, but image_mask is the fixture that paints with it.
  Image img(std::move(data), state, w, h, m);
  img.image.fillColor = Rgb(0.0f, 0.5f, 0.0f);
  return q.outPutImages(&img.image, clips, 0);
}

// Each name serves as file name, listing name and test name, so it must be unique and hold only
// letters, digits and underscores. A new entry also needs its stored listing. The lambdas build
// their records locally, because they are needed only while the draw calls run.
std::vector<Fixture> Fixtures() {
  std::vector<Fixture> f;
  f.push_back({"empty", [](CMetaquill&) { return true; }, RectTD{0, 0, 0, 0}});
  f.push_back({"stroke_rect",
               [](CMetaquill& q) {
                 Path p({Rect(10, 20, 110, 70)}, PAINT_STROKE);
                 p.group.paint.lineWidth = 2.0f;
                 return Draw(q, p);
               },
               RectTD{9, 19, 111, 71}});
  f.push_back({"stroke_rect_clipped",
               [](CMetaquill& q) {
                 // The line width is added before clipping: 9, 19, 111, 71 cut by the clip gives
                 // 9, 19, 50, 50. The other way round the right edge would be 51.
                 Path p({Rect(10, 20, 110, 70)}, PAINT_STROKE);
                 p.group.paint.lineWidth = 2.0f;
                 Clip c({Rect(0, 0, 50, 50)}, CLIP_NONZERO);
                 return Draw(q, p, {&c.clip});
               },
               RectTD{9, 19, 50, 50}});
  f.push_back({"stroke_dash",
               [](CMetaquill& q) {
                 Path p({Move(20, 20), Line(120, 20), Line(120, 80), Line(40, 110)}, PAINT_STROKE);
                 PathPaintTD& s = p.group.paint;
                 s.lineWidth = 4.0f;
                 s.lineCap = 1;   // round
                 s.lineJoin = 2;  // bevel
                 s.miterLimit = 4.0f;
                 s.dashCount = 2;
                 // Dashes of 12 with gaps of 6. The phase starts the pattern 3 points in, so the
                 // first dash drawn is 9 long.
                 s.dashLengths[0] = 12.0f;
                 s.dashLengths[1] = 6.0f;
                 s.dashPhase = 3.0f;
                 s.strokeColor = Rgb(0, 0, 1);
                 return Draw(q, p);
               },
               RectTD{18, 18, 122, 112}});
  f.push_back({"fills",
               [](CMetaquill& q) {
                 // A square and a five-pointed star: nonzero fills the star's
                 // centre, even-odd leaves it empty.
                 std::vector<PathSegmentTD> star = {Move(100, 20), Line(124, 90), Line(62, 46), Line(138, 46),
                                                    Line(76, 90), Close()};
                 Path square({Rect(10, 10, 60, 60)}, PAINT_FILL);
                 square.group.paint.fillColor = Rgb(1, 0, 0);
                 Path nonzero(star, PAINT_FILL);
                 nonzero.group.paint.fillColor = Rgb(0, 0.6f, 0);
                 // Moving x0 is enough, because moves and lines keep their one point in x0, y0 and
                 // the closing segment has none. The nonzero star holds its own copy and stays
                 // where it is. The moved star reaches 138 + 60 = 198, the right edge expected
                 // below.
                 for (auto& s : star) s.x0 += 60;
                 Path evenOdd(star, PAINT_FILL_EVENODD);
                 evenOdd.group.paint.fillColor = Rgb(0, 0, 0.8f);
                 return Draw(q, square) && Draw(q, nonzero) && Draw(q, evenOdd);
               },
               RectTD{10, 10, 198, 90}});
  f.push_back({"fill_stroke",
               [](CMetaquill& q) {
                 // The box reaches 1.5 beyond its path, to 18.5 and 71.5; the triangle reaches 1
                 // beyond its own, to 171. The expected rectangle is the union of the two and adds
                 // nothing more for the triangle's pointed joins.
                 Path box({Rect(20, 20, 80, 70)}, PAINT_FILL_STROKE);
                 box.group.paint.lineWidth = 3.0f;
                 box.group.paint.fillColor = Rgb(1, 1, 0);
                 Path triangle({Move(110, 70), Line(170, 70), Line(140, 20)}, PAINT_CLOSE_FILL_STROKE);
                 triangle.group.paint.fillColor = Rgb(0, 1, 1);
                 triangle.group.paint.lineWidth = 2.0f;
                 triangle.group.paint.lineJoin = 0;
                 triangle.group.paint.miterLimit = 2.5f;
                 return Draw(q, box) && Draw(q, triangle);
               },
               RectTD{18.5f, 18.5f, 171, 71.5f}});
  f.push_back({"curves",
               [](CMetaquill& q) {
                 // The rectangle is taken from the control points, not from the curve itself. The
                 // first curve rises only to y = 40, yet the expected top is 19: its control
                 // points at 20 less half the line width.
                 Path p({Move(20, 100), Seg(SEG_CURVETO, {40, 20, 80, 20, 100, 100}),
                         Seg(SEG_CURVE_V, {120, 140, 150, 100}), Seg(SEG_CURVE_Y, {160, 60, 190, 100})},
                        PAINT_STROKE);
                 p.group.paint.lineWidth = 2.0f;
                 return Draw(q, p);
               },
               RectTD{19, 19, 191, 141}});
  f.push_back({"clip_evenodd",
               [](CMetaquill& q) {
                 // A frame: the outer square minus the inner one.
                 Clip frame({Move(20, 20), Line(120, 20), Line(120, 120), Line(20, 120), Close(), Move(50, 50),
                             Line(90, 50), Line(90, 90), Line(50, 90), Close()},
                            CLIP_EVENODD);
                 // The clip's outer box, 20 to 120, meets the square at 20 to 100. The hole in the
                 // frame does not shrink the rectangle.
                 Path p({Rect(0, 0, 100, 100)}, PAINT_FILL);
                 p.group.paint.fillColor = Rgb(0.8f, 0, 0.8f);
                 return Draw(q, p, {&frame.clip});
               },
               RectTD{20, 20, 100, 100}});
  f.push_back({"text",
               [](CMetaquill& q) {
                 Text plain(u"Total 123", 20, 40, 12, {27.33f, 34, 37.33f, 44, 46.67f, 50, 56.67f, 63.33f, 70});
                 // The six zeros are placeholders for the ends set below. The constructor has
                 // already stored the count and a pointer into the vector, so the new list must
                 // also have six values: it then fits the same memory and both stay right.
                 Text turned(u"Upward", 150, 130, 10, {0, 0, 0, 0, 0, 0});
                 // Turned 90 degrees: the text runs up the page, its ends along y.
                 turned.run.item.textMatrix = MatrixTD{0, 1, -1, 0, 150, 130};
                 turned.ends = {122.78f, 117.22f, 110, 104.44f, 101.11f, 95.56f};
                 // The constructor's value came from the placeholders. The run goes from y = 130
                 // up to 95.56, which is 34.44 long.
                 turned.run.item.advance = 34.44f;
                 Text bold(u"Bold", 20, 80, 14, {30.11f, 38.66f, 42.55f, 51.1f});
                 // Six capitals and a plus sign are how PDF marks the name of an embedded font
                 // subset.
                 bold.SetFace(u"ABCDEF+Arial");
                 bold.run.item.style = 0x3;
                 bold.run.item.fillColor = Rgb(1, 0, 0);
                 Text down(u"ABC", 100, 20, 10, {30, 40, 50});
                 down.run.item.vertical = 1;
                 // The constructor had measured from x, 50 - 100, as vertical was not yet set.
                 // Going down the page the run starts at y = 20 and ends at 50, so 30.
                 down.run.item.advance = 30;
                 return q.outPutText(&plain.run) && q.outPutText(&turned.run) && q.outPutText(&bold.run) &&
                        q.outPutText(&down.run);
               },
               RectTD{20, 20, 150, 130}});
  f.push_back({"image_bmp1",
               [](CMetaquill& q) {
                 // One bit per pixel allows only two colours, hence Checker here in place of the
                 // four quadrants.
                 return DrawImage(q, picfix::MakeBmp(1, false, 8, 8, Checker()), IMAGE_BITMAP, 8, 8);
               },
               RectTD{20, 30, 100, 90}});
  f.push_back({"image_bmp4",
               [](CMetaquill& q) { return DrawImage(q, picfix::MakeBmp(4, false, 8, 8, kQuadrants), IMAGE_BITMAP, 8, 8); },
               RectTD{20, 30, 100, 90}});
  f.push_back({"image_bmp8",
               [](CMetaquill& q) { return DrawImage(q, picfix::MakeBmp(8, true, 8, 8, kQuadrants), IMAGE_BITMAP, 8, 8); },
               RectTD{20, 30, 100, 90}});
  f.push_back({"image_bmp24",
               [](CMetaquill& q) { return DrawImage(q, picfix::MakeBmp(24, false, 8, 8, kQuadrants), IMAGE_BITMAP, 8, 8); },
               RectTD{20, 30, 100, 90}});
  f.push_back({"image_jpeg",
               [](CMetaquill& q) {
                 // 16 x 16 pixels give the same rectangle as 8 x 8, since it follows from the
                 // matrix and not from the pixel count.
                 return DrawImage(q, picfix::MakeJpeg(picfix::JpegKind::Jfif, 16, 16, 0x2040C0), IMAGE_JPEG, 16, 16);
               },
               RectTD{20, 30, 100, 90}});
  f.push_back({"image_png",
               [](CMetaquill& q) { return DrawImage(q, picfix::MakePng(8, 8, QuadrantRgba()), IMAGE_PNG, 8, 8); },
               RectTD{20, 30, 100, 90}});
  f.push_back({"image_mask",
               [](CMetaquill& q) {
                 // Opaque in the top-left and bottom-right quadrants: painted
                 // there in the fill colour.
                 std::vector<uint8_t> px;
                 for (uint32_t c : Checker()) {
                   // The black pixels of Checker, value 0, become opaque and the white ones fully
                   // transparent.
                   const uint8_t opaque = c == 0 ? 255 : 0;
                   px.insert(px.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), opaque});
                 }
                 return DrawImage(q, picfix::MakePng(8, 8, px), IMAGE_MASK_PNG, 8, 8);
               },
               RectTD{20, 30, 100, 90}});
  f.push_back({"image_skewed",
               [](CMetaquill& q) {
                 // The box takes in all four corners: x from 20 to 20 + 80 + 20 = 120, y from 100
                 // - 10 - 60 = 30 to 100.
                 return DrawImage(q, picfix::MakeBmp(24, false, 8, 8, kQuadrants), IMAGE_BITMAP, 8, 8,
                                  MatrixTD{80, 10, 20, 60, 20, 100});
               },
               RectTD{20, 30, 120, 100}});
  // A negative a mirrors the image: x runs from e = 100 back to 20, so the box is the usual one.
  f.push_back({"image_flipped",
               [](CMetaquill& q) {
                 return DrawImage(q, picfix::MakeBmp(24, false, 8, 8, kQuadrants), IMAGE_BITMAP, 8, 8,
                                  MatrixTD{-80, 0, 0, 60, 100, 90});
               },
               RectTD{20, 30, 100, 90}});
  // With d = -60 and f = 30, y runs from 30 to 90, again the usual box.
  f.push_back({"image_reversed_rows",
               [](CMetaquill& q) {
                 // Drawn with reversed rows (vertical scale below 0): the
                 // library's bytes already hold the rows in page order.
                 return DrawImage(q, picfix::MakeBmp(24, false, 8, 8, kQuadrants), IMAGE_BITMAP, 8, 8,
                                  MatrixTD{80, 0, 0, -60, 20, 30});
               },
               RectTD{20, 30, 100, 90}});
  f.push_back({"image_clipped",
               [](CMetaquill& q) {
                 // The image box 20, 30, 100, 90 cut by the clip leaves 40, 40, 80, 90; the bottom
                 // comes from the image, the other edges from the clip.
                 Clip c({Rect(40, 40, 80, 120)}, CLIP_NONZERO);
                 return DrawImage(q, picfix::MakeBmp(24, false, 8, 8, kQuadrants), IMAGE_BITMAP, 8, 8,
                                  MatrixTD{80, 0, 0, 60, 20, 90}, {&c.clip});
               },
               RectTD{40, 40, 80, 90}});
  return f;
}

// Built on the source folder given at compile time, so the test finds its listings from any
// working directory.
std::string ListingPath(const std::string& name) {
  return std::string(TABULON_SOURCE_DIR) + "/tests/platform/metaquill/listings/" + name + ".txt";
}

class MetaquillFixture : public testing::TestWithParam<Fixture> {};

TEST_P(MetaquillFixture, ParsesWithItsRectangleAndStoredListing) {
  const Fixture& fx = GetParam();
  char dirTemplate[] = "/tmp/metaquill_XXXXXX";
  ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
  const std::string path = std::string(dirTemplate) + "/" + fx.name + ".emf";
  {
    // The block ends the writer's life before the file is read back, so the checks below see only
    // what is on disk.
    CMetaquill q;
    ASSERT_TRUE(q.metaquillFile(Wide(path).c_str(), RectTD{0, 0, kPageWidth, kPageHeight}, Wide(fx.name).c_str()));
    ASSERT_TRUE(fx.draw(q));
    ASSERT_TRUE(q.closeEMFFile());
    RectTD r;
    ASSERT_TRUE(q.getEmfRect(r));
    if (fx.rect) {
      EXPECT_NEAR(r.left, fx.rect->left, 0.01);
      EXPECT_NEAR(r.top, fx.rect->top, 0.01);
      EXPECT_NEAR(r.right, fx.rect->right, 0.01);
      EXPECT_NEAR(r.bottom, fx.rect->bottom, 0.01);
    }
  }
  const std::vector<uint8_t> bytes = ReadAll(path);
  emfcheck::EmfFile emf;
  ASSERT_EQ(emfcheck::Parse(bytes, emf), "");
  EXPECT_EQ(emf.frame[2], 7056);  // 200 points in 0.01 mm
  // 150 x 2540 / 72 is 5291.67 and 200 x 2540 / 72 is 7055.56; both are stored as the next whole
  // number.
  EXPECT_EQ(emf.frame[3], 5292);
  // The stored description counts its closing zero, so one is added to the expected name.
  EXPECT_EQ(emf.description, Wide(fx.name) + u'\0');

  // The copy must be made before the folder is removed below. copy_file does not create the target
  // folder, so it has to exist; files of an earlier run are replaced.
  if (const char* keep = std::getenv("TABULON_EMF_FIXTURE_DIR")) {
    fs::copy_file(path, fs::path(keep) / (std::string(fx.name) + ".emf"), fs::copy_options::overwrite_existing);
  }
  const std::string listing = emfcheck::Listing(emf);
  // Any value switches this on, even an empty one or 0. The listing is then written and not
  // compared, so it takes a second run without the variable to check it.
  if (std::getenv("TABULON_UPDATE_LISTINGS") != nullptr) {
    std::ofstream(ListingPath(fx.name), std::ios::binary) << listing;
  } else {
    const std::vector<uint8_t> stored = ReadAll(ListingPath(fx.name));
    EXPECT_EQ(std::string(stored.begin(), stored.end()), listing)
        << "listing of " << fx.name << " differs; TABULON_UPDATE_LISTINGS=1 rewrites it";
  }
  fs::remove_all(dirTemplate);
}

// Uses the fixture's name as the last part of the test name, so a single picture can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Pictures, MetaquillFixture, testing::ValuesIn(Fixtures()),
                         [](const testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

}  // namespace
