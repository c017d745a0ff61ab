// Type3 glyph procedures: interpreted in a sub-context when a glyph is first
// asked for, recorded one glyph per procedure, replayed through the glyph
// exports and read again on the next page.

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>

#include "page_test_util.h"
#include "document/doc_context.h"
#include "text/font_types.h"
#include "document/type3_context.h"
#include "document/type3_glyphs.h"

namespace {

using pagetest::OpenPage;
using testkit::PageSpec;
using testkit::PdfBuilder;
using testkit::StreamOpts;

// A document of two pages that both show text in the Type3 font F1, whose
// codes 97-101 are named a, b, c, d, e. `procedures` are the CharProcs
// entries; their streams are added by the caller as objects 30 and up.
std::string Type3Doc(const std::string& procedures, const std::vector<std::string>& streams,
                     const std::string& fontResources = "<< >>") {
  PdfBuilder b;
  const std::string resources = "<< /Font << /F1 20 0 R >> >>";
  testkit::AddDocument(b, {PageSpec{.content = "BT /F1 12 Tf 10 10 Td (abc) Tj ET", .resources = resources},
                           PageSpec{.content = "BT /F1 12 Tf 10 10 Td (a) Tj ET", .resources = resources}});
  b.Object(20,
           "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0]"
           " /CharProcs 21 0 R /Encoding << /Type /Encoding /Differences [97 /a /b /c /d /e] >>"
           " /FirstChar 97 /LastChar 101 /Widths [500 500 500 500 500] /Resources " +
               fontResources + " >>");
  b.Object(21, "<< " + procedures + " >>");
  for (size_t i = 0; i < streams.size(); ++i) {
    b.Stream("<< >>", streams[i], StreamOpts{.num = 30 + static_cast<int>(i)});
  }
  return b.Build();
}

int32_t Type3FontIndex(DocContextTD* ctx) {
  for (size_t i = 0; i < ctx->text.fonts.size(); ++i) {
    if (ctx->text.fonts[i] != nullptr && ctx->text.fonts[i]->kind == FONT_KIND_TYPE3) return static_cast<int32_t>(i);
  }
  return -1;
}

struct GlyphAnswer {
  int result = -1;
  int cursor = 0;
  int width = 0;
  int lowerLeft[2] = {};
  int upperRight[2] = {};
};

GlyphAnswer BeginGlyph(DocContextTD* ctx, int32_t fontIndex, int code, int cursor = 0) {
  GlyphAnswer a;
  a.cursor = cursor;
  a.result = Pdf_Type3GlyphBegin(ctx, fontIndex, code, 0, &a.cursor, &a.width, a.lowerLeft, a.upperRight);
  return a;
}

// The kinds delivered from the glyph begun last, up to its end.
std::vector<int32_t> GlyphKinds(OpenPage* page, int* cursor) {
  std::vector<int32_t> kinds;
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(Pdf_GetContent(page->ctx(), &page->item, cursor), PDF_OK);
    kinds.push_back(page->item.kind);
    if (pagetest::IsEndKind(page->item.kind)) break;
  }
  return kinds;
}

const std::string kProcedures = "/a 30 0 R /b 31 0 R /broken 99 0 R /c 32 0 R /e 12";
const std::vector<std::string> kStreams = {
    "500 0 d0 0 0 10 10 re f",                      // a
    "500 0 0 0 450 700 d1 0 0 450 700 re f",         // b
    "0 0 5 5 re f",                                  // c: neither d0 nor d1
};

TEST(Type3Glyphs, EveryProcedureRecordsItsRangeAndMetrics) {
  OpenPage page(Type3Doc(kProcedures, kStreams));
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  const int32_t fontIndex = Type3FontIndex(ctx);
  ASSERT_GT(fontIndex, 0);
  const FontTD* font = ctx->text.fonts[static_cast<size_t>(fontIndex)];
  EXPECT_EQ(font->type3Context, nullptr);  // nothing read before a glyph is asked for
  ASSERT_EQ(BeginGlyph(ctx, fontIndex, 'a').result, PDF_OK);
  ASSERT_NE(font->type3Context, nullptr);
  const DocContextTD* sub = Type3ContextOf(*font);
  EXPECT_TRUE(sub->SharesDocument());
  EXPECT_EQ(&sub->text, &ctx->text);
  EXPECT_EQ(&sub->file, &ctx->file);

  struct Want {
    const char* name;
    int32_t first, last;
    float metrics[6];  // width, word, llx, lly, urx, ury
  };
  const Want wants[] = {
      {"a", 0, 1, {500, 0, 0, 1, 0, 0}},
      {"b", 1, 2, {500, 0, 0, 0, 450, 700}},
      {"broken", 2, 2, {1, 0, 0, 1, 0, 0}},  // a missing object: nothing, and the next goes on
      {"c", 2, 3, {1, 0, 0, 1, 0, 0}},
      {"e", 3, 3, {1, 0, 0, 1, 0, 0}},       // not a reference
  };
  ASSERT_EQ(font->type3Glyphs.size(), std::size(wants));
  for (size_t i = 0; i < std::size(wants); ++i) {
    const Want& w = wants[i];
    const Type3GlyphTD& g = font->type3Glyphs[i];
    SCOPED_TRACE(w.name);
    EXPECT_STREQ(g.glyphName, w.name);
    EXPECT_EQ(g.firstSequence, w.first);
    EXPECT_EQ(g.lastSequence, w.last);
    const float got[6] = {g.width, static_cast<float>(g.word), g.llx, g.lly, g.urx, g.ury};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], w.metrics[k]) << k;
  }
  EXPECT_EQ(Pdf_Type3GlyphEnd(ctx), PDF_OK);
}

TEST(Type3Glyphs, TheExportsHandOutTheGlyphAndGiveTheCursorBack) {
  OpenPage page(Type3Doc(kProcedures, kStreams));
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  const int32_t fontIndex = Type3FontIndex(ctx);
  ASSERT_GT(fontIndex, 0);

  struct Case {
    int code;
    int result;
    int cursor;  // after the begin
    int width, llx, lly, urx, ury;
    std::vector<int32_t> kinds;
  };
  const Case cases[] = {
      {'a', PDF_OK, 0, 500, 0, 1, 0, 0, {CONTENT_PATH, CONTENT_GLYPH_END}},
      {'b', PDF_OK, 1, 500, 0, 0, 450, 700, {CONTENT_PATH, CONTENT_GLYPH_END}},
      {'c', PDF_OK, 2, 1, 0, 1, 0, 0, {CONTENT_PATH, CONTENT_GLYPH_END}},
      {'e', PDF_OK, 3, 1, 0, 1, 0, 0, {CONTENT_GLYPH_END}},  // a procedure with no items
      {'d', PDF_OK, 7, 0, 0, 0, 0, 0, {CONTENT_GLYPH_END}},  // a slot but no procedure
      {'z', PDF_ERR_STATE, 7, 0, 0, 0, 0, 0, {}},           // no glyph slot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.code));
    const GlyphAnswer a = BeginGlyph(ctx, fontIndex, c.code, 7);
    ASSERT_EQ(a.result, c.result);
    EXPECT_EQ(a.cursor, c.cursor);
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.lowerLeft[0], c.llx);
    EXPECT_EQ(a.lowerLeft[1], c.lly);
    EXPECT_EQ(a.upperRight[0], c.urx);
    EXPECT_EQ(a.upperRight[1], c.ury);
    if (c.result != PDF_OK) continue;
    int cursor = a.cursor;
    EXPECT_EQ(GlyphKinds(&page, &cursor), c.kinds);
    EXPECT_EQ(cursor, 7);
    EXPECT_EQ(Pdf_Type3GlyphEnd(ctx), PDF_OK);
  }
  // The page's own items are untouched by the glyphs'.
  EXPECT_EQ(OpenPage::Kinds(page.Walk()), (std::vector<int32_t>{CONTENT_TEXT, CONTENT_PAGE_END}));
}

TEST(Type3Glyphs, TheNextPageReadsTheGlyphsAgainInPlaceOfTheOld) {
  OpenPage page(Type3Doc(kProcedures, kStreams));
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  const int32_t fontIndex = Type3FontIndex(ctx);
  ASSERT_GT(fontIndex, 0);
  for (int pageNumber = 1; pageNumber <= 2; ++pageNumber) {
    SCOPED_TRACE(pageNumber);
    if (pageNumber == 2) {
      ASSERT_EQ(page.End(), PDF_OK);
      ASSERT_EQ(page.Begin(2), PDF_OK);
    }
    const FontTD* font = ctx->text.fonts[static_cast<size_t>(fontIndex)];
    ASSERT_EQ(font->kind, FONT_KIND_TYPE3);
    EXPECT_EQ(font->type3Context, nullptr);
    const GlyphAnswer a = BeginGlyph(ctx, fontIndex, 'b', 3);
    ASSERT_EQ(a.result, PDF_OK);
    EXPECT_EQ(a.cursor, 1);
    EXPECT_EQ(font->type3Glyphs.size(), 5u);
    int cursor = a.cursor;
    EXPECT_EQ(GlyphKinds(&page, &cursor), (std::vector<int32_t>{CONTENT_PATH, CONTENT_GLYPH_END}));
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(Pdf_Type3GlyphEnd(ctx), PDF_OK);
  }
}

// Glyphs that use the font's resources: a form, and text in the font itself
// (a glyph drawn with its own font reads nothing again).
TEST(Type3Glyphs, GlyphsUseTheFontsResources) {
  const std::string resources = "<< /XObject << /Fm1 40 0 R >> /Font << /F1 20 0 R >> >>";
  PdfBuilder b;
  const std::string pageResources = "<< /Font << /F1 20 0 R >> >>";
  testkit::AddDocument(b, {PageSpec{.content = "BT /F1 12 Tf 10 10 Td (ab) Tj ET", .resources = pageResources}});
  b.Object(20,
           "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0]"
           " /CharProcs << /a 30 0 R /b 31 0 R >> /Encoding << /Differences [97 /a /b] >>"
           " /FirstChar 97 /LastChar 98 /Widths [500 500] /Resources " + resources + " >>");
  b.Stream("<< >>", "600 0 d0 /Fm1 Do", StreamOpts{.num = 30});
  b.Stream("<< >>", "700 0 d0 BT /F1 1 Tf 10 10 Td (a) Tj ET", StreamOpts{.num = 31});
  b.Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "0 0 10 10 re f", StreamOpts{.num = 40});
  OpenPage page(b.Build());
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  const int32_t fontIndex = Type3FontIndex(ctx);
  ASSERT_GT(fontIndex, 0);
  const int32_t pageScope = ctx->doc.currentPage;

  const GlyphAnswer a = BeginGlyph(ctx, fontIndex, 'a', 5);
  ASSERT_EQ(a.result, PDF_OK);
  EXPECT_EQ(a.width, 600);
  int cursor = a.cursor;
  // The form's marks are not items of the normal walk.
  EXPECT_EQ(GlyphKinds(&page, &cursor), (std::vector<int32_t>{CONTENT_PATH, CONTENT_GLYPH_END}));
  EXPECT_EQ(cursor, 5);
  EXPECT_EQ(Pdf_Type3GlyphEnd(ctx), PDF_OK);

  const GlyphAnswer bAnswer = BeginGlyph(ctx, fontIndex, 'b', 5);
  ASSERT_EQ(bAnswer.result, PDF_OK);
  EXPECT_EQ(bAnswer.width, 700);
  cursor = bAnswer.cursor;
  EXPECT_EQ(GlyphKinds(&page, &cursor), (std::vector<int32_t>{CONTENT_TEXT, CONTENT_GLYPH_END}));
  EXPECT_EQ(Pdf_Type3GlyphEnd(ctx), PDF_OK);
  EXPECT_EQ(ctx->doc.currentPage, pageScope);  // the glyphs' scope is over
  EXPECT_TRUE(ctx->text.type3Reading.empty());
  EXPECT_EQ(OpenPage::Kinds(page.Walk()), (std::vector<int32_t>{CONTENT_TEXT, CONTENT_LAST_PAGE_END}));
}

// A procedure that leaves a state saved and a matrix changed does not move
// the next one: each starts from the first state.
TEST(Type3Glyphs, EachProcedureStartsFromTheFirstState) {
  OpenPage page(Type3Doc("/a 30 0 R /b 31 0 R", {"q 1 0 0 1 100 100 cm 0 0 10 10 re f", "2 3 10 10 re f"}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  const int32_t fontIndex = Type3FontIndex(ctx);
  ASSERT_GT(fontIndex, 0);
  for (const auto& [code, x, y] : {std::tuple{'a', 100.0f, 100.0f}, std::tuple{'b', 2.0f, 3.0f}}) {
    SCOPED_TRACE(code);
    const GlyphAnswer a = BeginGlyph(ctx, fontIndex, code);
    ASSERT_EQ(a.result, PDF_OK);
    int cursor = a.cursor;
    ASSERT_EQ(Pdf_GetContent(ctx, &page.item, &cursor), PDF_OK);
    ASSERT_EQ(page.item.kind, CONTENT_PATH);
    ASSERT_GT(page.item.path.segmentCount, 0);
    EXPECT_EQ(page.item.path.segments[0].x0, x);
    EXPECT_EQ(page.item.path.segments[0].y0, y);
    EXPECT_EQ(Pdf_Type3GlyphEnd(ctx), PDF_OK);
  }
}

TEST(Type3Glyphs, SubContextsNestNoDeeperThanTheBound) {
  OpenPage page(Type3Doc(kProcedures, kStreams));
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  const int32_t fontIndex = Type3FontIndex(ctx);
  ASSERT_GT(fontIndex, 0);
  FontTD* font = ctx->text.fonts[static_cast<size_t>(fontIndex)];
  DocContextTD deepest(*ctx);
  deepest.interp.type3Depth = kMaxType3Nesting;
  EXPECT_EQ(ReadType3CharProcs(&deepest, font), Status::kOk);
  EXPECT_EQ(font->type3Context, nullptr);
  EXPECT_TRUE(font->type3Glyphs.empty());
}


// The sub-context is the font's: reading the procedures again, or dropping
// the font (a font whose reading fails later is dropped), frees the old one
// with what its glyphs recorded; the document's fonts stay.
TEST(Type3Glyphs, TheFontOwnsItsSubContext) {
  OpenPage page(Type3Doc(kProcedures, kStreams));
  ASSERT_EQ(page.beginResult, PDF_OK);
  DocContextTD* ctx = page.ctx();
  const int32_t fontIndex = Type3FontIndex(ctx);
  ASSERT_GT(fontIndex, 0);
  FontTD* font = ctx->text.fonts[static_cast<size_t>(fontIndex)];
  ASSERT_EQ(ReadType3CharProcs(ctx, font), Status::kOk);
  ASSERT_NE(font->type3Context, nullptr);
  const size_t fonts = ctx->text.fonts.size();
  ASSERT_EQ(ReadType3CharProcs(ctx, font), Status::kOk);  // the first sub-context goes (no leak)
  EXPECT_EQ(font->type3Glyphs.size(), 5u);

  auto dropped = std::make_unique<FontTD>();
  dropped->type3Context = std::make_unique<Type3GlyphContextTD>(*ctx);
  ASSERT_TRUE(Type3ContextOf(*dropped)->SharesDocument());
  ASSERT_EQ(ReadType3CharProcs(ctx, font), Status::kOk);
  std::swap(dropped->type3Context, font->type3Context);  // holds recorded paths now
  dropped.reset();
  EXPECT_EQ(ctx->text.fonts.size(), fonts);
  EXPECT_EQ(ctx->text.fonts[static_cast<size_t>(fontIndex)], font);
  font->type3Glyphs.clear();  // they named the dropped sub-context's items
  EXPECT_EQ(page.End(), PDF_OK);
}

}  // namespace
