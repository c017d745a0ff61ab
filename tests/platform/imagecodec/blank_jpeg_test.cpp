// The blank JPEG: libjpeg decodes it whole at its size and component count,
// every sample alike (flat blocks).

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "imagecodec/blank_jpeg.h"
#include "imagecodec/jpeg_decoder.h"

namespace {

TEST(BlankJpegTest, DecodesWholeAtItsSize) {
  // Sizes fall on, below and past multiples of the 8-sample block: 9 x 17 spreads over 2 x 3
  // blocks, so the padding must not show in the decoded size.
  struct {
    uint32_t width, height;
    int32_t components;
  } cases[] = {{1, 1, 1}, {8, 8, 3}, {9, 17, 3}, {13, 5, 4}, {333, 7, 1}, {64, 64, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " x " << c.components);
    std::vector<uint8_t> file;
    ASSERT_TRUE(imagecodec::WriteBlankJpeg(c.width, c.height, c.components, &file));
    imagecodec::JpegDecodeRequestTD request;
    request.data = file.data();
    request.size = file.size();
    imagecodec::JpegDecodedTD decoded;
    ASSERT_EQ(imagecodec::DecodeJpeg(request, &decoded), imagecodec::kJpegDecoded);
    EXPECT_EQ(decoded.imageWidth, c.width);
    EXPECT_EQ(decoded.imageHeight, c.height);
    EXPECT_EQ(decoded.imageComponents, c.components);
    ASSERT_EQ(decoded.size, static_cast<int64_t>(c.width) * c.height * decoded.components);
    // The caller frees the decoder's buffer, so the comparison works on a copy.
    std::vector<uint8_t> samples(decoded.samples, decoded.samples + decoded.size);
    std::free(decoded.samples);
    // Any flat value passes, but all components must share it.
    EXPECT_EQ(samples, std::vector<uint8_t>(samples.size(), samples[0]));
  }
}

TEST(BlankJpegTest, RefusesSizesJpegHasNot) {
  // Each case breaks one limit: a zero side, a side one past libjpeg's 65500, or a component count
  // other than the 1, 3 and 4 accepted above.
  struct {
    uint32_t width, height;
    int32_t components;
  } cases[] = {{0, 4, 3}, {4, 0, 3}, {65501, 1, 1}, {1, 65501, 1}, {4, 4, 2}, {4, 4, 5}};
  for (const auto& c : cases) {
    std::vector<uint8_t> file{1, 2, 3};
    EXPECT_FALSE(imagecodec::WriteBlankJpeg(c.width, c.height, c.components, &file)) << c.width << " x " << c.height;
  }
}

}  // namespace
