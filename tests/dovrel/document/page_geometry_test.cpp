// Pdf_GetPaperInfo: boxes and rotation of a page, own or inherited, their
// defaults, and the one rule of the upright flag.

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "doc_test_util.h"
#include "document/doc_context.h"
#include "document/page_geometry.h"
#include "support/pdf_builder.h"

namespace {

using doctest::OpenedDoc;
using testkit::PdfBuilder;
using testkit::Ref;

// x0, y0, x1, y1 as delivered (boxes: left, top, right, bottom).
using Quad = std::vector<float>;

// Flattens the four edges so that one EXPECT_EQ compares them exactly and prints both boxes on a
// mismatch. Nothing is sorted here: a box stored upside down or mirrored stays visible as such to
// the tests.
Quad Of(const PdfRectTD& r) { return {r.llx, r.lly, r.urx, r.ury}; }

TEST(DocumentPageGeometry, UprightFlagFollowsTheNormalisedRotation) {
  struct Case {
    int32_t rotation;
    uint8_t upright;
  };
  // In this table only turns that normalise to 90 or 270 are not upright: 450 becomes 90 and -90
  // becomes 270, while 45 counts as upright. The extremes land off the quarter turns: INT_MAX
  // gives 127, INT_MIN 232 and INT_MIN + 8 gives 240.
  const Case cases[] = {{0, 1},     {90, 0},    {180, 1},   {270, 0},    {360, 1},     {450, 0},
                        {-90, 0},   {-180, 1},  {-270, 0},  {45, 1},     {INT_MAX, 1}, {INT_MIN, 1},
                        {INT_MIN + 8, 1}};
  for (const Case& c : cases) EXPECT_EQ(IsUprightRotation(c.rotation), c.upright) << c.rotation;
  // The C++ remainder keeps the sign of the dividend, so -90 % 360 is still -90; a whole turn has
  // to be added to reach 270.
  EXPECT_EQ(NormalizeRotation(-90), 270);
  EXPECT_EQ(NormalizeRotation(INT_MIN), 232);  // -2147483648 mod 360 = -128
}

// One page under a Pages root (and, with nodeKeys, under a middle node).
std::string OnePage(const std::string& rootKeys, const std::string& nodeKeys, const std::string& pageKeys,
                    bool middleNode) {
  // The references below are literal, so the order of the Object calls matters: catalog 1, root 2,
  // then the page as 3, or the middle node as 3 and the page as 4. Without a middle node, nodeKeys
  // is ignored.
  PdfBuilder b;
  b.Object("<< /Type /Catalog /Pages 2 0 R >>");
  if (middleNode) {
    b.Object("<< /Type /Pages /Kids [3 0 R] /Count 1 " + rootKeys + " >>");
    b.Object("<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 " + nodeKeys + " >>");
    b.Object("<< /Type /Page /Parent 3 0 R " + pageKeys + " >>");
  } else {
    b.Object("<< /Type /Pages /Kids [3 0 R] /Count 1 " + rootKeys + " >>");
    b.Object("<< /Type /Page /Parent 2 0 R " + pageKeys + " >>");
  }
  b.Root(Ref{1, 0});
  return b.Build();
}

TEST(DocumentPageGeometry, BoxesRotationAndDefaults) {
  struct Case {
    const char* name;
    std::string rootKeys, nodeKeys, pageKeys;
    bool middleNode;
    int32_t rotation;
    uint8_t upright;
    // pageBox is expected lower-left corner first, the other two top before bottom: /MediaBox [0 0
    // 612 792] is {0, 0, 612, 792} in the first and {0, 792, 612, 0} in the second.
    Quad pageBox, mediaBox, cropBox;
  };
  // The page box follows the CropBox, or the MediaBox where there is none. It comes out sorted,
  // with x and y exchanged on a quarter turn: /CropBox [10 20 490 680] at 90 degrees gives {20,
  // 10, 680, 490}. The other boxes ignore the rotation and keep a reversed x. An explicit /Rotate
  // 0 on the page still beats an inherited 90.
  const Case cases[] = {
      {"no MediaBox anywhere", "", "", "", false, 0, 1, {0, 0, 612, 792}, {0, 792, 612, 0}, {0, 792, 612, 0}},
      {"no MediaBox in a deeper tree", "", "", "", true, 0, 1, {0, 0, 612, 792}, {0, 792, 612, 0},
       {0, 792, 612, 0}},
      {"rotate 90", "", "", "/MediaBox [0 0 612 792] /Rotate 90", false, 90, 0, {0, 0, 792, 612},
       {0, 792, 612, 0}, {0, 792, 612, 0}},
      {"rotate 450 stays as read", "", "", "/MediaBox [0 0 612 792] /Rotate 450", false, 450, 0,
       {0, 0, 792, 612}, {0, 792, 612, 0}, {0, 792, 612, 0}},
      {"rotate -180", "", "", "/MediaBox [0 0 612 792] /Rotate -180", false, -180, 1, {0, 0, 612, 792},
       {0, 792, 612, 0}, {0, 792, 612, 0}},
      {"rotate through a reference", "", "", "/MediaBox [0 0 612 792] /Rotate 5 0 R", false, 270, 0,
       {0, 0, 792, 612}, {0, 792, 612, 0}, {0, 792, 612, 0}},
      {"box and rotation through chains of references", "", "", "/MediaBox 6 0 R /Rotate 8 0 R", false, 90, 0,
       {0, 0, 700, 500}, {0, 700, 500, 0}, {0, 700, 500, 0}},
      {"reversed y", "", "", "/MediaBox [0 792 612 0]", false, 0, 1, {0, 0, 612, 792}, {0, 792, 612, 0},
       {0, 792, 612, 0}},
      {"reversed x kept", "", "", "/MediaBox [612 0 0 792]", false, 0, 1, {0, 0, 612, 792},
       {612, 792, 0, 0}, {612, 792, 0, 0}},
      {"own CropBox", "", "", "/MediaBox [0 0 600 800] /CropBox [10 20 590 780]", false, 0, 1,
       {10, 20, 590, 780}, {0, 800, 600, 0}, {10, 780, 590, 20}},
      {"inherited from the root", "/MediaBox [0 0 500 700] /Rotate 90", "", "", false, 90, 0, {0, 0, 700, 500},
       {0, 700, 500, 0}, {0, 700, 500, 0}},
      {"inherited through a middle node", "/MediaBox [0 0 500 700] /Rotate 90", "/CropBox [10 20 490 680]", "",
       true, 90, 0, {20, 10, 680, 490}, {0, 700, 500, 0}, {10, 680, 490, 20}},
      {"page overrides the node", "/MediaBox [0 0 500 700] /Rotate 90", "/CropBox [10 20 490 680]",
       "/Rotate 0 /CropBox [0 0 100 200]", true, 0, 1, {0, 0, 100, 200}, {0, 700, 500, 0}, {0, 200, 100, 0}},
  };
  for (const Case& c : cases) {
    // Both ways of opening the document must give the same answers, so each case runs once per
    // mode.
    for (const uint32_t bits : {0u, static_cast<uint32_t>(OPENOPT_NAVIGATION)}) {
      SCOPED_TRACE(std::string(c.name) + (bits ? " (full walk)" : " (lazy walk)"));
      std::string bytes = OnePage(c.rootKeys, c.nodeKeys, c.pageKeys, c.middleNode);
      // This rebuild uses pageKeys alone. A case with references that also sets rootKeys, nodeKeys
      // or middleNode would lose them here.
      if (c.pageKeys.find(" 0 R") != std::string::npos) {
        // The same document with object 5 holding a rotation, and objects
        // whose bodies are references leading to a box (6) and a rotation (8).
        PdfBuilder b;
        b.Object("<< /Type /Catalog /Pages 2 0 R >>");
        b.Object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        b.Object("<< /Type /Page /Parent 2 0 R " + c.pageKeys + " >>");
        // Filler for object 4, which nothing refers to; without it the rotation would not be
        // object 5 and the references in the cases would miss their targets.
        b.Object("<< >>");
        b.Object("270");
        // Object 6 leads to the box in 7, and object 8 to the 90 in 9, so each value is reached
        // only after two references.
        b.Object("7 0 R");
        b.Object("[0 0 500 700]");
        b.Object("9 0 R");
        b.Object("90");
        b.Root(Ref{1, 0});
        bytes = b.Build();
      }
      OpenedDoc doc(bytes, bits);
      ASSERT_EQ(doc.openResult, PDF_OK);
      ASSERT_EQ(doc.Begin(), PDF_OK);
      // Copied before the query, so that a query overwriting the document's own geometry shows up
      // in the comparison below.
      const PaperInfoTD before = doc.handle->doc.paperInfo;
      PaperInfoTD info;
      ASSERT_EQ(Pdf_GetPaperInfo(doc.handle, 1, &info), PDF_OK);
      EXPECT_EQ(info.rotation, c.rotation);
      EXPECT_EQ(info.upright, c.upright);
      EXPECT_EQ(Of(info.pageBox), c.pageBox);
      EXPECT_EQ(Of(info.mediaBox), c.mediaBox);
      EXPECT_EQ(Of(info.cropBox), c.cropBox);
      // The open page's geometry and the current page are the caller's.
      EXPECT_EQ(Of(doc.handle->doc.paperInfo.mediaBox), Of(before.mediaBox));
      EXPECT_EQ(doc.handle->doc.currentPage, 0);
    }
  }
}

TEST(DocumentPageGeometry, PageOutOfRangeAnswersNone) {
  OpenedDoc doc(testkit::MinimalPdf(2));
  ASSERT_EQ(doc.Begin(), PDF_OK);
  PaperInfoTD info;
  // A marker no successful query of this document would leave, so the check after the two refused
  // pages proves that info was not written.
  info.rotation = -1;
  EXPECT_EQ(Pdf_GetPaperInfo(doc.handle, 0, &info), PDF_NONE);
  EXPECT_EQ(Pdf_GetPaperInfo(doc.handle, 3, &info), PDF_NONE);
  EXPECT_EQ(info.rotation, -1);
  // Page 2 exists, so the error can come only from the null output pointer.
  EXPECT_EQ(Pdf_GetPaperInfo(doc.handle, 2, nullptr), PDF_ERR_HANDLE);
}

TEST(DocumentPageGeometry, PageNeverPassesItsGeometryToASibling) {
  // Page 1 has its own CropBox and rotation; page 2 has neither.
  PdfBuilder b;
  // The MediaBox sits on the Pages root, so both pages inherit it; the CropBox and the rotation
  // belong to page 1 alone.
  testkit::AddDocument(b, {testkit::PageSpec{.cropBox = "[50 50 300 400]", .rotate = 90},
                           testkit::PageSpec{}},
                       testkit::DocOpts{.pagesExtra = "/MediaBox [0 0 612 792]"});
  for (const uint32_t bits : {0u, static_cast<uint32_t>(OPENOPT_NAVIGATION)}) {
    OpenedDoc doc(b.Build(), bits);
    ASSERT_EQ(doc.Begin(), PDF_OK);
    PaperInfoTD first;
    PaperInfoTD second;
    ASSERT_EQ(Pdf_GetPaperInfo(doc.handle, 1, &first), PDF_OK);
    ASSERT_EQ(Pdf_GetPaperInfo(doc.handle, 2, &second), PDF_OK);
    EXPECT_EQ(first.rotation, 90);
    EXPECT_EQ(Of(first.cropBox), (Quad{50, 400, 300, 50}));
    // Page 2 is asked right after page 1, so anything carried over would appear as rotation 90 or
    // as page 1's CropBox. Its own crop falls back to the inherited MediaBox.
    EXPECT_EQ(second.rotation, 0);
    EXPECT_EQ(second.upright, 1);
    EXPECT_EQ(Of(second.cropBox), (Quad{0, 792, 612, 0}));
    // Asked again after the other: the same answer.
    PaperInfoTD again;
    ASSERT_EQ(Pdf_GetPaperInfo(doc.handle, 1, &again), PDF_OK);
    EXPECT_EQ(Of(again.cropBox), Of(first.cropBox));
  }
}

TEST(DocumentPageGeometry, OpenPageDefaults) {
  PaperInfoTD info{};
  info.rotation = 270;
  // Both axes are reversed on purpose, to tell boxes that are copied from boxes that are sorted.
  info.cropBox = PdfRectTD{300, 400, 10, 20};
  ApplyPageBoxDefaults(&info);
  // The default MediaBox is lower-left first here, unlike the top-first boxes that
  // Pdf_GetPaperInfo delivers.
  EXPECT_EQ(Of(info.mediaBox), (Quad{0, 0, 612, 792}));
  EXPECT_EQ(info.upright, 0);
  // Art, trim and bleed boxes take the CropBox as it stands, reversed corners included.
  EXPECT_EQ(Of(info.artBox), Of(info.cropBox));
  EXPECT_EQ(Of(info.trimBox), Of(info.cropBox));
  EXPECT_EQ(Of(info.bleedBox), Of(info.cropBox));
  // The page box is the CropBox with its corners sorted. Unlike the one from Pdf_GetPaperInfo, it
  // keeps x and y in place although the rotation is 270.
  EXPECT_EQ(Of(info.pageBox), (Quad{10, 20, 300, 400}));
}

}  // namespace
