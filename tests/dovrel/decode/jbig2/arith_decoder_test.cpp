#include "decode/jbig2/arith_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "support/jbig2_writer.h"

namespace jbig2 {
namespace {

// Bits coded with the test kit's encoder come back, over runs long and
// short, skewed and even, with several contexts interleaved.
TEST(Jbig2ArithDecoder, DecodesWhatTheEncoderCoded) {
  struct Case {
    size_t count;
    int onePercent;
    int contexts;
  };
  for (const Case& c : {Case{1, 50, 1}, Case{17, 50, 2}, Case{5000, 3, 4}, Case{5000, 50, 8}, Case{20000, 97, 3}}) {
    std::mt19937 random(static_cast<unsigned>(c.count * 131 + c.onePercent));
    std::vector<int> bits(c.count);
    std::vector<int> which(c.count);
    for (size_t i = 0; i < c.count; ++i) {
      bits[i] = static_cast<int>(random() % 100) < c.onePercent ? 1 : 0;
      which[i] = static_cast<int>(random() % c.contexts);
    }
    testkit::MqEncoder encoder;
    std::vector<MqContext> encodeStates(c.contexts, 0);
    for (size_t i = 0; i < c.count; ++i) encoder.Encode(bits[i], encodeStates[which[i]]);
    const std::string coded = encoder.Finish();

    // An exact-size heap copy, so a read past the end shows under ASan.
    auto bytes = std::make_unique<uint8_t[]>(coded.size());
    std::copy(coded.begin(), coded.end(), bytes.get());
    CJbig2ArithDecoder decoder(CJbig2DataView(bytes.get(), static_cast<int64_t>(coded.size())));
    std::vector<MqContext> states(c.contexts, 0);
    size_t wrong = 0;
    for (size_t i = 0; i < c.count; ++i) wrong += decoder.DecodeBit(states[which[i]]) != bits[i] ? 1 : 0;
    EXPECT_EQ(wrong, 0u) << c.count << " bits, " << c.onePercent << "% ones";
    EXPECT_EQ(states, encodeStates);
    EXPECT_LE(decoder.BytesFetched(), static_cast<int64_t>(coded.size()));
  }
}

// 0xFF followed by a byte above 0x8F is a marker: it is never consumed, and
// decoding goes on past the end of the data without reading beyond it.
TEST(Jbig2ArithDecoder, StopsAtAMarkerAndAtTheEnd) {
  const uint8_t marker[] = {0x12, 0xFF, 0x90, 0x34, 0x56};
  CJbig2ArithDecoder atMarker(CJbig2DataView(marker, sizeof(marker)));
  MqContext context = 0;
  for (int i = 0; i < 500; ++i) atMarker.DecodeBit(context);
  EXPECT_EQ(atMarker.BytesFetched(), 3);  // 0x12, 0xFF and 0x90: the bytes after the marker stay unread

  auto one = std::make_unique<uint8_t[]>(1);
  one[0] = 0x00;
  CJbig2ArithDecoder shortData(CJbig2DataView(one.get(), 1));
  for (int i = 0; i < 500; ++i) shortData.DecodeBit(context);
  EXPECT_EQ(shortData.BytesFetched(), 1);

  CJbig2ArithDecoder empty(CJbig2DataView(nullptr, 0));
  for (int i = 0; i < 100; ++i) empty.DecodeBit(context);
  EXPECT_EQ(empty.BytesFetched(), 0);
}

}  // namespace
}  // namespace jbig2
