// Pdf_PageBegin and Pdf_PageEnd: what is read from the page dictionary, the
// order of contents and annotations, failures; the recording walk, pattern
// replay and Type3 glyph delivery.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>

#include "content/state_operators.h"
#include "state/graphics_state.h"
#include "content/path_interpreter.h"
#include "document/page_begin.h"
#include "document/type3_context.h"
#include "page_test_util.h"

namespace {

using pagetest::AddImage;
using pagetest::AddRun;
using pagetest::Doc;
using pagetest::OpenPage;
using testkit::PageSpec;
using testkit::PdfBuilder;
using testkit::Ref;

std::vector<int32_t> K(std::initializer_list<int32_t> kinds) { return kinds; }

TEST(PageBegin, RotationAndUprightFromThePage) {
  struct Case {
    std::string rotate;  // the /Rotate value as written
    int32_t rotation;
    uint8_t upright;
  };
  const Case cases[] = {
      {"90", 90, 0}, {"-270", 90, 0}, {"450", 90, 0}, {"180", 180, 1}, {"-90", 270, 0}, {"9 0 R", 270, 0},
      {"/Ninety", 0, 1},  // not an integer: the rest of the dictionary is not read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    PdfBuilder b;
    testkit::AddDocument(b, {PageSpec{.content = "0 0 m 1 1 l S", .extra = "/Rotate " + c.rotate}});
    b.Object(9, "270");
    OpenPage page(b.Build());
    ASSERT_EQ(page.beginResult, PDF_OK);
    // The page part of the first item delivered (group marks taken off).
    ASSERT_EQ(page.Next(), PDF_OK);
    EXPECT_EQ(page.item.page.rotation % kContentGroupMark, c.rotation);
    EXPECT_EQ(page.item.page.upright, c.upright);
  }
}

TEST(PageBegin, MediaBoxFromTheFirstUsablePagesNode) {
  PdfBuilder b;
  b.Object("<< /Type /Catalog /Pages 2 0 R >>");
  b.Object("<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 400] >>");
  b.Object("<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 /MediaBox [0 0 0 0] /Rotate 90 >>");
  b.Object("<< /Type /Page /Parent 3 0 R /Contents 5 0 R >>");
  b.Stream("<< >>", "0 0 m 1 1 l S");
  b.Root(Ref{1, 0});
  OpenPage page(b.Build());
  ASSERT_EQ(page.beginResult, PDF_OK);
  // The page part of the items, as delivered.
  ASSERT_EQ(page.Next(), PDF_OK);
  const PaperInfoTD info = page.item.page;
  EXPECT_EQ(info.mediaBox.urx, 300);
  EXPECT_EQ(info.mediaBox.ury, 400);
  EXPECT_EQ(info.cropBox.ury, 400);
  EXPECT_EQ(info.rotation % kContentGroupMark, 90);
  EXPECT_EQ(page.item.kind, CONTENT_PATH);
  ASSERT_EQ(page.Next(), PDF_OK);
  EXPECT_EQ(page.item.kind, CONTENT_LAST_PAGE_END);
}

TEST(PageBegin, ContentsFromTheLastEntryOfAReferenceOrArray) {
  struct Case {
    std::string contents;  // the page's raw /Contents entries
    std::vector<int32_t> paints;  // paint codes of the paths made
  };
  const Case cases[] = {
      {"/Contents 4 0 R", {PAINT_STROKE}},
      {"/Contents [4 0 R [5 0 R 4 0 R] 4 0 R]", {PAINT_STROKE, PAINT_FILL, PAINT_STROKE}},
      {"/Contents 6 0 R", {PAINT_FILL}},  // an array object
      {"/Contents 4 0 R /Contents 5 0 R", {PAINT_FILL}},
      {"/Contents 4 0 R /Contents 7", {}},  // a last entry of another kind: no content
      {"/Contents 99 0 R", {}},             // a missing object counts as none
      {"/Contents 0 0 R", {}},              // the page itself, which is no stream
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    PdfBuilder b;
    b.Object("<< /Type /Catalog /Pages 2 0 R >>");
    b.Object("<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 400] >>");
    b.Object("<< /Type /Page /Parent 2 0 R " + c.contents + " >>");
    b.Stream("<< >>", "0 0 m 5 5 l S");
    b.Stream("<< >>", "1 1 10 10 re f");
    b.Object("[5 0 R]");
    b.Root(Ref{1, 0});
    OpenPage page(b.Build());
    ASSERT_EQ(page.beginResult, PDF_OK);
    std::vector<int32_t> paints;
    for (const GraphicGroupTD& path : page.ctx()->page.pathList) paints.push_back(path.paintCode);
    EXPECT_EQ(paints, c.paints);
  }
}

TEST(PageBegin, AnnotationsAreReadOnlyWhenAskedAndTheirFailureSparesThePage) {
  struct Case {
    std::string annots;  // raw entries before /Contents
    int flags;
  };
  const Case cases[] = {
      {"/Annots [99 0 R]", PAGEOPT_ANNOTATIONS},  // a missing annotation object
      {"/Annots 98 0 R", PAGEOPT_WIDGETS},        // a missing array object
      {"/Annots [<< /Subtype /Link /Rect [0 0 1 1] >> 99 0 R]", PAGEOPT_LINKS_ONLY},
      {"/Annots [99 0 R]", 0},
      {"/Annots []", PAGEOPT_ANNOTATIONS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annots);
    // /Annots stands in front of /Contents: it is read first.
    OpenPage page(Doc({PageSpec{.content = "0 0 m 5 5 l S", .resources = "<< >> " + c.annots}}), 1, c.flags);
    EXPECT_EQ(page.beginResult, PDF_OK);
    EXPECT_TRUE(page.ctx()->page.annotations.empty());
    EXPECT_EQ(OpenPage::Kinds(page.Walk()), K({CONTENT_PATH, CONTENT_LAST_PAGE_END}));
  }
}

TEST(PageBegin, APageNotEndedIsFreedByTheNextBegin) {
  OpenPage page(Doc({PageSpec{.content = "0 0 m 5 5 l S"}, PageSpec{.content = "1 1 10 10 re f"}}));
  AddRun(page.ctx(), 10, 10, 12);
  pagetest::SetClipKeys(&AddImage(page.ctx(), IMAGE_PNG, "png", 1, 1, 1, 1), {0});
  ASSERT_EQ(page.Begin(2), PDF_OK);
  EXPECT_TRUE(page.ctx()->page.textRuns.empty());
  EXPECT_TRUE(page.ctx()->page.images.empty());
  ASSERT_EQ(page.ctx()->page.pathList.size(), 1u);
  EXPECT_EQ(page.ctx()->page.pathList[0].paintCode, PAINT_FILL);
  EXPECT_EQ(OpenPage::Kinds(page.Walk()), K({CONTENT_PATH, CONTENT_LAST_PAGE_END}));
}

TEST(PageRecording, ItemsInDrawingOrderWithTheirSequenceNumbers) {
  OpenPage page(Doc({PageSpec{.content = "q 1 0 0 1 5 6 cm 0 0 10 10 re f Q"}, PageSpec{}}), 1, 0,
                pagetest::kRecording);
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  // An entry whose index names nothing (the OCR import can replace lists).
  ctx->page.orderMap[ctx->page.sequenceCounter] = OrderEntryTD{ORDER_TEXT, 3};
  ctx->page.sequenceCounter += 1;
  const std::vector<ContentItemTD> items = page.Walk();
  ASSERT_EQ(OpenPage::Kinds(items), K({CONTENT_SAVE, CONTENT_CM, CONTENT_PATH, CONTENT_RESTORE, CONTENT_PAGE_END}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(items[static_cast<size_t>(i)].id, i);
  EXPECT_EQ(items[1].matrix.e, 5);
  EXPECT_EQ(items[1].matrix.f, 6);
  // As interpreted (cm is recorded, not applied), not in the page frame.
  EXPECT_EQ(items[2].path.segments[0].x0, 0);
  EXPECT_EQ(items[2].path.segments[0].y0, 0);
  EXPECT_EQ(items.back().page.rotation, 0);  // no marks
  EXPECT_EQ(page.cursor, ctx->page.sequenceCounter);
  ASSERT_EQ(page.Next(), PDF_OK);
  EXPECT_EQ(page.item.kind, CONTENT_PAGE_END);
  EXPECT_EQ(page.cursor, ctx->page.sequenceCounter);
}

ByteBufferTD Buffer(const std::string& text) {
  ByteBufferTD b{};
  EXPECT_EQ(AppendByteBuffer(&b, text.data(), static_cast<int32_t>(text.size())), Status::kOk);
  return b;
}

TEST(PagePattern, TheCellIsInterpretedOnceAndReplayedUpTo33) {
  OpenPage page(Doc({PageSpec{.content = "0 0 1 1 re f"}}), 1, 0, pagetest::kRecording);
  DocContextTD* ctx = page.ctx();
  CurrentGraphicsState(ctx)->ctm.e = 100;  // the cell starts from the page's CTM
  ByteBufferTD cell = Buffer("0 0 5 5 re f 0 0 6 6 re S");
  ASSERT_EQ(BeginPatternCell(ctx, 7, &cell), Status::kOk);
  const size_t paths = ctx->page.pathList.size();

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    page.cursor = 4;
    std::vector<int32_t> kinds;
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(page.Next(), PDF_OK);
      kinds.push_back(page.item.kind);
      if (i == 0) {
        EXPECT_EQ(page.item.path.segments[0].x0, 100);
      }
    }
    EXPECT_EQ(kinds, K({CONTENT_PATH, CONTENT_PATH, CONTENT_PATTERN_END, CONTENT_PATTERN_END}));
    EXPECT_EQ(page.cursor, 4);  // the caller's cursor is not used
    EXPECT_EQ(Pdf_PatternEnd(ctx), PDF_OK);
    ASSERT_EQ(Pdf_PatternBegin(ctx, 7), PDF_OK);  // recorded: not interpreted again
    EXPECT_EQ(ctx->page.pathList.size(), paths);
  }
  EXPECT_EQ(Pdf_PatternEnd(ctx), PDF_OK);
  EXPECT_EQ(Pdf_PatternBegin(ctx, 8), PDF_ERR_READ);  // no such pattern
  EXPECT_EQ(OpenPage::Kinds(page.Walk()), K({CONTENT_PATH, CONTENT_LAST_PAGE_END}));  // the page's own
  // A cell left open does not outlive its page.
  ASSERT_EQ(Pdf_PatternBegin(ctx, 7), PDF_OK);
  ASSERT_EQ(page.Begin(1), PDF_OK);
  EXPECT_EQ(OpenPage::Kinds(page.Walk()), K({CONTENT_PATH, CONTENT_LAST_PAGE_END}));
  FreeByteBuffer(&cell);
}

TEST(PagePattern, AFailedCellLeavesThePageAsItWas) {
  OpenPage page(Doc({PageSpec{.content = "q 2 0 0 2 0 0 cm 0 0 1 1 re f"}}));
  DocContextTD* ctx = page.ctx();
  const int32_t index = ctx->interp.graphicsStack.index;
  const size_t states = ctx->interp.graphicsStack.states.size();
  ctx->page.pageSegmentCount = kMaxPageSegments;  // the cell's first path runs out of room
  ByteBufferTD cell = Buffer("0 0 5 5 re f");
  EXPECT_EQ(BeginPatternCell(ctx, 3, &cell), Status::kNoMemory);
  EXPECT_EQ(ctx->interp.graphicsStack.index, index);
  EXPECT_EQ(ctx->interp.graphicsStack.states.size(), states);
  EXPECT_EQ(CurrentGraphicsState(ctx)->ctm.a, 2);
  EXPECT_EQ(ctx->interp.replayMarker, 0);
  EXPECT_EQ(ctx->page.replayCursor, 0);
  EXPECT_EQ(ctx->page.replayLimit, 0);
  EXPECT_EQ(ctx->interp.nestingDepth, 0);
  EXPECT_TRUE(ctx->page.patternReplayIndex.empty());
  EXPECT_EQ(OpenPage::Kinds(page.Walk()), K({CONTENT_PATH, CONTENT_LAST_PAGE_END}));
  FreeByteBuffer(&cell);
}

// A Type3 font whose glyph "A" drew one path in the font's sub-context.
TEST(PageType3, GlyphItemsEndWith9AndTheCursorComesBack) {
  struct Case {
    int32_t lastSequence;
    std::vector<int32_t> kinds;
  };
  const Case cases[] = {
      {1, {CONTENT_PATH, CONTENT_GLYPH_END}},
      {5, {CONTENT_PATH, CONTENT_GLYPH_END}},  // the sub-context runs out first
  };
  for (const Case& c : cases) {
    OpenPage page(Doc({PageSpec{.content = "0 0 m 1 1 l S"}}));
    DocContextTD* ctx = page.ctx();
    while (ctx->text.fonts.size() < 2) ctx->text.fonts.push_back(std::make_unique<FontTD>());  // index 0 is never a glyph's
    auto* font = new FontTD();
    font->kind = 3;
    font->type3Context = std::make_unique<Type3GlyphContextTD>();
    GraphicGroupTD glyphPath{};
    glyphPath.segments = static_cast<PathSegmentTD*>(std::calloc(1, sizeof(PathSegmentTD)));
    glyphPath.segmentCount = glyphPath.segmentCapacity = 1;
    glyphPath.paintCode = PAINT_FILL;
    Type3ContextOf(*font)->page.pathList.push_back(glyphPath);
    Type3GlyphTD glyph{};
    std::strcpy(glyph.glyphName, "A");
    glyph.firstSequence = 0;
    glyph.lastSequence = c.lastSequence;
    glyph.width = 500.7f;
    glyph.urx = 600;
    font->type3Glyphs.push_back(glyph);
    ctx->text.fonts.push_back(std::unique_ptr<FontTD>(font));
    const int32_t fontIndex = static_cast<int32_t>(ctx->text.fonts.size()) - 1;

    int cursor = 17;
    int width = 0;
    int lowerLeft[2] = {1, 1};
    int upperRight[2] = {};
    // Nothing can name the glyph of a code yet: the glyph slots are not read.
    EXPECT_EQ(Pdf_Type3GlyphBegin(ctx, fontIndex, 65, 0, &cursor, &width, lowerLeft, upperRight), PDF_ERR_STATE);
    EXPECT_EQ(Pdf_Type3GlyphBegin(ctx, 1000, 65, 0, &cursor, &width, lowerLeft, upperRight), PDF_ERR_STATE);
    EXPECT_EQ(lowerLeft[0], 0);

    ASSERT_EQ(StartType3Glyph(ctx, fontIndex, 65, "A", &cursor, &width, lowerLeft, upperRight), Status::kOk);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(width, 500);
    EXPECT_EQ(upperRight[0], 600);
    std::vector<int32_t> kinds;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(Pdf_GetContent(ctx, &page.item, &cursor), PDF_OK);
      kinds.push_back(page.item.kind);
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(cursor, 17);
    EXPECT_EQ(Pdf_Type3GlyphEnd(ctx), PDF_OK);

    // A name no glyph has: the glyph ends at once.
    ASSERT_EQ(StartType3Glyph(ctx, fontIndex, 66, "B", &cursor, &width, lowerLeft, upperRight), Status::kOk);
    ASSERT_EQ(Pdf_GetContent(ctx, &page.item, &cursor), PDF_OK);
    EXPECT_EQ(page.item.kind, CONTENT_GLYPH_END);
    EXPECT_EQ(Pdf_Type3GlyphEnd(ctx), PDF_OK);
    EXPECT_EQ(OpenPage::Kinds(page.Walk()), K({CONTENT_PATH, CONTENT_LAST_PAGE_END}));
    EXPECT_EQ(page.End(), PDF_OK);
    EXPECT_EQ(font->type3Context, nullptr);  // made again when next needed

    // A glyph left open does not outlive its page.
    ASSERT_EQ(StartType3Glyph(ctx, fontIndex, 65, "A", &cursor, &width, lowerLeft, upperRight), Status::kOk);
    ASSERT_EQ(page.Begin(1), PDF_OK);
    EXPECT_EQ(OpenPage::Kinds(page.Walk()), K({CONTENT_PATH, CONTENT_LAST_PAGE_END}));
  }
}

// A glyph's items are walked at every use of the glyph: an image among them
// keeps its bytes for the next use, in each of its data forms.
TEST(PageType3, AGlyphsImageIsDeliveredWholeAtEveryUse) {
  for (const int32_t form : {IMAGE_BITMAP, IMAGE_JPEG, IMAGE_PNG}) {
    SCOPED_TRACE(form);
    OpenPage page(Doc({PageSpec{}}));
    DocContextTD* ctx = page.ctx();
    while (ctx->text.fonts.size() < 2) ctx->text.fonts.push_back(std::make_unique<FontTD>());
    auto* font = new FontTD();
    font->kind = 3;
    font->type3Context = std::make_unique<Type3GlyphContextTD>();
    const std::string bytes = "BM" + std::string(200, 'x');
    ImgTD image{};
    image.dataForm = form;
    image.x = image.y = 10.0f;
    image.sampleWidth = image.sampleHeight = 200.0f;  // never a strip
    ASSERT_EQ(AppendByteBuffer(&image.data, bytes.data(), static_cast<int32_t>(bytes.size())), Status::kOk);
    Type3ContextOf(*font)->page.images.push_back(image);
    Type3GlyphTD glyph{};
    std::strcpy(glyph.glyphName, "A");
    glyph.lastSequence = 1;
    font->type3Glyphs.push_back(glyph);
    ctx->text.fonts.push_back(std::unique_ptr<FontTD>(font));
    const int32_t fontIndex = static_cast<int32_t>(ctx->text.fonts.size()) - 1;

    int width = 0;
    int lowerLeft[2] = {};
    int upperRight[2] = {};
    for (int use = 0; use < 2; ++use) {
      int cursor = 0;
      ASSERT_EQ(StartType3Glyph(ctx, fontIndex, 65, "A", &cursor, &width, lowerLeft, upperRight), Status::kOk);
      ASSERT_EQ(Pdf_GetContent(ctx, &page.item, &cursor), PDF_OK);
      ASSERT_EQ(page.item.kind, CONTENT_IMAGE) << use;
      const ByteBufferTD& got = page.item.image.data;
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(got.data), static_cast<size_t>(got.length)), bytes) << use;
      ASSERT_EQ(Pdf_GetContent(ctx, &page.item, &cursor), PDF_OK);
      EXPECT_EQ(page.item.kind, CONTENT_GLYPH_END);
      EXPECT_EQ(Pdf_Type3GlyphEnd(ctx), PDF_OK);
    }
  }
}

}  // namespace
