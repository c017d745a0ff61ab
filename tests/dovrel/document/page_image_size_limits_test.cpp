// Images whose sizes do not fit, or that need far more samples than their
// data can give, are skipped; the page and its other images go on, whether
// pixels are wanted or not.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "page_test_util.h"

namespace {

using pagetest::OpenPage;

constexpr const char* kIntMax = "2147483647";

struct LimitCase {
  const char* name;
  std::string dict;      // the refused image's dictionary entries
  std::string data;      // its stream data
  std::string maskDict;  // non-empty: the refused image is the sane image's mask of this key
  std::string inlineImage;  // non-empty: drawn in the content instead of an XObject
};

std::string Size(const std::string& w, const std::string& h) { return "/Width " + w + " /Height " + h; }

std::vector<LimitCase> Cases() {
  const std::string huge = Size(kIntMax, kIntMax);
  const std::string eight(8, '\x7f');
  return {
      {"cmyk 16 bits", huge + " /ColorSpace /DeviceCMYK /BitsPerComponent 16", eight, "", ""},
      {"rgb 16 bits", huge + " /ColorSpace /DeviceRGB /BitsPerComponent 16", eight, "", ""},
      {"rgb 8 bits", huge + " /ColorSpace /DeviceRGB /BitsPerComponent 8", eight, "", ""},
      {"gray 1 bit", huge + " /ColorSpace /DeviceGray /BitsPerComponent 1", eight, "", ""},
      {"wide and short", Size(kIntMax, "1") + " /ColorSpace /DeviceCMYK /BitsPerComponent 16", eight, "", ""},
      {"stencil mask", huge + " /ImageMask true", eight, "", ""},
      {"jpeg data", huge + " /ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode", eight, "", ""},
      {"soft mask", huge + " /ColorSpace /DeviceGray /BitsPerComponent 8", eight, "/SMask", ""},
      {"stencil of another", huge + " /ImageMask true", eight, "/Mask", ""},
      {"inline image", "", "", "", "BI /W 2147483647 /H 2147483647 /CS /CMYK /BPC 16 ID " + eight + " EI"},
      {"inline stencil", "", "", "", "BI /W 2147483647 /H 2147483647 /IM true ID " + eight + " EI"},
      // Within the limit, but eight bytes cannot become 48 MB of samples.
      {"unfiltered data far too short", Size("4000", "4000") + " /ColorSpace /DeviceRGB /BitsPerComponent 8", eight,
       "", ""},
      {"inline data far too short", "", "", "", "BI /W 4000 /H 4000 /CS /RGB /BPC 8 ID " + eight + " EI"},
  };
}

// The refused image drawn first, then a sane 2 x 2 grey image.
std::string CaseDocument(const LimitCase& c) {
  testkit::PdfBuilder b;
  const std::string sane = "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8";
  std::string xobjects, content;
  if (!c.maskDict.empty()) {
    const auto mask = b.Stream("<< /Subtype /Image " + c.dict + " >>", c.data);
    const auto image = b.Stream("<< " + sane + " " + c.maskDict + " " + mask.R() + " >>", "\x10\x40\x80\xc0");
    xobjects = "/Im0 " + image.R();
    content = "q 40 0 0 30 10 20 cm /Im0 Do Q";
  } else {
    const auto image = b.Stream("<< " + sane + " >>", "\x10\x40\x80\xc0");
    xobjects = "/Im0 " + image.R();
    if (c.inlineImage.empty()) {
      const auto refused = b.Stream("<< /Subtype /Image " + c.dict + " >>", c.data);
      xobjects += " /Im1 " + refused.R();
      content = "q 50 0 0 50 100 100 cm /Im1 Do Q ";
    } else {
      content = "q 50 0 0 50 100 100 cm " + c.inlineImage + " Q ";
    }
    content += "q 40 0 0 30 10 20 cm /Im0 Do Q";
  }
  testkit::PageSpec page;
  page.resources = "<< /XObject << " + xobjects + " >> >>";
  page.content = content;
  testkit::AddDocument(b, {page});
  return b.Build();
}

TEST(PageImageSizeLimitsTest, RefusedImagesLeaveThePageAndItsOtherImages) {
  for (const LimitCase& c : Cases()) {
    for (const int flags : {0, static_cast<int>(PAGEOPT_NO_IMAGE_PIXELS)}) {
      SCOPED_TRACE(testing::Message() << c.name << ", flags " << flags);
      OpenPage page(CaseDocument(c), 1, flags);
      ASSERT_EQ(page.beginResult, 0);
      std::vector<ImgTD> images;
      for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(page.Next(), PDF_OK);
        if (page.item.kind == CONTENT_IMAGE) images.push_back(page.item.image);
        if (pagetest::IsEndKind(page.item.kind)) break;
      }
      // Only the sane image, placed where it is drawn (a mask that is
      // refused leaves its image unmasked).
      ASSERT_EQ(images.size(), 1u);
      EXPECT_EQ(images[0].sampleWidth, 2.0f);
      EXPECT_EQ(images[0].sampleHeight, 2.0f);
      EXPECT_EQ(images[0].x, 10.0f);
      EXPECT_EQ(images[0].y, 792.0f - 20.0f);  // from the top of the page
    }
  }
}

}  // namespace
