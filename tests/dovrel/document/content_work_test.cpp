// Work that a page's resources and images ask for in proportion to a count
// the file gives: resource dictionaries read again under every form that
// names them, and a costly JBIG2 image drawn again and again. Each is found
// by look-up, not by a walk of everything read before, and each is counted
// against the page's content budget, so a page ends within it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "decode/jbig2/jbig2_decoder.h"
#include "decode/jbig2/work_budget.h"
#include "document/doc_context.h"
#include "doc_test_util.h"
#include "support/cpu_limited_child.h"
#include "support/jbig2_writer.h"
#include "support/pdf_builder.h"

namespace {

using doctest::OpenedDoc;

struct PageWalk {
  int begun = -1;
  int64_t paths = 0;
  int64_t images = 0;
};

PageWalk WalkPage(DocContextTD* handle, int page, int32_t flags = 0) {
  PageWalk walk;
  int number = page;
  walk.begun = Pdf_PageBegin(handle, &number, flags);
  ContentItemTD item{};
  int cursor = 0;
  while (walk.begun == PDF_OK) {
    if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) break;
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    if (item.kind == CONTENT_PATH) ++walk.paths;
    if (item.kind == CONTENT_IMAGE) ++walk.images;
  }
  Pdf_PageEnd(handle);
  return walk;
}

// A page drawing `forms` forms that share one Resources object (written by
// resources); each form strokes a line after formContent, which names one
// of those resources.
std::string FormsSharingResources(int forms, const std::function<std::string(testkit::PdfBuilder&)>& resources,
                                  const std::string& formContent) {
  testkit::PdfBuilder b;
  const testkit::Ref shared = b.Object(resources(b));
  std::string names;
  std::string content;
  for (int i = 0; i < forms; ++i) {
    const testkit::Ref form = b.Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources " +
                                           shared.R() + " >>",
                                       formContent + " 0 0 m 10 10 l S");
    names += " /F" + std::to_string(i) + " " + form.R();
    content += "/F" + std::to_string(i) + " Do\n";
  }
  testkit::PageSpec page;
  page.content = content;
  page.resources = "<< /XObject <<" + names + " >> >>";
  testkit::AddDocument(b, {page});
  return b.Build(testkit::XrefTable);
}

constexpr int kEntries = 2000;

std::string ManyExtGStates(int forms) {
  std::string states;
  for (int i = 0; i < kEntries; ++i) states += " /G" + std::to_string(i) + " << /LW 2 >>";
  return FormsSharingResources(
      forms, [&states](testkit::PdfBuilder&) { return "<< /ExtGState <<" + states + " >> >>"; }, "/G1999 gs");
}

std::string OnePatternManyNames(int forms) {
  const auto resources = [](testkit::PdfBuilder& b) {
    const testkit::Ref pattern = b.Object(
        "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0]"
        " /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >>");
    std::string names;
    for (int i = 0; i < kEntries; ++i) names += " /P" + std::to_string(i) + " " + pattern.R();
    return "<< /Pattern <<" + names + " >> >>";
  };
  return FormsSharingResources(forms, resources, "/Pattern CS /P1999 SCN");
}

std::string ManyXObjectNames(int forms) {
  const auto resources = [](testkit::PdfBuilder& b) {
    const testkit::Ref image =
        b.Stream("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>",
                 std::string(1, '\x80'));
    std::string names;
    for (int i = 0; i < kEntries; ++i) names += " /I" + std::to_string(i) + " " + image.R();
    return "<< /XObject <<" + names + " >> >>";
  };
  return FormsSharingResources(forms, resources, "");
}

struct SharedCase {
  const char* name;
  std::string (*make)(int forms);
};

const SharedCase kSharedCases[] = {
    {"ExtGState dictionary", ManyExtGStates},
    {"Pattern dictionary", OnePatternManyNames},
    {"XObject dictionary", ManyXObjectNames},
};

// Forty forms each reading 2,000 entries a walk: every entry is looked up
// among those read before (tens of thousands), which a walk of the list
// made quadratic, tens of seconds.
TEST(ContentWork, ResourcesSharedByManyFormsAreLookedUp) {
  for (const SharedCase& c : kSharedCases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = c.make(40);
    EXPECT_TRUE(testkit::EndsWithinCpuSeconds(10, [&pdf] {
      OpenedDoc doc(pdf);
      ASSERT_TRUE(doc.Opened()) << doc.openResult;
      ASSERT_EQ(doc.Begin(), PDF_OK);
      const PageWalk walk = WalkPage(doc.handle, 1);
      EXPECT_EQ(walk.begun, PDF_OK);
      EXPECT_EQ(walk.paths, 40);
    }));
  }
}

// Each entry read is work: with the page's items bounded below what forty
// readings of the dictionary ask for, the page spends its budget and ends
// with the forms drawn so far.
TEST(ContentWork, ResourceEntriesCountAgainstThePageBudget) {
  for (const SharedCase& c : kSharedCases) {
    SCOPED_TRACE(c.name);
    OpenedDoc doc(c.make(40));
    ASSERT_TRUE(doc.Opened()) << doc.openResult;
    ASSERT_EQ(doc.Begin(), PDF_OK);
    SetContentBudgetBounds(doc.handle, {.items = 20 * kEntries});
    const PageWalk walk = WalkPage(doc.handle, 1);
    EXPECT_EQ(walk.begun, PDF_OK);
    EXPECT_TRUE(ContentBudgetSpent(doc.handle));
    EXPECT_GT(walk.paths, 0);
    EXPECT_LT(walk.paths, 40);
  }
}

// JBIG2 data of a page of unknown height (so even its size asks for a
// decode) whose first region decodes every one of its pixels from a few
// bytes, and whose second region is refused as too costly: the decode
// fails, so nothing of the image is kept and each drawing decodes it again.
constexpr int kRegionWidth = 1000;
constexpr int kRegionHeight = 1000;

std::string CostlyFailingJbig2() {
  const std::string page = testkit::Jbig2PageInfo(kRegionWidth, 0xFFFFFFFFu, 0, 0xFFFF);
  auto region = [](uint32_t height) {
    const std::string at = {3, -1, -3, -1, 2, -2, -2, -2};
    return testkit::Jbig2RegionInfo(kRegionWidth, height, 0, 0, 0) + std::string(1, '\0') + at +
           std::string(16, '\0');
  };
  return testkit::Jbig2Segment(0, 48, {}, 1, page) + testkit::Jbig2Segment(1, 38, {}, 1, region(kRegionHeight)) +
         testkit::Jbig2Segment(2, 38, {}, 1, region(0x7FFFFFFF));
}

std::string Jbig2DrawnTimes(int draws) {
  testkit::PdfBuilder b;
  const testkit::Ref image = b.Stream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(kRegionWidth) +
                                          " /Height " + std::to_string(kRegionHeight) +
                                          " /BitsPerComponent 1 /ColorSpace /DeviceGray /Filter /JBIG2Decode >>",
                                      CostlyFailingJbig2());
  testkit::PageSpec page;
  for (int i = 0; i < draws; ++i) page.content += "q 100 0 0 100 0 0 cm /Im Do Q\n";
  page.content += "0 0 m 10 10 l S";
  page.resources = "<< /XObject << /Im " + image.R() + " >> >>";
  testkit::AddDocument(b, {page});
  return b.Build(testkit::XrefTable);
}

// The content bytes a decode of the first region's pixels costs at least.
constexpr int64_t kDecodeWork = int64_t{kRegionWidth} * kRegionHeight * jbig2::kLimitBytesPerWork;

// The work of every decode is charged to the page: drawn twenty times with
// room for less than three decodes, the image is decoded three times and
// the page ends spent, with or without pixels wanted (the image's size alone
// needs a decode here).
TEST(ContentWork, RepeatedJbig2DecodesSpendThePageBudget) {
  for (const int32_t flags : {0, static_cast<int32_t>(PAGEOPT_NO_IMAGE_PIXELS)}) {
    SCOPED_TRACE(flags);
    OpenedDoc doc(Jbig2DrawnTimes(20));
    ASSERT_TRUE(doc.Opened()) << doc.openResult;
    ASSERT_EQ(doc.Begin(), PDF_OK);
    SetContentBudgetBounds(doc.handle, {.contentBytes = 3 * kDecodeWork});
    const int64_t before = DecodedJbig2Count();
    const PageWalk walk = WalkPage(doc.handle, 1, flags);
    EXPECT_EQ(walk.begun, PDF_OK);
    EXPECT_EQ(walk.images, 0);
    EXPECT_EQ(DecodedJbig2Count() - before, 3);
    EXPECT_TRUE(ContentBudgetSpent(doc.handle));
    EXPECT_GT(DocumentContentWork(doc.handle).contentBytes, 3 * kDecodeWork);
  }
}

// Within the budget the drawings go on: two drawings cost two decodes'
// work, and the line after them is drawn.
TEST(ContentWork, Jbig2DecodeWorkIsCountedOncePerDrawing) {
  OpenedDoc doc(Jbig2DrawnTimes(2));
  ASSERT_TRUE(doc.Opened()) << doc.openResult;
  ASSERT_EQ(doc.Begin(), PDF_OK);
  const PageWalk walk = WalkPage(doc.handle, 1);
  EXPECT_EQ(walk.begun, PDF_OK);
  EXPECT_EQ(walk.paths, 1);
  EXPECT_FALSE(ContentBudgetSpent(doc.handle));
  const int64_t work = DocumentContentWork(doc.handle).contentBytes;
  EXPECT_GE(work, 2 * kDecodeWork);
  EXPECT_LT(work, 3 * kDecodeWork);
}

// Twenty pages share one /Contents array that lists an empty stream
// 100,000 times, then two streams that each hold half of a line's
// operators, in turn three times: on each page every stream is read once
// and served again from what was read, so the pages end within their work,
// each with its three lines.
TEST(ContentWork, AStreamListedAgainIsServedFromWhatWasRead) {
  constexpr int kPages = 20;
  testkit::PdfBuilder b;
  const testkit::Ref empty = b.Stream("<< >>", "");
  const testkit::Ref move = b.Stream("<< >>", "0 0 m");
  const testkit::Ref line = b.Stream("<< >>", "10 10 l S");
  std::string listed = "[";
  for (int i = 0; i < 100000; ++i) listed += empty.R() + " ";
  for (int i = 0; i < 3; ++i) listed += move.R() + " " + line.R() + " ";
  const testkit::Ref contents = b.Object(listed + "]");
  std::vector<testkit::PageSpec> pages(kPages);
  for (testkit::PageSpec& page : pages) page.extra = "/Contents " + contents.R();
  testkit::AddDocument(b, pages);
  OpenedDoc doc(b.Build(testkit::XrefTable));
  ASSERT_TRUE(doc.Opened()) << doc.openResult;
  ASSERT_EQ(doc.Begin(), PDF_OK);
  EXPECT_TRUE(testkit::EndsWithinCpuSeconds(10, [&doc] {
    for (int page = 1; page <= kPages; ++page) {
      const PageWalk walk = WalkPage(doc.handle, page);
      EXPECT_EQ(walk.begun, PDF_OK) << page;
      EXPECT_EQ(walk.paths, 3) << page;
      EXPECT_FALSE(ContentBudgetSpent(doc.handle)) << page;
    }
  }));
}

}  // namespace
