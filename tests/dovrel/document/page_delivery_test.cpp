// Pdf_GetContent over begun pages: the order of the sections, the end
// markers, the group marks, the page frame, the text and image filters and
// corrections, and the checks of the indices items carry.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>

#include "document/content_delivery.h"
#include "interactive/interactive_types.h"
#include "page_test_util.h"

namespace {

using pagetest::AddImage;
using pagetest::AddRun;
using pagetest::Doc;
using pagetest::OpenPage;
using testkit::PageSpec;

std::vector<int32_t> K(std::initializer_list<int32_t> kinds) { return kinds; }

TEST(PageDelivery, SectionsInOrderThenEndMarkersThatRepeat) {
  OpenPage page(Doc({PageSpec{.content = "0 0 m 10 10 l S 5 5 20 20 re f"}, PageSpec{}}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  AddRun(page.ctx(), 100, 700, 12);
  AddImage(page.ctx(), IMAGE_PNG, "png", 50, 50, 10, 10);

  const std::vector<int32_t> rotations = {0, 1800, 3600, 3600, 3600};
  std::vector<int> cursors;
  page.cursor = 0;
  std::vector<int32_t> kinds;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(page.Next(), PDF_OK);
    kinds.push_back(page.item.kind);
    cursors.push_back(page.cursor);
    // Marks: the last path, then the text section's end; never taken off.
    EXPECT_EQ(page.item.page.rotation, rotations[static_cast<size_t>(i)]) << i;
  }
  EXPECT_EQ(kinds, K({CONTENT_PATH, CONTENT_PATH, CONTENT_TEXT, CONTENT_IMAGE, CONTENT_PAGE_END}));
  EXPECT_EQ(cursors, (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_EQ(page.Next(), PDF_OK);
  EXPECT_EQ(page.item.kind, CONTENT_PAGE_END);
  int negative = -3;
  ASSERT_EQ(Pdf_GetContent(page.ctx(), &page.item, &negative), PDF_OK);
  EXPECT_EQ(page.item.kind, CONTENT_PAGE_END);
  EXPECT_EQ(negative, -3);  // never turned into the start of the page

  // The last page ends with 255, also when it is empty and walked again.
  EXPECT_EQ(page.End(), PDF_OK);
  ASSERT_EQ(page.Begin(2), PDF_OK);
  EXPECT_EQ(OpenPage::Kinds(page.Walk()), K({CONTENT_LAST_PAGE_END}));
  EXPECT_EQ(OpenPage::Kinds(page.Walk()), K({CONTENT_LAST_PAGE_END}));
}

TEST(PageDelivery, PageNumbersAndNullArguments) {
  OpenPage page(Doc({PageSpec{.content = "0 0 m 1 1 l S"}, PageSpec{}}));
  EXPECT_EQ(page.Begin(3), PDF_ERR_PAGE);
  EXPECT_EQ(page.Begin(0), PDF_ERR_PAGE);  // below the first page, as above the last

  int one = 1;
  int cursor = 0;
  int out[2] = {};
  ContentItemTD item{};
  EXPECT_EQ(Pdf_PageBegin(nullptr, &one, 0), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetContent(nullptr, &item, &cursor), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_GetContent(page.ctx(), nullptr, &cursor), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_PageEnd(nullptr), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_PatternBegin(nullptr, 1), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_PatternEnd(nullptr), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_Type3GlyphBegin(nullptr, 0, 65, 0, &cursor, &one, out, out), PDF_ERR_HANDLE);
  EXPECT_EQ(Pdf_Type3GlyphEnd(nullptr), PDF_ERR_HANDLE);
}

// For each rotation: a path point, a text origin and an image position at
// user-space (30, 40) on a CropBox [10 20 110 220].
TEST(PageDelivery, PointsAreMappedIntoThePageFrame) {
  struct Case {
    int rotate;
    int32_t rotation;  // as delivered
    float x, y;        // (30, 40) in the page frame
    PdfRectTD box;     // page part's page box
  };
  const Case cases[] = {
      {0, 0, 20, 180, {0, 0, 100, 200}},     {90, 90, 20, 20, {0, 0, 200, 100}},
      {180, 180, 80, 20, {0, 0, 100, 200}},  {270, 270, 180, 80, {0, 0, 200, 100}},
      {-90, 270, 180, 80, {0, 0, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotate);
    OpenPage page(Doc({PageSpec{.content = "30 40 m 50 60 l S",
                                .mediaBox = "[0 0 200 300]",
                                .cropBox = "[10 20 110 220]",
                                .rotate = c.rotate}}));
    ASSERT_EQ(page.beginResult, PDF_OK);
    AddRun(page.ctx(), 30, 40, 1);
    AddImage(page.ctx(), IMAGE_PNG, "png", 30, 40, 5, 5);
    const std::vector<ContentItemTD> items = page.Walk();
    ASSERT_EQ(OpenPage::Kinds(items), K({CONTENT_PATH, CONTENT_TEXT, CONTENT_IMAGE, CONTENT_LAST_PAGE_END}));
    EXPECT_EQ(items[0].page.rotation, c.rotation + 1800);
    const PdfRectTD& box = items[0].page.pageBox;
    EXPECT_EQ(std::vector<float>({box.llx, box.lly, box.urx, box.ury}),
              std::vector<float>({c.box.llx, c.box.lly, c.box.urx, c.box.ury}));
    const PathSegmentTD& move = items[0].path.segments[0];
    EXPECT_FLOAT_EQ(move.x0, c.x);
    EXPECT_FLOAT_EQ(move.y0, c.y);
    EXPECT_FLOAT_EQ(items[1].text.item.originX, c.x);
    EXPECT_FLOAT_EQ(items[1].text.item.originY, c.y);
    EXPECT_FLOAT_EQ(items[2].image.x, c.x);
    EXPECT_FLOAT_EQ(items[2].image.y, c.y);
    // The placement's translation is mapped as on an unrotated page.
    EXPECT_FLOAT_EQ(items[2].image.matrix.e, 20);
    EXPECT_FLOAT_EQ(items[2].image.matrix.f, 180);
  }
}

TEST(PageDelivery, ClipsCarryTheirKeyAndPathsTheirClip) {
  OpenPage page(Doc({PageSpec{.content = "0 0 10 10 re W n 0 0 5 5 re f 0 0 8 8 re W* n"}}));
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<ContentItemTD> items = page.Walk();
  ASSERT_EQ(OpenPage::Kinds(items), K({CONTENT_CLIP, CONTENT_PATH, CONTENT_CLIP, CONTENT_LAST_PAGE_END}));
  const std::vector<GraphicGroupTD>& paths = page.ctx()->page.pathList;
  EXPECT_EQ(items[0].clip.kind, CLIP_NONZERO);
  EXPECT_EQ(items[0].clip.segments, paths[0].segments);
  EXPECT_EQ(items[0].path.clipCount, 0);  // the clip's key
  EXPECT_EQ(items[1].clip.kind, CLIP_EVENODD);
  EXPECT_EQ(items[1].clip.segments, paths[1].segments);
  EXPECT_EQ(items[1].path.clipCount, 1);
  EXPECT_EQ(items[1].path.clipIndices, paths[1].clipIndices);
  EXPECT_EQ(items[2].clip.kind, CLIP_EVENODD);
  EXPECT_EQ(items[2].path.clipCount, 2);
  // The last path is a clip: no path mark.
  EXPECT_EQ(items.back().page.rotation, 0);
}

// One run on a Letter page (frame y = 792 - user y).
TEST(PageDelivery, TextRunsAreFilteredAndRaised) {
  struct Case {
    float x, size, rise;
    bool visible;
    float frameY;  // delivered y when visible (user y 700)
  };
  const Case cases[] = {
      {-10, 10, 0, false, 0}, {-5, 20, 0, true, 92}, {-7, 20, 0, true, 92}, {-7, 10, 0, false, 0},
      {100, 10, 9, true, 83}, {100, 8, 9, true, 92}, {700, 10, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " size " << c.size << " rise " << c.rise);
    OpenPage page(Doc({PageSpec{}}));
    TxtTD raised;
    raised.item.rise = c.rise;
    PageRunTD* run = AddRun(page.ctx(), c.x, 700, c.size, raised);
    const std::vector<ContentItemTD> items = page.Walk();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].kind, c.visible ? CONTENT_TEXT : CONTENT_NONE);
    EXPECT_EQ(items[0].page.rotation, 1800);  // the text mark, also on a filtered walk
    if (c.visible) {
      EXPECT_FLOAT_EQ(items[0].text.item.originY, c.frameY);
      EXPECT_EQ(items[0].text.text.data, run->text.data);  // shared, not copied
    }
  }
}

// The text part of an item left full of other bytes: what the runs do not
// set comes back cleared, whichever run (or none) the item ends on.
TEST(PageDelivery, TextPartsClearWhatTheRunsDoNotSet) {
  enum Layout { kVisible, kHiddenThenVisible, kHiddenOnly, kNullOnly };
  for (Layout layout : {kVisible, kHiddenThenVisible, kHiddenOnly, kNullOnly}) {
    SCOPED_TRACE(layout);
    OpenPage page(Doc({PageSpec{}}));
    float ends[2] = {3.0f, 6.0f};
    PageRunTD* shown = nullptr;
    if (layout == kNullOnly) {
      page.ctx()->page.textRuns.push_back(nullptr);
    } else {
      if (layout != kVisible) AddRun(page.ctx(), -50, 700, 10);  // left of the page
      if (layout != kHiddenOnly) shown = AddRun(page.ctx(), 100, 700, 10);
      for (PageRunTD* run : page.ctx()->page.textRuns) {
        run->sequence = 9;
        run->words[1] = 4;
        run->trailingWord = 1;  // kept on the run, never delivered
        run->other.data = run->text.data;
        run->other.length = run->text.length;
        run->glyphEndCount = 2;
        run->trailingBlock = ends;
      }
    }
    std::memset(static_cast<void*>(&page.item), 0x5A, sizeof page.item);
    page.item.kind = CONTENT_NONE;
    ASSERT_EQ(page.Next(), PDF_OK);
    const TxtTD& t = page.item.text;
    EXPECT_EQ(page.item.kind, shown != nullptr ? CONTENT_TEXT : CONTENT_NONE);
    EXPECT_EQ(t.other.data, nullptr);
    EXPECT_EQ(t.other.length, 0);
    EXPECT_EQ(t.other.capacity, 0);
    EXPECT_EQ(t.trailingWord, 0);
    EXPECT_EQ(t.glyphEndCount, shown != nullptr ? 2 : 0);
    EXPECT_EQ(t.trailingBlock, shown != nullptr ? ends : nullptr);
    EXPECT_EQ(page.item.image.data.data, nullptr);
    EXPECT_EQ(page.item.path.segments, nullptr);
    EXPECT_EQ(page.item.annotation, nullptr);
    if (layout == kNullOnly) {
      const auto* bytes = reinterpret_cast<const unsigned char*>(&t);
      EXPECT_TRUE(std::all_of(bytes, bytes + sizeof t, [](unsigned char b) { return b == 0; }))
          << "nothing copied: all zero";
    } else {
      EXPECT_EQ(t.sequence, 9);
      EXPECT_EQ(t.words[1], 4);
      EXPECT_EQ(t.text.data, page.ctx()->page.textRuns.back()->text.data);
    }
    for (PageRunTD* run : page.ctx()->page.textRuns) {
      if (run == nullptr) continue;
      run->other = ByteBufferTD{};  // shares the text's bytes: not the run's to free
      run->trailingBlock = nullptr;
      run->glyphEndCount = 0;
    }
  }
}

TEST(PageDelivery, RunsFollowOnlyClipsOfThePage) {
  OpenPage page(Doc({PageSpec{.content = "0 0 300 300 re W n"}}));
  TxtTD coloured;
  coloured.item.strokeColor = ColorValueTD{0.005f, 0.5f, 0.01f};
  PageRunTD* inside = AddRun(page.ctx(), 100, 700, 12, coloured);
  inside->item.clipPathIndex = 0;
  PageRunTD* stale = AddRun(page.ctx(), 100, 600, 12);
  stale->item.clipPathIndex = 7;  // no such path (the OCR import can replace the list)
  const std::vector<ContentItemTD> items = page.Walk();
  ASSERT_EQ(OpenPage::Kinds(items), K({CONTENT_CLIP, CONTENT_TEXT, CONTENT_TEXT, CONTENT_LAST_PAGE_END}));
  EXPECT_EQ(items[1].clip.kind, CLIP_NONZERO);
  EXPECT_EQ(items[1].clip.segments, page.ctx()->page.pathList[0].segments);
  EXPECT_EQ(items[1].text.item.strokeColor.red, 0.0f);
  EXPECT_EQ(items[1].text.item.strokeColor.green, 0.5f);
  EXPECT_EQ(items[1].text.item.strokeColor.blue, 0.0f);
  EXPECT_EQ(items[2].clip.kind, CLIP_NONE);
  EXPECT_EQ(items[2].clip.segments, nullptr);
}

TEST(PageDelivery, EffectiveSizeScalingAndStyleFromTheTextMatrix) {
  struct Case {
    MatrixTD m;
    float tz;
    int32_t renderingMode;
    float size, scaling;
    uint8_t style;
  };
  const Case cases[] = {
      {{0, 1, -1, 0, 0, 0}, 100, 0, 12, 100, 0},          // a quarter turn: no italic
      {{0.9f, 0.4f, -0.4f, 0.9f, 0, 0}, 100, 0, 10.8f, 100, 0x2},
      {{2, 0, 0, 0.5f, 0, 0}, 100, 0, 6, 400, 0},
      {{1, 0, 0, 1, 0, 0}, 150, 1, 12, 150, 0x1},          // scaling above 101 stays; Tr 1 is bold
      {{0, 0, 0, 0, 0, 0}, 100, 0, 0, 100, 0},             // degenerate: no division by zero
      {{0, 0.5f, 0, 0, 0, 0}, 100, 0, 0, 100, 0},
  };
  DocContextTD ctx;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m.a << " " << c.m.b << " " << c.m.c << " " << c.m.d);
    TxtTD run;
    run.item.fontSize = 12;
    run.item.textMatrix = c.m;
    run.item.horizontalScaling = c.tz;
    run.item.renderingMode = static_cast<uint8_t>(c.renderingMode);
    const PageRunTD* kept = ctx.page.runStore.MakeFrom(run);
    ASSERT_NE(kept, nullptr);
    TxtTD out;
    EXPECT_EQ(CopyTextRunToItem(ctx.page.runStore, &out, kept), Status::kOk);
    EXPECT_NEAR(out.item.fontSize, c.size, 1e-4);
    EXPECT_NEAR(out.item.horizontalScaling, c.scaling, 1e-3);
    EXPECT_TRUE(std::isfinite(out.item.horizontalScaling));
    EXPECT_EQ(out.item.style, c.style);
  }
}

// Type3 fonts at the end of the font list; run sizes and advances as given.
TEST(PageDelivery, TinyType3RunsTakeTheSizeOfANeighbour) {
  struct Case {
    std::vector<bool> type3;
    std::vector<float> sizes;
    size_t probe;  // the run checked
    float size, advance;
  };
  const Case cases[] = {
      {{false, true, false}, {12, 1, 12}, 1, 12, 24},  // forward neighbour
      {{false, true}, {10, 1}, 1, 10, 20},             // the last run looks back, to run 0
      {{true, true}, {1, 1}, 0, 1, 2},                 // no neighbour: unchanged
      {{true, false}, {0, 12}, 0, 12, 2},              // size 0: advance left alone
  };
  for (const Case& c : cases) {
    OpenPage page(Doc({PageSpec{}}));
    DocContextTD* ctx = page.ctx();
    while (ctx->text.fonts.size() < 2) ctx->text.fonts.push_back(std::make_unique<FontTD>());  // run fonts that are not Type3
    auto* type3 = new FontTD();
    type3->kind = 3;
    ctx->text.fonts.push_back(std::unique_ptr<FontTD>(type3));
    const int32_t type3Index = static_cast<int32_t>(ctx->text.fonts.size()) - 1;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      PageRunTD* run = AddRun(ctx, 100, 700 - 20 * static_cast<float>(i), c.sizes[i]);
      run->item.fontIndex = c.type3[i] ? type3Index : 1;
      run->item.advance = 2;
    }
    const std::vector<ContentItemTD> items = page.Walk();
    ASSERT_GT(items.size(), c.probe);
    EXPECT_EQ(items[c.probe].kind, CONTENT_TEXT);
    EXPECT_FLOAT_EQ(items[c.probe].text.item.fontSize, c.size);
    EXPECT_FLOAT_EQ(items[c.probe].text.item.advance, c.advance);
  }
}

TEST(PageDelivery, ImagesAreCopiedFilteredAndClipped) {
  OpenPage page(Doc({PageSpec{.content = "0 0 100 100 re W n"}}));
  DocContextTD* ctx = page.ctx();
  // Hidden left of the page, with a clip; then a visible one without.
  ImgTD& hidden = AddImage(ctx, IMAGE_PNG, "one", -100, 500, 10, 10);
  hidden.objectNumber = 5;
  pagetest::SetClipKeys(&hidden, {0});
  AddImage(ctx, IMAGE_PNG, "two", 50, 500, 10, 10).objectNumber = 7;
  // Visible, with a clip key that names no path of the page.
  pagetest::SetClipKeys(&AddImage(ctx, IMAGE_PNG, "three", 50, 400, 10, 10), {0, 42});
  // Hidden and last: the section ends with nothing.
  AddImage(ctx, IMAGE_PNG, "four", 50, 900, 10, 10);

  page.cursor = 1;  // past the clip
  ASSERT_EQ(page.Next(), PDF_OK);
  EXPECT_EQ(page.item.kind, CONTENT_IMAGE);
  EXPECT_EQ(page.cursor, 3);
  EXPECT_EQ(page.item.image.objectNumber, 7);
  EXPECT_EQ(page.item.image.clipKeyCount, 0);
  EXPECT_EQ(page.item.clip.kind, CLIP_NONE);
  ASSERT_EQ(page.item.image.data.length, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(page.item.image.data.data), 3), "two");
  EXPECT_NE(page.item.image.data.data, ctx->page.images[1].data.data);  // the item's own copy
  EXPECT_EQ(page.item.id, ctx->page.images[1].id);

  ASSERT_EQ(page.Next(), PDF_OK);
  EXPECT_EQ(page.item.kind, CONTENT_IMAGE);
  EXPECT_EQ(page.item.image.clipKeyCount, 2);
  EXPECT_EQ(page.item.clip.kind, CLIP_NONE);  // key 42 is not followed

  ASSERT_EQ(page.Next(), PDF_OK);
  EXPECT_EQ(page.item.kind, CONTENT_NONE);
  EXPECT_EQ(page.item.image.data.data, nullptr);
  ASSERT_EQ(page.Next(), PDF_OK);
  EXPECT_EQ(page.item.kind, CONTENT_LAST_PAGE_END);
}

TEST(PageDelivery, AnnotationAndWidgetItemsOnlyWhenAsked) {
  struct Case {
    int flags;
    std::vector<int32_t> kinds;
  };
  const Case cases[] = {
      {0, {CONTENT_IMAGE, CONTENT_LAST_PAGE_END}},
      {PAGEOPT_ANNOTATIONS, {CONTENT_IMAGE, CONTENT_ANNOTATION, CONTENT_LAST_PAGE_END}},
      {PAGEOPT_LINKS_ONLY, {CONTENT_IMAGE, CONTENT_ANNOTATION, CONTENT_LAST_PAGE_END}},
      // Annotations read for the widget flag alone are passed over; the fields come.
      {PAGEOPT_WIDGETS, {CONTENT_IMAGE, CONTENT_WIDGET, CONTENT_NONE, CONTENT_LAST_PAGE_END}},
      {PAGEOPT_ANNOTATIONS | PAGEOPT_WIDGETS,
       {CONTENT_IMAGE, CONTENT_ANNOTATION, CONTENT_WIDGET, CONTENT_NONE, CONTENT_LAST_PAGE_END}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    OpenPage page(Doc({PageSpec{}}), 1, c.flags);
    DocContextTD* ctx = page.ctx();
    AddImage(ctx, IMAGE_PNG, "png", 50, 50, 10, 10);
    ctx->page.annotations.push_back(AnnotEntryTD{});
    if (ctx->interactive.acroForm.fields.empty()) ctx->interactive.acroForm.fields.push_back(FormFieldTD{});
    ctx->page.pageFields = {0, 9};  // 9 names no field of the document
    const std::vector<ContentItemTD> items = page.Walk();
    EXPECT_EQ(OpenPage::Kinds(items), c.kinds);
    for (const ContentItemTD& i : items) {
      if (i.kind == CONTENT_ANNOTATION) {
        EXPECT_EQ(i.annotation, &ctx->page.annotations[0]);
      }
      if (i.kind == CONTENT_WIDGET) {
        EXPECT_EQ(i.widget, &ctx->interactive.acroForm.fields[0]);
      }
    }
  }
}

}  // namespace
