// The readers of halftones, soft masks, tiling patterns and image XObjects
// give a value the same answer however a legal file writes it: in place,
// behind a reference, with its key written twice, or among entries in
// another order.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_colour.h>
#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "../document/page_test_util.h"
#include "content/halftone.h"
#include "content/soft_mask.h"
#include "content/tiling_pattern.h"
#include "document/doc_context.h"
#include "support/entry_forms.h"
#include "support/pdf_builder.h"

namespace {

using entryforms::DictText;
using entryforms::Entry;
using entryforms::Form;
using entryforms::FormName;
using entryforms::kForms;
using pagetest::OpenPage;

// The object that holds a value by reference.
constexpr int kHeld = 20;

// One page (object 3, content 4) with the given Resources; object 5 is the
// dictionary under test (a stream with `data` when data is given, deflated
// unless `raw`), the others by number.
std::string Doc(const std::string& resources, const std::string& content, const std::string& dict,
                const std::string* data, const std::map<int, std::string>& objects, bool raw = false,
                const std::string& filter = "") {
  testkit::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                  " /Contents 4 0 R >>");
  b.Stream("<< >>", content, testkit::StreamOpts{.num = 4});
  // Without data the dictionary becomes a plain object. An empty string would still make a stream,
  // so the pointer and not the length decides.
  if (data != nullptr) {
    // With raw set the bytes go in as given, which suits samples whose exact value matters; the
    // filter text is handed on as written, so a test can put references in it.
    b.Stream(dict, *data,
             testkit::StreamOpts{.encoding = raw ? testkit::Raw : testkit::Flate, .filter = filter, .num = 5});
  } else {
    b.Object(5, dict);
  }
  for (const auto& [num, text] : objects) {
    // The first bar splits the dictionary from the data, so the data may hold further bars but the
    // dictionary may not. Plain objects have no bar and do not use the position.
    const size_t bar = text.find('|');
    if (text.rfind("stream:", 0) == 0) {
      b.Stream(text.substr(7, bar - 7), text.substr(bar + 1), testkit::StreamOpts{.num = num});
    } else {
      b.Object(num, text);
    }
  }
  b.Root(testkit::Ref{1, 0});
  return b.Build();
}

// One key of the entries list whose way of being written is varied, while the other entries stay
// as they are. The decoy must lead to a different description, or taking the wrong one of two
// values would go unnoticed.
struct Tested {
  std::string key;
  std::string decoy;  // a value that differs, written first when repeated
};

// Every tested key in every form gives what the in-place control gives.
// describe: what the reader made of the document, as text.
template <typename Describe>
void ExpectSameAnswers(const std::vector<Entry>& entries, const std::vector<Tested>& tested, Describe describe) {
  std::string held;
  // No key is named here, so each entry is written in place and no extra object is needed. Every
  // other form is measured against this text.
  const std::string control = describe(DictText(entries, "", Form::kInPlace, "", "", &held), std::map<int, std::string>{});
  for (const Tested& t : tested) {
    for (const Form form : kForms) {
      SCOPED_TRACE(t.key + " " + FormName(form));
      // The text for object 20 must be emptied before each form, since whether it is empty decides
      // below if that object is added to the file.
      held.clear();
      const std::string dict = DictText(entries, t.key, form, t.decoy, std::to_string(kHeld), &held);
      std::map<int, std::string> objects;
      if (!held.empty()) objects[kHeld] = held;
      // Answers are compared as text, so a difference shows only in the fields that describe
      // prints. When a key is added to the tested list, its field belongs in that text as well.
      EXPECT_EQ(describe(dict, objects), control) << dict;
    }
  }
}

TEST(EntryForms, Halftones) {
  const std::vector<Entry> entries = {{"Type", "/Halftone"}, {"HalftoneType", "1"},      {"HalftoneName", "(h)"},
                                      {"Frequency", "60"},   {"Angle", "45"},            {"SpotFunction", "/Round"},
                                      {"AccurateScreens", "true"}};
  const std::vector<Tested> tested = {{"HalftoneType", "6"}, {"Frequency", "7"},           {"Angle", "9"},
                                      {"SpotFunction", "/Line"}, {"HalftoneName", "(x)"}, {"AccurateScreens", "false"},
                                      {"Type", "/Screen"}};
  // The path runs from the page's gs operator through the ExtGState's HT entry to object 5, and
  // the halftone is then asked for by that object number.
  ExpectSameAnswers(entries, tested, [](const std::string& dict, const std::map<int, std::string>& objects) {
    OpenPage page(Doc("<< /ExtGState << /G << /HT 5 0 R >> >> >>", "/G gs 0 0 1 1 re f", dict, nullptr, objects));
    // Zeroed fields and a type of -1 keep the text well defined when the call fails, and the
    // result code in front shows that it did.
    HalftoneInfoTD info{};
    int type = -1;
    const int r = Pdf_GetHalftone(page.ctx(), 5, &type, &info);
    return std::to_string(r) + " type " + std::to_string(type) + " freq " + std::to_string(info.type1.frequency) +
           " angle " + std::to_string(info.type1.angle) + " spot " + std::to_string(info.type1.spotFunction) +
           " accurate " + std::to_string(info.type1.accurateScreens) + " name " + info.type1.name;
  });
}

TEST(EntryForms, SoftMasks) {
  const std::vector<Entry> entries = {{"Type", "/Mask"}, {"S", "/Luminosity"}, {"G", "6 0 R"}, {"BC", "[0.5]"}};
  const std::vector<Tested> tested = {{"S", "/Alpha"}, {"BC", "[0.1 0.2 0.3]"}, {"Type", "/Other"}, {"G", "7 0 R"}};
  // The map is taken by value because the two group forms are added to it; object 20 may already
  // be there for the value under test.
  ExpectSameAnswers(entries, tested, [](const std::string& dict, std::map<int, std::string> objects) {
    objects[6] = "stream:<< /Subtype /Form /BBox [0 0 30 40] /Group << /S /Transparency /I true >> >>|0 0 1 1 re f";
    // The decoy group differs in each thing printed about a group: its object number, a box height
    // of 1 instead of 40, and no transparency group that could be isolated.
    objects[7] = "stream:<< /Subtype /Form /BBox [0 0 1 1] >>|f";
    OpenPage page(Doc("<< /ExtGState << /G << /SMask 5 0 R >> >> >>", "/G gs 0 0 1 1 re f", dict, nullptr, objects));
    // The mask is looked up by the number of its dictionary, 5, not by that of its group form.
    const SoftMaskTD* mask = FindSoftMask(page.ctx()->resources.softMasks, 5);
    if (mask == nullptr) return std::string("none");
    return "subtype " + std::to_string(mask->info.subtype) + " backdrop " + std::to_string(mask->info.backdropCount) +
           " " + std::to_string(mask->info.backdrop4[0]) + " group " + std::to_string(mask->info.groupObject) +
           " bbox " + std::to_string(mask->group.bbox[3]) + " isolated " + std::to_string(mask->attributes.isolated);
  });
}

TEST(EntryForms, TilingPatterns) {
  const std::vector<Entry> entries = {{"Type", "/Pattern"},     {"PatternType", "1"}, {"PaintType", "2"},
                                      {"TilingType", "2"},      {"BBox", "[0 0 10 20]"}, {"XStep", "10"},
                                      {"YStep", "20"},          {"Matrix", "[2 0 0 2 5 6]"}};
  const std::vector<Tested> tested = {{"PatternType", "2"}, {"PaintType", "1"}, {"TilingType", "3"},
                                      {"XStep", "4"},       {"BBox", "[1 1 1 1]"}, {"Matrix", "[1 0 0 1 0 0]"}};
  ExpectSameAnswers(entries, tested, [](const std::string& dict, const std::map<int, std::string>& objects) {
    const std::string cell = "0 0 5 5 re f";
    // The page neither names nor paints the pattern, so nothing but the direct call below needs to
    // read it.
    OpenPage page(Doc("<< >>", "", dict, &cell, objects));
    const ObjRefTD ref{5, 0};
    // Reading comes first because the lookup that follows searches the patterns the context has
    // stored. Separate words for a failed read and a missing record keep the two apart in a
    // mismatch.
    if (ReadTilingPattern(page.ctx(), &ref) != Status::kOk) return std::string("failed");
    const TilingPatternTD* p = FindTilingPattern(page.ctx()->resources.tilingPatterns, 5);
    if (p == nullptr) return std::string("none");
    const PatternHeadTD h = PatternHead(*p);
    return "type " + std::to_string(h.patternType) + " paint " + std::to_string(h.paintType) + " tiling " +
           std::to_string(h.tilingType) + " bbox " + std::to_string(h.bbox[3]) + " step " + std::to_string(h.xStep) +
           "," + std::to_string(h.yStep) + " matrix " + std::to_string(p->matrix.a) + "," + std::to_string(p->matrix.f) +
           " cell " + std::to_string(p->content->length);
  });
}

// What a page that draws image /Im0 (object 5) delivers of it.
std::string DrawnImages(const std::string& doc) {
  // Each image the page delivers adds one bracket, so an image drawn twice or lost changes the
  // text as surely as a wrong size does. Other content items are passed over.
  OpenPage page(doc);
  std::string out;
  for (const ContentItemTD& item : page.Walk()) {
    if (item.kind != CONTENT_IMAGE) continue;
    const ImgTD& i = item.image;
    out += "[mask " + std::to_string(i.maskFlag) + " size " + std::to_string(i.sampleWidth) + "x" +
           std::to_string(i.sampleHeight) + " form " + std::to_string(i.dataForm) + "]";
  }
  return out.empty() ? "no image" : out;
}

// An image fills the unit square, so the cm matrix scales it to 20 by 10 units; q and Q keep that
// matrix to this one drawing.
const char* kDrawImage = "q 20 0 0 10 0 0 cm /Im0 Do Q";
const char* kImageResources = "<< /XObject << /Im0 5 0 R >> >>";

TEST(EntryForms, ImageXObjects) {
  const std::vector<Entry> stencil = {{"Type", "/XObject"}, {"Subtype", "/Image"},  {"Width", "2"},
                                      {"Height", "1"},      {"ImageMask", "true"}, {"Decode", "[1 0]"}};
  const std::vector<Tested> tested = {{"ImageMask", "false"}, {"Width", "9"}, {"Height", "9"}, {"Decode", "[0 1]"}};
  ExpectSameAnswers(stencil, tested, [](const std::string& dict, const std::map<int, std::string>& objects) {
    // Two one-bit samples fill a row of one padded byte, here with the first bit set and the
    // second clear. The byte is stored raw, so the dictionary under test needs no filter of its
    // own.
    const std::string samples = "\x80";
    return DrawnImages(Doc(kImageResources, kDrawImage, dict, &samples, objects, true));
  });
}

// The filter chain: a filter name of the array given by reference reads as
// the name written there.
TEST(EntryForms, FilterChainElements) {
  // The length is given because the first sample is a NUL, at which a plain literal would end. The
  // two bytes are the two 8-bit grey samples of the row.
  const std::string samples = std::string("\x00\xff", 2);
  const std::string dict = "<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray"
                           " /BitsPerComponent 8 >>";
  const std::string control =
      DrawnImages(Doc(kImageResources, kDrawImage, dict, &samples, {}, false, "[/FlateDecode]"));
  // Without this check a control that delivered nothing would agree with cases that also delivered
  // nothing.
  EXPECT_NE(control, "no image");
  // The three cases put the reference at different depths: one array element, the whole array with
  // its element in turn a reference, and one element reached through two references, 20 to 21 to
  // the name.
  const struct {
    const char* filter;
    std::map<int, std::string> objects;
  } cases[] = {
      {"[20 0 R]", {{20, "/FlateDecode"}}},
      {"20 0 R", {{20, "[21 0 R]"}, {21, "/FlateDecode"}}},
      {"[20 0 R]", {{20, "21 0 R"}, {21, "/FlateDecode"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(DrawnImages(Doc(kImageResources, kDrawImage, dict, &samples, c.objects, false, c.filter)), control);
  }
}

}  // namespace
