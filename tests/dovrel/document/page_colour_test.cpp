// Colour spaces named by a page's Resources reach the colours of its paths;
// the same name on two pages denotes each page's own space, and the flag that
// skips colour spaces leaves the operands to the device fallback.

#include <string>

#include <gtest/gtest.h>

#include <lcms2.h>

#include "../graphics/colour_test_util.h"
#include "page_test_util.h"

namespace {

using pagetest::OpenPage;

using colourtest::SrgbProfile;

// Page 1: CS0 an sRGB ICCBased space; page 2: CS0 a Lab space.
std::string TwoPages() {
  testkit::PdfBuilder b;
  testkit::PageSpec first;
  first.resources = "<< /ColorSpace << /CS0 [/ICCBased 7 0 R] >> >>";
  first.content = "/CS0 cs 0.2 0.4 0.6 sc 0 0 10 10 re f";
  testkit::PageSpec second;
  second.resources = "<< /ColorSpace << /CS0 [/Lab << /WhitePoint [0.9505 1 1.089] >>] >> >>";
  second.content = "/CS0 cs 50 0 0 sc 0 0 10 10 re f";
  testkit::AddDocument(b, {first, second});
  EXPECT_EQ(b.Stream("<< /N 3 >>", SrgbProfile()).num, 7);
  return b.Build();
}

ColorValueTD FirstFill(OpenPage& page) {
  for (const ContentItemTD& item : page.Walk()) {
    if (item.kind == CONTENT_PATH) return item.path.paint.fillColor;
  }
  ADD_FAILURE() << "no path";
  return ColorValueTD{};
}

TEST(PageColourTest, ResourceColourSpacesColourThePagesPaths) {
  const std::string bytes = TwoPages();
  OpenPage page(bytes, 1);
  ColorValueTD fill = FirstFill(page);
  EXPECT_EQ(fill.family, CS_ICCBASED);
  EXPECT_NEAR(fill.red, 0.2f, 1.0f / 255);
  EXPECT_NEAR(fill.green, 0.4f, 1.0f / 255);
  EXPECT_NEAR(fill.blue, 0.6f, 1.0f / 255);
  int family = 0;
  ColorSpaceInfoTD info;
  ASSERT_EQ(Pdf_GetColorSpace(page.ctx(), fill.colorSpaceId, &family, &info), 0);
  EXPECT_EQ(family, CS_ICCBASED);
  EXPECT_EQ(info.iccBased.n, 3);

  ASSERT_EQ(page.End(), 0);
  ASSERT_EQ(page.Begin(2), 0);
  fill = FirstFill(page);
  EXPECT_EQ(fill.family, CS_LAB);
  EXPECT_NEAR(fill.red, 0.4664f, 2e-4f);
}

TEST(PageColourTest, SkippedColourSpacesLeaveTheDeviceFallback) {
  OpenPage page(TwoPages(), 1, PAGEOPT_NO_COLORSPACES);
  const ColorValueTD fill = FirstFill(page);
  EXPECT_EQ(fill.family, CS_NONE);
  EXPECT_FLOAT_EQ(fill.red, 0.2f);
  EXPECT_FLOAT_EQ(fill.blue, 0.6f);
}

}  // namespace

namespace {

TEST(PageColourTest, PatternNameAfterThePatternSpaceResolvesToThePattern) {
  testkit::PdfBuilder b;
  testkit::PageSpec page;
  page.resources = "<< /Pattern << /P0 5 0 R >> >>";
  page.content = "/Pattern cs /P0 scn 0 0 10 10 re f";
  testkit::AddDocument(b, {page});
  EXPECT_EQ(b.Object("<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 >>").num, 5);
  OpenPage open(b.Build(), 1);
  const ColorValueTD fill = FirstFill(open);
  EXPECT_EQ(fill.family, CS_PATTERN);
  EXPECT_EQ(fill.colorSpaceId, 5);
}

}  // namespace
