// The arrays of functions and colour spaces with each element written
// behind its own reference: each reads as the same array written in place.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colour_test_util.h"
#include "content/content_records.h"
#include "graphics/colour_space_list.h"
#include "graphics/colour_types.h"
#include "graphics/function_reader.h"
#include "support/entry_forms.h"
#include "support/pdf_builder.h"

namespace {

using colourtest::ColourDoc;

// Where the tested object and the elements written through references lie.
constexpr int kTestedObject = 10;
// ColourDoc takes 100 as the first free object number, so numbering upward from 90 leaves room for
// ten elements. The longest array in the table, the CalRGB Matrix, has nine.
constexpr int kFirstElementObject = 90;

// One array under test. It is built twice from the same fields, once in place and once through
// references, and the texts the probe returns for the two files are compared.
struct Construct {
  const char* name;
  std::string body;  // '@' marks where the array stands
  std::vector<std::string> elements;
  // With 2, an Indexed array keeps its family name and base in place, and only the highest index
  // and the lookup go behind references. With 0, each element does.
  size_t keptAsWritten;  // leading elements that name something and stay
  // The returned text is all that gets compared, so a property matters to the test only once a
  // probe writes it out.
  std::string (*probe)(ColourDoc& doc);
  std::string data{};  // the tested object's stream data, when it is one
};

// The two forms of a construct differ only in the array's text and the element objects added for
// it. The tested object keeps its number, so one probe serves both files.
std::string Build(const Construct& c, bool byReference) {
  std::map<int, std::string> elements;
  const std::string array = entryforms::ArrayText(c.elements, c.keptAsWritten, byReference, kFirstElementObject, &elements);
  testkit::PdfBuilder b;
  for (const auto& [num, body] : elements) b.Object(num, body);
  std::string body = c.body;
  // Only the first '@' is replaced, and a body without one makes replace throw, because find then
  // gives npos.
  body.replace(body.find('@'), 1, array);
  if (c.data.empty()) b.Object(kTestedObject, body);
  else b.Stream(body, c.data, testkit::StreamOpts{.num = kTestedObject});
  b.Root(b.Object("<< /Type /Catalog >>"));
  return b.Build();
}

// Streams print six significant digits by default, so values that differ only beyond that compare
// as equal.
std::string Text(const std::vector<float>& values) {
  std::ostringstream out;
  for (float v : values) out << v << ' ';
  return out.str();
}

// The function's outputs at three inputs.
std::string FunctionProbe(ColourDoc& doc) {
  // The reference is passed twice: as the function to read and as the object that contains it.
  const ObjRefTD ref{kTestedObject, 0};
  ObjRefTD key{};
  if (ReadFunction(ColorReadOf(&doc.ctx), &ref, &ref, &key) != Status::kOk) return "unread";
  const FunctionTD* f = FindFunction(doc.ctx.colour, kTestedObject, 0);
  if (f == nullptr) return "none";
  std::string out;
  // The middle input tells cases apart that the ends cannot. With Range 0.2 to 0.6 the outputs are
  // 0.2, 0.3 and 0.6; with Bounds at 0.25, 0.3 already falls in the second part.
  for (float x : {0.0f, 0.3f, 1.0f}) {
    std::vector<float> values;
    EvaluateFunction(doc.ctx.colour, *f, {x}, &values);
    out += "[" + Text(values) + "]";
  }
  return out;
}

// The colour-space resource /S: its family and what it holds.
std::string SpaceProbe(ColourDoc& doc) {
  if (doc.ReadSpaceResources(kTestedObject) != 0) return "unread";
  const ColorSpaceTD* s = FindColorSpaceByName(doc.ctx.colour, "S", 1);
  if (s == nullptr) return "none";
  std::string out = "family " + std::to_string(s->family);
  // A part is written only when the space holds it, so a part lost in one form changes the text as
  // much as a wrong value does.
  if (s->indexed) {
    const IndexedTD& info = s->indexed->info;
    out += " base " + std::to_string(info.baseFamily) + " hival " + std::to_string(info.hival) + " palette";
    for (int32_t i = 0; i < info.lookup.length; ++i) out += " " + std::to_string(info.lookup.data[i]);
  }
  if (s->separation) out += " colorant " + std::string(s->separation->info.colorantName);
  if (s->deviceN)
    for (const ColorantTD& c : s->deviceN->colorants) out += " colorant " + std::string(c.name);
  if (s->calRgb) {
    const CalRGBTD& cal = *s->calRgb;
    // The record's arrays arrive as bare pointers, so the caller gives the length: three for white
    // point and gamma, nine for the matrix.
    const auto floats = [](const float* values, size_t n) { return Text(std::vector<float>(values, values + n)); };
    out += " white " + floats(cal.whitePoint, 3) + "gamma " + floats(cal.gamma, 3) + "matrix " + floats(cal.matrix, 9);
  }
  return out;
}

TEST(ElementForms, FunctionAndColourSpaceArrays) {
  const Construct constructs[] = {
      {"type 2 C0", "<< /FunctionType 2 /Domain [0 1] /N 1 /C1 [0 0 1] /C0 @ >>", {"1", "0", "0"}, 0, FunctionProbe},
      {"type 2 C1", "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0 0 0] /C1 @ >>", {"1", "0.5", "0"}, 0, FunctionProbe},
      {"type 2 Domain", "<< /FunctionType 2 /N 1 /C0 [0] /C1 [1] /Domain @ >>", {"0.5", "1"}, 0, FunctionProbe},
      {"type 2 Range", "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0] /C1 [1] /Range @ >>", {"0.2", "0.6"}, 0,
       FunctionProbe},
      {"type 3 Bounds and Encode",
       "<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0] /C1 [1] >> "
       "<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [1] /C1 [0] >>] /Encode [0 1 0 1] /Bounds @ >>",
       {"0.25"}, 0, FunctionProbe},
      {"type 3 Encode",
       "<< /FunctionType 3 /Domain [0 1] /Functions [<< /FunctionType 2 /Domain [0 1] /N 1 /C0 [0] /C1 [1] >>] "
       "/Encode @ >>",
       {"1", "0"}, 0, FunctionProbe},
      {"type 0 Size", "<< /FunctionType 0 /Domain [0 1] /Range [0 1] /BitsPerSample 8 /Size @ >>", {"3"}, 0,
       FunctionProbe, std::string("\x00\x80\xff", 3)},
      {"Indexed", "<< /S @ >>", {"/Indexed", "/DeviceRGB", "1", "<FF000000FF00>"}, 2, SpaceProbe},
      {"Indexed lookup string", "<< /S @ >>", {"/Indexed", "/DeviceGray", "2", "(\\001\\177\\377)"}, 2, SpaceProbe},
      {"Indexed array base", "<< /S [/Indexed @ 0 <80>] >>", {"/DeviceGray"}, 0, SpaceProbe},
      {"Separation colorant", "<< /S @ >>", {"/Separation", "/Spot", "/DeviceGray", "<< /FunctionType 2 /Domain [0 1] /N 1 >>"},
       1, SpaceProbe},
      {"DeviceN colorants", "<< /S [/DeviceN @ /DeviceCMYK << /FunctionType 2 /Domain [0 1] /N 1 >>] >>",
       {"/Cyan", "/Spot#20A"}, 0, SpaceProbe},
      {"CalRGB", "<< /S [/CalRGB << /WhitePoint @ /Gamma [2 2 2] >>] >>", {"0.9", "1", "1.1"}, 0, SpaceProbe},
      {"CalRGB Matrix", "<< /S [/CalRGB << /WhitePoint [1 1 1] /Matrix @ >>] >>",
       {"1", "0", "0", "0", "0.5", "0", "0", "0", "1"}, 0, SpaceProbe},
  };
  for (const Construct& c : constructs) {
    SCOPED_TRACE(c.name);
    // The expected text comes from the same reader, so this checks that the two forms agree, not
    // that the values are right.
    ColourDoc control(Build(c, false));
    ASSERT_EQ(control.loadResult, 0);
    const std::string expected = c.probe(control);
    // A second document has its own colour records, so nothing read for the control can answer for
    // this one.
    ColourDoc byReference(Build(c, true));
    ASSERT_EQ(byReference.loadResult, 0);
    EXPECT_EQ(c.probe(byReference), expected);
  }
}

}  // namespace
