// Halftones named by ExtGStates: each type's block, type 5 colorants and
// their halftones, the ids the ExtGStates record, and Pdf_GetHalftone.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_result.h>

#include "../document/page_test_util.h"
#include "content/ext_gstate.h"
#include "content/halftone.h"
#include "document/doc_context.h"
#include "ext_gstate_test_util.h"
#include "support/test_paths.h"

namespace {

using gstatetest::Doc;
using pagetest::OpenPage;

// Looks the name up in the order of the list and returns a pointer into the context's own record,
// or nullptr when no ExtGState has that name. The pointer is good only while that list stays
// unchanged.
const ExtGStateTD* Named(DocContextTD* ctx, const std::string& name) {
  for (const NamedExtGStateTD& e : ctx->resources.extGStates) {
    if (e.name == name) return &e.values;
  }
  return nullptr;
}

// Keeps the order of the entries, so tests can check the order in which halftones were read as
// well as their number.
std::vector<int32_t> EntryIds(DocContextTD* ctx) {
  std::vector<int32_t> ids;
  for (const auto& entry : ctx->resources.halftones.entries) ids.push_back(entry->identity.objectNumber);
  return ids;
}

// An info record filled with one byte, to see which region was written.
struct FilledInfo {
  // With a nonzero fill, a field written as zero still shows as written, which a zeroed record
  // could not reveal.
  FilledInfo() { std::memset(static_cast<void*>(&info), 0x5A, sizeof info); }
  // True only if each byte of the region still holds the fill value, so a single written field is
  // enough to make it false.
  bool Untouched(const void* region, size_t size) const {
    const auto* bytes = static_cast<const unsigned char*>(region);
    for (size_t i = 0; i < size; ++i) {
      if (bytes[i] != 0x5A) return false;
    }
    return true;
  }
  HalftoneInfoTD info;
};

struct TypeCase {
  const char* name;
  // The text before a "|" is the dictionary and the text after it the stream data; a prefix such
  // as "stream:" or "bad:" marks those cases. Plain dictionaries have neither.
  std::string object;  // object 5
  int type;
  // Checks the fields of the one region the type fills; the loop checks that the other regions
  // stayed untouched.
  std::function<void(const HalftoneInfoTD&)> check;
};

// Each type lands in its own region, and only there.
TEST(Halftone, EachTypeFillsItsRegion) {
  // Long enough to test how a name is cut to the room in the block.
  const std::string longName(300, 'n');
  const TypeCase cases[] = {
      {"type 1", "<< /Type /Halftone /HalftoneType 1 /HalftoneName (" + longName +
                     ") /Frequency 60 /Angle 45 /SpotFunction /Round /AccurateScreens true /TransferFunction 6 0 R >>",
       1,
       [&](const HalftoneInfoTD& i) {
         EXPECT_EQ(i.type1.type, 1);
         EXPECT_FLOAT_EQ(i.type1.frequency, 60.0f);
         EXPECT_FLOAT_EQ(i.type1.angle, 45.0f);
         EXPECT_EQ(i.type1.spotFunction, SPOT_ROUND);
         EXPECT_EQ(i.type1.accurateScreens, 1);
         // A transfer function is reported by its object number, here the 6 of "6 0 R", not by its
         // contents.
         EXPECT_EQ(i.type1.transferFunction, 6);
         // Reading the name as a C string also shows that a zero follows the last character kept.
         EXPECT_EQ(std::string(i.type1.name), longName.substr(0, kHalftoneNameBytes));
       }},
      {"type 1, spot function as a function", "<< /HalftoneType 1 /SpotFunction 6 0 R /Frequency 10.5 >>", 1,
       [](const HalftoneInfoTD& i) {
         // A spot function given as a function object has no predefined name to report, so the
         // block says SPOT_NONE. The missing HalftoneName reads as an empty string.
         EXPECT_EQ(i.type1.spotFunction, SPOT_NONE);
         EXPECT_FLOAT_EQ(i.type1.frequency, 10.5f);
         EXPECT_EQ(i.type1.name[0], 0);
       }},
      {"type 6, samples unread", "bad:<< /HalftoneType 6 /Width 4 /Height 2 /HalftoneName (t6) >>|not deflated", 6,
       [](const HalftoneInfoTD& i) {
         // The stream data cannot be inflated, yet the block is complete: its values come from the
         // dictionary alone.
         EXPECT_EQ(i.type6.type, 6);
         EXPECT_EQ(i.type6.width, 4);
         EXPECT_EQ(i.type6.height, 2);
         EXPECT_STREQ(i.type6.name, "t6");
       }},
      {"type 10", "stream:<< /HalftoneType 10 /Xsquare 3 /Ysquare 7 /TransferFunction 6 0 R >>|abcdefgh", 10,
       [](const HalftoneInfoTD& i) {
         EXPECT_EQ(i.type10.type, 10);
         EXPECT_EQ(i.type10.xSquare, 3);
         EXPECT_EQ(i.type10.ySquare, 7);
         EXPECT_EQ(i.type10.transferFunction, 6);
       }},
      {"type 16", "stream:<< /HalftoneType 16 /Width 8 /Height 4 /Width2 2 /Height2 1 /HalftoneName (s) >>|0123", 16,
       [](const HalftoneInfoTD& i) {
         EXPECT_EQ(i.type16.type, 16);
         EXPECT_EQ(i.type16.width, 8);
         EXPECT_EQ(i.type16.height, 4);
         EXPECT_EQ(i.type16.width2, 2);
         EXPECT_EQ(i.type16.height2, 1);
         EXPECT_STREQ(i.type16.name, "s");
       }},
  };
  const std::string function = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The listed objects are numbered from 5, so the halftone is object 5 and the function object
    // 6. CA stands after HT to show that reading goes on correctly behind the reference.
    OpenPage page(Doc("<< /ExtGState << /G << /HT 5 0 R /CA 0.4 >> >> >>", {c.object, function}, "/G gs"));
    ASSERT_EQ(page.beginResult, PDF_OK);
    const ExtGStateTD* g = Named(page.ctx(), "G");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->halftoneId, 5);
    EXPECT_NE(g->flags & EXTGS_HT, 0u);
    EXPECT_FLOAT_EQ(g->strokeAlpha, 0.4f);
    FilledInfo out;
    int type = -1;
    ASSERT_EQ(Pdf_GetHalftone(page.ctx(), 5, &type, &out.info), PDF_OK);
    EXPECT_EQ(type, c.type);
    c.check(out.info);
    const HalftoneInfoTD& i = out.info;
    // Each line checks both ways: the region of the case's own type must have changed, and the
    // others must not. This holds only because the regions do not share memory.
    EXPECT_EQ(out.Untouched(&i.type1, sizeof i.type1), c.type != 1);
    EXPECT_EQ(out.Untouched(&i.type6, sizeof i.type6), c.type != 6);
    EXPECT_EQ(out.Untouched(&i.type10, sizeof i.type10), c.type != 10);
    EXPECT_EQ(out.Untouched(&i.type16, sizeof i.type16), c.type != 16);
    // No case here is of type 5, so its region must stay untouched throughout.
    EXPECT_TRUE(out.Untouched(&i.type5, sizeof i.type5));
  }
}

TEST(Halftone, Type5ColorantsAndTheirHalftones) {
  // The frequencies 10, 20 and 30 tell objects 6, 7 and 8 apart when one is fetched later.
  const std::string screen = "<< /HalftoneType 1 /Frequency ";
  OpenPage page(Doc("<< /ExtGState << /G << /HT 5 0 R >> >> >>",
                    {"<< /Type /Halftone /HalftoneType 5 /Cyan 6 0 R /Magenta 7 0 R /Black << /HalftoneType 1 "
                     "/Frequency 99 >> /Spot 42 /Default 8 0 R >>",
                     screen + "10 >>", screen + "20 >>", screen + "30 >>"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  EXPECT_EQ(Named(page.ctx(), "G")->halftoneId, 5);
  // The type 5 halftone first, then its colorants' own halftones in order;
  // the one written in place has no entry of its own.
  EXPECT_EQ(EntryIds(page.ctx()), (std::vector<int32_t>{5, 6, 7, 8}));

  HalftoneInfoTD info{};
  int type = 0;
  ASSERT_EQ(Pdf_GetHalftone(page.ctx(), 5, &type, &info), PDF_OK);
  EXPECT_EQ(type, 5);
  EXPECT_EQ(info.type5.type, 5);
  EXPECT_EQ(info.type5.defaultObject, 8);
  // Cyan, Magenta, Black and Default count. Spot has a number for its value, not a halftone, and
  // is left out. Default is listed as a colorant as well as in defaultObject.
  ASSERT_EQ(info.type5.colorantCount, 4);
  // Colorants keep the order of the dictionary. Object number 0 marks the halftone written in
  // place, which cannot be fetched by an id.
  const struct {
    const char* name;
    int32_t object;
  } expected[] = {{"Cyan", 6}, {"Magenta", 7}, {"Black", 0}, {"Default", 8}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_STREQ(info.type5.colorants[k].name, expected[k].name);
    EXPECT_EQ(info.type5.colorants[k].objectNumber, expected[k].object);
  }
  // Object 7 is named only by the type 5 halftone, not by an ExtGState, and can still be fetched
  // on its own.
  ASSERT_EQ(Pdf_GetHalftone(page.ctx(), 7, &type, &info), PDF_OK);
  EXPECT_EQ(type, 1);
  EXPECT_FLOAT_EQ(info.type1.frequency, 20.0f);
}

// Written in place, the halftone ends with its own dictionary: the keys
// after it belong to the ExtGState.
TEST(Halftone, InPlaceHalftoneBeforeAlpha) {
  OpenPage page(Doc("<< /ExtGState << /G << /HT << /HalftoneType 1 /Frequency 30 >> /CA 0.4 /ca 0.2 >> >> >>", {}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const ExtGStateTD* g = Named(page.ctx(), "G");
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->strokeAlpha, 0.4f);
  EXPECT_FLOAT_EQ(g->fillAlpha, 0.2f);
  EXPECT_EQ(g->halftoneId, 100);  // named after the page whose Resources hold it
  HalftoneInfoTD info{};
  int type = 0;
  // The id recorded in the ExtGState is the one to ask with, also when the halftone has no object
  // number of its own.
  ASSERT_EQ(Pdf_GetHalftone(page.ctx(), 100, &type, &info), PDF_OK);
  EXPECT_EQ(type, 1);
  EXPECT_FLOAT_EQ(info.type1.frequency, 30.0f);
}

// No halftone, or one that cannot be read: the ExtGState keeps its other
// values and records -1; the page goes on.
TEST(Halftone, NoHalftoneOrAnUnreadableOne) {
  const struct {
    const char* ht;
    std::string object;
    // Counts the entries left after the failure. A dictionary that is refused keeps its entry, and
    // a refused colorant adds one more and spoils the type 5 halftone that names it. An array, a
    // missing object and /Default leave none.
    size_t entries;
  } cases[] = {
      {"/Default", "<< >>", 0},
      {"5 0 R", "<< /HalftoneType 3 /Frequency 60 >>", 1},
      {"5 0 R", "<< /Type /Screen /HalftoneType 1 >>", 1},
      {"5 0 R", "<< /HalftoneType 5 /Cyan 6 0 R >>", 2},  // its colorant is object 6, type 3
      {"5 0 R", "[1 2 3]", 0},
      {"99 0 R", "<< >>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    OpenPage page(Doc(std::string("<< /ExtGState << /G << /HT ") + c.ht + " /CA 0.4 >> >> >>",
                      {c.object, "<< /HalftoneType 3 >>"}, "/G gs 0 0 1 1 re f"));
    ASSERT_EQ(page.beginResult, PDF_OK);
    const ExtGStateTD* g = Named(page.ctx(), "G");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->halftoneId, -1);
    EXPECT_EQ(g->flags & EXTGS_HT, 0u);
    EXPECT_FLOAT_EQ(g->strokeAlpha, 0.4f);
    EXPECT_EQ(page.ctx()->resources.halftones.entries.size(), c.entries);
    // The fill after gs was still recorded, so the bad halftone did not end the page.
    ASSERT_EQ(page.ctx()->page.pathList.size(), 1u);
    FilledInfo out;
    int type = -7;
    // An unreadable halftone is no error to the caller: the result is PDF_OK and neither output is
    // written, whether or not an entry exists. A caller must set type beforehand to notice this.
    EXPECT_EQ(Pdf_GetHalftone(page.ctx(), 5, &type, &out.info), PDF_OK);
    EXPECT_EQ(type, -7);
    EXPECT_TRUE(out.Untouched(&out.info, sizeof out.info));
  }
}

TEST(Halftone, TwoExtGStatesShareOneHalftoneAndTheExportAnswers) {
  OpenPage page(Doc("<< /ExtGState << /A << /HT 5 0 R >> /B << /HT 5 0 R >> /C << /HT 6 0 R >> >> >>",
                    {"<< /HalftoneType 1 /Frequency 60 >>", "<< /Type /Halftone >>"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  EXPECT_EQ(Named(page.ctx(), "A")->halftoneId, 5);
  EXPECT_EQ(Named(page.ctx(), "B")->halftoneId, 5);
  // A and B name the same object, which is read into one entry; the second use adds none.
  EXPECT_EQ(EntryIds(page.ctx()), (std::vector<int32_t>{5, 6}));
  // Without HalftoneType: an entry of type 0, described by its type alone.
  EXPECT_EQ(Named(page.ctx(), "C")->halftoneId, 6);
  FilledInfo out;
  int type = -7;
  EXPECT_EQ(Pdf_GetHalftone(page.ctx(), 6, &type, &out.info), PDF_OK);
  EXPECT_EQ(type, 0);
  EXPECT_TRUE(out.Untouched(&out.info, sizeof out.info));

  // No entry has this id. The 0 is still the one stored by the call before, since an unknown id
  // leaves type alone.
  EXPECT_EQ(Pdf_GetHalftone(page.ctx(), 77, &type, &out.info), PDF_OK);
  EXPECT_EQ(type, 0);
  // Each of the three pointers is required, and a null in any place gives the same error.
  EXPECT_EQ(Pdf_GetHalftone(nullptr, 5, &type, &out.info), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetHalftone(page.ctx(), 5, nullptr, &out.info), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetHalftone(page.ctx(), 5, &type, nullptr), PDF_ERR_HANDLE);
  EXPECT_EQ(page.End(), PDF_OK);
  EXPECT_EQ(Pdf_FileEnd(page.ctx()), PDF_OK);
  // Ending the file empties the halftone list, so ids taken from its ExtGStates no longer lead to
  // anything.
  EXPECT_TRUE(page.ctx()->resources.halftones.entries.empty());
}

// Documents whose ExtGStates name the default halftone keep them, with no
// halftone.
TEST(Halftone, CorpusDefaultHalftones) {
  for (const char* relative : {"tables/icdar2013/eu-006.pdf", "tables/icdar2013/eu-007.pdf"}) {
    SCOPED_TRACE(relative);
    const std::string path = testkit::CorpusFile(relative);
    if (!std::filesystem::exists(path)) {
      // A missing corpus file fails the test only where CI is set; elsewhere it is skipped.
      // ADD_FAILURE does not leave the test, so the next file is still tried.
      if (std::getenv("CI") != nullptr) ADD_FAILURE() << "corpus file missing: " << relative;
      continue;
    }
    doctest::OpenedDoc doc(std::make_unique<std::ifstream>(path, std::ios::binary), 0);
    ASSERT_TRUE(doc.Opened());
    ASSERT_EQ(doc.Begin(), PDF_OK);
    int number = 1;
    ASSERT_EQ(Pdf_PageBegin(doc.handle, &number, 0), PDF_OK);
    const ExtGStateTD* gs0 = Named(doc.handle, "GS0");
    ASSERT_NE(gs0, nullptr);
    // The default halftone is recorded as -1, the same value as for one that cannot be read. The
    // SA flag below shows that the other keys of the ExtGState were still taken.
    EXPECT_EQ(gs0->halftoneId, -1);
    EXPECT_NE(gs0->flags & EXTGS_SA, 0u);
    EXPECT_TRUE(doc.handle->resources.halftones.entries.empty());
    // The page's content is walked to its end before Pdf_PageEnd, so the default halftone must not
    // disturb the rest of the page either.
    EXPECT_TRUE(pagetest::WalkToPageEnd(doc.handle).ended);
    EXPECT_EQ(Pdf_PageEnd(doc.handle), PDF_OK);
  }
}

}  // namespace
