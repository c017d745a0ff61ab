// Pattern objects read into the document's records (values, cell content,
// bodies that are references, damaged and looping objects), replayed through
// Pdf_PatternBegin / Pdf_GetContent / Pdf_PatternEnd, and the Pattern answers
// of Pdf_GetColorSpace.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_colour.h>
#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "../document/page_test_util.h"
#include "content/tiling_pattern.h"
#include "document/doc_context.h"
#include "support/pdf_builder.h"

namespace {

using pagetest::OpenPage;

// One page (object 3, its content 4) with the given Resources, and the
// objects by number: "stream:<dict>|<data>" a stream, anything else a plain
// object.
std::string Doc(const std::string& resources, const std::string& content, const std::map<int, std::string>& objects) {
  // Objects 1 to 4 are the catalog, the page tree, the page and its content, so the tests number
  // their own objects from 5 up.
  testkit::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                  " /Contents 4 0 R >>");
  b.Stream("<< >>", content, testkit::StreamOpts{.num = 4});
  for (const auto& [num, text] : objects) {
    // The first bar ends the dictionary, so a dictionary cannot contain one but the data can. The
    // prefix is 7 characters long: in "stream:<< >>|f" the bar is at 12, giving a dictionary of 12
    // - 7 = 5 characters and the data "f".
    const size_t bar = text.find('|');
    if (text.rfind("stream:", 0) == 0) {
      b.Stream(text.substr(7, bar - 7), text.substr(bar + 1), testkit::StreamOpts{.encoding = testkit::Flate, .num = num});
    } else {
      // Text without the prefix is passed on as it stands, which lets a test write a damaged
      // stream by hand.
      b.Object(num, text);
    }
  }
  b.Root(testkit::Ref{1, 0});
  return b.Build();
}

// A pattern without a cell has null data, which must not reach the string constructor. The content
// holder itself has to exist.
std::string Content(const TilingPatternTD& p) {
  return p.content->data == nullptr ? std::string()
                                   : std::string(reinterpret_cast<const char*>(p.content->data),
                                                 static_cast<size_t>(p.content->length));
}

// Counts instead of stopping at the first match, so that a pattern recorded twice is noticed.
size_t RecordsOf(DocContextTD* ctx, int32_t objectNumber) {
  size_t n = 0;
  for (const auto& r : ctx->resources.tilingPatterns.records) n += r->objectNumber == objectNumber ? 1 : 0;
  return n;
}

const std::string kAxial = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] >>";

TEST(TilingPatternRead, ValuesAsWritten) {
  struct Case {
    const char* what;
    std::map<int, std::string> objects;  // the pattern is object 5
    // The values are listed as pattern type, flags, paint type, tiling type, box, x step, y step,
    // shading number and id.
    PatternHeadTD head;
    // Left as {} it stands for the identity, which a pattern without a Matrix must have.
    MatrixTD matrix;
    std::string content;
    float lineWidth = 0.0f;  // of the pattern's ExtGState
  };
  // Some expected values differ from what is written. TilingType 7 is recorded as 3. In the box [0
  // 0 7 0 R 9] the middle part "7 0 R" is one reference to the number 8, so the box is 0 0 8 9.
  // For an ExtGState written in place the line width is 4, from the object that G0 refers to, and
  // not the 9 beside it.
  const Case cases[] = {
      {"a tiling pattern",
       {{5, "stream:<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 2 /BBox [0 0 10 20] /XStep 10 "
            "/YStep 20 /Matrix [2 0 0 2 5 6] >>|0 0 5 5 re f"}},
       {1, 0, 1, 2, {0, 0, 10, 20}, 10, 20, 0, 5},
       {2, 0, 0, 2, 5, 6},
       "0 0 5 5 re f"},
      {"no Matrix keeps the identity, no XStep is 0",
       {{5, "stream:<< /PatternType 1 /PaintType 2 /TilingType 7 /YStep 4 >>|S"}},
       {1, 0, 2, 3, {}, 0, 4, 0, 5},
       {},
       "S"},
      {"PatternType 1.0 is a shading pattern",
       {{5, "<< /PatternType 1.0 /Shading 6 0 R >>"}, {6, kAxial}},
       {2, 0, 0, 0, {}, 0, 0, 6, 5},
       {},
       ""},
      {"a shading written in place takes the pattern's number",
       {{5, "<< /PatternType 2 /Shading " + kAxial + " /Matrix [1 0 0 1 7 8] >>"}},
       {2, 0, 0, 0, {}, 0, 0, 5, 5},
       {1, 0, 0, 1, 7, 8},
       ""},
      {"Matrix, BBox and XStep by reference",
       {{5, "stream:<< /PatternType 1 /Matrix 6 0 R /BBox [0 0 7 0 R 9] /XStep 7 0 R >>|f"},
        {6, "[3 0 0 3 1 2]"},
        {7, "8"}},
       {1, 0, 0, 0, {0, 0, 8, 9}, 8, 0, 0, 5},
       {3, 0, 0, 3, 1, 2},
       "f"},
      {"a body that refers to a pattern takes its values and cell",
       {{5, "6 0 R"}, {6, "stream:<< /PatternType 1 /PaintType 1 /XStep 3 /Matrix [1 0 0 1 4 4] >>|0 0 1 1 re f"}},
       {1, 0, 1, 0, {}, 3, 0, 0, 5},
       {1, 0, 0, 1, 4, 4},
       "0 0 1 1 re f"},
      {"no PatternType", {{5, "<< /Type /Pattern /XStep 2 >>"}}, {0, 0, 0, 0, {}, 2, 0, 0, 5}, {}, ""},
      {"an ExtGState read through its reference",
       {{5, "<< /PatternType 2 /ExtGState 6 0 R /Shading 7 0 R >>"}, {6, "<< /LW 3 /CA 0.5 >>"}, {7, kAxial}},
       {2, kPatternOwnsExtGState, 0, 0, {}, 0, 0, 7, 5},
       {},
       "",
       3},
      {"of an ExtGState written in place, its references are read",
       {{5, "<< /PatternType 2 /ExtGState << /LW 9 /G0 6 0 R >> >>"}, {6, "<< /LW 4 >>"}},
       {2, kPatternOwnsExtGState, 0, 0, {}, 0, 0, 0, 5},
       {},
       "",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The page's Resources are empty and do not name the pattern, so the record checked below
    // comes from the direct read of object 5.
    OpenPage page(Doc("<< >>", "", c.objects));
    DocContextTD* ctx = page.ctx();
    const ObjRefTD ref{5, 0};
    ASSERT_EQ(ToPdfResult(ReadTilingPattern(ctx, &ref)), PDF_OK);
    EXPECT_EQ(LastTilingPatternType(ctx->resources.tilingPatterns), c.head.patternType);
    const TilingPatternTD* p = FindTilingPattern(ctx->resources.tilingPatterns, 5);
    ASSERT_NE(p, nullptr);
    const PatternHeadTD h = PatternHead(*p);
    EXPECT_EQ(h.patternType, c.head.patternType);
    EXPECT_EQ(h.flags, c.head.flags);
    // Exact comparison works for these floats because the expected values are small whole numbers.
    EXPECT_EQ(p->extGState.lineWidth, c.lineWidth);
    EXPECT_EQ(h.paintType, c.head.paintType);
    EXPECT_EQ(h.tilingType, c.head.tilingType);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(h.bbox[i], c.head.bbox[i]) << i;
    EXPECT_EQ(h.xStep, c.head.xStep);
    EXPECT_EQ(h.yStep, c.head.yStep);
    EXPECT_EQ(h.shadingId, c.head.shadingId);
    // The id is the number that was asked for, also where the values come from object 6 through a
    // reference.
    EXPECT_EQ(h.id, 5);
    const float got[6] = {p->matrix.a, p->matrix.b, p->matrix.c, p->matrix.d, p->matrix.e, p->matrix.f};
    const float want[6] = {c.matrix.a, c.matrix.b, c.matrix.c, c.matrix.d, c.matrix.e, c.matrix.f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], want[i]) << i;
    EXPECT_EQ(Content(*p), c.content);
  }
}

// Damaged or hostile pattern objects: what the read answers, and how many
// records object 5 gets.
TEST(TilingPatternRead, DamagedAndLoopingObjects) {
  std::map<int, std::string> chain;
  // Each object from 5 to 59 is just a reference to the next, and the pattern itself comes at 60,
  // after 55 steps.
  for (int n = 5; n < 60; ++n) chain[n] = std::to_string(n + 1) + " 0 R";
  chain[60] = "stream:<< /PatternType 1 >>|f";
  struct Case {
    const char* what;
    std::map<int, std::string> objects;
    int objectNumber;
    bool fails;
    // Records counted for objectNumber alone, so those of other objects met on the way do not
    // matter.
    size_t records;
  };
  // Two outcomes are told apart. An object that is missing or whose stream length is a name makes
  // the read fail and leaves no record. Circles and overlong chains are cut short instead: the
  // read succeeds, and the object it started from has exactly one record.
  const Case cases[] = {
      {"an object the file does not hold", {{6, "<< >>"}}, 50, true, 0},
      {"a stream Length that is no number",
       {{5, "<< /PatternType 1 /Length /Long >>\nstream\n0 0 1 1 re f\nendstream"}}, 5, true, 0},
      {"bodies that refer to each other", {{5, "6 0 R"}, {6, "5 0 R"}}, 5, false, 1},
      {"a pattern whose Resources name itself",
       {{5, "stream:<< /PatternType 1 /Resources << /Pattern << /P0 5 0 R >> >> >>|f"}}, 5, false, 1},
      {"patterns whose Resources name each other",
       {{5, "stream:<< /PatternType 1 /Resources << /Pattern << /P0 6 0 R >> >> >>|f"},
        {6, "stream:<< /PatternType 1 /Resources << /Pattern << /P0 5 0 R >> >> >>|f"}}, 5, false, 1},
      {"a chain of references longer than the nesting allows", chain, 5, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenPage page(Doc("<< >>", "", c.objects));
    DocContextTD* ctx = page.ctx();
    const ObjRefTD ref{c.objectNumber, 0};
    const int r = ToPdfResult(ReadTilingPattern(ctx, &ref));
    EXPECT_EQ(r != PDF_OK, c.fails) << r;
    EXPECT_EQ(RecordsOf(ctx, c.objectNumber), c.records);
    // The list of patterns being read and the two interpreter counters must be back at their
    // starting state after each case, including those where the read fails part of the way
    // through.
    EXPECT_TRUE(ctx->resources.tilingPatterns.reading.empty());
    EXPECT_EQ(ctx->interp.nestingDepth, 0);
    EXPECT_EQ(ctx->interp.replayMarker, 0);
  }
}

// Pattern 12's cell draws its image Im0, registered as P21Im0 when the
// pattern was read; the replay at depth 12 finds it.
const std::map<int, std::string> kPatternObjects = {
    {12, "stream:<< /Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
         "/YStep 10 /Resources << /XObject << /Im0 13 0 R >> >> >>|0 0 5 5 re f q 5 0 0 5 0 0 cm /Im0 Do Q"},
    {13, "stream:<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
         "/BitsPerComponent 8 >>|\x80"},
    {14, "<< /Type /Pattern /PatternType 2 /Shading 15 0 R >>"},
    {15, kAxial},
};

// Replays one cell from begin to end and returns the kinds of its items, with the closing
// CONTENT_PATTERN_END included. The limit of 20 items stops a replay that never delivers that end,
// so the caller sees a wrong list and the test does not hang.
std::vector<int32_t> ReplayKinds(OpenPage& page, int patternId) {
  std::vector<int32_t> kinds;
  EXPECT_EQ(Pdf_PatternBegin(page.ctx(), patternId), PDF_OK);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(page.Next(), PDF_OK);
    kinds.push_back(page.item.kind);
    if (page.item.kind == CONTENT_PATTERN_END) break;
  }
  EXPECT_EQ(Pdf_PatternEnd(page.ctx()), PDF_OK);
  return kinds;
}

// Cells are delivered in recording mode, as the picture writer reads them.
TEST(TilingPatternReplay, CellsReplayThroughTheExportsUpTo33) {
  OpenPage page(Doc("<< /Pattern << /P0 12 0 R /P1 14 0 R >> >>",
                    "/Pattern cs /P0 scn 0 0 100 100 re f /P1 scn 0 0 50 50 re f", kPatternObjects),
                1, 0, pagetest::kRecording);
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<ContentItemTD> items = page.Walk();
  ASSERT_EQ(OpenPage::Kinds(items), (std::vector<int32_t>{CONTENT_PATH, CONTENT_PATH, CONTENT_LAST_PAGE_END}));
  // For a pattern fill the colour space id is the pattern's object number: P0 gives 12 and P1
  // gives 14. These are the ids passed to the replay below.
  EXPECT_EQ(items[0].path.paint.fillColor.family, CS_PATTERN);
  EXPECT_EQ(items[0].path.paint.fillColor.colorSpaceId, 12);
  EXPECT_EQ(items[1].path.paint.fillColor.colorSpaceId, 14);

  // The items follow the cell's operators: the filled rectangle, q, cm, Do and Q. The image
  // appears only if Im0 is found under the name it was registered by.
  EXPECT_EQ(ReplayKinds(page, 12), (std::vector<int32_t>{CONTENT_PATH, CONTENT_SAVE, CONTENT_CM, CONTENT_IMAGE,
                                                         CONTENT_RESTORE, CONTENT_PATTERN_END}));
  // A shading pattern has an empty cell.
  EXPECT_EQ(ReplayKinds(page, 14), (std::vector<int32_t>{CONTENT_PATTERN_END}));
  EXPECT_EQ(Pdf_PatternBegin(page.ctx(), 13), PDF_ERR_READ);  // no pattern
  // The page is walked again after two replays and one refused begin, and must deliver the same
  // three items as before.
  EXPECT_EQ(OpenPage::Kinds(page.Walk()), (std::vector<int32_t>{CONTENT_PATH, CONTENT_PATH, CONTENT_LAST_PAGE_END}));
}

TEST(PatternColorSpace, PatternsAndShadingsAnswerFamily11) {
  // Object 12 is named as a colour space only: its pattern is read on the
  // first question.
  OpenPage page(Doc("<< /ColorSpace << /CS0 12 0 R >> /Pattern << /P1 14 0 R >> >>", "0 0 1 1 re f",
                    kPatternObjects));
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  // Opening the page must not have read pattern 12, or the first case below would not test reading
  // on demand.
  ASSERT_EQ(FindTilingPattern(ctx->resources.tilingPatterns, 12), nullptr);

  struct Case {
    int id;
    int family;
    int32_t patternType;
    int32_t shadingId;
    float xStep;
  };
  // The order matters: the first question reads pattern 12 and the second must answer from the
  // record kept. Object 15 is no pattern but the shading of pattern 14, and is answered as pattern
  // type 2 under its own number. The check for 15 relies on pattern 14 having been read with the
  // page.
  const Case cases[] = {
      {12, CS_PATTERN, 1, 0, 10},  // read now
      {12, CS_PATTERN, 1, 0, 10},  // and kept
      {14, CS_PATTERN, 2, 15, 0},  // a pattern read with the page
      {15, CS_PATTERN, 2, 15, 0},  // pattern 14's shading: a shading pattern of it
      {41, CS_NONE, -1, 0, 0},     // nothing: the caller's record stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int family = -1;
    ColorSpaceInfoTD info;
    // Marker values tell a filled record from an untouched one. For id 41 the call still answers
    // PDF_OK and the -1 must survive. For the pattern cases the 99 has to be replaced by the 0 of
    // the identity matrix.
    info.pattern.patternType = -1;
    info.patternMatrix.e = 99;
    ASSERT_EQ(Pdf_GetColorSpace(ctx, c.id, &family, &info), PDF_OK);
    EXPECT_EQ(family, c.family);
    EXPECT_EQ(info.pattern.patternType, c.patternType);
    EXPECT_EQ(info.pattern.shadingId, c.shadingId);
    EXPECT_EQ(info.pattern.xStep, c.xStep);
    if (c.family == CS_PATTERN) {
      EXPECT_EQ(info.pattern.id, c.id);
      EXPECT_EQ(info.patternMatrix.a, 1);
      EXPECT_EQ(info.patternMatrix.e, 0);
    }
  }
  // Object 12 was asked about twice but may be recorded just once.
  EXPECT_EQ(RecordsOf(ctx, 12), 1u);
}

}  // namespace
