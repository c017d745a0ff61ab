// DrawEmfPicture and ConvertImageFile: the converter's side of the picture
// writer and the image-file converter.

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "1_model/CPathShape.h"
#include "2_gate/CEmfPicture.h"
#include "2_gate/CUtility.h"
#include "2_gate/ConvertImageFile.h"
#include "platform/picture_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Draws small picture requests through DrawEmfPicture, or only measures them, and compares the
// returned box with the shapes put in; the last test runs ConvertImageFile on BMP and JPEG files.
// Each test works in its own fresh folder under /tmp, which TearDown removes with its contents.
// Drawing and TextCopy own the buffers, while the request's entries and text records only point
// into them, so these objects must outlive the DrawEmfPicture call. The failure cases check the
// answer and also how far the box had grown by then.
class PictureDir : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/cellark_pictures_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // An empty name gives the folder itself with a trailing slash, which is how a test asks whether
  // the folder is empty.
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

// Owns the records a request points to.
struct Drawing {
  // group.segments points into this vector, so a copied Drawing would still point at the segments
  // of the one it was copied from.
  std::vector<PathSegmentTD> segments;
  GraphicGroupTD group;

  Drawing(float x0, float y0, float x1, float y1, int32_t code) {
    PathSegmentTD rect;
    rect.type = SEG_RECT;
    rect.pointCount = 2;
    rect.x0 = x0;
    rect.y0 = y0;
    rect.x1 = x1;
    rect.y1 = y1;
    segments.push_back(rect);
    group.segmentCount = group.segmentCapacity = 1;
    // Taken after push_back, because growing the vector moves its storage and would leave an
    // earlier pointer dangling.
    group.segments = segments.data();
    group.paintCode = code;
    // A stroke of width 2 reaches 1 beyond each edge: a rectangle starting at x 10 is drawn from x
    // 9.
    group.paint.lineWidth = 2.0f;
  }
};

// The entry gets a bare pointer to a group that lives inside a Drawing. A null pointer is let
// through on purpose, for the case without a path record.
std::shared_ptr<CEmfGraphicEntry> Entry(GraphicGroupTD* g, std::vector<std::shared_ptr<ClippingPathTD>> clips = {}) {
  auto* e = new CEmfGraphicEntry;
  e->graphic = g;
  e->clips = std::move(clips);
  return std::shared_ptr<CEmfGraphicEntry>(e);
}

// A clip rectangle owned the way the request holds clips (record and array).
std::shared_ptr<ClippingPathTD> ClipRect(float x0, float y0, float x1, float y1) {
  // The record and its segment array are two separate allocations, hence ClippingPathDeleter in
  // place of the default deleter.
  auto* clip = new ClippingPathTD;
  clip->kind = CLIP_NONZERO;
  clip->segmentCount = clip->segmentCapacity = 1;
  clip->segments = new PathSegmentTD[1];
  clip->segments[0].type = SEG_RECT;
  clip->segments[0].pointCount = 2;
  clip->segments[0].x0 = x0;
  clip->segments[0].y0 = y0;
  clip->segments[0].x1 = x1;
  clip->segments[0].y1 = y1;
  return std::shared_ptr<ClippingPathTD>(clip, ClippingPathDeleter{});
}

// A text copy as the converter writes it; the test keeps its buffers.
struct TextCopy {
  std::u16string text;
  std::vector<float> ends;
  // Points into text and ends. A short text may be stored inside the string object itself, so a
  // TextCopy has to stay where it was built and not be copied or moved.
  TxtTD run;

  TextCopy(std::u16string t, float x, float y, std::vector<float> e) : text(std::move(t)), ends(std::move(e)) {
    // The length counts bytes, two for each UTF-16 unit: "Sum" gives 6.
    run.text.length = int32_t(text.size() * 2);
    run.text.data = reinterpret_cast<uint8_t*>(text.data());
    run.glyphEndCount = int32_t(ends.size());
    run.trailingBlock = ends.data();
    run.item.fontSize = 10.0f;
    run.item.originX = x;
    run.item.originY = y;
    // The glyph ends are page positions, not widths. "Sum" starting at 120 with its last end at
    // 140 advances by 20.
    run.item.advance = ends.empty() ? 0.0f : ends.back() - x;
  }
};

// Texts are held by shared pointers whose deleter frees the record only;
// the test's TextCopy keeps the buffers.
std::shared_ptr<TxtTD> Held(const TextCopy& t) { return std::shared_ptr<TxtTD>(new TxtTD(t.run)); }

// Reads four bytes as a little-endian word. A file that is missing or too short gives 0, which
// then fails the comparison without reading past the buffer.
uint32_t HeaderWord(const std::string& path, size_t offset) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < offset + 4) return 0;
  return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 |
         uint32_t(b[offset + 3]) << 24;
}

TEST_F(PictureDir, DrawsAndAnswersTheBoxOfWhatWasDrawn) {
  Drawing stroked(10, 20, 110, 70, PAINT_STROKE);
  Drawing clipped(10, 20, 110, 70, PAINT_STROKE);
  TextCopy text(u"Sum", 120, 100, {126, 132, 140});
  CEmfPictureRequest request;
  request.filePath = Path("picture.emf");
  request.description = request.filePath;
  request.graphics = {Entry(&stroked.group), Entry(&clipped.group, {ClipRect(0, 0, 50, 50)})};
  request.texts = {Held(text)};
  float width = 600, height = 800;
  ASSERT_TRUE(DrawEmfPicture(request, width, height));
  // The stroke gives 9 and 19, one less than the rectangle's 10 and 20. The right edge is the
  // text's last glyph end, 140, and the bottom is the text's origin at 100, both beyond the
  // stroke's 111 and 71. The clipped copy adds nothing outside that.
  EXPECT_FLOAT_EQ(request.rect.left, 9);
  EXPECT_FLOAT_EQ(request.rect.top, 19);
  EXPECT_FLOAT_EQ(request.rect.right, 140);
  EXPECT_FLOAT_EQ(request.rect.bottom, 100);
  // In an EMF header the signature stands at byte 40 and the size of the whole file at byte 48, so
  // the second check shows that the header was completed after the last record.
  EXPECT_EQ(HeaderWord(request.filePath, 40), 0x464D4520u);
  EXPECT_EQ(HeaderWord(request.filePath, 48), fs::file_size(request.filePath));
}

TEST_F(PictureDir, WithoutAPathThePictureIsMeasuredAlike) {
  // The same drawing into a file and only measured: same answer, same box,
  // and the measured one leaves nothing in the folder.
  Drawing stroked(10, 20, 110, 70, PAINT_STROKE);
  TextCopy text(u"Sum", 120, 100, {126, 132, 140});
  CEmfPictureRequest toFile;
  toFile.filePath = Path("drawn.emf");
  toFile.description = toFile.filePath;
  toFile.graphics = {Entry(&stroked.group, {ClipRect(0, 0, 50, 50)})};
  toFile.texts = {Held(text)};
  // Copied before either request is drawn, so the measured box cannot be inherited from the drawn
  // one.
  CEmfPictureRequest measured = toFile;
  measured.filePath.clear();
  float width = 600, height = 800;
  ASSERT_TRUE(DrawEmfPicture(toFile, width, height));
  // The drawn file has to go first; otherwise the check for an empty folder at the end would find
  // it.
  ASSERT_TRUE(fs::remove(toFile.filePath));
  ASSERT_TRUE(DrawEmfPicture(measured, width, height));
  EXPECT_FLOAT_EQ(measured.rect.left, toFile.rect.left);
  EXPECT_FLOAT_EQ(measured.rect.top, toFile.rect.top);
  EXPECT_FLOAT_EQ(measured.rect.right, toFile.rect.right);
  EXPECT_FLOAT_EQ(measured.rect.bottom, toFile.rect.bottom);
  EXPECT_TRUE(fs::is_empty(Path("")));
}

TEST_F(PictureDir, RectangleIsThePageUntilDrawn) {
  // The file cannot be made: nothing is drawn and the rectangle stays the
  // page's, a width below 0.01 taken as 0.
  CEmfPictureRequest request;
  request.filePath = Path("no/such/folder.emf");
  // Starts with values that are not the page's, so the checks below show that the call replaced
  // them even though it failed.
  request.rect = RectTD{5, 5, 5, 5};
  float width = 0.004f, height = 300;
  EXPECT_FALSE(DrawEmfPicture(request, width, height));
  EXPECT_FLOAT_EQ(request.rect.left, 0);
  EXPECT_FLOAT_EQ(request.rect.top, 0);
  EXPECT_FLOAT_EQ(request.rect.right, 0);
  EXPECT_FLOAT_EQ(request.rect.bottom, 300);

  // Nothing to draw: a good empty picture with an empty rectangle.
  CEmfPictureRequest empty;
  empty.filePath = Path("empty.emf");
  // The same page height of 300 is passed here, yet the bottom comes back as 0: after a successful
  // call the rectangle is the drawn box, not the page.
  EXPECT_TRUE(DrawEmfPicture(empty, width, height));
  EXPECT_FLOAT_EQ(empty.rect.right, 0);
  EXPECT_FLOAT_EQ(empty.rect.bottom, 0);
}

TEST_F(PictureDir, AnyFailedCallSpoilsThePicture) {
  Drawing good(10, 10, 20, 20, PAINT_FILL);
  Drawing damaged(10, 10, 20, 20, PAINT_FILL);
  // The rectangles drawn with success have a point count of 2; 7 makes this path fail.
  damaged.segments[0].pointCount = 7;
  TextCopy text(u"ok", 30, 40, {35, 40});
  TextCopy badText(u"no", 30, 40, {35, 40});
  // Three bytes are one and a half UTF-16 units, so the length cannot describe a text.
  badText.run.text.length = 3;

  struct Case {
    const char* name;
    std::vector<std::shared_ptr<CEmfGraphicEntry>> graphics;
    std::vector<std::shared_ptr<TxtTD>> texts;
    float right;  // what was still drawn
  };
  // The right edge tells what was reached. In the first case the text still extends the box from
  // 20 to 40. In the second the good text after the bad one is not drawn, so it stays at 20, the
  // edge of the filled rectangle. In the third nothing is drawn.
  const std::vector<Case> cases = {
      // A failed path followed by a text that succeeds is still a failure;
      // the texts are drawn whether or not the paths ended early.
      {"failed path, good text", {Entry(&good.group), Entry(&damaged.group)}, {Held(text)}, 40},
      {"good path, failed text", {Entry(&good.group)}, {Held(badText), Held(text)}, 20},
      {"no path record", {Entry(nullptr)}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEmfPictureRequest request;
    request.filePath = Path("spoilt.emf");
    request.graphics = c.graphics;
    request.texts = c.texts;
    float width = 100, height = 100;
    EXPECT_FALSE(DrawEmfPicture(request, width, height));
    EXPECT_FLOAT_EQ(request.rect.right, c.right);
  }
}

TEST_F(PictureDir, AFailedCloseSpoilsThePicture) {
  Drawing good(10, 10, 20, 20, PAINT_FILL);
  auto request = [&](const std::string& name) {
    CEmfPictureRequest r;
    r.filePath = Path(name);
    r.graphics = {Entry(&good.group)};
    return r;
  };
  float width = 100, height = 100;
  CEmfPictureRequest first = request("whole.emf");
  ASSERT_TRUE(DrawEmfPicture(first, width, height));
  // The full size has to be measured first, since the limit below is derived from it.
  const uintmax_t whole = fs::file_size(first.filePath);

  // The same picture with room for everything but its last record.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with an error that the drawing code can report.
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // Only the soft limit is lowered. The hard limit stays, so the saved values can be put back
  // without privileges.
  limited.rlim_cur = rlim_t(whole - 20);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  CEmfPictureRequest second = request("cut.emf");
  // The answer is kept and checked only after limit and signal handler are restored, so that
  // nothing the check prints is subject to the limit.
  const bool answer = DrawEmfPicture(second, width, height);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_FALSE(answer);
}

TEST_F(PictureDir, ConvertImageFile) {
  const std::string bmp = Path("in.bmp"), png = Path("out.png");
  const std::vector<uint8_t> bytes = picfix::MakeBmp(8, false, 2, 3, std::vector<uint32_t>(6, 0x102030));
  // The stream is a temporary that closes at the end of the statement, so the bytes are on file
  // before the conversion opens it.
  std::ofstream(bmp, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ConvertImageFile(bmp, png, 270, 0, 2);
  // A PNG signature alone is 8 bytes, so more than that means something was written after it.
  EXPECT_GT(fs::file_size(png), 8u);

  const std::string exif = Path("in.jpeg"), jpg = Path("out.jpg");
  const std::vector<uint8_t> jpeg = picfix::MakeJpeg(picfix::JpegKind::ExifOnly, 16, 8, 0x808080);
  std::ofstream(exif, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  // Checks the input first: without this, the JFIF answer for the output would not prove that the
  // conversion made the difference.
  EXPECT_FALSE(IsJfifJpeg(exif));
  ConvertImageFile(exif, jpg, 0, 4, 4);
  EXPECT_TRUE(IsJfifJpeg(jpg));

  struct Case {
    const char* name;
    std::string source;
    int rotation, from, to;
  };
  // The calls that succeed use 0 to 2 and 4 to 4. Each case here changes one thing about such a
  // call: the codes, the content, the file's presence or the angle.
  const Case failures[] = {
      {"unknown codes", bmp, 0, 1, 3},
      {"a JPEG read as a BMP", exif, 0, 0, 2},
      {"a missing file", Path("missing.bmp"), 0, 0, 2},
      {"a rotation of 30 degrees", bmp, 30, 0, 2},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.name);
    try {
      ConvertImageFile(c.source, Path("x.png"), c.rotation, c.from, c.to);
      ADD_FAILURE() << "no exception";
    } catch (const CErrException& e) {
      // The four kinds of failure reach the caller as the same code and unit, so a caller cannot
      // tell them apart by these.
      EXPECT_EQ(e.Code(), 8);
      EXPECT_EQ(e.Unit(), "CUtility");
    }
  }
}

}  // namespace
