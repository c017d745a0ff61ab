// Soft masks named by ExtGStates: the mask dictionary and its group form
// read into the document's list, the ids the ExtGStates record, and
// Pdf_GetSoftMask.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_result.h>

#include "../document/page_test_util.h"
#include "content/ext_gstate.h"
#include "content/soft_mask.h"
#include "document/doc_context.h"
#include "ext_gstate_test_util.h"

namespace {

using gstatetest::Doc;
using pagetest::OpenPage;

// Opens small one-page documents whose ExtGStates name soft masks, then checks what the page
// opening recorded. Named finds an ExtGState by its resource name, giving a pointer into the
// context's list or null. Its softMaskId leads to the mask record, which tests reach through
// FindSoftMask for the group form and attributes, or through Pdf_GetSoftMask for the public
// answer. Masks are read while the page begins, so beginResult is asserted before any lookup. The
// objects handed to Doc are numbered from 5 in list order, which is what the references and
// expected ids rely on.
const ExtGStateTD* Named(DocContextTD* ctx, const std::string& name) {
  for (const NamedExtGStateTD& e : ctx->resources.extGStates) {
    if (e.name == name) return &e.values;
  }
  return nullptr;
}

// The text before the bar is the form's dictionary and the text after it is the content. It has no
// Matrix, so tests using it expect the identity.
const std::string kGroupForm =
    "stream:<< /Type /XObject /Subtype /Form /BBox [0 0 20 10] "
    "/Group << /S /Transparency /CS /DeviceGray /I true >> >>|0 0 5 5 re f";

// The mask dictionary sits inside the ExtGState with /ca after it, so reading must resume behind
// the nested dictionary to find the 0.6.
TEST(SoftMask, InPlaceMaskBeforeFillAlpha) {
  OpenPage page(Doc("<< /ExtGState << /G << /SMask << /Type /Mask /S /Luminosity /G 5 0 R /BC [0.5 0.5 0.5] >> "
                    "/ca 0.6 >> >> >>",
                    {kGroupForm}, "/G gs 0 0 1 1 re f"));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const ExtGStateTD* g = Named(page.ctx(), "G");
  ASSERT_NE(g, nullptr);
  EXPECT_FLOAT_EQ(g->fillAlpha, 0.6f);
  EXPECT_NE(g->flags & EXTGS_CA_FILL, 0u);
  EXPECT_NE(g->flags & EXTGS_SMASK, 0u);
  EXPECT_EQ(g->softMaskId, 100);  // written in the page's Resources: named after the page

  SoftMaskInfoTD info;
  ASSERT_EQ(Pdf_GetSoftMask(page.ctx(), g->softMaskId, &info), PDF_OK);
  EXPECT_EQ(info.subtype, SOFTMASK_LUMINOSITY);
  EXPECT_EQ(info.groupObject, 5);
  // Three components fit both arrays, so backdrop3 and the first three places of backdrop4 hold
  // the same values.
  EXPECT_EQ(info.backdropCount, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(info.backdrop3[i], 0.5f);
    EXPECT_FLOAT_EQ(info.backdrop4[i], 0.5f);
  }
  // Without a TR entry both transfer numbers are -1, not 0.
  EXPECT_EQ(info.transferObject, -1);
  EXPECT_EQ(info.transferGeneration, -1);

  // The group form as read, and the id travelling into the paint state.
  const SoftMaskTD* mask = FindSoftMask(page.ctx()->resources.softMasks, 100);
  ASSERT_NE(mask, nullptr);
  EXPECT_FLOAT_EQ(mask->group.bbox[2], 20.0f);
  EXPECT_FLOAT_EQ(mask->group.matrix.a, 1.0f);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mask->group.content->data), mask->group.content->length),
            "0 0 5 5 re f");
  EXPECT_EQ(mask->attributes.subtype, "Transparency");
  EXPECT_EQ(mask->attributes.colorSpace, "DeviceGray");
  EXPECT_EQ(mask->attributes.isolated, 1);
  EXPECT_EQ(mask->attributes.knockout, 0);
  // The content runs "/G gs" before its fill, so the one path must carry the id in its paint.
  ASSERT_EQ(page.ctx()->page.pathList.size(), 1u);
  EXPECT_EQ(page.ctx()->page.pathList[0].paint.softMaskId, 100);
}

struct BackdropCase {
  const char* bc;
  int32_t count;
  // Expected with its unused places at 0, so that leftovers from elsewhere would show.
  std::vector<float> four;   // backdrop4
  std::vector<float> three;  // backdrop3
  std::vector<float> more;   // through the pointer
};

// Where the components land depends on their count. One value fills the first place of backdrop4
// and is repeated in all of backdrop3: [1] gives 1 0 0 0 and 1 1 1. Two or four go to backdrop4
// alone, and five are reached only through the pointer, with both arrays left at 0. The
// three-component case is covered by the first test.
TEST(SoftMask, BackdropComponents) {
  const BackdropCase cases[] = {
      {"[1]", 1, {1, 0, 0, 0}, {1, 1, 1}, {}},
      {"[0.2 0.4]", 2, {0.2f, 0.4f, 0, 0}, {0, 0, 0}, {}},
      {"[0.1 0.2 0.3 0.4]", 4, {0.1f, 0.2f, 0.3f, 0.4f}, {0, 0, 0}, {}},
      {"[1 2 3 4 5]", 5, {0, 0, 0, 0}, {0, 0, 0}, {1, 2, 3, 4, 5}},
      {"[]", 0, {0, 0, 0, 0}, {0, 0, 0}, {}},
  };
  for (const BackdropCase& c : cases) {
    SCOPED_TRACE(c.bc);
    // G is object 5 and refers to the mask in object 6, so the mask is asked for by its own
    // number, 6.
    OpenPage page(Doc("<< /ExtGState << /G 5 0 R >> >>",
                      {"<< /SMask 6 0 R >>", std::string("<< /S /Alpha /BC ") + c.bc + " >>"}, "/G gs"));
    ASSERT_EQ(page.beginResult, PDF_OK);
    SoftMaskInfoTD info;
    ASSERT_EQ(Pdf_GetSoftMask(page.ctx(), 6, &info), PDF_OK);
    EXPECT_EQ(info.subtype, SOFTMASK_ALPHA);
    ASSERT_EQ(info.backdropCount, c.count);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(info.backdrop4[i], c.four[i]) << i;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(info.backdrop3[i], c.three[i]) << i;
    // Up to four components the pointer must stay null, also for the empty array.
    if (c.more.empty()) {
      EXPECT_EQ(info.backdropMore, nullptr);
    } else {
      ASSERT_NE(info.backdropMore, nullptr);
      for (size_t i = 0; i < c.more.size(); ++i) EXPECT_FLOAT_EQ(info.backdropMore[i], c.more[i]) << i;
    }
  }
}

// Each component equals its index, 0 to 39, so the last one kept shows where the list was cut: 31
// at the last place means 32 were kept. The TR entry behind the array must still be found after
// the surplus values.
TEST(SoftMask, LongBackdropKeepsItsFirstComponents) {
  std::string bc = "[";
  for (int i = 0; i < 40; ++i) bc += std::to_string(i) + " ";
  bc += "]";
  // Object 5 is an empty dictionary that only fills its number, so that the function becomes
  // object 6.
  OpenPage page(Doc("<< /ExtGState << /G << /SMask << /S /Alpha /BC " + bc + " /TR 6 0 R >> >> >> >>",
                    {"<< >>", "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  SoftMaskInfoTD info;
  ASSERT_EQ(Pdf_GetSoftMask(page.ctx(), 100, &info), PDF_OK);
  ASSERT_EQ(info.backdropCount, kMaxBackdropComponents);
  EXPECT_FLOAT_EQ(info.backdropMore[kMaxBackdropComponents - 1], 31.0f);
  EXPECT_EQ(info.transferObject, 6);
  EXPECT_EQ(info.transferGeneration, 0);
}

// An ExtGState naming a mask read before records that mask; a second
// record is never made.
TEST(SoftMask, TwoExtGStatesShareOneMask) {
  OpenPage page(Doc("<< /ExtGState << /A << /SMask 5 0 R >> /B << /CA 0.5 /SMask 5 0 R >> >> >>",
                    {"<< /Type /Mask /S /Luminosity /G 6 0 R >>", kGroupForm}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  EXPECT_EQ(Named(page.ctx(), "A")->softMaskId, 5);
  EXPECT_EQ(Named(page.ctx(), "B")->softMaskId, 5);
  // B finds the mask already recorded by A, and must still get the flag as well as the id.
  EXPECT_NE(Named(page.ctx(), "B")->flags & EXTGS_SMASK, 0u);
  EXPECT_EQ(page.ctx()->resources.softMasks.records.size(), 1u);
}

// A mask named by an ExtGState in its own group's resources is read while
// the outer one is: the outer record keeps the geometry of its own group.
TEST(SoftMask, NestedMaskLeavesTheOuterRecord) {
  // Mask 5 has group 6, whose resources name mask 7 with group 8. Reading 7 therefore happens in
  // the middle of reading 5. The two differ in box, matrix, group attributes and backdrop, so a
  // value of the inner mask that slipped into the outer record would fail a check below.
  OpenPage page(Doc("<< /ExtGState << /G << /SMask 5 0 R >> >> >>",
                    {"<< /S /Luminosity /G 6 0 R /BC [0.25] >>",
                     "stream:<< /Subtype /Form /Resources << /ExtGState << /E << /SMask 7 0 R >> >> >> "
                     "/BBox [0 0 10 10] /Matrix [2 0 0 2 0 0] /Group << /S /Transparency /K true >> >>|0 0 1 1 re f",
                     "<< /S /Alpha /G 8 0 R /BC [0.75] >>",
                     "stream:<< /Subtype /Form /BBox [0 0 99 99] /Matrix [3 0 0 3 5 5] "
                     "/Group << /S /Transparency /CS /DeviceRGB >> >>|9 9 1 1 re f"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const SoftMaskTD* outer = FindSoftMask(page.ctx()->resources.softMasks, 5);
  const SoftMaskTD* inner = FindSoftMask(page.ctx()->resources.softMasks, 7);
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_FLOAT_EQ(outer->group.bbox[2], 10.0f);
  EXPECT_FLOAT_EQ(outer->group.matrix.a, 2.0f);
  // The inner matrix moves by 5, so a 5 here would come from group 8.
  EXPECT_FLOAT_EQ(outer->group.matrix.e, 0.0f);
  EXPECT_EQ(outer->attributes.knockout, 1);
  EXPECT_EQ(outer->attributes.colorSpace, "");
  EXPECT_FLOAT_EQ(outer->info.backdrop4[0], 0.25f);
  EXPECT_EQ(outer->info.groupObject, 6);
  EXPECT_FLOAT_EQ(inner->group.bbox[2], 99.0f);
  EXPECT_FLOAT_EQ(inner->group.matrix.e, 5.0f);
  EXPECT_EQ(inner->attributes.colorSpace, "DeviceRGB");
  EXPECT_FLOAT_EQ(inner->info.backdrop4[0], 0.75f);
  EXPECT_EQ(inner->info.groupObject, 8);
}

// Values given by reference are followed; a mask, function or group
// written in place is named after the object that holds it.
TEST(SoftMask, ValuesByReferenceAndWrittenInPlace) {
  // The list makes 5 the ExtGState, 6 its mask's form, 7 the BBox, 8 the Matrix, 9 the backdrop,
  // 10 the Group dictionary, 11 the second mask and 12 that mask's form.
  OpenPage page(Doc("<< /ExtGState << /G 5 0 R /H << /SMask 11 0 R >> >> >>",
                    {"<< /SMask << /S /Alpha /G 6 0 R /BC 9 0 R /TR /Identity >> >>",
                     "stream:<< /Subtype /Form /BBox 7 0 R /Matrix 8 0 R /Group 10 0 R >>|0 0 1 1 re f",
                     "[0 0 30 40]", "[2 0 0 2 7 9]", "[0.5]", "<< /S /Transparency /I true >>",
                     "<< /S /Luminosity /G 12 0 R >>",
                     "stream:<< /Subtype /Form /Group << /S /Transparency /K true >> >>|0 0 1 1 re f"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  // G's mask is written inside object 5 and takes that number, while H's mask is an object of its
  // own and keeps 11.
  EXPECT_EQ(Named(page.ctx(), "G")->softMaskId, 5);
  EXPECT_EQ(Named(page.ctx(), "H")->softMaskId, 11);
  const SoftMaskTD* held = FindSoftMask(page.ctx()->resources.softMasks, 5);
  const SoftMaskTD* own = FindSoftMask(page.ctx()->resources.softMasks, 11);
  ASSERT_NE(held, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(held->info.groupObject, 6);
  EXPECT_FLOAT_EQ(held->group.bbox[3], 40.0f);
  EXPECT_FLOAT_EQ(held->group.matrix.a, 2.0f);
  EXPECT_FLOAT_EQ(held->group.matrix.f, 9.0f);
  EXPECT_EQ(held->info.backdropCount, 1);
  EXPECT_FLOAT_EQ(held->info.backdrop4[0], 0.5f);
  // /Identity is a name and has no object number, so the function is recorded under object 5,
  // which holds the mask.
  EXPECT_EQ(held->info.transferObject, 5);
  // The group dictionary is referred to here, so its identity is object 10. The other form writes
  // its Group in place, and the identity there is the form's own number, 12.
  EXPECT_EQ(held->attributes.identity.objectNumber, 10);
  EXPECT_EQ(held->attributes.subtype, "Transparency");
  EXPECT_EQ(held->attributes.isolated, 1);
  EXPECT_EQ(own->info.groupObject, 12);
  EXPECT_EQ(own->attributes.identity.objectNumber, 12);
  EXPECT_EQ(own->attributes.knockout, 1);
  EXPECT_EQ(own->info.backdropCount, 0);
  EXPECT_EQ(own->info.transferObject, -1);
}

// Masks that cannot be read, and values that name none: the ExtGState is
// kept with its other values and records -1.
TEST(SoftMask, NoMaskOrAnUnreadableOne) {
  // The data is not deflated, so the group's content cannot be decoded. The mask dictionary naming
  // it is readable, yet the whole mask counts as unreadable.
  const std::string failingGroup = "bad:<< /Subtype /Form /BBox [0 0 1 1] >>|not deflated";
  const struct {
    const char* smask;
    std::vector<std::string> objects;
  } cases[] = {
      {"/None", {}},
      {"5 0 R", {"(not a dictionary)"}},
      {"99 0 R", {}},
      {"5 0 R", {"<< /S /Alpha /G 6 0 R >>", failingGroup}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.smask);
    // /CA stands after /SMask, so the 0.3 is found only if reading goes on past a mask that
    // failed.
    OpenPage page(Doc(std::string("<< /ExtGState << /G << /SMask ") + c.smask + " /CA 0.3 >> >> >>", c.objects));
    ASSERT_EQ(page.beginResult, PDF_OK);
    const ExtGStateTD* g = Named(page.ctx(), "G");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->softMaskId, -1);
    EXPECT_EQ(g->flags & EXTGS_SMASK, 0u);
    EXPECT_FLOAT_EQ(g->strokeAlpha, 0.3f);
    SoftMaskInfoTD info;
    // The marker shows that asking for an id without a record answers PDF_OK and leaves the
    // caller's value alone. It also shows that the failed mask 5 left no record to be found.
    info.groupObject = 1234;
    EXPECT_EQ(Pdf_GetSoftMask(page.ctx(), 5, &info), PDF_OK);
    EXPECT_EQ(info.groupObject, 1234);
  }
}

// A group whose resources name its own mask again, and a group that is its
// own mask's group twice over, end.
TEST(SoftMask, GroupsLeadingBackEnd) {
  // Mask 5 leads to group 6, whose resources lead back to mask 5 through E and to group 6 through
  // F. H enters the same circle from a mask written in place. Opening the page must still finish,
  // with each id recorded.
  OpenPage page(Doc("<< /ExtGState << /G << /SMask 5 0 R >> /H << /SMask << /G 6 0 R >> >> >> >>",
                    {"<< /S /Alpha /G 6 0 R >>",
                     "stream:<< /Subtype /Form /Resources << /ExtGState << /E << /SMask 5 0 R >> /F << /SMask << "
                     "/S /Luminosity /G 6 0 R >> >> >> >> >>|0 0 1 1 re f"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  EXPECT_EQ(Named(page.ctx(), "G")->softMaskId, 5);
  EXPECT_EQ(Named(page.ctx(), "H")->softMaskId, 100);
  EXPECT_EQ(Named(page.ctx(), "E")->softMaskId, 5);
}

TEST(SoftMask, ExportAnswers) {
  OpenPage page(Doc("<< /ExtGState << /G << /SMask 5 0 R >> >> >>", {"<< /S /Alpha >>"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  SoftMaskInfoTD info;
  // A fixed byte pattern makes a write to the record visible in the comparison below, whichever
  // field it touches.
  std::memset(static_cast<void*>(&info), 0x5A, sizeof info);
  const SoftMaskInfoTD before = info;
  EXPECT_EQ(Pdf_GetSoftMask(page.ctx(), 77, &info), PDF_OK);
  EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
  EXPECT_EQ(Pdf_GetSoftMask(nullptr, 5, &info), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetSoftMask(page.ctx(), 5, nullptr), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetSoftMask(page.ctx(), 5, &info), PDF_OK);
  EXPECT_EQ(info.subtype, SOFTMASK_ALPHA);
  // A mask without G has group object 0, unlike a missing transfer function, which is -1.
  EXPECT_EQ(info.groupObject, 0);
  EXPECT_EQ(info.backdropCount, 0);
  // Released at file end.
  EXPECT_EQ(page.End(), PDF_OK);
  // The page is ended before the file. The context itself can still be read afterwards, and its
  // mask list must be empty.
  EXPECT_EQ(Pdf_FileEnd(page.ctx()), PDF_OK);
  EXPECT_TRUE(page.ctx()->resources.softMasks.records.empty());
}

}  // namespace
