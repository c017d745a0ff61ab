// The state stack, clipping paths in force, nested stacks and the growth
// bounds of a page's path data.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/graphics_state.h"
#include "content/path_interpreter.h"
#include "content_test_util.h"

namespace {

using contenttest::ContentDoc;

// Copies the group's raw index array into a vector, so that one EXPECT_EQ compares a whole clip
// list in length and order. A count of 0 gives an empty vector.
std::vector<int32_t> Clips(const GraphicGroupTD& g) {
  return std::vector<int32_t>(g.clipIndices, g.clipIndices + g.clipCount);
}

TEST(GraphicsStateStack, ClipAtBottomLevelAppliesToWhatFollows) {
  ContentDoc doc;
  ASSERT_EQ(doc.Run("0 0 10 10 re W n 0 0 5 5 re f"), 0);
  ASSERT_EQ(doc.paths().size(), 2u);
  // The clip is a path record of its own, at index 0. Clip lists hold such indices, so the fill
  // after it lists 0.
  EXPECT_EQ(doc.paths()[0].paint.fillRule, FILL_CLIP_ONLY);
  EXPECT_EQ(Clips(doc.paths()[1]), std::vector<int32_t>{0});
  const GraphicsStateTD& st = doc.ctx.interp.graphicsStack.states[0];
  EXPECT_EQ(st.currentClip.kind, CLIP_NONZERO_LOCAL);
  EXPECT_EQ(st.currentClip.segmentCount, 1);
  // This compares pointers: the state borrows the segments of the page's path and holds no copy.
  // Freeing the paths therefore has to clear the states too, which PageEndClearsClipReferences
  // checks.
  EXPECT_EQ(st.currentClip.segments, doc.paths()[0].segments);
}

TEST(GraphicsStateStack, SaveMakesClipInherited) {
  ContentDoc doc;
  ASSERT_EQ(doc.Run("0 0 10 10 re W* n q"), 0);
  const GraphicsStateStackTD& stack = doc.ctx.interp.graphicsStack;
  ASSERT_EQ(stack.index, 1);
  EXPECT_EQ(stack.states[0].currentClip.kind, CLIP_EVENODD);
  EXPECT_EQ(stack.states[1].currentClip.kind, CLIP_EVENODD);
  // Level 1 has set no clip itself. The save gave it index 0 in its list, along with the kind of
  // the current clip.
  EXPECT_EQ(stack.states[1].clipIndices, std::vector<int32_t>{0});
  // The same index at two levels is listed once.
  ASSERT_EQ(doc.Run("0 0 5 5 re f"), 0);
  // The second Run goes on in the state the first one left, so the clip is still in force and
  // back() is the new fill.
  EXPECT_EQ(Clips(doc.paths().back()), std::vector<int32_t>{0});
}

TEST(GraphicsStateStack, RestoreForgetsTheLevelsClips) {
  ContentDoc doc;
  ASSERT_EQ(doc.Run("0 0 20 20 re W n q 0 0 1 1 re W n 0 0 2 2 re W n 0 0 3 3 re W n "
                    "0 0 4 4 re f Q 0 0 5 5 re f"),
            0);
  ASSERT_EQ(doc.paths().size(), 6u);
  // Paths 0 to 3 are the clips, 4 is the fill inside the saved level and 5 the fill after Q. Path
  // 4 lists the outer clip and all three set at its own level, oldest first; Q takes 1, 2 and 3
  // out of force and leaves 0.
  EXPECT_EQ(Clips(doc.paths()[4]), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(Clips(doc.paths()[5]), std::vector<int32_t>{0});
  EXPECT_EQ(doc.ctx.interp.graphicsStack.states.size(), 1u);
}

TEST(GraphicsStateStack, NestedStackStartsWithClipsInForce) {
  ContentDoc doc;
  ASSERT_EQ(doc.Run("0 0 20 20 re W n q 0 0 1 1 re W n 3 w"), 0);
  GraphicsStateStackTD saved;
  ASSERT_EQ(ToPdfResult(BeginNestedGraphicsStack(doc.ctx.interp.graphicsStack, &saved)), 0);
  EXPECT_EQ(doc.ctx.interp.graphicsStack.states.size(), 1u);
  // The caller had two levels, with clip 0 set at the lower one and clip 1 at the upper. The
  // nested stack has a single level, so its list must name both.
  EXPECT_EQ(doc.ctx.interp.graphicsStack.states[0].clipIndices, (std::vector<int32_t>{0, 1}));
  EXPECT_FLOAT_EQ(doc.ctx.interp.graphicsStack.states[0].lineWidth, 3.0f);
  // Unbalanced operators inside stay inside.
  ASSERT_EQ(doc.Run("Q Q q q 0 0 5 5 re f"), 0);
  // The two Qs find nothing saved in the nested stack and change nothing; the two q's add levels
  // that inherit the clips.
  EXPECT_EQ(Clips(doc.paths().back()), (std::vector<int32_t>{0, 1}));
  EndNestedGraphicsStack(doc.ctx.interp.graphicsStack, &saved);
  // The caller's two levels are back as they were, and the levels left open by the nested q's are
  // gone.
  EXPECT_EQ(doc.ctx.interp.graphicsStack.index, 1);
  EXPECT_EQ(doc.ctx.interp.graphicsStack.states.size(), 2u);
}

// A nested stack may run on a list an earlier one gave back: it begins with
// the caller's state alone, never with what the earlier one left in it.
TEST(GraphicsStateStack, NestedStackOnASpareListStartsFromTheCallersState) {
  ContentDoc doc;
  ASSERT_EQ(doc.Run("0 0 20 20 re W n 3 w"), 0);
  GraphicsStateStackTD& stack = doc.ctx.interp.graphicsStack;
  SpareStateListsTD spare;
  GraphicsStateStackTD saved;
  ASSERT_EQ(ToPdfResult(BeginNestedGraphicsStack(stack, &saved, &spare)), 0);
  // Leaves as much behind as it can: another line width, a clip of its own (path 1) and two levels
  // never restored. None of it may show in the second nesting.
  ASSERT_EQ(doc.Run("5 w 0 0 1 1 re W n q q 7 w"), 0);
  EndNestedGraphicsStack(stack, &saved, &spare);
  // Ending the nested stack hands its state list to spare; the next begin takes it from there,
  // which leaves spare empty.
  ASSERT_EQ(spare.lists.size(), 1u);
  EXPECT_EQ(stack.states.size(), 1u);
  EXPECT_FLOAT_EQ(stack.states[0].lineWidth, 3.0f);

  ASSERT_EQ(ToPdfResult(BeginNestedGraphicsStack(stack, &saved, &spare)), 0);
  EXPECT_TRUE(spare.lists.empty());
  ASSERT_EQ(stack.states.size(), 1u);
  EXPECT_EQ(stack.index, 0);
  EXPECT_FLOAT_EQ(stack.states[0].lineWidth, 3.0f);
  EXPECT_EQ(stack.states[0].clipIndices, std::vector<int32_t>{0});
  // Restores below the nested stack's bottom find no earlier state.
  ASSERT_EQ(doc.Run("Q Q 0 0 5 5 re S"), 0);
  // The width is the caller's 3, not the 5 or 7 set in the first nesting.
  EXPECT_FLOAT_EQ(doc.paths().back().paint.lineWidth, 3.0f);
  EXPECT_EQ(Clips(doc.paths().back()), std::vector<int32_t>{0});
  EndNestedGraphicsStack(stack, &saved, &spare);
  EXPECT_EQ(stack.states.size(), 1u);
}

// There are 3000 saves and 3001 restores, so the last Q finds nothing saved. The depth counters
// must return to zero together, and the 2 set at the deepest level must give way to the starting
// width of 1.
TEST(GraphicsStateStack, DeepNestingStaysInStep) {
  std::string content;
  for (int i = 0; i < 3000; ++i) content += "q ";
  content += "2 w ";
  for (int i = 0; i < 3000; ++i) content += "Q ";
  content += "Q 0 0 1 1 re S";
  ContentDoc doc;
  ASSERT_EQ(doc.Run(content), 0);
  EXPECT_EQ(doc.ctx.interp.graphicsStack.index, 0);
  EXPECT_EQ(doc.ctx.interp.graphicsStack.extraDepth, 0);
  EXPECT_EQ(doc.ctx.interp.graphicsStack.states.size(), 1u);
  ASSERT_EQ(doc.paths().size(), 1u);
  EXPECT_FLOAT_EQ(doc.paths()[0].paint.lineWidth, 1.0f);
}

// A page that runs out of its path bounds ends with 5000; nothing half-made
// is left behind, and no state points at freed segments.
TEST(GraphicsStateStack, PageBoundsEndThePage) {
  // The two counters are set before the run, so a bound is reached without building a huge page.
  // The last field is the number of whole paths that must remain.
  struct Case {
    const char* content;
    int64_t segmentsUsed;
    int64_t clipRefsUsed;
    size_t paths;
  };
  // The first two cases start two segments below the bound and build three (m, l, l), so the third
  // is refused before any path is recorded. In the last case the clip path needs no reference and
  // is kept, while the fill needs one to path 0 and fails, which leaves one path.
  const Case cases[] = {
      {"0 0 m 1 1 l 2 2 l S", kMaxPageSegments - 2, 0, 0},
      {"0 0 m 1 1 l 2 2 l W n", kMaxPageSegments - 2, 0, 0},
      {"0 0 1 1 re W n 0 0 2 2 re f", 0, kMaxPageClipRefs, 1},
  };
  for (const Case& c : cases) {
    ContentDoc doc;
    doc.ctx.page.pageSegmentCount = c.segmentsUsed;
    doc.ctx.page.pageClipRefCount = c.clipRefsUsed;
    EXPECT_EQ(doc.Run(c.content), 5000) << c.content;
    EXPECT_EQ(doc.paths().size(), c.paths) << c.content;
    const GraphicsStateTD& st = doc.ctx.interp.graphicsStack.states[0];
    // With no path recorded, a clip in the state could only point at freed segments. The last case
    // keeps its clip path, so its state may rightly refer to it.
    if (c.paths == 0) {
      EXPECT_EQ(st.currentClip.kind, 0) << c.content;
      EXPECT_EQ(st.currentClip.segments, nullptr) << c.content;
      EXPECT_TRUE(st.clipIndices.empty()) << c.content;
    }
  }
}

TEST(GraphicsStateStack, PageEndClearsClipReferences) {
  ContentDoc doc;
  ASSERT_EQ(doc.Run("q 0 0 1 1 re W n q 0 0 2 2 re W n"), 0);
  // The states borrow segments from the paths freed here, so every level has to drop its pointer
  // and its indices, not just the current one. The content leaves three levels open.
  FreePagePaths(&doc.ctx);
  EXPECT_TRUE(doc.paths().empty());
  for (const GraphicsStateTD& st : doc.ctx.interp.graphicsStack.states) {
    EXPECT_EQ(st.currentClip.segments, nullptr);
    EXPECT_TRUE(st.clipIndices.empty());
  }
  ResetGraphicsStack(&doc.ctx.interp.graphicsStack);
  EXPECT_EQ(doc.ctx.interp.graphicsStack.index, 0);
  EXPECT_EQ(doc.ctx.interp.graphicsStack.states.size(), 1u);
}

TEST(GraphicsStateStack, MatrixConcatenation) {
  const float m[6] = {2, 0, 0, 3, 10, 20};
  const float ctm[6] = {0, 1, -1, 0, 5, 6};
  float out[6];
  ConcatMatrixToCTM(m, ctm, out);
  // The product is m times ctm, with m applied first: e = 10*0 + 20*(-1) + 5 = -15 and f = 10*1 +
  // 20*0 + 6 = 16. The reverse order would give 3 rather than 2 for the second value.
  const float expected[6] = {0, 2, -3, 0, -15, 16};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

}  // namespace
