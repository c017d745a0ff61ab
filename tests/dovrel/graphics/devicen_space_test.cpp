// DeviceN and NChannel spaces read from a ColorSpace resource dictionary:
// colorants, alternates, tint transforms and attributes, the references
// among them read once each, and their colours converted to RGB.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_colour.h>
#include <dovrel/pdf_result.h>

#include "colour_test_util.h"
#include "content/content_records.h"
#include "graphics/colour_space_list.h"
#include "graphics/colour_space_reader.h"
#include "graphics/devicen_space.h"
#include "graphics/function_reader.h"
#include "object/pdf_value.h"
#include "support/pdf_builder.h"

namespace {

using colourtest::ColourDoc;

// Objects the spaces name by @KEY, made before the resource dictionary.
struct Fixture {
  std::string bytes;
  int resources = 0;
  std::map<std::string, int> objects;
};

// An object: its key, its body (a stream's dictionary when data is given)
// and its stream data; a key starting with ICC is an sRGB profile.
struct ObjectSpec {
  std::string key;
  std::string body;
  std::string data{};  // a stream's bytes; none for a plain object
};

Fixture Build(const std::vector<ObjectSpec>& objects, const std::string& entries) {
  testkit::PdfBuilder b;
  Fixture f;
  const auto fill = [&f](std::string text) {
    for (const auto& [key, num] : f.objects) {
      const std::string at = "@" + key;
      for (size_t i = text.find(at); i != std::string::npos; i = text.find(at))
        text.replace(i, at.size(), std::to_string(num) + " 0 R");
    }
    return text;
  };
  for (const ObjectSpec& o : objects) {
    const std::string data = o.key.rfind("ICC", 0) == 0 ? colourtest::SrgbProfile() : o.data;
    const auto ref = data.empty() ? b.Object(fill(o.body)) : b.Stream(fill(o.body), data);
    f.objects[o.key] = ref.num;
  }
  f.resources = b.Object("<< " + fill(entries) + " >>").num;
  b.Root(b.Object("<< /Type /Catalog >>"));
  f.bytes = b.Build();
  return f;
}

// The functions and spaces the cases share; TINT's number is below ALT's.
const std::vector<ObjectSpec> kObjects = {
    {"TINT", "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>"},
    {"ALT", "[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]"},
    {"ICC", "<< /N 3 >>"},
    {"NCHANNEL", "<< /Subtype /NChannel >>"},
};

struct ReadCase {
  const char* name;
  const char* value;
  int32_t family;
  std::vector<int32_t> alternateFamilies;  // one per colorant
  const char* alternateId;                 // "" none, "@KEY" that object, "own" a space read in place
  const char* tint;                        // "@KEY" that function, "own" one written in place
};

TEST(DeviceNSpaceTest, ReadsColorantsAlternatesTintsAndAttributes) {
  const std::vector<ReadCase> cases = {
      {"Plain", "[/DeviceN [/Cyan /Magenta] /DeviceCMYK @TINT]", CS_DEVICEN, {3, 3}, "", "@TINT"},
      {"NChannel", "[/DeviceN [/Cyan /Magenta] /DeviceCMYK @TINT @NCHANNEL]", CS_NCHANNEL, {3, 3}, "", "@TINT"},
      {"InPlaceAttributes", "[/NChannel [/A] /DeviceGray @TINT << /Subtype /DeviceN >>]", CS_DEVICEN, {1}, "",
       "@TINT"},
      // Element by element: ICCBased, then a reference that is no family.
      {"IccArray", "[/DeviceN [/A /B /C /D /E] [/ICCBased @ICC] @TINT]", CS_DEVICEN, {7, 0, 0, 0, 0}, "own", "@TINT"},
      {"ByReference", "[/DeviceN [/A /B] @ALT @TINT]", CS_DEVICEN, {0, 0}, "@ALT", "@TINT"},
      {"InPlaceTint",
       "[/DeviceN [/A /B] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >>]",
       CS_DEVICEN, {2, 2}, "", "own"},
      {"NoNames", "[/DeviceN /All /DeviceGray @TINT]", CS_DEVICEN, {1}, "", "@TINT"},
  };
  std::string entries;
  for (const ReadCase& c : cases) entries += std::string("/") + c.name + " " + c.value + " ";
  const Fixture f = Build(kObjects, entries);
  ColourDoc doc(f.bytes);
  ASSERT_EQ(doc.loadResult, 0);
  ASSERT_EQ(doc.ReadSpaceResources(f.resources), 0);
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ColorSpaceTD* space = FindColorSpaceByName(doc.ctx.colour, c.name, 1);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->family, c.family);
    ASSERT_TRUE(space->deviceN);
    const DeviceNTD& info = space->deviceN->info;
    ASSERT_EQ(info.colorantCount, static_cast<int32_t>(c.alternateFamilies.size()));
    ASSERT_EQ(info.colorants, space->deviceN->colorants.data());
    for (int32_t i = 0; i < info.colorantCount; ++i) {
      const ColorantTD& colorant = info.colorants[i];
      EXPECT_EQ(colorant.alternateFamily, c.alternateFamilies[static_cast<size_t>(i)]) << "colorant " << i;
      const std::string alternate = c.alternateId;
      if (alternate.empty()) {
        EXPECT_EQ(colorant.alternateId, 0);
      } else if (alternate == "own") {
        EXPECT_GE(colorant.alternateId, 100);  // above the file's objects
        const ColorSpaceTD* own = FindColorSpaceById(doc.ctx.colour, colorant.alternateId);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->family, CS_ICCBASED);
      } else {
        EXPECT_EQ(colorant.alternateId, f.objects.at(alternate.substr(1)));
      }
      const std::string tint = c.tint;
      if (tint == "own") {
        EXPECT_EQ(colorant.tintTransform.objectNumber, f.resources);
        EXPECT_NE(FindFunction(doc.ctx.colour, colorant.tintTransform.objectNumber, colorant.tintTransform.generation),
                  nullptr);
      } else {
        EXPECT_EQ(colorant.tintTransform.objectNumber, f.objects.at(tint.substr(1)));
        EXPECT_EQ(colorant.tintTransform.generation, 0);
      }
    }
  }
  const ColorSpaceTD* plain = FindColorSpaceByName(doc.ctx.colour, "Plain", 1);
  EXPECT_STREQ(plain->deviceN->colorants[0].name, "Cyan");
  EXPECT_STREQ(plain->deviceN->colorants[1].name, "Magenta");
  // The alternate read by reference is a record of its own.
  const int32_t alt = FindColorSpaceIndex(doc.ctx.colour, f.objects.at("ALT"), 0);
  ASSERT_GE(alt, 0);
  EXPECT_EQ(doc.ctx.colour.colorSpaces[static_cast<size_t>(alt)].family, CS_CALRGB);
}

// Colorants entries by reference are read with the space and known under
// its resource name; each object is read once, and references that lead
// back to the space or the attributes end there.
TEST(DeviceNSpaceTest, ColorantsAreReadOnceUnderTheSpacesName) {
  testkit::PdfBuilder b;
  const auto devicen = b.Reserve();
  const auto attributes = b.Reserve();
  const auto tint = b.Object("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>");
  const auto spot = b.Object("[/Separation /Spot /DeviceCMYK " + tint.R() + "]");
  b.Object(devicen.num, "[/DeviceN [/Spot /Self /Attr /N#23] /DeviceCMYK " + tint.R() + " " + attributes.R() + "]");
  b.Object(attributes.num, "<< /Colorants << /Spot " + spot.R() + " /Self " + devicen.R() + " /Attr " +
                               attributes.R() + " /Missing " + spot.R() + " /N#23 " + spot.R() + " >> >>");
  const auto resources = b.Object("<< /DN " + devicen.R() + " >>");
  b.Root(b.Object("<< /Type /Catalog >>"));
  ColourDoc doc(b.Build());
  ASSERT_EQ(doc.loadResult, 0);
  ASSERT_EQ(doc.ReadSpaceResources(resources.num), 0);
  ASSERT_EQ(doc.ctx.colour.colorSpaces.size(), 2u);  // the DeviceN space and Spot
  const ColorSpaceTD& read = doc.ctx.colour.colorSpaces[1];
  EXPECT_EQ(read.id.objectNumber, spot.num);
  EXPECT_EQ(read.family, CS_SEPARATION);
  ASSERT_TRUE(read.resourceNames.count("DN"));
  EXPECT_TRUE(read.resourceNames.at("DN").count(1));
  EXPECT_EQ(FindColorSpaceByName(doc.ctx.colour, "DN", 1), &doc.ctx.colour.colorSpaces[0]);
  EXPECT_STREQ(doc.ctx.colour.colorSpaces[0].deviceN->colorants[3].name, "N#");
}

TEST(DeviceNSpaceTest, ASharedObjectNumberIsQueuedOnce) {
  // The alternate and the tint transform name one object: it is read as
  // the alternate, and no function comes of it.
  const Fixture f = Build(kObjects, "/Same [/DeviceN [/A] @ALT @ALT] /Next [/DeviceN [/A] @ALT @TINT]");
  ColourDoc doc(f.bytes);
  ASSERT_EQ(doc.ReadSpaceResources(f.resources), 0);
  EXPECT_EQ(FindFunctionByNumber(doc.ctx.colour, f.objects.at("ALT")), nullptr);
  EXPECT_NE(FindFunctionByNumber(doc.ctx.colour, f.objects.at("TINT")), nullptr);
  const ColorSpaceTD* same = FindColorSpaceByName(doc.ctx.colour, "Same", 1);
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->deviceN->colorants[0].tintTransform.objectNumber, f.objects.at("ALT"));
  int alternates = 0;
  for (const ColorSpaceTD& s : doc.ctx.colour.colorSpaces) alternates += s.id.objectNumber == f.objects.at("ALT");
  EXPECT_EQ(alternates, 1);
}

TEST(DeviceNSpaceTest, NamesAreBoundedInLengthAndNumber) {
  std::string many;
  for (int i = 0; i < kMaxDeviceNColorants + 1; ++i) many += "/C" + std::to_string(i) + " ";
  const std::string longName(300, 'x');
  const Fixture f = Build(kObjects, "/Many [/DeviceN [" + many + "] /DeviceGray @TINT] /Long [/DeviceN [/" +
                                        longName + "] /DeviceGray @TINT] /After /DeviceRGB");
  ColourDoc doc(f.bytes);
  ASSERT_EQ(doc.ReadSpaceResources(f.resources), 0);
  // Too many colorants: the space keeps its family but no colorants; the
  // entries after it are read.
  const ColorSpaceTD* tooMany = FindColorSpaceByName(doc.ctx.colour, "Many", 1);
  ASSERT_NE(tooMany, nullptr);
  EXPECT_EQ(tooMany->family, CS_DEVICEN);
  EXPECT_FALSE(tooMany->deviceN);
  const ColorSpaceTD* after = FindColorSpaceByName(doc.ctx.colour, "After", 1);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->family, CS_DEVICERGB);
  const ColorSpaceTD* cut = FindColorSpaceByName(doc.ctx.colour, "Long", 1);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(std::string(cut->deviceN->colorants[0].name), longName.substr(0, 255));

  // Called on its own, the reader answers the failure.
  doc.ctx.colour.colorSpaces.emplace_back();
  PdfValue names = PdfValue::Array();
  for (int i = 0; i < kMaxDeviceNColorants + 1; ++i) names.Append(PdfValue::Name("C"));
  PdfValue array = PdfValue::Array();
  array.Append(PdfValue::Name("DeviceN"));
  array.Append(std::move(names));
  EXPECT_EQ(ReadDeviceNSpace(ColorReadOf(&doc.ctx), array, 1, ObjRefTD{f.resources, 0}), Status::kRead);
}

// Two tints through the tint transform into the alternate, by name, by
// reference and written in place.
TEST(DeviceNSpaceTest, ColoursConvertThroughTheTintTransform) {
  // Sampled on a 2 x 2 grid: (a, b) -> (1 - a, 1 - b, 1) and (a, b) -> CMYK
  // (a, b, 0, 0); exact where b is 0 or 1.
  const std::vector<ObjectSpec> objects = {
      {"ICC", "<< /N 3 >>", ""},
      {"RGB", "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8 >>",
       std::string("\xFF\xFF\xFF\x00\xFF\xFF\xFF\x00\xFF\x00\x00\xFF", 12)},
      {"CMYK", "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8 >>",
       std::string("\x00\x00\x00\x00\xFF\x00\x00\x00\x00\xFF\x00\x00\xFF\xFF\x00\x00", 16)},
      {"ALT", "/DeviceRGB", ""},
  };
  const Fixture f = Build(objects,
                          "/Rgb [/DeviceN [/A /B] /DeviceRGB @RGB] /Cmyk [/DeviceN [/C /M] /DeviceCMYK @CMYK] "
                          "/Ref [/DeviceN [/A /B] @ALT @RGB] /Icc [/DeviceN [/A /B] [/ICCBased @ICC] @RGB] "
                          "/NCh [/DeviceN [/A /B] /DeviceRGB @RGB << /Subtype /NChannel >>]");
  ColourDoc doc(f.bytes);
  ASSERT_EQ(doc.loadResult, 0);
  ASSERT_EQ(doc.ReadSpaceResources(f.resources), 0);
  struct Case {
    const char* content;
    float r, g, b;
    int32_t family;
  };
  const Case cases[] = {
      {"/Rgb cs 0.5 0 scn", 0.5f, 1.0f, 1.0f, CS_DEVICEN},
      {"/Cmyk cs 0.5 1 scn", 0.5f, 0.0f, 1.0f, CS_DEVICEN},
      {"/Ref cs 0.25 1 scn", 0.75f, 0.0f, 1.0f, CS_DEVICEN},
      {"/Icc cs 0.5 0 scn", 0.5f, 1.0f, 1.0f, CS_DEVICEN},
      {"/NCh cs 1 0 scn", 0.0f, 1.0f, 1.0f, CS_NCHANNEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    FreePagePaths(&doc.ctx);
    ASSERT_EQ(doc.Run(std::string(c.content) + " 0 0 1 1 re f"), 0);
    ASSERT_FALSE(doc.paths().empty());
    const ColorValueTD fill = doc.paths().back().paint.fillColor;
    EXPECT_NEAR(fill.red, c.r, 2.0f / 255);
    EXPECT_NEAR(fill.green, c.g, 2.0f / 255);
    EXPECT_NEAR(fill.blue, c.b, 2.0f / 255);
    EXPECT_EQ(fill.family, c.family);
  }
}

}  // namespace

namespace {

// An Indexed space over a DeviceN base: each entry's tints go through the
// base's tint transform, whether the base is written in place or named by
// reference.
TEST(DeviceNSpaceTest, IndexedPaletteConvertsThroughTheBase) {
  const std::vector<ObjectSpec> objects = {
      {"RGB", "<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] /BitsPerSample 8 >>",
       std::string("\xFF\xFF\xFF\x00\xFF\xFF\xFF\x00\xFF\x00\x00\xFF", 12)},
      {"BASE", "[/DeviceN [/A /B] /DeviceRGB @RGB]", ""},
  };
  const Fixture f = Build(objects,
                          "/InPlace [/Indexed [/DeviceN [/A /B] /DeviceRGB @RGB] 3 <0000 FF00 00FF FFFF>] "
                          "/ByRef [/Indexed @BASE 3 <0000FF0000FFFFFF>] /Short [/Indexed @BASE 3 <FF00>]");
  ColourDoc doc(f.bytes);
  ASSERT_EQ(doc.loadResult, 0);
  ASSERT_EQ(doc.ReadSpaceResources(f.resources), 0);
  // Blue, green, red, 0 for (1 - a, 1 - b, 1).
  const std::string whole("\xFF\xFF\xFF\x00\xFF\xFF\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\x00", 16);
  const std::pair<const char*, std::string> expected[] = {
      {"InPlace", whole},
      {"ByRef", whole},
      {"Short", std::string("\xFF\xFF\x00\x00", 4) + std::string(12, '\0')},  // entries the table lacks are black
  };
  for (const auto& [name, palette] : expected) {
    SCOPED_TRACE(name);
    const ColorSpaceTD* space = FindColorSpaceByName(doc.ctx.colour, name, 1);
    ASSERT_NE(space, nullptr);
    ASSERT_TRUE(space->indexed);
    EXPECT_EQ(space->indexed->info.baseFamily, CS_DEVICEN);
    const ByteBufferTD& lookup = space->indexed->info.lookup;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lookup.data), static_cast<size_t>(lookup.length)), palette);
  }
}

}  // namespace
