// Shadings read from built files through their Shading resources, then
// described by Pdf_GetShading and sampled by Pdf_GetShadingColor.

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_colour.h>

#include "colour_test_util.h"
#include "content/content_records.h"
#include "graphics/shading_reader.h"
#include "object/object_resolver.h"
#include "support/pdf_builder.h"
#include "support/value_entries.h"

namespace {

using colourtest::ColourDoc;

constexpr int kResources = 50;  // the Shading resource dictionary's object

// Objects by number; the catalog comes last.
std::string File(const std::map<int, std::string>& objects) {
  // The bodies go in by ascending number, the order of the map. The catalog is added without a
  // number, and the one Object returns for it becomes the root.
  testkit::PdfBuilder b;
  for (const auto& [num, body] : objects) b.Object(num, body);
  b.Root(b.Object("<< /Type /Catalog >>"));
  return b.Build();
}

// A document whose object kResources is the Shading resource dictionary.
class ShadingDoc {
 public:
  explicit ShadingDoc(std::map<int, std::string> objects) : doc(File(objects)) {}

  // Reads the dictionary for the context's current page, so a test can change the page and call it
  // again on the same document. The answer -1 means that object num did not load, which keeps a
  // broken fixture apart from the reader's own results.
  int ReadResources(int num = kResources) {
    const std::shared_ptr<const PdfValue> dict = LoadObject(&doc.ctx, ObjRefTD{num, 0});
    if (dict == nullptr) return -1;
    return ToPdfResult(ReadShadingResources(ColorReadOf(&doc.ctx), *dict, ObjRefTD{num, 0}));
  }

  // The record of the shading id; type 0 when Pdf_GetShading refused.
  int Info(int id, ShadingInfoTD* info) {
    int type = 0;
    return Pdf_GetShading(&doc.ctx, id, &type, info) == 0 ? type : 0;
  }

  std::vector<ColorValueTD> Colours(int id, int n, int* result) {
    std::vector<ColorValueTD> out(static_cast<size_t>(n > 0 ? n : 1));
    *result = Pdf_GetShadingColor(&doc.ctx, id, n, out.data());
    return out;
  }

  // Counts the records kept in the context, which shows whether a repeated read added one or found
  // the old one.
  size_t Count() const { return doc.ctx.colour.shadings.size(); }

  ColourDoc doc;
};

// With N 1 the colour changes linearly, so the middle of the domain gives half red and half blue:
// 0.5 0 0.5.
const char* kRedToBlue = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";

struct Rgb {
  float r, g, b;
};

// expected has n entries in each case, also where result is not 0, because the output records are
// compared after a refusal to convert as well.
struct SampleCase {
  const char* what;
  std::map<int, std::string> objects;  // the shading is object 10
  int n;
  int result;
  std::vector<Rgb> expected;
};

// The samples are spread evenly with both ends included: three over the default domain fall on 0,
// 0.5 and 1, and two over [0.2 0.8] fall on 0.2 and 0.8. The expected values are RGB whatever the
// space, so CMYK 1 0 0 0 comes out as 0 1 1.
TEST(ShadingTest, SamplesAxialAndRadialShadingsAlongTheirDomain) {
  // The dictionary is left open: each case that uses it appends its own entries and the closing
  // brackets.
  const std::string axialRgb = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] ";
  const std::vector<SampleCase> cases = {
      {"one exponential function, three samples",
       {{10, axialRgb + "/Function " + kRedToBlue + " >>"}, {kResources, "<< /Sh 10 0 R >>"}},
       3, 0, {{1, 0, 0}, {0.5f, 0, 0.5f}, {0, 0, 1}}},
      {"one function per component, each by reference",
       {{10, axialRgb + "/Function [11 0 R 12 0 R 13 0 R] >>"},
        {11, "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>"},
        {12, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [0] /N 1 >>"},
        {13, "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"},
        {kResources, "<< /Sh 10 0 R >>"}},
       3, 0, {{1, 0, 0}, {0.5f, 0, 0.5f}, {0, 0, 1}}},
      {"two samples take the ends of Domain",
       {{10, "<< /ShadingType 2 /ColorSpace /DeviceGray /Domain [0.2 0.8] /Coords [0 0 1 0] >>"},
        {kResources, "<< /Sh 10 0 R >>"}},
       2, 0, {{0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}}},
      {"grey without a function is grey t",
       {{10, "<< /ShadingType 3 /ColorSpace /DeviceGray /Coords [0 0 0 0 0 1] >>"}, {kResources, "<< /Sh 10 0 R >>"}},
       3, 0, {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, {1, 1, 1}}},
      {"CMYK through a function written by reference",
       {{10, "<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 1 0] /Function 11 0 R >>"},
        {11, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>"},
        {kResources, "<< /Sh 10 0 R >>"}},
       2, 0, {{1, 1, 1}, {0, 1, 1}}},
      {"RGB without a function: no sample converts, n black records",
       {{10, axialRgb + ">>"}, {kResources, "<< /Sh 10 0 R >>"}}, 3, 1, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.what);
    ShadingDoc doc(c.objects);
    ASSERT_EQ(doc.ReadResources(), 0);
    int result = -1;
    // One record more than is asked for, so that a write past n lands in the vector and can be
    // seen.
    std::vector<ColorValueTD> out(c.expected.size() + 1);
    out.back().red = 7.0f;  // beyond n: untouched
    result = Pdf_GetShadingColor(&doc.doc.ctx, 10, c.n, out.data());
    EXPECT_EQ(result, c.result);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_NEAR(out[i].red, c.expected[i].r, 1e-5f) << i;
      EXPECT_NEAR(out[i].green, c.expected[i].g, 1e-5f) << i;
      EXPECT_NEAR(out[i].blue, c.expected[i].b, 1e-5f) << i;
    }
    EXPECT_EQ(out.back().red, 7.0f);
  }
}

// A context that is null answers 5001, whereas a bad id, count, type or output pointer answers 1.
// One sample is refused because the two ends of the domain need at least two.
TEST(ShadingTest, SamplingRefusesWithoutWritingAndAnswersANullHandle) {
  ShadingDoc doc({{10, std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Function ") + kRedToBlue + " >>"},
                  {11, "<< /ShadingType 1 /ColorSpace /DeviceGray >>"},
                  {kResources, "<< /A 10 0 R /B 11 0 R >>"}});
  ASSERT_EQ(doc.ReadResources(), 0);
  struct Refusal {
    const char* what;
    int id;
    int n;
  };
  for (const Refusal& c : {Refusal{"one sample", 10, 1}, Refusal{"function-based type", 11, 3},
                           Refusal{"unknown id", 12, 3}}) {
    SCOPED_TRACE(c.what);
    ColorValueTD out[3];
    // The 9 is a marker: a refusal has to be decided before the first record is written, or this
    // value would be lost.
    out[0].red = 9.0f;
    EXPECT_EQ(Pdf_GetShadingColor(&doc.doc.ctx, c.id, c.n, out), 1);
    EXPECT_EQ(out[0].red, 9.0f);
  }
  // The id and count are valid here, so only the null output can be the cause of the refusal.
  EXPECT_EQ(Pdf_GetShadingColor(&doc.doc.ctx, 10, 3, nullptr), 1);
  ColorValueTD out[2];
  EXPECT_EQ(Pdf_GetShadingColor(nullptr, 10, 2, out), 5001);
  ShadingInfoTD info;
  int type = 0;
  EXPECT_EQ(Pdf_GetShading(nullptr, 10, &type, &info), 5001);
  EXPECT_EQ(Pdf_GetShading(&doc.doc.ctx, 10, nullptr, &info), 1);
  EXPECT_EQ(Pdf_GetShading(&doc.doc.ctx, 10, &type, nullptr), 1);
}

// The bytes of info outside [begin, end) equal those of before.
bool OthersKept(const ShadingInfoTD& info, const ShadingInfoTD& before, const void* begin, size_t size) {
  const auto* a = reinterpret_cast<const unsigned char*>(&info);
  const auto* b = reinterpret_cast<const unsigned char*>(&before);
  // The offset is measured from the start of info, so begin must point into info and not into
  // before. The bytes in front of the region and those behind it are then compared separately.
  const size_t from = static_cast<size_t>(reinterpret_cast<const unsigned char*>(begin) - a);
  return std::memcmp(a, b, from) == 0 &&
         std::memcmp(a + from + size, b + from + size, sizeof(ShadingInfoTD) - from - size) == 0;
}

// Each type fills its own member of ShadingInfoTD and must leave the remaining bytes as the caller
// had them. Types 1, 7 and 5 are read in turn to check this for three different members.
TEST(ShadingTest, DescribesOnlyTheRegionOfTheShadingsType) {
  ShadingDoc doc({{10, "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 2 0 3] /Matrix [2 0 0 2 5 6] "
                       "/AntiAlias true /BBox [1 2 3 4] /Function 11 0 R >>"},
                  {11, kRedToBlue},
                  {12, "<< /ShadingType 7 /ColorSpace /NoSuchFamily /BitsPerCoordinate 16 /BitsPerComponent 8 "
                       "/BitsPerFlag 2 /Decode [0 1 0 1 0 1] >>"},
                  {13, "<< /ShadingType 5 /ColorSpace /DeviceGray /VerticesPerRow 4 /BitsPerFlag 9 >>"},
                  {kResources, "<< /F 10 0 R /P 12 0 R /L 13 0 R >>"}});
  ASSERT_EQ(doc.ReadResources(), 0);

  ShadingInfoTD before;
  // A pattern in each byte makes a stray write visible, even a write of zero. info is set back to
  // it before each further read, so what one type wrote cannot hide what the next one does.
  std::memset(static_cast<void*>(&before), 0xAB, sizeof before);
  ShadingInfoTD info = before;
  ASSERT_EQ(doc.Info(10, &info), 1);
  EXPECT_TRUE(OthersKept(info, before, &info.function, sizeof info.function));
  const FunctionShadingTD& f = info.function;
  EXPECT_EQ(f.head.shadingType, 1);
  EXPECT_EQ(f.head.colorSpaceFamily, CS_DEVICERGB);
  // The flags name the optional entries that the dictionary held; this shading has AntiAlias and
  // BBox but no Background.
  EXPECT_EQ(f.head.flags, SHADING_HAS_ANTIALIAS | SHADING_HAS_BBOX);
  // BBox is [1 2 3 4], lower left corner first, so the upper right x is the third number.
  EXPECT_EQ(f.head.bbox.urx, 3.0f);
  EXPECT_EQ(f.antiAlias, 1);
  EXPECT_EQ(f.domain[3], 3.0f);
  EXPECT_EQ(f.matrix[5], 6.0f);
  ASSERT_EQ(f.functionCount, 1);
  // A function given by reference is listed under its own object number, unlike one written in
  // place, which takes a key of the shading.
  EXPECT_EQ(f.functions[0].objectNumber, 11);

  info = before;
  ASSERT_EQ(doc.Info(12, &info), 7);
  EXPECT_TRUE(OthersKept(info, before, &info.patch, sizeof info.patch));
  EXPECT_EQ(info.patch.head.shadingType, 7);
  // A colour space name that is not known gives family 0 but does not cost the shading: its other
  // entries are still read.
  EXPECT_EQ(info.patch.head.colorSpaceFamily, 0);
  EXPECT_EQ(info.patch.bitsPerCoordinate, 16);
  EXPECT_EQ(info.patch.bitsPerFlag, 2);
  ASSERT_EQ(info.patch.decodeCount, 6);
  EXPECT_EQ(info.patch.decode[5], 1.0f);
  EXPECT_EQ(info.patch.functionCount, 0);

  info = before;
  ASSERT_EQ(doc.Info(13, &info), 5);
  EXPECT_TRUE(OthersKept(info, before, &info.lattice, sizeof info.lattice));
  EXPECT_EQ(info.lattice.bitsPerFlag, 4);  // VerticesPerRow; BitsPerFlag is no key of type 5
}

TEST(ShadingTest, ReadsEntriesAsTheDictionaryGivesThem) {
  struct Case {
    const char* what;
    std::string shading;  // object 10
    std::map<int, std::string> more;
    // A lambda without captures converts to this pointer. Each check reads just the member that
    // belongs to the type in its dictionary, since Pdf_GetShading fills no other.
    void (*check)(const ShadingInfoTD&);
  };
  const std::vector<Case> cases = {
      {"AntiAlias is the float 1.0 outside type 1", "<< /ShadingType 2 /AntiAlias true >>", {},
       [](const ShadingInfoTD& i) {
         EXPECT_EQ(i.axial.antiAlias, 1.0f);
         EXPECT_EQ(i.axial.head.flags, SHADING_HAS_ANTIALIAS);
       }},
      {"AntiAlias false keeps its flag", "<< /ShadingType 3 /AntiAlias false >>", {},
       [](const ShadingInfoTD& i) {
         // The flag tells that the key was present, not that it was true; the value itself has to
         // be read from antiAlias.
         EXPECT_EQ(i.radial.antiAlias, 0.0f);
         EXPECT_EQ(i.radial.head.flags, SHADING_HAS_ANTIALIAS);
       }},
      {"defaults: Domain 0 1, no function", "<< /ShadingType 2 /Coords [1 2 3 4] >>", {},
       [](const ShadingInfoTD& i) {
         EXPECT_EQ(i.axial.domain[0], 0.0f);
         EXPECT_EQ(i.axial.domain[1], 1.0f);
         EXPECT_EQ(i.axial.functionCount, 0);
         // Without functions the array pointer is null, so a caller must look at functionCount
         // before it indexes.
         EXPECT_EQ(i.axial.functions, nullptr);
         EXPECT_EQ(i.axial.coords[3], 4.0f);
       }},
      {"Extend [true false]", "<< /ShadingType 2 /Extend [true false] >>", {},
       [](const ShadingInfoTD& i) {
         EXPECT_EQ(i.axial.extend[0], 1);
         EXPECT_EQ(i.axial.extend[1], 0);
       }},
      {"Extend [false true]", "<< /ShadingType 3 /Extend [false true] >>", {},
       [](const ShadingInfoTD& i) {
         EXPECT_EQ(i.radial.extend[0], 0);
         EXPECT_EQ(i.radial.extend[1], 1);
       }},
      {"arrays given by reference, through a chain",
       "<< /ShadingType 3 /Coords 20 0 R /Domain 21 0 R /Extend 22 0 R >>",
       {{20, "[1 2 3 4 5 6]"}, {21, "23 0 R"}, {23, "[0.25 0.75]"}, {22, "[true true]"}},
       [](const ShadingInfoTD& i) {
         EXPECT_EQ(i.radial.coords[5], 6.0f);
         // Domain leads through object 21 to the array in object 23, so the reader has to follow
         // references until it meets a value.
         EXPECT_EQ(i.radial.domain[0], 0.25f);
         EXPECT_EQ(i.radial.domain[1], 0.75f);
         EXPECT_EQ(i.radial.extend[1], 1);
       }},
      {"a looping array reference keeps the defaults", "<< /ShadingType 2 /Domain 20 0 R >>",
       {{20, "21 0 R"}, {21, "20 0 R"}},
       [](const ShadingInfoTD& i) { EXPECT_EQ(i.axial.domain[1], 1.0f); }},
      {"grey Background of 0.5", "<< /ShadingType 2 /ColorSpace /DeviceGray /Background [0.5] >>", {},
       [](const ShadingInfoTD& i) {
         const ColorValueTD& bg = i.axial.head.background;
         EXPECT_EQ(i.axial.head.flags, SHADING_HAS_BACKGROUND);
         EXPECT_FLOAT_EQ(bg.red, 0.5f);
         EXPECT_FLOAT_EQ(bg.green, 0.5f);
         EXPECT_FLOAT_EQ(bg.blue, 0.5f);
         EXPECT_EQ(bg.componentCount, 1);
         // The record holds the colour twice: the components as written, one for grey, and the RGB
         // converted from them, where 0.5 fills all three channels.
         EXPECT_EQ(bg.components[0], 0.5f);
         EXPECT_EQ(bg.family, CS_DEVICEGRAY);
       }},
      {"CMYK Background given before its space", "<< /ShadingType 2 /Background [0 0 0 1] /ColorSpace /DeviceCMYK >>",
       {},
       [](const ShadingInfoTD& i) {
         // Components can be converted only when their space is known, so a Background that comes
         // first in the dictionary must wait for ColorSpace. CMYK 0 0 0 1 is full black, hence
         // three channels of 0.
         const ColorValueTD& bg = i.axial.head.background;
         EXPECT_EQ(bg.red + bg.green + bg.blue, 0.0f);
         EXPECT_EQ(bg.componentCount, 4);
         EXPECT_EQ(bg.components[3], 1.0f);
       }},
      {"a Background of six components is held whole", "<< /ShadingType 4 /Background [1 2 3 4 5 6] >>", {},
       [](const ShadingInfoTD& i) {
         const ColorValueTD& bg = i.freeForm.head.background;
         EXPECT_EQ(bg.componentCount, 6);
         ASSERT_NE(bg.moreComponents, nullptr);
         // The sixth number is at index 5, so moreComponents holds the colour from its first
         // component and not just those left over.
         EXPECT_EQ(bg.moreComponents[5], 6.0f);
       }},
      {"ColorSpace by reference takes the reference's number", "<< /ShadingType 2 /ColorSpace 20 0 R >>",
       {{20, "[/CalRGB << /WhitePoint [0.95 1 1.09] >>]"}},
       [](const ShadingInfoTD& i) {
         EXPECT_EQ(i.axial.head.colorSpaceFamily, CS_CALRGB);
         // The id is the number of the object referred to, which lets a caller look the space up
         // under it.
         EXPECT_EQ(i.axial.head.colorSpaceId, 20);
       }},
      {"a type 6 keeps its type word", "<< /ShadingType 6 /BitsPerComponent 8 >>", {},
       [](const ShadingInfoTD& i) {
         EXPECT_EQ(i.patch.head.shadingType, 6);
         EXPECT_EQ(i.patch.bitsPerComponent, 8);
       }},
      {"the last ShadingType counts; type 5 takes VerticesPerRow",
       "<< /ShadingType 4 /ShadingType 5 /BitsPerFlag 8 /VerticesPerRow 3 >>", {},
       [](const ShadingInfoTD& i) {
         EXPECT_EQ(i.lattice.head.shadingType, 5);
         // The field serves two keys: for type 5 it carries VerticesPerRow, here 3, and the 8 of
         // BitsPerFlag is ignored. Which key counts depends on the last ShadingType, so the type
         // must be settled before this field is.
         EXPECT_EQ(i.lattice.bitsPerFlag, 3);
       }},
      {"the last ShadingType counts; type 4 takes BitsPerFlag",
       "<< /ShadingType 5 /ShadingType 4 /BitsPerFlag 8 /VerticesPerRow 3 >>", {},
       [](const ShadingInfoTD& i) {
         EXPECT_EQ(i.freeForm.head.shadingType, 4);
         // The same two keys with the types swapped: now BitsPerFlag fills the field and
         // VerticesPerRow is ignored.
         EXPECT_EQ(i.freeForm.bitsPerFlag, 8);
       }},
      {"mesh counts by reference; one that is no number reads 0",
       "<< /ShadingType 4 /BitsPerCoordinate 20 0 R /BitsPerComponent /Eight /BitsPerFlag 2 /VerticesPerRow 9 "
       "/Decode 21 0 R >>",
       {{20, "16"}, {21, "[0 1 22 0 R 3]"}, {22, "2"}},
       [](const ShadingInfoTD& i) {
         EXPECT_EQ(i.freeForm.bitsPerCoordinate, 16);
         // The value is a name where a number belongs; it reads as 0, and the entries after it are
         // still taken.
         EXPECT_EQ(i.freeForm.bitsPerComponent, 0);
         EXPECT_EQ(i.freeForm.bitsPerFlag, 2);
         // The reference 22 0 R counts as one element, which makes the array 0 1 2 3 with four
         // numbers.
         ASSERT_EQ(i.freeForm.decodeCount, 4);
         EXPECT_EQ(i.freeForm.decode[2], 2.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<int, std::string> objects = c.more;
    // The numbers 10 and kResources are set after the copy, so an entry of more under either
    // number would be overwritten.
    objects[10] = c.shading;
    objects[kResources] = "<< /Sh 10 0 R >>";
    ShadingDoc doc(objects);
    ASSERT_EQ(doc.ReadResources(), 0);
    ShadingInfoTD info;
    // Stops the test if no record was written, because the check would otherwise read an info that
    // was not filled.
    ASSERT_NE(doc.Info(10, &info), 0);
    c.check(info);
  }
}

TEST(ShadingTest, AColourSpaceWrittenInPlaceIsTheRecordPdfGetColorSpaceAnswers) {
  ShadingDoc doc({{10, "<< /ShadingType 2 /ColorSpace [/CalGray << /WhitePoint [0.95 1 1.09] >>] "
                       "/Background [0.5] >>"},
                  {kResources, "<< /Sh 10 0 R >>"}});
  ASSERT_EQ(doc.ReadResources(), 0);
  ShadingInfoTD info;
  ASSERT_EQ(doc.Info(10, &info), 2);
  EXPECT_EQ(info.axial.head.colorSpaceFamily, CS_CALGRAY);
  int family = -1;
  ColorSpaceInfoTD space;
  // The id given to a space written in place is not fixed here; it is passed back to
  // Pdf_GetColorSpace, which must lead to the same family.
  ASSERT_EQ(Pdf_GetColorSpace(&doc.doc.ctx, info.axial.head.colorSpaceId, &family, &space), 0);
  EXPECT_EQ(family, CS_CALGRAY);
  EXPECT_EQ(info.axial.head.background.colorSpaceId, info.axial.head.colorSpaceId);
  // The family alone would not show that the grey 0.5 was converted; a red above 0 does.
  EXPECT_GT(info.axial.head.background.red, 0.0f);
}

TEST(ShadingTest, FunctionsWrittenInPlaceTakeKeysOfTheShading) {
  std::string five;
  // The exponents run from 1 to 5, so each function can be told from the others and a wrong order
  // would be noticed.
  for (int i = 0; i < 5; ++i) five += "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N " + std::to_string(i + 1) + " >> ";
  ShadingDoc doc({{10, "<< /ShadingType 2 /ColorSpace /DeviceGray /Function [" + five + "] >>"},
                  {kResources, "<< /Sh 10 0 R >>"}});
  ASSERT_EQ(doc.ReadResources(), 0);
  ShadingInfoTD info;
  ASSERT_EQ(doc.Info(10, &info), 2);
  ASSERT_EQ(info.axial.functionCount, 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const ObjRefTD id = info.axial.functions[i];
    // A function written in place has no object number of its own. Its key is the shading's number
    // with its position, counted from 1, as the generation: the third function is 10, 3.
    EXPECT_EQ(id.objectNumber, 10);
    EXPECT_EQ(id.generation, i + 1);
    int type = 0;
    FunctionInfoTD function;
    ASSERT_EQ(Pdf_GetFunction(&doc.doc.ctx, id.objectNumber, id.generation, &type, &function), 0);
    EXPECT_EQ(function.exponential.exponent, static_cast<float>(i + 1));
  }
}

TEST(ShadingTest, EntriesAreKeptPerObjectAndName) {
  ShadingDoc doc({{10, "<< /ShadingType 2 /ColorSpace /DeviceGray >>"},
                  {kResources, "<< /A 10 0 R /B 10 0 R /C << /ShadingType 3 /ColorSpace /DeviceGray >> "
                               "/D << /ShadingType 2 /ColorSpace /DeviceRGB >> >>"}});
  ASSERT_EQ(doc.ReadResources(), 0);
  // A and B refer to the same object but are kept as two records, one per name; with C and D that
  // makes four.
  ASSERT_EQ(doc.Count(), 4u);
  DocContextTD* ctx = &doc.doc.ctx;
  EXPECT_EQ(FindShadingForName(ctx->colour, "A", 1), 10);
  EXPECT_EQ(FindShadingForName(ctx->colour, "B", 1), 10);
  // In place: ids from the first free object number, one each.
  EXPECT_EQ(FindShadingForName(ctx->colour, "C", 1), 100);
  EXPECT_EQ(FindShadingForName(ctx->colour, "D", 1), 101);
  // A name is found only on the page whose resources were read, so page 2 does not know A yet.
  EXPECT_EQ(FindShadingForName(ctx->colour, "A", 2), -1);

  // The same resources on page 2 find the entries again.
  ctx->doc.currentPage = 2;
  ASSERT_EQ(doc.ReadResources(), 0);
  // The second read adds nothing: the four records are found by object and name and pass to the
  // new page. That is why D keeps 101 and page 1 no longer finds A.
  EXPECT_EQ(doc.Count(), 4u);
  EXPECT_EQ(FindShadingForName(ctx->colour, "A", 2), 10);
  EXPECT_EQ(FindShadingForName(ctx->colour, "D", 2), 101);
  EXPECT_EQ(FindShadingForName(ctx->colour, "A", 1), -1);
}

TEST(ShadingTest, OnlyShadingsThatCanBeReadAreKept) {
  ShadingDoc doc({{10, "<< /ShadingType 8 >>"},
                  {11, "<< /ShadingType 2.5 >>"},
                  {12, "<< /ColorSpace /DeviceRGB >>"},
                  {13, "14 0 R"},
                  {14, "13 0 R"},
                  {15, "16 0 R"},
                  {16, "<< /ShadingType 2 /ColorSpace /DeviceRGB >>"},
                  {kResources, "<< /T8 10 0 R /Half 11 0 R /None 12 0 R /Loop 13 0 R /Missing 40 0 R "
                               "/Num 3 /Chain 15 0 R >>"}});
  // Entries that cannot be read are skipped without failing the dictionary. They are a type out of
  // range, a fractional type, no type, a loop of references, an absent object and a plain number;
  // only Chain is left.
  ASSERT_EQ(doc.ReadResources(), 0);
  ASSERT_EQ(doc.Count(), 1u);
  // A body that is a reference: the shading is the object it leads to.
  EXPECT_EQ(FindShadingForName(doc.doc.ctx.colour, "Chain", 1), 16);

  const PdfValue missing = PdfValue::Ref(ObjRefTD{40, 0});
  // Called directly, ReadShading does report what the dictionary read passes over: an absent
  // object is an error, while a loop is merely not applicable. Neither leaves a record behind.
  EXPECT_GT(ToPdfResult(ReadShading(ColorReadOf(&doc.doc.ctx), missing, 0, ObjRefTD{}, "X")), 1);
  const PdfValue loop = PdfValue::Ref(ObjRefTD{13, 0});
  EXPECT_EQ(ReadShading(ColorReadOf(&doc.doc.ctx), loop, 0, ObjRefTD{}, "X"), Status::kNotApplicable);
  EXPECT_EQ(doc.Count(), 1u);
}

TEST(ShadingTest, AShadingOfAPatternTakesTheIdItIsGiven) {
  ShadingDoc doc({{kResources, "<< /Shading << /ShadingType 2 /ColorSpace /DeviceRGB >> >>"}});
  const std::shared_ptr<const PdfValue> pattern = LoadObject(&doc.doc.ctx, ObjRefTD{kResources, 0});
  ASSERT_NE(pattern, nullptr);
  const PdfValue* shading = testkit::FirstEntry(*pattern, "Shading");
  ASSERT_NE(shading, nullptr);
  EXPECT_EQ(ReadShading(ColorReadOf(&doc.doc.ctx), *shading, kResources, ObjRefTD{kResources, 0}, ""), Status::kOk);
  // Reading the same shading under the same id again must find the first record, so the count
  // stays 1.
  EXPECT_EQ(ReadShading(ColorReadOf(&doc.doc.ctx), *shading, kResources, ObjRefTD{kResources, 0}, ""), Status::kOk);
  ASSERT_EQ(doc.Count(), 1u);
  ShadingInfoTD info;
  // The shading is written in place, yet it is found under the id passed in, here the number of
  // the pattern's object, and not under a newly assigned one.
  EXPECT_EQ(doc.Info(kResources, &info), 2);
}

}  // namespace
