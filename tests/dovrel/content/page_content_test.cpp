// Whole pages through ReadPageContents: the table page in both output modes,
// a /Contents array across the 64 KB batch and its refill, and malformed
// operators that must spoil only themselves.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/content_order.h"
#include "state/graphics_state.h"
#include "support/pdf_builder.h"
#include "content_test_util.h"

namespace {

using contenttest::ContentDoc;
using contenttest::kRecordingMode;

const char* const kTablePage =
    "q 1 0 0 1 50 700 cm 0.5 w 0 0 300 60 re S\n"
    "0 20 m 300 20 l S 100 0 m 100 60 l S\n"
    "0.9 g 0 40 300 20 re f\n"
    "[3 2] 0 d 0 0 m 300 0 l S\n"
    "0 0 300 60 re W n\n"
    "0 0 100 20 re f\n"
    "Q\n";

std::string TablePdf() {
  testkit::PdfBuilder b;
  testkit::PageSpec page;
  page.content = kTablePage;
  page.encoding = testkit::Flate;
  testkit::AddDocument(b, {page});
  return b.Build();
}

void ExpectSegment(const PathSegmentTD& s, int32_t type, std::vector<float> points) {
  EXPECT_EQ(s.type, type);
  EXPECT_EQ(s.pointCount, static_cast<int32_t>(points.size() / 2));
  const float got[8] = {s.x0, s.y0, s.x1, s.y1, s.x2, s.y2, s.x3, s.y3};
  for (size_t i = 0; i < points.size(); ++i) EXPECT_FLOAT_EQ(got[i], points[i]) << "coordinate " << i;
}

TEST(PageContent, TablePageFlattened) {
  ContentDoc doc(TablePdf());
  ASSERT_EQ(doc.loadResult, 0);
  ASSERT_EQ(doc.RunPage(3), 0);
  const auto& p = doc.paths();
  ASSERT_EQ(p.size(), 7u);

  const int32_t codes[] = {9, 9, 9, 13, 9, 11, 13};
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_EQ(p[i].paintCode, codes[i]) << "path " << i;
    EXPECT_EQ(p[i].sequence, static_cast<int32_t>(i));
    EXPECT_FLOAT_EQ(p[i].paint.lineWidth, 0.5f);
  }
  ASSERT_EQ(p[0].segmentCount, 1);
  ExpectSegment(p[0].segments[0], SEG_RECT, {50, 700, 350, 760});
  ASSERT_EQ(p[1].segmentCount, 2);
  ExpectSegment(p[1].segments[0], SEG_MOVETO, {50, 720});
  ExpectSegment(p[1].segments[1], SEG_LINETO, {350, 720});
  EXPECT_FLOAT_EQ(p[3].paint.fillColor.red, 0.9f);
  EXPECT_EQ(p[3].paint.fillColor.family, CS_DEVICEGRAY);
  EXPECT_EQ(p[3].paint.fillRule, FILL_NONZERO);
  EXPECT_STREQ(p[3].paint.fillColorSpace, "DeviceGray");
  EXPECT_EQ(p[3].paint.dashCount, 0);
  EXPECT_EQ(p[4].paint.dashCount, 2);
  EXPECT_FLOAT_EQ(p[4].paint.dashLengths[0], 3.0f);
  EXPECT_FLOAT_EQ(p[4].paint.dashLengths[1], 2.0f);
  EXPECT_FLOAT_EQ(p[4].paint.dashPhase, 0.0f);

  // The clip: no clip list of its own, fill rule 4; the path after it lists it.
  EXPECT_EQ(p[5].paint.fillRule, FILL_CLIP_ONLY);
  EXPECT_EQ(p[5].clipCount, 0);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(p[i].clipCount, 0) << "path " << i;
  ASSERT_EQ(p[6].clipCount, 1);
  EXPECT_EQ(p[6].clipIndices[0], 5);
  ExpectSegment(p[6].segments[0], SEG_RECT, {50, 700, 150, 720});

  // Every path is in the order map; Q left the stack at the bottom.
  ASSERT_EQ(doc.ctx.page.orderMap.size(), 7u);
  for (const auto& [seq, entry] : doc.ctx.page.orderMap) {
    EXPECT_EQ(entry.kind, ORDER_PATH);
    EXPECT_EQ(entry.index, seq);
  }
  EXPECT_EQ(doc.ctx.interp.graphicsStack.index, 0);
  EXPECT_EQ(doc.ctx.interp.graphicsStack.states[0].currentClip.kind, 0);
  EXPECT_TRUE(doc.ctx.page.matrixItems.empty());
}

TEST(PageContent, TablePageRecorded) {
  ContentDoc doc(TablePdf(), kRecordingMode);
  ASSERT_EQ(doc.RunPage(3), 0);
  const auto& p = doc.paths();
  ASSERT_EQ(p.size(), 7u);
  ExpectSegment(p[0].segments[0], SEG_RECT, {0, 0, 300, 60});
  ExpectSegment(p[6].segments[0], SEG_RECT, {0, 0, 100, 20});
  EXPECT_FLOAT_EQ(p[0].paint.lineWidth, 0.5f);

  // q, cm, the seven paths, Q in drawing order.
  std::vector<int32_t> kinds;
  for (const auto& [seq, entry] : doc.ctx.page.orderMap) kinds.push_back(entry.kind);
  const std::vector<int32_t> expected = {23, 21, 6, 6, 6, 6, 6, 6, 6, 22};
  EXPECT_EQ(kinds, expected);
  ASSERT_EQ(doc.ctx.page.matrixItems.size(), 3u);
  const MatrixTD& cm = doc.ctx.page.matrixItems[1].matrix;
  EXPECT_FLOAT_EQ(cm.e, 50.0f);
  EXPECT_FLOAT_EQ(cm.f, 700.0f);
  EXPECT_EQ(doc.ctx.page.orderMap.at(1).index, 1);
  EXPECT_EQ(doc.ctx.page.orderMap.at(9).index, 2);
}

// Stream k draws rectangles at x = k; stream 2 ends inside a path that the
// third stream (loaded by the tokenizer after the first 64 KB) paints.
TEST(PageContent, ContentsArrayAcrossBatchAndRefill) {
  std::string streams[3];
  int perStream = 0;
  for (int k = 0; k < 3; ++k) {
    std::string s;
    int i = 0;
    while (s.size() < 40000) {
      s += std::to_string(k) + " " + std::to_string(i) + " 1 1 re f\n";
      ++i;
    }
    perStream = i;
    s.pop_back();  // no line end: a following token would join without the CR
    streams[k] = s;
  }
  streams[1] += " 7 7 m 8 8 l";
  streams[2] = "S " + streams[2];

  testkit::PdfBuilder b;
  testkit::PageSpec page;
  page.content = "";
  page.extra = "/Contents [5 0 R null 6 0 R 7 0 R]";
  testkit::AddDocument(b, {page});
  b.Stream("<< >>", streams[0], testkit::StreamOpts{.encoding = testkit::Flate, .num = 5});
  b.Stream("<< >>", streams[1], testkit::StreamOpts{.encoding = testkit::Raw, .num = 6});
  b.Stream("<< >>", streams[2], testkit::StreamOpts{.encoding = testkit::Flate, .num = 7});
  ContentDoc doc(b.Build());
  ASSERT_EQ(doc.loadResult, 0);
  ASSERT_EQ(doc.RunPage(3), 0);

  EXPECT_EQ(doc.ctx.page.contentStreams.size(), 3u);
  EXPECT_EQ(doc.ctx.page.contentStreamIndex, 3);
  EXPECT_EQ(doc.ctx.page.contentLoads, 1);  // only the third came through the refill
  const auto& p = doc.paths();
  ASSERT_EQ(p.size(), static_cast<size_t>(3 * perStream + 1));
  for (int k = 0; k < 3; ++k) {
    for (int i : {0, perStream - 1}) {
      const size_t index = static_cast<size_t>(k * perStream + i + (k == 2 ? 1 : 0));
      ASSERT_EQ(p[index].segmentCount, 1) << k << "/" << i;
      EXPECT_FLOAT_EQ(p[index].segments[0].x0, static_cast<float>(k));
      EXPECT_FLOAT_EQ(p[index].segments[0].y0, static_cast<float>(i));
      EXPECT_EQ(p[index].paintCode, 13);
    }
  }
  const GraphicGroupTD& bridge = p[static_cast<size_t>(2 * perStream)];
  EXPECT_EQ(bridge.paintCode, 9);
  ASSERT_EQ(bridge.segmentCount, 2);
  ExpectSegment(bridge.segments[1], SEG_LINETO, {8, 8});
}

TEST(PageContent, MalformedOperatorsSpoilOnlyThemselves) {
  const std::string content =
      "Q Q\n"                                  // nothing saved
      "1 2 3 4 5 6 7 8 9 10 re\n"              // ten operands: re skipped
      "@@garbage )) } 0 0 5 5 re f\n"          // garbage tokens
      "2 w 0 0 10 10 re S\n";
  testkit::PdfBuilder b;
  testkit::PageSpec page;
  page.content = content;
  testkit::AddDocument(b, {page});
  for (uint32_t mode : {0u, kRecordingMode}) {
    ContentDoc doc(b.Build(), mode);
    ASSERT_EQ(doc.RunPage(3), 0);
    const auto& p = doc.paths();
    ASSERT_EQ(p.size(), 2u);
    ExpectSegment(p[0].segments[0], SEG_RECT, {0, 0, 5, 5});
    EXPECT_EQ(p[0].paintCode, 13);
    ExpectSegment(p[1].segments[0], SEG_RECT, {0, 0, 10, 10});
    EXPECT_FLOAT_EQ(p[1].paint.lineWidth, 2.0f);
    EXPECT_TRUE(doc.ctx.page.matrixItems.empty());  // the stray Qs recorded nothing
  }
}

TEST(PageContent, ContentsValueThatIsNoStream) {
  testkit::PdfBuilder b;
  testkit::PageSpec page;
  page.extra = "/Contents 5 0 R";
  testkit::AddDocument(b, {page});
  b.Object(5, "(not a stream)");
  ContentDoc doc(b.Build());
  EXPECT_EQ(doc.RunPage(3), 7000);
  EXPECT_TRUE(doc.paths().empty());
}

// A listed object that is a dictionary without data adds nothing: the
// stream of the object after it is not taken for its body.
TEST(PageContent, ListedDictionaryWithoutDataReadsAsEmpty) {
  testkit::PdfBuilder b;
  testkit::PageSpec page;
  page.extra = "/Contents [5 0 R 6 0 R]";
  testkit::AddDocument(b, {page});
  b.Object(5, "<< /Length 12 >>");
  b.Stream("<< >>", "0 0 5 5 re f", testkit::StreamOpts{.encoding = testkit::Raw, .num = 6});
  ContentDoc doc(b.Build());
  ASSERT_EQ(doc.RunPage(3), 0);
  ASSERT_EQ(doc.paths().size(), 1u);
  ExpectSegment(doc.paths()[0].segments[0], SEG_RECT, {0, 0, 5, 5});
}

}  // namespace
