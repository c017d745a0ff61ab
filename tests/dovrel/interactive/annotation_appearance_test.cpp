// Annotation appearances as the annotation readers hand them to the
// appearance reader: each AP entry fills its list with the stream's items.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "annotation_test_util.h"

namespace {

TEST(AnnotationAppearance, NormalDownAndRolloverListsGetTheirStreams) {
  annottest::AnnotDocSpec spec{
      .annots = {"<< /Subtype /Underline /Rect [0 0 100 12] /Contents (x) /AP << /N 20 0 R /D 20 0 R /R 21 0 R >> >>"},
      .streams = {{20, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 12] >>|0 0 1 RG 0 1 m 100 1 l S"},
                  {21, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 12] /Matrix [2 0 0 2 0 0] >>|"}},
  };
  pagetest::OpenPage page(annottest::AnnotDoc(spec), 1, PAGEOPT_ANNOTATIONS);
  ASSERT_EQ(page.ctx()->page.annotations.size(), 1u);
  const MarkupAnnotTD* markup = page.ctx()->page.annotations[0].markup;
  ASSERT_NE(markup, nullptr);
  ASSERT_EQ(markup->common.normal.size(), 1u);
  ASSERT_EQ(markup->common.down.size(), 1u);
  ASSERT_EQ(markup->common.rollover.size(), 1u);
  const APInfoTD& normal = markup->common.normal[0];
  EXPECT_FLOAT_EQ(normal.bbox[2], 100.0f);
  ASSERT_NE(normal.items, nullptr);
  ASSERT_EQ(normal.items->size(), 1u);
  EXPECT_EQ((*normal.items)[0].kind, CONTENT_PATH);
  EXPECT_FLOAT_EQ(markup->common.rollover[0].matrix[0], 2.0f);
  EXPECT_TRUE(markup->common.rollover[0].items->empty());
  // The page itself has no items but the annotation.
  EXPECT_EQ(page.ctx()->page.pathList.size(), 0u);
}

}  // namespace
