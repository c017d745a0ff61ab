// Colour spaces read from a ColorSpace resource dictionary and used by the
// colour operators of a page: every family this reader converts, the
// caller's ICC profiles, unique ids and the Pdf_GetColorSpace export.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_colour.h>

#include "colour_test_util.h"
#include "content/content_records.h"
#include "graphics/colour_conversion.h"
#include "graphics/colour_space_list.h"
#include "graphics/colour_space_reader.h"
#include "object/object_resolver.h"
#include "support/pdf_builder.h"

namespace {

using colourtest::ColourDoc;

constexpr float kByte = 1.0f / 255.0f;

struct SpaceFile {
  std::string bytes;
  int resources = 0;
};

// A resource dictionary of colour spaces; extra objects come first.
SpaceFile Build(const std::string& entries, const std::string& profile = colourtest::SrgbProfile()) {
  testkit::PdfBuilder b;
  const auto icc = b.Stream("<< /N 3 /Alternate /DeviceRGB >>", profile);
  const auto broken = b.Stream("<< /N 1 /Range [0 2] >>", "no profile");
  const auto tint = b.Object("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>");
  const auto calc = b.Stream("<< /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] >>", "{ dup 0.5 mul 0 0 }");
  std::string dict = entries;
  for (const auto& [key, ref] :
       {std::pair{"@ICC", icc.R()}, {"@BROKEN", broken.R()}, {"@TINT", tint.R()}, {"@CALC", calc.R()}}) {
    for (size_t at = dict.find(key); at != std::string::npos; at = dict.find(key)) dict.replace(at, std::strlen(key), ref);
  }
  SpaceFile file;
  file.resources = b.Object("<< " + dict + " >>").num;
  b.Root(b.Object("<< /Type /Catalog >>"));
  file.bytes = b.Build();
  return file;
}

const char* const kSpaces =
    "/ICC [/ICCBased @ICC] /Broken [/ICCBased @BROKEN] "
    "/Lab [/Lab << /WhitePoint [0.9505 1 1.089] >>] "
    "/Gray [/CalGray << /WhitePoint [0.9505 1 1.089] >>] /NoWhite [/CalGray << /Gamma 1 >>] "
    "/Spot [/Separation /Spot /DeviceCMYK @TINT] /Calc [/Separation /Calc /DeviceCMYK @CALC] "
    "/InA [/Separation /A /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>] "
    "/InB [/Separation /B /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>] "
    "/OverIcc [/Separation /C [/ICCBased @ICC] << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [0.2 0.4 0.6] /N 1 >>]";

class SpacesTest : public ::testing::Test {
 protected:
  void Load(const std::string& entries = kSpaces) {
    file_ = Build(entries);
    doc_ = std::make_unique<ColourDoc>(file_.bytes);
    ASSERT_EQ(doc_->loadResult, 0);
    ASSERT_EQ(doc_->ReadSpaceResources(file_.resources), 0);
  }

  // The fill colour of a rectangle filled after `colour`.
  ColorValueTD Fill(const std::string& colour) {
    FreePagePaths(&doc_->ctx);
    EXPECT_EQ(doc_->Run(colour + " 0 0 1 1 re f"), 0);
    EXPECT_FALSE(doc_->paths().empty());
    return doc_->paths().empty() ? ColorValueTD{} : doc_->paths().back().paint.fillColor;
  }

  SpaceFile file_;
  std::unique_ptr<ColourDoc> doc_;
};

void ExpectRgb(const ColorValueTD& c, float r, float g, float b, float tolerance) {
  EXPECT_NEAR(c.red, r, tolerance);
  EXPECT_NEAR(c.green, g, tolerance);
  EXPECT_NEAR(c.blue, b, tolerance);
}

struct FillCase {
  const char* content;
  float r, g, b, tolerance;
  int32_t family;
};

TEST_F(SpacesTest, ConvertsOperatorColoursInEachFamily) {
  Load();
  const std::vector<FillCase> cases = {
      {"/ICC cs 0.2 0.4 0.6 sc", 0.2f, 0.4f, 0.6f, kByte, CS_ICCBASED},
      {"/Broken cs 1 sc", 0.5f, 0.5f, 0.5f, 1e-5f, CS_ICCBASED},  // the profile does not open: Range only
      {"0.5 0 0 0.5 k", 0.25f, 0.5f, 0.5f, 1e-6f, CS_DEVICECMYK},
      {"/Lab cs 50 0 0 sc", 0.4664f, 0.4663f, 0.4662f, 2e-4f, CS_LAB},
      {"/Lab cs 100 0 0 sc", 1.0f, 1.0f, 0.9998f, 2e-4f, CS_LAB},
      {"/Gray cs 0.5 sc", 0.50001f, 0.49998f, 0.50013f, 1e-4f, CS_CALGRAY},
      {"/NoWhite cs 0.5 sc", 0.50001f, 0.49998f, 0.50013f, 1e-4f, CS_CALGRAY},  // D65 when WhitePoint is missing
      {"/Spot cs 0.5 scn", 0.5f, 1.0f, 1.0f, 1e-6f, CS_SEPARATION},
      {"/Calc cs 0.5 scn", 0.5f, 0.75f, 1.0f, 1e-6f, CS_SEPARATION},
      {"/InA cs 1 scn", 0.0f, 1.0f, 1.0f, 1e-6f, CS_SEPARATION},
      {"/InB cs 1 scn", 1.0f, 0.0f, 1.0f, 1e-6f, CS_SEPARATION},
      {"/OverIcc cs 1 scn", 0.2f, 0.4f, 0.6f, kByte, CS_SEPARATION},
      {"/Unknown cs 0.1 0.2 0.3 sc", 0.1f, 0.2f, 0.3f, 1e-6f, CS_NONE},
      {"/Unknown cs 0.7 0.2 sc", 0.7f, 0.7f, 0.7f, 1e-6f, CS_NONE},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.content);
    const ColorValueTD fill = Fill(c.content);
    ExpectRgb(fill, c.r, c.g, c.b, c.tolerance);
    EXPECT_EQ(fill.family, c.family);
  }
}

TEST_F(SpacesTest, InPlaceSpacesHaveIdsOfTheirOwn) {
  Load();
  std::vector<int32_t> ids;
  for (const ColorSpaceTD& space : doc_->ctx.colour.colorSpaces) ids.push_back(space.id.objectNumber);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_GE(ids.front(), 100);

  const ColorValueTD a = Fill("/InA cs 1 scn");
  const ColorValueTD b = Fill("/InB cs 1 scn");
  EXPECT_NE(a.colorSpaceId, b.colorSpaceId);

  // Read again (another walk of the same page): nothing new is appended.
  const size_t count = doc_->ctx.colour.colorSpaces.size();
  ASSERT_EQ(doc_->ReadSpaceResources(file_.resources), 0);
  EXPECT_EQ(doc_->ctx.colour.colorSpaces.size(), count);
}

TEST_F(SpacesTest, ExportDescribesTheSpace) {
  Load();
  int family = -1;
  ColorSpaceInfoTD info;
  const ColorValueTD lab = Fill("/Lab cs 50 0 0 sc");
  ASSERT_EQ(Pdf_GetColorSpace(&doc_->ctx, lab.colorSpaceId, &family, &info), 0);
  EXPECT_EQ(family, CS_LAB);
  EXPECT_FLOAT_EQ(info.lab.whitePoint[2], 1.089f);
  EXPECT_FLOAT_EQ(info.lab.range[1], 100.0f);

  const ColorValueTD icc = Fill("/ICC cs 0 0 0 sc");
  ASSERT_EQ(Pdf_GetColorSpace(&doc_->ctx, icc.colorSpaceId, &family, &info), 0);
  EXPECT_EQ(family, CS_ICCBASED);
  EXPECT_EQ(info.iccBased.n, 3);
  EXPECT_EQ(info.iccBased.alternateFamily, CS_DEVICERGB);
  EXPECT_GT(info.iccBased.profile.length, 128);

  const ColorValueTD spot = Fill("/Spot cs 1 scn");
  ASSERT_EQ(Pdf_GetColorSpace(&doc_->ctx, spot.colorSpaceId, &family, &info), 0);
  EXPECT_EQ(family, CS_SEPARATION);
  EXPECT_STREQ(info.separation.colorantName, "Spot");
  EXPECT_GT(info.separation.tintTransform.objectNumber, 0);

  EXPECT_EQ(Pdf_GetColorSpace(&doc_->ctx, 99999, &family, &info), 0);
  EXPECT_EQ(family, CS_NONE);
  EXPECT_EQ(Pdf_GetColorSpace(nullptr, 1, &family, &info), 5001);
}

TEST_F(SpacesTest, CallersProfilesChangeDeviceColoursWhenBothAreSet) {
  Load();
  std::istringstream linear(colourtest::LinearRgbProfile());
  std::istringstream srgb(colourtest::SrgbProfile());
  ASSERT_EQ(Pdf_SetUserInputColorSpaceRGB(&doc_->ctx, &linear), 0);
  ExpectRgb(Fill("0.5 0.5 0.5 rg"), 0.5f, 0.5f, 0.5f, 1e-6f);  // no output profile yet
  ASSERT_EQ(Pdf_SetUserOutputColorSpaceRGB(&doc_->ctx, &srgb), 0);
  // Linear 0.5 in sRGB terms.
  ExpectRgb(Fill("0.5 0.5 0.5 rg"), 0.7354f, 0.7354f, 0.7354f, 2 * kByte);
  // The grey profile is not set: grey stays.
  ExpectRgb(Fill("0.5 g"), 0.5f, 0.5f, 0.5f, 1e-6f);

  std::istringstream empty;
  EXPECT_EQ(Pdf_SetUserInputColorSpaceGray(&doc_->ctx, &empty), 0);
  EXPECT_EQ(Pdf_SetUserInputColorSpaceCMYK(nullptr, &empty), 5001);
}

TEST(ColourFormulaTest, XyzToSrgbCompandsSmallValuesLinearly) {
  float r, g, b;
  XyzToSrgb(0.001f, 0.001f, 0.001f, true, &r, &g, &b);
  EXPECT_NEAR(r, 0.01557f, 1e-4f);
  EXPECT_NEAR(g, 0.01225f, 1e-4f);
  EXPECT_NEAR(b, 0.01174f, 1e-4f);
}

}  // namespace

namespace {

// Spaces that lead back to themselves (a Pattern over itself, a Separation
// whose alternate is itself) end their conversion.
TEST(SelfReferringSpaceTest, ConversionEnds) {
  testkit::PdfBuilder b;
  const auto pattern = b.Reserve();
  const auto separation = b.Reserve();
  const auto tint = b.Object("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
  b.Object(pattern.num, "[/Pattern " + pattern.R() + "]");
  b.Object(separation.num, "[/Separation /X " + separation.R() + " " + tint.R() + "]");
  const auto resources = b.Object("<< /P " + pattern.R() + " /S " + separation.R() + " >>");
  b.Root(b.Object("<< /Type /Catalog >>"));
  ColourDoc doc(b.Build());
  ASSERT_EQ(doc.loadResult, 0);
  ASSERT_EQ(doc.ReadSpaceResources(resources.num), 0);
  EXPECT_EQ(doc.ctx.colour.colorSpaces.size(), 2u);
  EXPECT_EQ(doc.Run("/P cs 0.5 scn 0 0 1 1 re f /S cs 0.5 scn 0 0 1 1 re f"), 0);
  ASSERT_EQ(doc.paths().size(), 2u);
  EXPECT_EQ(doc.paths()[1].paint.fillColor.family, CS_SEPARATION);
}

}  // namespace

namespace {

// A value that is neither an array nor a dictionary is one token: a name
// that is no family does not run on into the next entries.
TEST(ColourSpaceWalkTest, ANameThatIsNoFamilyEndsItsValue) {
  testkit::PdfBuilder b;
  const auto resources = b.Object("<< /A /Bogus /B /DeviceRGB >>");
  b.Root(b.Object("<< /Type /Catalog >>"));
  ColourDoc doc(b.Build());
  ASSERT_EQ(doc.ReadSpaceResources(resources.num), 0);
  ASSERT_EQ(doc.ctx.colour.colorSpaces.size(), 2u);
  const ColorSpaceTD* b_space = FindColorSpaceByName(doc.ctx.colour, "B", 1);
  ASSERT_NE(b_space, nullptr);
  EXPECT_EQ(b_space->family, CS_DEVICERGB);
  const ColorSpaceTD* a_space = FindColorSpaceByName(doc.ctx.colour, "A", 1);
  ASSERT_NE(a_space, nullptr);
  EXPECT_NE(a_space->family, CS_DEVICERGB);
}

}  // namespace

namespace {

// A lone family name whose family reads operands (Pattern, CalRGB) takes
// none: the entries after it are still read.
TEST(ColourSpaceWalkTest, ALoneFamilyNameTakesNoOperands) {
  testkit::PdfBuilder b;
  const auto resources = b.Object("<< /P /Pattern /C /CalRGB /B /DeviceRGB /K [/DeviceCMYK] >>");
  b.Root(b.Object("<< /Type /Catalog >>"));
  ColourDoc doc(b.Build());
  ASSERT_EQ(doc.ReadSpaceResources(resources.num), 0);
  const std::pair<const char*, int32_t> expected[] = {
      {"P", CS_PATTERN}, {"C", CS_CALRGB}, {"B", CS_DEVICERGB}, {"K", CS_DEVICECMYK}};
  for (const auto& [name, family] : expected) {
    SCOPED_TRACE(name);
    const ColorSpaceTD* space = FindColorSpaceByName(doc.ctx.colour, name, 1);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->family, family);
  }
}

// A resource dictionary makes one record per entry, in file order: spaces
// written in place take ids above the file's objects, one named by
// reference keeps its object's.
TEST(ColourSpaceWalkTest, ResourceDictionaryMakesOneRecordPerEntry) {
  testkit::PdfBuilder b;
  const auto base = b.Object("[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] >>]");
  const auto resources = b.Object("<< /I [/Indexed /DeviceRGB 1 <FF000000FF00>] /R " + base.R() +
                                  " /X [/Indexed " + base.R() + " 0 (abc)] /G /DeviceGray >>");
  b.Root(b.Object("<< /Type /Catalog >>"));
  ColourDoc doc(b.Build());
  ASSERT_EQ(doc.ReadSpaceResources(resources.num), 0);
  ASSERT_EQ(doc.ctx.colour.colorSpaces.size(), 4u);
  EXPECT_EQ(doc.ctx.colour.colorSpaces[1].id.objectNumber, base.num);
  EXPECT_EQ(doc.ctx.colour.colorSpaces[1].family, CS_CALRGB);
  const ColorSpaceTD& first = doc.ctx.colour.colorSpaces[0];
  ASSERT_TRUE(first.indexed);
  EXPECT_EQ(first.id.objectNumber, 100);  // the first number above the file's objects
  const std::string palette(reinterpret_cast<const char*>(first.indexed->info.lookup.data), 8);
  EXPECT_EQ(palette, std::string("\x00\x00\xFF\x00\x00\xFF\x00\x00", 8));
  const ColorSpaceTD& viaRef = doc.ctx.colour.colorSpaces[2];
  ASSERT_TRUE(viaRef.indexed);
  EXPECT_EQ(viaRef.indexed->info.baseFamily, CS_CALRGB);
  EXPECT_EQ(viaRef.indexed->info.baseId, base.num);
}

}  // namespace

namespace {

// A chain of Separation spaces, each the alternate of the one before, far
// longer than any real file's: read without running the stack out, the
// nearest spaces whole.
TEST(ColourSpaceWalkTest, LongAlternateChainsEnd) {
  testkit::PdfBuilder b;
  const auto tint = b.Object("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
  constexpr int kChain = 5000;
  std::vector<testkit::Ref> refs;
  for (int i = 0; i < kChain; ++i) refs.push_back(b.Reserve());
  for (int i = 0; i < kChain; ++i) {
    const std::string alternate = i + 1 < kChain ? refs[i + 1].R() : "/DeviceGray";
    b.Object(refs[i].num, "[/Separation /S" + std::to_string(i) + " " + alternate + " " + tint.R() + "]");
  }
  const auto resources = b.Object("<< /First " + refs[0].R() + " >>");
  b.Root(b.Object("<< /Type /Catalog >>"));
  ColourDoc doc(b.Build());
  ASSERT_EQ(doc.loadResult, 0);
  ASSERT_EQ(doc.ReadSpaceResources(resources.num), 0);
  const ColorSpaceTD* first = FindColorSpaceByName(doc.ctx.colour, "First", 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->family, CS_SEPARATION);
  EXPECT_LT(doc.ctx.colour.colorSpaces.size(), 100u);
}

}  // namespace

namespace {

// Of a repeated key of a CalRGB dictionary the last stands, and reads as
// far as it reaches (one that is no array, none); WhitePoint, when absent,
// is D65.
TEST(CieDictionaryTest, RepeatedKeysTakeTheLast) {
  testkit::PdfBuilder b;
  const auto resources = b.Object(
      "<< /C [/CalRGB << /Gamma [1.8 1.8 1.8] /BlackPoint [0.1 0.2 0.3] /Gamma [2.2] /BlackPoint /None >>] >>");
  b.Root(b.Object("<< /Type /Catalog >>"));
  ColourDoc doc(b.Build());
  ASSERT_EQ(doc.ReadSpaceResources(resources.num), 0);
  const ColorSpaceTD* space = FindColorSpaceByName(doc.ctx.colour, "C", 1);
  ASSERT_NE(space, nullptr);
  ColorSpaceInfoTD info{};
  CopyColorSpaceInfo(*space, &info);
  EXPECT_FLOAT_EQ(info.calRgb.gamma[0], 2.2f);
  EXPECT_FLOAT_EQ(info.calRgb.gamma[1], 1.0f);
  EXPECT_FLOAT_EQ(info.calRgb.gamma[2], 1.0f);
  EXPECT_FLOAT_EQ(info.calRgb.blackPoint[2], 0.0f);
  EXPECT_FLOAT_EQ(info.calRgb.whitePoint[0], 0.9505f);
  EXPECT_FLOAT_EQ(info.calRgb.whitePoint[2], 1.089f);
}

}  // namespace
