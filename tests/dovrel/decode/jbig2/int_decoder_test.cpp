/*
 * Checks the integer and symbol ID decoders by round trip: values go through the test kit's MQ
 * encoder, with the context choice modelled here, and must be read back unchanged. Contexts adapt
 * from one value to the next, so both sides have to take the same values in the same order,
 * starting from zeroed contexts.
 */
#include "decode/jbig2/int_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/jbig2_writer.h"

namespace jbig2 {
namespace {

// IAx coding after T.88 A.2, through the test kit's MQ encoder.
class IntEncoder {
 public:
  IntEncoder() : contexts_(512, 0) {}
  // The sign goes first, then a run of ones that picks the range, then the distance from the
  // range's start: -3 is coded as 1, 0, 11 and 20 as 0, 110, 000000.
  void Encode(testkit::MqEncoder& mq, int64_t value, bool oob = false) {
    prev_ = 1;
    const int S = oob || value < 0 ? 1 : 0;
    const int64_t V = oob ? 0 : (value < 0 ? -value : value);
    Bit(mq, S);
    struct Range {
      int prefix;
      int bits;
      int64_t offset;
    };
    const Range ranges[] = {{0, 2, 0}, {1, 4, 4}, {2, 6, 20}, {3, 8, 84}, {4, 12, 340}, {5, 32, 4436}};
    for (const Range& r : ranges) {
      // The last range takes whatever is left, so its five ones need no closing zero.
      if (r.prefix == 5 || V < r.offset + (int64_t{1} << r.bits)) {
        for (int i = 0; i < r.prefix; ++i) Bit(mq, 1);
        if (r.prefix < 5) Bit(mq, 0);
        for (int i = r.bits - 1; i >= 0; --i) Bit(mq, static_cast<int>(((V - r.offset) >> i) & 1));
        return;
      }
    }
  }

 private:
  void Bit(testkit::MqEncoder& mq, int bit) {
    mq.Encode(bit, contexts_[prev_]);
    // From 256 on the top bit stays set and only the low eight bits move, which keeps PREV inside
    // the 512 contexts.
    prev_ = prev_ < 256 ? ((prev_ << 1) | bit) : ((((prev_ << 1) | bit) & 511) | 256);
  }
  std::vector<uint16_t> contexts_;
  unsigned prev_ = 1;
};

TEST(Jbig2IntDecoder, ValuesAndOutOfBand) {
  testkit::MqEncoder mq;
  IntEncoder ints;
  // Values sit on range edges: 3 and 4, 19 and 20, and 4435, the last that 12 bits reach (340 +
  // 4095).
  const int64_t values[] = {0, 3, -3, 4, 19, 20, 340, 4435, 4436 + 100000, -70000};
  for (int64_t v : values) ints.Encode(mq, v);
  ints.Encode(mq, 0, true);
  const std::string data = mq.Finish();
  CJbig2ArithDecoder decoder(CJbig2DataView(reinterpret_cast<const uint8_t*>(data.data()),
                                            static_cast<int64_t>(data.size())));
  CJbig2IntDecoder iax;
  for (int64_t v : values) {
    int64_t got = 0;
    ASSERT_TRUE(iax.Decode(decoder, &got)) << v;
    EXPECT_EQ(got, v);
  }
  int64_t got = 7;
  EXPECT_FALSE(iax.Decode(decoder, &got));  // sign 1 with value 0
}

TEST(Jbig2IdDecoder, CodeLengthsAndValues) {
  EXPECT_EQ(SymbolCodeLength(0), 0);
  EXPECT_EQ(SymbolCodeLength(1), 0);
  EXPECT_EQ(SymbolCodeLength(2), 1);
  // Five symbols have IDs 0 to 4, and 4 needs three bits.
  EXPECT_EQ(SymbolCodeLength(5), 3);
  EXPECT_EQ(SymbolCodeLength(8), 3);
  // Length 0 decodes nothing and answers 0.
  const std::string empty(2, '\xFF');
  CJbig2ArithDecoder none(CJbig2DataView(reinterpret_cast<const uint8_t*>(empty.data()), 2));
  CJbig2IdDecoder zero(0);
  EXPECT_EQ(zero.Decode(none), 0u);
  // Three bits, each with context PREV.
  testkit::MqEncoder mq;
  // PREV restarts at 1 for each ID and gains one bit per step, so indexes stay within 1 to 7: ID 5
  // (101) uses contexts 1, 3 and 6.
  std::vector<uint16_t> contexts(8, 0);
  for (uint32_t id : {5u, 0u, 7u}) {
    unsigned prev = 1;
    for (int i = 2; i >= 0; --i) {
      const int bit = static_cast<int>((id >> i) & 1);
      mq.Encode(bit, contexts[prev]);
      prev = (prev << 1) | bit;
    }
  }
  const std::string data = mq.Finish();
  CJbig2ArithDecoder decoder(CJbig2DataView(reinterpret_cast<const uint8_t*>(data.data()),
                                            static_cast<int64_t>(data.size())));
  CJbig2IdDecoder iaid(3);
  EXPECT_EQ(iaid.Decode(decoder), 5u);
  EXPECT_EQ(iaid.Decode(decoder), 0u);
  EXPECT_EQ(iaid.Decode(decoder), 7u);
}

}  // namespace
}  // namespace jbig2
