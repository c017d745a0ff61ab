// The first page's size from the segment headers alone: what a decode would
// answer, with nothing decoded, or a refusal where the headers do not say.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "decode/jbig2/jbig2_decoder.h"
#include "support/jbig2_writer.h"

namespace {

using testkit::Jbig2GenericOptions;
using testkit::Jbig2GenericRegion;
using testkit::Jbig2Image;
using testkit::Jbig2PageInfo;
using testkit::Jbig2RegionInfo;
using testkit::Jbig2Segment;

// A type 38 segment, an immediate generic region, placed at the page's top left corner. Its size
// comes from the image, so a test can make it larger or smaller than the page.
std::string Region(uint32_t number, const Jbig2Image& image) {
  Jbig2GenericOptions options;
  options.templ = 2;
  return Jbig2Segment(number, 38, {}, 1,
                      Jbig2RegionInfo(image.width, image.height, 0, 0, 0) + Jbig2GenericRegion(image, options));
}

// Empty input still gets a one-byte block, so the pointer is real while the length passed on stays
// 0.
int PageBytes(const std::string& data, int64_t* bytes) {
  // An exact-size heap copy, so a read past the end shows under ASan.
  auto* copy = static_cast<unsigned char*>(std::malloc(data.empty() ? 1 : data.size()));
  std::copy(data.begin(), data.end(), copy);
  const int rc = ReadJbig2PageBytes(copy, static_cast<int64_t>(data.size()), bytes);
  std::free(copy);
  return rc;
}

// The size read from the headers is held against the length of a real decode. A 37 by 11 page
// takes 5 bytes a row, 55 in all; the 100 by 3 page takes 13 a row, 39 in all, although its region
// has more rows.
TEST(Jbig2PageBytesTest, HeadersGiveWhatADecodeAnswers) {
  const Jbig2Image dot = Jbig2Image::Random(37, 11, 3);
  const std::string eof = Jbig2Segment(9, 51, {}, 0, "");
  // The length is given because the header contains zero bytes, at which a plain string literal
  // would end.
  const std::string fileHeader = std::string("\x97\x4A\x42\x32\x0D\x0A\x1A\x0A\x01\x00\x00\x00\x01", 13);
  struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"page then region", Jbig2Segment(0, 48, {}, 1, Jbig2PageInfo(37, 11)) + Region(1, dot)},
      {"a profile segment first", Jbig2Segment(0, 52, {}, 0, "four") + Jbig2Segment(1, 48, {}, 1, Jbig2PageInfo(37, 11)) +
                                      Region(2, dot) + eof},
      {"wider page than region", Jbig2Segment(0, 48, {}, 1, Jbig2PageInfo(100, 3)) + Region(1, dot)},
      {"sequential file", fileHeader + Jbig2Segment(0, 48, {}, 1, Jbig2PageInfo(37, 11)) + Region(1, dot)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only differences of this counter are compared, so decodes made by earlier tests do not
    // matter. Reading the headers must leave it alone, and the full decode must add exactly one.
    const int64_t before = DecodedJbig2Count();
    int64_t bytes = -1;
    ASSERT_EQ(PageBytes(c.data, &bytes), 0);
    EXPECT_EQ(DecodedJbig2Count(), before);
    unsigned char* block = nullptr;
    int64_t length = 0;
    ASSERT_EQ(DecodeJbig2(reinterpret_cast<const unsigned char*>(c.data.data()), static_cast<int64_t>(c.data.size()),
                          &block, &length),
              0);
    std::free(block);
    EXPECT_EQ(bytes, length);
    EXPECT_EQ(DecodedJbig2Count(), before + 1);
  }
}

TEST(Jbig2PageBytesTest, RefusesWhereTheHeadersDoNotSay) {
  const Jbig2Image dot = Jbig2Image::Random(8, 8, 5);
  // The last two cases put this valid page behind a segment whose end cannot be found from its
  // header, so the page must not be reported.
  const std::string page = Jbig2Segment(0, 48, {}, 1, Jbig2PageInfo(8, 8));
  struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"no page information", Region(1, dot)},
      {"unknown height", Jbig2Segment(0, 48, {}, 1, Jbig2PageInfo(8, 0xFFFFFFFFu)) + Region(1, dot)},
      {"zero width", Jbig2Segment(0, 48, {}, 1, Jbig2PageInfo(0, 8))},
      {"past the output limit", Jbig2Segment(0, 48, {}, 1, Jbig2PageInfo(0x7FFFFFFF, 0x7FFFFFFF))},
      {"page information cut", page.substr(0, page.size() - 12)},
      {"a length beyond the data", Jbig2Segment(0, 53, {}, 0, "xx", 1000) + page},
      {"unknown length first", Jbig2Segment(0, 38, {}, 1, "xx", 0xFFFFFFFF) + page},
  };
  for (const auto& c : cases) {
    // Starting from -1 shows that a refusal writes 0 itself and does not just leave the caller's
    // value.
    int64_t bytes = -1;
    EXPECT_EQ(PageBytes(c.data, &bytes), 1) << c.name;
    EXPECT_EQ(bytes, 0) << c.name;
  }
}

}  // namespace
