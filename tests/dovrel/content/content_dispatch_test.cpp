// The dispatcher on single content buffers: operand handling, the operators
// it handles itself, the handlers that only keep it in step, and the
// operators that must spoil only themselves.

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/content_order.h"
#include "state/graphics_state.h"
#include "content_test_util.h"

namespace {

using contenttest::ContentDoc;
using contenttest::kRecordingMode;

// Reads the state at the stack's current index, so after balanced q and Q this is the bottom one.
// The reference points into doc and lives no longer than it does.
const GraphicsStateTD& State(const ContentDoc& doc) {
  return doc.ctx.interp.graphicsStack.states[static_cast<size_t>(doc.ctx.interp.graphicsStack.index)];
}

// In recording mode q, cm and Q each add a matrix item along with an order entry. The content has
// four such operators, so four items are expected, with no path or text mixed in.
TEST(ContentDispatch, RecordingModeMatrixItems) {
  ContentDoc doc(std::string(), kRecordingMode);
  ASSERT_EQ(doc.Run("q 2 0 0 2 5 6 cm 1 2 cm Q"), 0);
  ASSERT_EQ(doc.ctx.page.orderMap.size(), 4u);
  const int32_t kinds[] = {ORDER_SAVE, ORDER_CM, ORDER_CM, ORDER_RESTORE};
  int32_t expectSeq = 0;
  // The map iterates by ascending sequence number. Nothing else takes numbers or item slots here,
  // so number, position in kinds and index into matrixItems run together from 0 to 3.
  for (const auto& [seq, entry] : doc.ctx.page.orderMap) {
    EXPECT_EQ(seq, expectSeq);
    EXPECT_EQ(entry.kind, kinds[expectSeq]);
    EXPECT_EQ(entry.index, expectSeq);
    ++expectSeq;
  }
  ASSERT_EQ(doc.ctx.page.matrixItems.size(), 4u);
  EXPECT_EQ(doc.ctx.page.matrixItems[1].kind, 21);
  EXPECT_FLOAT_EQ(doc.ctx.page.matrixItems[1].matrix.a, 2.0f);
  EXPECT_FLOAT_EQ(doc.ctx.page.matrixItems[1].matrix.f, 6.0f);
  // Fewer than six operands: an identity item.
  EXPECT_FLOAT_EQ(doc.ctx.page.matrixItems[2].matrix.a, 1.0f);
  EXPECT_FLOAT_EQ(doc.ctx.page.matrixItems[2].matrix.e, 0.0f);
  EXPECT_FLOAT_EQ(State(doc).ctm.a, 1.0f);
  // The counter holds the next free number: 0 to 3 are taken, leaving 4.
  EXPECT_EQ(doc.ctx.page.sequenceCounter, 4);
}

// Path points are stored already transformed by the matrix in force, and the line width is scaled
// with it from its initial 1.
TEST(ContentDispatch, FlatteningMatricesAndLineWidth) {
  struct Case {
    const char* content;
    float width;
    float x0, y0, x1, y1;
  };
  // First case: corner (0,0) goes to (10,10) and (5,5) to (20,20). Second: with a = d = 0, b = -2
  // and c = 2, a point becomes (2y, -2x), so (1,0) gives (0,-2) and (1,1) gives (2,-2); the width
  // keeps its sign. Third: corners (1,1) and (3,3) are doubled.
  const Case cases[] = {
      {"2 0 0 2 10 10 cm 0 0 5 5 re S", 2.0f, 10, 10, 20, 20},
      {"0 -2 2 0 0 0 cm 1 0 0 1 re S", -2.0f, 0, -2, 2, -2},
      {"1 2 cm 2 0 0 2 0 0 cm 1 1 2 2 re S", 2.0f, 2, 2, 6, 6},  // short cm changes nothing
  };
  for (const Case& c : cases) {
    ContentDoc doc;
    ASSERT_EQ(doc.Run(c.content), 0) << c.content;
    ASSERT_EQ(doc.paths().size(), 1u) << c.content;
    const GraphicGroupTD& g = doc.paths()[0];
    EXPECT_FLOAT_EQ(g.paint.lineWidth, c.width) << c.content;
    EXPECT_FLOAT_EQ(g.segments[0].x0, c.x0) << c.content;
    EXPECT_FLOAT_EQ(g.segments[0].y0, c.y0) << c.content;
    EXPECT_FLOAT_EQ(g.segments[0].x1, c.x1) << c.content;
    EXPECT_FLOAT_EQ(g.segments[0].y1, c.y1) << c.content;
  }
}

TEST(ContentDispatch, DashArrays) {
  struct Case {
    const char* content;
    int32_t count;
    float first, last, phase, width;
  };
  // At most six lengths are kept, so the seven-number array loses its 7 while the phase 9 is still
  // read from behind it. An empty array is valid and still sets the phase.
  const Case cases[] = {
      {"[3 2] 0 d", 2, 3, 2, 0, 1},
      {"[1 2 3 4 5 6 7] 9 d", 6, 1, 6, 9, 1},
      {"[] 4 d", 0, 0, 0, 4, 1},
      // No slot for the tenth number: the d is skipped, the page goes on.
      {"[1 2 3 4 5 6 7 8 9 10] 0 d 2 w", 0, 0, 0, 0, 2},
      // A missing phase leaves d to take the array's last number as its phase.
      {"[4 5] d", 1, 4, 4, 5, 1},
  };
  for (const Case& c : cases) {
    ContentDoc doc;
    ASSERT_EQ(doc.Run(c.content), 0) << c.content;
    const GraphicsStateTD& st = State(doc);
    EXPECT_EQ(st.dash.count, c.count) << c.content;
    // With a count of 0 there is no last length, and count - 1 would index before the array.
    if (c.count > 0) {
      EXPECT_FLOAT_EQ(st.dash.lengths[0], c.first) << c.content;
      EXPECT_FLOAT_EQ(st.dash.lengths[c.count - 1], c.last) << c.content;
    }
    EXPECT_FLOAT_EQ(st.dash.phase, c.phase) << c.content;
    EXPECT_FLOAT_EQ(st.lineWidth, c.width) << c.content;
  }
}

// An operator whose operands overflow the nine slots is dropped together with those operands, and
// the next operator starts with an empty list. That is why "3 w" works straight after the skipped
// one. An untouched line width reads 1.
TEST(ContentDispatch, OperandsThatDoNotFit) {
  const std::string longNumber(300, '1');
  struct Case {
    std::string content;
    float width;
    size_t paths;
  };
  const Case cases[] = {
      {"1 2 3 4 5 6 7 8 9 w", 1, 0},            // nine fit: w takes slot 0
      {"1 2 3 4 5 6 7 8 9 10 w 3 w", 3, 0},     // ten: that w is skipped
      {longNumber + " w 0 0 1 1 re f", 1, 1},    // no slot holds it
      {"1 2 3 4 5 6 7 8 9 10 0 0 m 1 1 l S", 1, 1},  // skipped m; the line still goes out
      {"0 0 m 1 2 3 4 5 6 7 8 9 10 11 l 5 5 l S", 1, 1},  // inside a path object
  };
  for (const Case& c : cases) {
    ContentDoc doc;
    ASSERT_EQ(doc.Run(c.content), 0) << c.content;
    EXPECT_EQ(doc.paths().size(), c.paths) << c.content;
    EXPECT_FLOAT_EQ(State(doc).lineWidth, c.width) << c.content;
  }
  // Looks closer at the last case: the l with eleven numbers adds no segment, so the moveto is
  // followed directly by the line to (5,5).
  ContentDoc doc;
  ASSERT_EQ(doc.Run("0 0 m 1 2 3 4 5 6 7 8 9 10 11 l 5 5 l S"), 0);
  ASSERT_EQ(doc.paths()[0].segmentCount, 2);
  EXPECT_FLOAT_EQ(doc.paths()[0].segments[1].x0, 5.0f);
}

// d1 stores the first six of its eight numbers. The second Run goes on with the same interpreter,
// so d0 replaces the first entry while the sixth still holds the 6 left by d1.
TEST(ContentDispatch, GlyphMetricsKeepSix) {
  ContentDoc doc;
  ASSERT_EQ(doc.Run("1 2 3 4 5 6 7 8 d1"), 0);
  EXPECT_FLOAT_EQ(doc.ctx.interp.glyphMetrics[0], 1.0f);
  EXPECT_FLOAT_EQ(doc.ctx.interp.glyphMetrics[5], 6.0f);
  ASSERT_EQ(doc.Run("9 0 d0"), 0);
  EXPECT_FLOAT_EQ(doc.ctx.interp.glyphMetrics[0], 9.0f);
  EXPECT_FLOAT_EQ(doc.ctx.interp.glyphMetrics[5], 6.0f);
}

// Content the stand-in handlers must pass over without losing step.
TEST(ContentDispatch, PassesOverObjectsItDoesNotDraw) {
  // Each content holds one 5 by 5 rectangle to be filled, so losing step shows up as a missing or
  // extra path. In the first, the ET words and the escaped bracket are string bytes and must not
  // end the text object. In the second, 4 x 1 samples of 8 bits make four data bytes, "EI Q", so
  // the first EI is data and the second ends the image. In the third, the hex data ends at '>'.
  const char* const cases[] = {
      "BT /F1 12 Tf (a ET b \\) ET) Tj 0 0 m <45 54> Tj ET 0 0 5 5 re f",
      "BI /W 4 /H 1 /BPC 8 /CS /G ID EI Q EI 0 0 5 5 re f",
      "BI /W 2 /H 1 /F /AHx ID 00ff> EI 0 0 5 5 re f",
      "/OC /MC0 BDC 0 0 5 5 re f EMC BX /Foo 1 2 zz EX",
      "/GS0 gs /Im1 Do /Im1 Do 0 0 5 5 re f /P0 sh",
      "(a string outside text) 0 0 5 5 re f",
      "1 0 0 1 0 0 cm 2 j 1 J 3 M 0.5 i /RelativeColorimetric ri 0 0 5 5 re f",
  };
  for (const char* content : cases) {
    ContentDoc doc;
    ASSERT_EQ(doc.Run(content), 0) << content;
    ASSERT_EQ(doc.paths().size(), 1u) << content;
    EXPECT_EQ(doc.paths()[0].segmentCount, 1) << content;
    EXPECT_FLOAT_EQ(doc.paths()[0].segments[0].x1, 5.0f) << content;
  }
  // Text objects are counted per BT and ET pair, even when nothing is shown between them.
  ContentDoc doc;
  ASSERT_EQ(doc.Run("BT (x) Tj ET BT ET"), 0);
  EXPECT_EQ(doc.ctx.page.textObjectCount, 2);
}

// These operators act on the graphics state without a surrounding BT. The leading is stored
// negated, so 12 TL reads back as -12, and the font name is kept without its slash.
TEST(ContentDispatch, TextStateOutsideTextObjects) {
  ContentDoc doc;
  ASSERT_EQ(doc.Run("12 TL 2 Tc 3 Tw 2 Tr 4 Ts 50 Tz /F1 9 Tf"), 0);
  const GraphicsStateTD& st = State(doc);
  EXPECT_FLOAT_EQ(st.leading, -12.0f);
  EXPECT_FLOAT_EQ(st.charSpacing, 2.0f);
  EXPECT_FLOAT_EQ(st.wordSpacing, 3.0f);
  EXPECT_EQ(st.renderingMode, 2);
  EXPECT_FLOAT_EQ(st.textRise, 4.0f);
  EXPECT_FLOAT_EQ(st.horizontalScaling, 100.0f);
  EXPECT_FLOAT_EQ(st.fontSize, 9.0f);
  EXPECT_STREQ(st.fontName, "F1");
  EXPECT_EQ(st.fontIndex, -1);
}

TEST(ContentDispatch, ColourOperators) {
  ContentDoc doc;
  ASSERT_EQ(doc.Run("1 0 0 rg 0 0 0 1 K /CS0 CS 0 0 5 5 re B"), 0);
  const GraphicGroupTD& g = doc.paths().at(0);
  EXPECT_EQ(g.paint.fillColor.family, CS_DEVICERGB);
  EXPECT_FLOAT_EQ(g.paint.fillColor.red, 1.0f);
  EXPECT_STREQ(g.paint.fillColorSpace, "DeviceRGB");
  // CS after K replaces the recorded space name, while the family, the four components and the
  // converted colour from K stay.
  EXPECT_EQ(g.paint.strokeColor.family, CS_DEVICECMYK);
  EXPECT_FLOAT_EQ(g.paint.strokeColor.red, 0.0f);
  EXPECT_EQ(g.paint.strokeColor.componentCount, 4);
  EXPECT_STREQ(g.paint.strokeColorSpace, "CS0");

  // Names longer than the fields are cut, never overrun.
  const std::string longName(200, 'N');
  // The state keeps 63 characters and the painted path 15, so names that differ only after the
  // fifteenth look the same in a path's paint.
  ContentDoc cut;
  ASSERT_EQ(cut.Run("/" + longName + " cs /" + longName + " 12 Tf 0 0 1 1 re f"), 0);
  EXPECT_EQ(std::string(State(cut).fillColorSpace), longName.substr(0, 63));
  EXPECT_EQ(std::string(State(cut).fontName), longName.substr(0, 63));
  EXPECT_EQ(std::string(cut.paths().at(0).paint.fillColorSpace), longName.substr(0, 15));

  // Inside a path object: device colours, negative operands taken as 0.
  ContentDoc inPath;
  // RG comes between m and l and still reaches the path, which carries the colour in force when S
  // paints it. There is no upper limit: 2 stays 2.
  ASSERT_EQ(inPath.Run("0 0 m -1 0.5 2 RG 5 5 l S"), 0);
  const ColorValueTD& s = inPath.paths().at(0).paint.strokeColor;
  EXPECT_FLOAT_EQ(s.red, 0.0f);
  EXPECT_FLOAT_EQ(s.green, 0.5f);
  EXPECT_FLOAT_EQ(s.blue, 2.0f);
}

TEST(ContentDispatch, PathObjectEdges) {
  struct Case {
    const char* content;
    std::vector<int32_t> codes;
    std::vector<int32_t> segments;
  };
  // The lists give one paint code and one segment count per stored path. n with segments stores a
  // path (code 8), but n with nothing built stores none, as the fourth case starts. That case's
  // second path counts m, c, v, y and h as five segments. F shares code 13 with f.
  const Case cases[] = {
      {"q 0 0 m 5 5 l Q 0 0 1 1 re f", {13}, {1}},          // Q abandons the path
      {"0 0 1 1 re W f", {11, 13}, {1, 0}},                 // W then f: clip and an empty fill
      {"0 0 1 1 re n 0 0 m 1 1 l s", {8, 10}, {1, 2}},
      {"n 0 0 1 1 re f* 0 0 m 1 1 2 2 3 3 c 4 4 5 5 v 6 6 7 7 y h b*", {14, 18}, {1, 5}},
      {"0 0 m 1 1 l 2 l 3 3 3 re F", {13}, {2}},             // wrong counts add nothing
      {"0 0 m 1 1 l", {}, {}},                              // content ends unpainted
  };
  for (const Case& c : cases) {
    ContentDoc doc;
    ASSERT_EQ(doc.Run(c.content), 0) << c.content;
    ASSERT_EQ(doc.paths().size(), c.codes.size()) << c.content;
    for (size_t i = 0; i < c.codes.size(); ++i) {
      EXPECT_EQ(doc.paths()[i].paintCode, c.codes[i]) << c.content;
      EXPECT_EQ(doc.paths()[i].segmentCount, c.segments[i]) << c.content;
    }
    // Q inside an open path must still pop the state, or the first case would end at index 1.
    EXPECT_EQ(doc.ctx.interp.graphicsStack.index, 0) << c.content;
  }
}

// Paths of every length up to past several growth steps of the segment
// array, with random operators and coordinates: each segment as written,
// in order, whether the path is painted or kept as a clip.
TEST(ContentDispatch, PathsOfManySegmentsKeepEverySegment) {
  struct Expected {
    int32_t type;
    int32_t points;
    float xy[8];
  };
  // The fixed seed repeats the same sequence on each run, and the failure messages print the
  // content, so a failing path can be reproduced.
  std::mt19937 random(2026);
  std::uniform_int_distribution<int> coordinate(-500, 500);
  for (int length = 1; length <= 40; ++length) {
    for (const char* paint : {"f", "S", "W n"}) {
      std::string content;
      std::vector<Expected> expected;
      for (int i = 0; i < length; ++i) {
        float v[6];
        // Quarters are exact in a float and in the six decimals of std::to_string, e.g. -31 / 4 is
        // written "-7.750000", so the text brings back the same value.
        for (float& x : v) x = static_cast<float>(coordinate(random)) / 4.0f;
        auto number = [](float x) { return std::to_string(x) + " "; };
        // Coordinates an operator doesn't set stay zero, and the comparison below covers all
        // eight, so stray values in unused fields are caught too.
        Expected e{};
        switch (random() % 7) {
          case 0: content += number(v[0]) + number(v[1]) + "m "; e = {SEG_MOVETO, 1, {v[0], v[1]}}; break;
          case 1: content += number(v[0]) + number(v[1]) + "l "; e = {SEG_LINETO, 1, {v[0], v[1]}}; break;
          case 2:
            content += number(v[0]) + number(v[1]) + number(v[2]) + number(v[3]) + "re ";
            // A rectangle is kept as two opposite corners, not as a size: "1 2 3 4 re" gives (1,2)
            // and (4,6).
            e = {SEG_RECT, 2, {v[0], v[1], v[0] + v[2], v[1] + v[3]}};
            break;
          case 3:
            for (int k = 0; k < 6; ++k) content += number(v[k]);
            content += "c ";
            e = {SEG_CURVETO, 3, {v[0], v[1], v[2], v[3], v[4], v[5]}};
            break;
          case 4:
            for (int k = 0; k < 4; ++k) content += number(v[k]);
            content += "v ";
            // v and y keep the two points as written; the control point they imply is not filled
            // in and their type tells them apart.
            e = {SEG_CURVE_V, 2, {v[0], v[1], v[2], v[3]}};
            break;
          case 5:
            for (int k = 0; k < 4; ++k) content += number(v[k]);
            content += "y ";
            e = {SEG_CURVE_Y, 2, {v[0], v[1], v[2], v[3]}};
            break;
          default: content += "h "; e = {SEG_CLOSE, 0, {}}; break;
        }
        expected.push_back(e);
      }
      content += paint;
      ContentDoc doc;
      ASSERT_EQ(doc.Run(content), 0) << content;
      ASSERT_EQ(doc.paths().size(), 1u) << content;
      const GraphicGroupTD& path = doc.paths()[0];
      ASSERT_EQ(path.segmentCount, length) << content;
      ASSERT_LE(path.segmentCount, path.segmentCapacity) << content;
      EXPECT_EQ(doc.ctx.page.pageSegmentCount, length) << content;
      for (int i = 0; i < length; ++i) {
        const PathSegmentTD& got = path.segments[i];
        const Expected& e = expected[static_cast<size_t>(i)];
        EXPECT_EQ(got.type, e.type) << content << " #" << i;
        EXPECT_EQ(got.pointCount, e.points) << content << " #" << i;
        const float xy[8] = {got.x0, got.y0, got.x1, got.y1, got.x2, got.y2, got.x3, got.y3};
        for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(xy[k], e.xy[k]) << content << " #" << i << "." << k;
      }
      if (paint[0] == 'W') {
        const ClippingPathTD& clip = State(doc).currentClip;
        EXPECT_EQ(clip.segmentCount, length);
        // The clip shares the path's segment array instead of copying it, so that array must stay
        // in place as long as the clip is in use.
        EXPECT_EQ(clip.segments, path.segments);
      }
    }
  }
}

// The page's path list grows as paths come: across its many growths every
// path keeps its place and segments, and a clip still names the segments of
// the path it was made from.
TEST(ContentDispatch, PathListGrowsKeepingEveryPath) {
  constexpr int kPaths = 3000;
  std::string content;
  for (int i = 0; i < kPaths; ++i) {
    // Paths 0, 1000 and 2000 become clips. Each x coordinate is the path's own number, which shows
    // up a lost or moved path.
    content += std::to_string(i) + " 0 m " + std::to_string(i) + " 1 l " + (i % 1000 == 0 ? "W n " : "S ");
  }
  ContentDoc doc;
  ASSERT_EQ(doc.Run(content), 0);
  ASSERT_EQ(doc.paths().size(), static_cast<size_t>(kPaths));
  for (int i = 0; i < kPaths; ++i) {
    const GraphicGroupTD& path = doc.paths()[static_cast<size_t>(i)];
    ASSERT_EQ(path.segmentCount, 2) << i;
    EXPECT_FLOAT_EQ(path.segments[0].x0, static_cast<float>(i)) << i;
  }
  const ClippingPathTD& clip = State(doc).currentClip;
  // The latest clip comes from path 2000, and 999 more paths follow it. The pointers still match,
  // so growing the list must hand over each segment array rather than reallocate it.
  EXPECT_EQ(clip.segments, doc.paths()[2000].segments);
}

// With this flag set, painting and clipping leave no path and no order entry, but state operators
// such as w still take effect.
TEST(ContentDispatch, NoPathItemsFlag) {
  ContentDoc doc;
  doc.SetPageFlags(0x200);
  ASSERT_EQ(doc.Run("0 0 1 1 re W n 0 0 5 5 re f 2 w"), 0);
  EXPECT_TRUE(doc.paths().empty());
  EXPECT_TRUE(doc.ctx.page.orderMap.empty());
  EXPECT_FLOAT_EQ(State(doc).lineWidth, 2.0f);
}

}  // namespace

namespace {

TEST(ContentDispatch, OrderMapsByNestingAndReplay) {
  ContentDoc doc;
  EXPECT_EQ(XObjectResourceName(doc.ctx.interp, "Im1"), "Im1");
  // Nested content outside a replay is entered in both the page's order map and the nested one.
  doc.ctx.interp.nestingDepth = 2;
  ASSERT_EQ(doc.Run("0 0 1 1 re f"), 0);
  EXPECT_EQ(doc.ctx.page.orderMap.size(), 1u);
  EXPECT_EQ(doc.ctx.page.nestedOrderMap.size(), 1u);

  doc.ctx.interp.replayMarker = kPatternReplayMarker;
  doc.ctx.interp.nestingDepth = 12;
  // During a replay the name gets a P and then the depth's digits, lowest first: 12 gives "21".
  EXPECT_EQ(XObjectResourceName(doc.ctx.interp, "Im1"), "P21Im1");
  ASSERT_EQ(doc.Run("0 0 1 1 re f"), 0);
  // Replayed content goes to the pattern map and leaves the page map at its one entry. Number and
  // index both continue from the first Run, which used 0, hence 1.
  EXPECT_EQ(doc.ctx.page.orderMap.size(), 1u);
  ASSERT_EQ(doc.ctx.page.patternOrderMap.size(), 1u);
  EXPECT_EQ(doc.ctx.page.patternOrderMap.begin()->first, 1);
  EXPECT_EQ(doc.ctx.page.patternOrderMap.begin()->second.index, 1);
  doc.ctx.interp.nestingDepth = 0;
  // The marker is still set, so the P stays, but a depth of 0 yields no digits.
  EXPECT_EQ(XObjectResourceName(doc.ctx.interp, "X0"), "PX0");
}

}  // namespace
