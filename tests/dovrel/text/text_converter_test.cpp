// The page text converter closes through Glyphmor at the document's end.
#include <gtest/gtest.h>

#include "text/text_converter.h"

namespace {

TEST(PageTextConverter, CloseReleasesTheOpenConverter) {
  PageTextConverterTD converter;
  ASSERT_EQ(Glyphmor_Open(&converter.block, &converter.target, "UTF-16"), 0);
  converter.openCount = 1;
  CloseTextConverter(&converter);
  EXPECT_EQ(converter.block.state, nullptr);
  EXPECT_EQ(converter.openCount, 0);
  CloseTextConverter(&converter);  // closing twice is harmless
  CloseTextConverter(nullptr);
}

}  // namespace
