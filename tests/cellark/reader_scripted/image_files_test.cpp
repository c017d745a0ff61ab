// Image items on scripted pages: image elements, their picture files, the
// EMF route, reuse by resource id, and that no file outlives the converter.

#include <signal.h>
#include <sys/resource.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "2_gate/CGRDXImage.h"
#include "2_gate/CUtility.h"
#include "platform/picture_fixtures.h"
#include "reader_util.h"
#include "sheetwright/writer_records.h"

namespace {

using reader::Hex;
using reader::Open;
namespace fs = std::filesystem;

// Feeds scripted pages with image items to the converter and checks which images are kept, their
// type and edges, and which files lie in the test's folder. The pictures are built in memory and
// passed as hex inside the script, so each test states its whole input. Open loads the script,
// ReadPageContent reads one page, and the results stay in the reader until ClearPage. Images with
// a resource id share their file across pages through the converter's map, which has to be handed
// to the reader and taken back around each page. The last two tests check the image element alone,
// without a converter.
class ImageFiles : public reader::TempDirTest {};

// A bitmap of one colour. The sizes are widened before multiplying so that the product is not
// computed as int.
std::string Bmp(int w, int h) {
  return Hex(picfix::MakeBmp(24, false, w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0x336699)));
}
// Four bytes for each pixel, all 200.
std::string Png(int w, int h) { return Hex(picfix::MakePng(w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4, 200))); }
// Always 16 x 8 pixels, which is why the scripts give JPEG items w=16 h=8.
std::string Jpeg(picfix::JpegKind kind) { return Hex(picfix::MakeJpeg(kind, 16, 8, 0x808080)); }

// Width and height of a PNG file.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Zeroed, so a missing or short file gives a size of 0 x 0 instead of stray memory.
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), 24);
  auto be = [&](int at) {
    return uint32_t(head[at]) << 24 | uint32_t(head[at + 1]) << 16 | uint32_t(head[at + 2]) << 8 | head[at + 3];
  };
  // The PNG signature takes 8 bytes, then the first chunk has 4 for its length and 4 for its type.
  // Width and height follow at 16 and 20, high byte first.
  return {be(16), be(20)};
}

std::string Extension(const std::string& path) { return fs::path(path).extension().string(); }

// Reads one page the way the conversion does: the document's image files
// go in before the page and come back after it.
void ReadPageWithImageFiles(CGRDXConverterImp& imp, int page) {
  // The reader takes the map before the page so that it can find files of earlier pages, and it
  // gives the map back so that the next page sees this page's files. Skipping either step would
  // break the reuse by resource id.
  CGRDXReader& r = imp.Reader();
  r.SetImageFileMap(imp.ImageFileMap());
  r.SetImageFileList(imp.ImageFileList());
  imp.ReadPageContent(page);
  r.GetImageFileMap(imp.ImageFileMap());
  r.GetImageFileList(imp.ImageFileList());
}

TEST_F(ImageFiles, OneResourceMakesOnePictureFile) {
  CGRDXConverterImp imp;
  const std::string png = Png(2, 2);
  Open(imp, "page\nimage state=3 res=7 x=10 y=10 w=2 h=2 hex=" + png + "\nimage state=3 res=7 x=50 y=50 w=2 h=2 hex=" +
                png + "\npage\nimage state=3 res=7 x=10 y=10 w=2 h=2 hex=" + png + "\n");
  CGRDXReader& r = imp.Reader();
  for (int page : {1, 2}) {
    ReadPageWithImageFiles(imp, page);
    // at() throws when id 7 was not mapped, so this also checks that the map came back from the
    // reader.
    for (const CGRDXImagePtr& image : r.Images()) EXPECT_EQ(image->fileName, imp.ImageFileMap().at(7));
    EXPECT_EQ(r.Images().size(), page == 1 ? 2u : 1u);
    r.ClearPage();
  }
  // Three image items on two pages, all with id 7, lead to one file and one entry for removal. The
  // list stays empty, since it takes only images without an id.
  EXPECT_EQ(FilesIn().size(), 1u);
  EXPECT_EQ(r.RemovalSet().size(), 1u);
  EXPECT_TRUE(imp.ImageFileList().empty());
}

TEST_F(ImageFiles, BitmapsBecomePngsTurnedAgainstThePage) {
  for (int rotate : {0, 90}) {
    SCOPED_TRACE(rotate);
    CGRDXConverterImp imp;
    Open(imp, "page rotate=" + std::to_string(rotate) + "\nimage state=1 x=100 y=100 w=2 h=3 hex=" + Bmp(2, 3) + "\n");
    imp.ReadPageContent(1);
    ASSERT_EQ(imp.Reader().Images().size(), 1u);
    const CGRDXImage& image = *imp.Reader().Images()[0];
    EXPECT_EQ(image.imageType, CGRDXImage::kPng);
    EXPECT_EQ(Extension(image.fileName), ".png");
    // Turned by 270 on a page of 90: the 2 x 3 bitmap lies 3 x 2.
    EXPECT_EQ(PngSize(image.fileName), rotate == 0 ? std::make_pair(2u, 3u) : std::make_pair(3u, 2u));
    // The bitmap's own file is only a step on the way to the PNG and must be gone once the page is
    // read.
    EXPECT_TRUE(FilesIn(".bmp").empty());
    // Images without a resource id are listed, not mapped.
    EXPECT_EQ(imp.Reader().Images().size(), 1u);
    std::vector<std::string> list;
    imp.Reader().GetImageFileList(list);
    EXPECT_EQ(list, std::vector<std::string>{image.fileName});
  }
}

TEST_F(ImageFiles, JpegsWithoutJfifAreReencoded) {
  struct Case {
    picfix::JpegKind kind;
    const char* extension;
  };
  // The extension shows the route taken: a JFIF file keeps its bytes as ".jpeg", while one with
  // only Exif data is encoded again into ".jpg".
  for (const Case& c : {Case{picfix::JpegKind::Jfif, ".jpeg"}, Case{picfix::JpegKind::ExifOnly, ".jpg"}}) {
    SCOPED_TRACE(c.extension);
    CGRDXConverterImp imp;
    Open(imp, "page\nimage state=2 res=3 x=100 y=100 w=16 h=8 hex=" + Jpeg(c.kind) + "\n");
    imp.ReadPageContent(1);
    ASSERT_EQ(imp.Reader().Images().size(), 1u);
    const CGRDXImage& image = *imp.Reader().Images()[0];
    EXPECT_EQ(image.imageType, CGRDXImage::kJpeg);
    EXPECT_EQ(Extension(image.fileName), c.extension);
    EXPECT_EQ(FilesIn().size(), 1u);  // a ".jpeg" replaced is gone
    EXPECT_TRUE(IsJfifJpeg(image.fileName));
  }
}

TEST_F(ImageFiles, ClippedImagesOnUnrotatedPagesAreDrawnAsEmf) {
  struct Case {
    const char* name;
    std::string image;
    int type;
  };
  // All three items have the same clip and matrix, so only the image's kind decides. Bitmaps and
  // JPEGs go the EMF way, a PNG stays a PNG.
  const Case cases[] = {
      {"bitmap", "state=1 hex=" + Bmp(4, 4), CGRDXImage::kEmf},
      {"jpeg", "state=2 hex=" + Jpeg(picfix::JpegKind::Jfif), CGRDXImage::kEmf},
      {"png", "state=3 hex=" + Png(4, 4), CGRDXImage::kPng},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGRDXConverterImp imp;
    // Four samples at a scale of 10 cover 40 points, and the matrix puts them at 100 to 140 in
    // both directions. The clip of 0 to 300 cuts nothing off, so the drawn box is the whole image.
    Open(imp, "page\nclip key=0 kind=1 segs=re,0,0,300,300\nimage x=100 y=100 w=4 h=4 sx=10 sy=10 matrix=40,0,0,40,100,140 clips=0 " +
                  c.image + "\n");
    imp.ReadPageContent(1);
    ASSERT_EQ(imp.Reader().Images().size(), 1u);
    const CGRDXImage& image = *imp.Reader().Images()[0];
    EXPECT_EQ(image.imageType, c.type);
    if (c.type == CGRDXImage::kEmf) {
      EXPECT_EQ(Extension(image.fileName), ".emf");
      // The drawn box becomes the image's edges.
      EXPECT_NEAR(image.left, 100.0f, 0.5f);
      EXPECT_NEAR(image.right, 140.0f, 0.5f);
      EXPECT_NEAR(image.top, 100.0f, 0.5f);
      EXPECT_NEAR(image.bottom, 140.0f, 0.5f);
    }
    // Only the final picture may remain; the source bytes of an image drawn as EMF must not lie
    // beside it.
    EXPECT_EQ(FilesIn().size(), 1u);
  }
}

TEST_F(ImageFiles, DegenerateEmfFallsBackToTheBytes) {
  CGRDXConverterImp imp;
  // Clipped like the bitmap that is drawn as EMF, but one sample at a scale of 0.4 is only 0.4
  // points wide, too narrow for that route.
  Open(imp, "page\nclip key=0 kind=1 segs=re,0,0,300,300\nimage state=1 x=100 y=100 w=1 h=10 sx=0.4 sy=1 matrix=0.4,0,0,10,100,110 clips=0 hex=" +
                Bmp(1, 10) + "\n");
  imp.ReadPageContent(1);
  ASSERT_EQ(imp.Reader().Images().size(), 1u);
  EXPECT_EQ(imp.Reader().Images()[0]->imageType, CGRDXImage::kPng);
  // The abandoned EMF must leave no file; the one file left is the PNG.
  EXPECT_TRUE(FilesIn(".emf").empty());
  EXPECT_EQ(FilesIn().size(), 1u);
}

TEST_F(ImageFiles, ImagesOffThePageOrUnwritableAreDropped) {
  CGRDXConverterImp imp;
  // The first image starts at x 700 on a page 600 wide. The second lies on the page, but its two
  // bytes are not a bitmap.
  Open(imp, "page box=0,0,600,800\nimage state=3 x=700 y=100 w=2 h=2 hex=" + Png(2, 2) +
                "\nimage state=1 x=10 y=10 w=2 h=2 hex=0011\n");
  imp.ReadPageContent(1);
  EXPECT_TRUE(imp.Reader().Images().empty());
  EXPECT_TRUE(FilesIn().empty());
}

TEST_F(ImageFiles, PictureCutShortDropsTheImageAndItsFile) {
  CGRDXConverterImp imp;
  // Noise does not compress: the PNG stays larger than the limit below.
  std::vector<uint8_t> rgba(64 * 64 * 4);
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed gives the same noise in each run. The
  // unsigned product wraps without harm, and the top byte is taken because the low bits of such a
  // generator repeat quickly.
  for (uint8_t& b : rgba) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
  const std::vector<uint8_t> png = picfix::MakePng(64, 64, rgba);
  // Without this the limit of 4096 bytes might cut nothing, and the test would check nothing.
  ASSERT_GT(png.size(), 4096u);
  Open(imp, "page\nimage state=3 res=4 x=10 y=10 w=64 h=64 hex=" + Hex(png) + "\n");
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring the signal turns the write beyond the limit into an error return; its default action
  // would end the test process.
  auto* previous = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  imp.ReadPageContent(1);
  // Limit and handler go back before any check, so that an early return cannot leave them set for
  // later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_TRUE(imp.Reader().Images().empty());
  EXPECT_TRUE(FilesIn().empty());
  std::map<int, std::string> map;
  imp.Reader().GetImageFileMap(map);
  // Id 4 must not be remembered, or a later page using it would be given the name of a file that
  // is gone.
  EXPECT_TRUE(map.empty());
}

TEST_F(ImageFiles, MaskPngsKeepTheirImage) {
  CGRDXConverterImp imp;
  // State 4 with a PNG behaves like state 3 as far as type and extension go.
  Open(imp, "page\nimage state=4 res=2 x=10 y=10 w=2 h=2 hex=" + Png(2, 2) + "\n");
  imp.ReadPageContent(1);
  ASSERT_EQ(imp.Reader().Images().size(), 1u);
  EXPECT_EQ(imp.Reader().Images()[0]->imageType, CGRDXImage::kPng);
  EXPECT_EQ(Extension(imp.Reader().Images()[0]->fileName), ".png");
}

TEST_F(ImageFiles, NoFileOutlivesTheConverter) {
  {
    // The inner block ends the converter's life, and its files have to vanish with it. The folder
    // is checked after the block, since the test's own cleanup would hide leftovers.
    CGRDXConverterImp imp;
    Open(imp, "page\nclip key=0 kind=1 segs=re,0,0,300,300\nimage state=1 x=100 y=100 w=4 h=4 sx=10 sy=10 matrix=40,0,0,40,100,140 clips=0 hex=" +
                  Bmp(4, 4) + "\nimage state=2 x=10 y=10 w=16 h=8 hex=" + Jpeg(picfix::JpegKind::ExifOnly) +
                  "\nimage state=3 res=5 x=10 y=10 w=2 h=2 hex=" + Png(2, 2) + "\n");
    imp.ReadPageContent(1);
    EXPECT_EQ(imp.Reader().Images().size(), 3u);
    // One file from each route: the EMF of the clipped bitmap, the JPEG encoded again and the PNG
    // with an id.
    EXPECT_EQ(FilesIn().size(), 3u);
  }
  EXPECT_TRUE(FilesIn().empty());
}

TEST_F(ImageFiles, WithoutPictureFilesImagesAreKeptAsWithThem) {
  struct Kept {
    float left, top, right, bottom;
    int type;
    // Compares the floats exactly. Both runs must compute the same edges, not just similar ones.
    bool operator==(const Kept&) const = default;
  };
  // Eight image items, five of them kept. The turned bitmap, the one of two bytes and the JPEG
  // with cut headers are dropped. The turn comes from g3=5 over w=10, a sine of 0.5.
  const std::string script =
      "page\nclip key=0 kind=1 segs=re,0,0,300,300\n"
      "image state=1 x=10 y=10 w=2 h=3 hex=" + Bmp(2, 3) + "\n"
      // Turned by 30 degrees: no PNG is made of it.
      "image state=1 x=100 y=200 w=10 h=20 g3=5 hex=" + Bmp(10, 20) + "\n"
      "image state=1 x=10 y=10 w=2 h=2 hex=0011\n"
      "image state=2 x=20 y=20 w=16 h=8 hex=" + Jpeg(picfix::JpegKind::ExifOnly) + "\n"
      "image state=2 x=20 y=20 w=16 h=8 hex=FFD8FFDB00\n"
      "image state=3 res=9 x=30 y=30 w=2 h=2 hex=" + Png(2, 2) + "\n"
      "image state=1 x=100 y=100 w=4 h=4 sx=10 sy=10 matrix=40,0,0,40,100,140 clips=0 hex=" + Bmp(4, 4) + "\n"
      "page\nimage state=3 res=9 x=50 y=50 w=2 h=2 hex=" + Png(2, 2) + "\n";
  // Indexed by the loop's bool: 0 holds the run without files, 1 the run with them.
  std::vector<Kept> kept[2];
  for (bool files : {true, false}) {
    SCOPED_TRACE(files ? "with files" : "without files");
    {
      CGRDXConverterImp imp;
      Open(imp, script);
      CGRDXReader& r = imp.Reader();
      r.SetPictureFilesNeeded(files);
      for (int page : {1, 2}) {
        ReadPageWithImageFiles(imp, page);
        for (const CGRDXImagePtr& image : r.Images()) {
          kept[files].push_back({image->left, image->top, image->right, image->bottom, image->imageType});
          // Without files even the clipped image's EMF is only measured.
          EXPECT_EQ(image->fileName.empty(), !files);
        }
        r.ClearPage();
      }
      // Five images but four files, because the PNG with id 9 on page 2 reuses the one from page
      // 1.
      EXPECT_EQ(FilesIn().size(), files ? 4u : 0u);
    }
    EXPECT_TRUE(FilesIn().empty());
  }
  // Pins the count first; two empty lists would also compare equal.
  EXPECT_EQ(kept[1].size(), 5u);
  EXPECT_EQ(kept[0], kept[1]);
}

// Without files a JPEG that is not JFIF is judged by its headers: one
// damaged after its scan (a second frame header) is kept, its picture never
// being shown; one whose headers are cut is dropped as with files.
TEST_F(ImageFiles, WithoutPictureFilesJpegsAreJudgedByTheirHeaders) {
  std::vector<uint8_t> damaged = picfix::MakeJpeg(picfix::JpegKind::ExifOnly, 16, 8, 0x808080);
  ASSERT_GE(damaged.size(), 2u);
  // Goes in before the last two bytes, the end-of-image marker. FF C0 opens a frame header, and
  // its length of 2 covers just the length field, so the headers before the scan stay intact.
  damaged.insert(damaged.end() - 2, {0xFF, 0xC0, 0x00, 0x02});
  const std::string script = "page\nimage state=2 x=20 y=20 w=16 h=8 hex=" + Hex(damaged) +
                             "\nimage state=2 x=40 y=20 w=16 h=8 hex=FFD8FFDB00\n";
  for (bool files : {true, false}) {
    SCOPED_TRACE(files ? "with files" : "without files");
    CGRDXConverterImp imp;
    Open(imp, script);
    imp.Reader().SetPictureFilesNeeded(files);
    imp.ReadPageContent(1);
    // With files both images go: the damaged one fails when it is encoded again. Without files
    // only the one with cut headers does.
    EXPECT_EQ(imp.Reader().Images().size(), files ? 0u : 1u);
  }
}

TEST(ImageElement, FillSheetImage) {
  CGRDXImage image;
  image.left = 10.0f;
  // Comes out as exactly 0.0 below, so the edges are rounded on the way into the drawing, while
  // 30.5 survives.
  image.top = 0.004f;
  image.right = 30.5f;
  image.bottom = 40.0f;
  image.fileName = "/tmp/xlImageABC.png";
  image.imageType = CGRDXImage::kPng;
  IXWCpp::CXWDrawing drawing;
  // Set to something other than the expected 0, to show that the call writes the field.
  drawing.kind = 2;
  ASSERT_TRUE(image.FillSheetImage(drawing));
  EXPECT_EQ(drawing.kind, 0);
  EXPECT_EQ(drawing.left, 10.0);
  EXPECT_EQ(drawing.top, 0.0);
  EXPECT_EQ(drawing.right, 30.5);
  EXPECT_EQ(drawing.bottom, 40.0);
  EXPECT_EQ(std::u16string(drawing.fileName.Text()), u"/tmp/xlImageABC.png");
  EXPECT_EQ(drawing.pictureType, 1);
  // The name's storage is not released by the drawing here, so the test frees it once the text has
  // been compared.
  drawing.fileName.pool.Free();
}

TEST(ImageElement, EdgesAndAngle) {
  struct Case {
    const char* name;
    int rotation;
    float x, y, w, h, g3, g4, sx, sy;
    int expectRotation;
    float left, right, bottom, top;
  };
  // The y of the record is the bottom edge when upright: 200 with 20 samples at scale 1 gives a
  // top of 180, and 10 samples at scale 2 reach from 100 to 120. On the page of 180 the negative
  // scales cancel out. For the turned image 5 / 10 is a sine of 0.5, so 30 degrees, stored as 360
  // - 30 = 330, and the box lies left of and below the point. A sine of 5 / 1 is impossible and
  // gives no angle.
  const Case cases[] = {
      {"upright", 0, 100, 200, 10, 20, 0, 0, 2, 1, 0, 100, 120, 200, 180},
      {"page of 180", 180, 100, 200, 10, 20, 0, 0, -2, -1, 180, 100, 120, 200, 180},
      {"turned 30 degrees", 0, 100, 200, 10, 20, 5, 0, 1, 1, 330, 90, 100, 220, 200},
      {"no divisor: no angle", 0, 100, 200, 0, 20, 5, 0, 1, 1, 0, 100, 100, 200, 180},
      {"sine beyond 1: no angle", 0, 100, 200, 1, 20, 5, 0, 1, 1, 0, 100, 101, 200, 180},
      {"flipped", 0, 100, 200, 10, 20, -1, -1, 2, -1, 0, 80, 100, 220, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImgTD record{};
    record.x = c.x;
    record.y = c.y;
    record.sampleWidth = c.w;
    record.sampleHeight = c.h;
    record.words[0] = c.g3;
    record.words[1] = c.g4;
    record.scaleX = c.sx;
    record.scaleY = c.sy;
    CGRDXImage image;
    // Set before loading, because it goes in as the page's rotation and comes out as the image's
    // own angle.
    image.rotation = c.rotation;
    image.LoadFromImgTD(record);
    EXPECT_EQ(image.rotation, c.expectRotation);
    EXPECT_FLOAT_EQ(image.left, c.left);
    EXPECT_FLOAT_EQ(image.right, c.right);
    EXPECT_FLOAT_EQ(image.bottom, c.bottom);
    EXPECT_FLOAT_EQ(image.top, c.top);
  }
}

}  // namespace
