// The code space laid out for lookups: the same answers as walking its
// ranges, at a cost that does not grow with their count.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "resvault/cmap_record.h"
#include "resvault/resvault.h"
#include "support/cpu_limited_child.h"

namespace {

// Random code spaces of a few to many ranges of every length (some with a
// byte whose low lies above its high), asked about random bytes; then with
// 4-byte ranges that share a few prefixes or spans of their first bytes.
TEST(CodespaceIndex, AnswersAsWalkingTheRanges) {
  std::mt19937 random(87);
  for (const bool sharedPrefixes : {false, true})
  for (const int count : {1, 3, 8, 9, 40, 400}) {
    resvault::CMapTD walked;
    for (int i = 0; i < count; ++i) {
      resvault::CodespaceRangeTD r;
      r.length = 1 + static_cast<int32_t>(random() % 4);
      for (int k = 0; k < 4; ++k) {
        r.low[k] = static_cast<uint8_t>(random() % 256);
        const uint32_t span = random() % 4 == 0 ? 255 : random() % 48;
        r.high[k] = static_cast<uint8_t>(std::min<uint32_t>(255, r.low[k] + span));
        if (random() % 50 == 0) r.high[k] = static_cast<uint8_t>(r.low[k] - 1);  // holds nothing
      }
      if (sharedPrefixes && random() % 4 != 0) {
        // One of three prefixes, or one of two spans holding the first.
        r.length = 4;
        const uint32_t shape = random() % 5;
        for (int k = 0; k < 3; ++k) {
          r.low[k] = static_cast<uint8_t>(0x40 + 0x10 * k + (shape < 3 ? shape : 0));
          r.high[k] = static_cast<uint8_t>(r.low[k] + (shape < 3 ? 0 : 2 * shape - 5));
        }
      }
      walked.codespace.push_back(r);
    }
    resvault::CMapTD indexed = walked;
    resvault::IndexCodespace(indexed);
    ASSERT_NE(indexed.codespaceIndex, nullptr);
    for (int n = 0; n < 20000; ++n) {
      uint8_t bytes[4];
      // Near a range's bounds as often as anywhere.
      const resvault::CodespaceRangeTD& near = walked.codespace[random() % walked.codespace.size()];
      for (int k = 0; k < 4; ++k) {
        const int pick = static_cast<int>(random() % 4);
        bytes[k] = pick == 0 ? near.low[k] : pick == 1 ? near.high[k] : static_cast<uint8_t>(random() % 256);
      }
      const size_t available = 1 + random() % 4;
      int32_t walkedLength = -1, indexedLength = -1;
      const bool inWalked = resvault::MatchCodespace(walked, bytes, available, &walkedLength);
      const bool inIndexed = resvault::MatchCodespace(indexed, bytes, available, &indexedLength);
      ASSERT_EQ(inIndexed, inWalked) << count << " ranges, lookup " << n << (sharedPrefixes ? ", shared" : "");
      if (inWalked) {
        ASSERT_EQ(indexedLength, walkedLength) << count << " ranges, lookup " << n;
      }
    }
  }
}

// 100,000 three-byte ranges parsed from a CMap: each code once tried them
// all for every length; 200,000 lookups now end in far less than the limit.
TEST(CodespaceIndex, ManyRangesCostLittlePerCode) {
  std::string text = "begincmap\n";
  char range[40];
  for (int block = 0; block < 1000; ++block) {
    text += "100 begincodespacerange\n";
    for (int i = 0; i < 100; ++i) {
      const int n = block * 100 + i;
      std::snprintf(range, sizeof range, "<01%04X> <01%04X>\n", n & 0xFFFF, n & 0xFFFF);
      text += range;
    }
    text += "endcodespacerange\n";
  }
  text += "1 begincidrange <010000> <01FFFF> 1 endcidrange\nendcmap\n";
  std::shared_ptr<const resvault::CMapTD> cmap;
  ASSERT_EQ(Resvault_ParseEmbeddedCMap(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &cmap), 0);
  ASSERT_NE(cmap, nullptr);
  ASSERT_EQ(cmap->codespace.size(), 100000u);
  EXPECT_TRUE(testkit::EndsWithinCpuSeconds(10, [&cmap] {
    int32_t found = 0;
    for (int n = 0; n < 200000; ++n) {
      // Codes outside the space: every range was tried for each.
      const uint8_t bytes[4] = {0x02, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n), 0};
      int32_t length = 0;
      if (resvault::MatchCodespace(*cmap, bytes, 4, &length)) ++found;
    }
    EXPECT_EQ(found, 0);
    const uint8_t inside[4] = {0x01, 0x12, 0x34, 0};
    int32_t length = 0;
    EXPECT_TRUE(resvault::MatchCodespace(*cmap, inside, 4, &length));
    EXPECT_EQ(length, 3);
  }));
}

// 100,000 four-byte ranges of one 3-byte prefix, every other fourth byte:
// past the prefix each code once tried them all; 200,000 lookups now end in
// far less than the limit.
TEST(CodespaceIndex, ManyFourByteRangesOfOnePrefixCostLittlePerCode) {
  std::string text = "begincmap\n";
  char range[40];
  for (int block = 0; block < 1000; ++block) {
    text += "100 begincodespacerange\n";
    for (int i = 0; i < 100; ++i) {
      const int fourth = 2 * ((block * 100 + i) % 128);
      std::snprintf(range, sizeof range, "<010203%02X> <010203%02X>\n", fourth, fourth);
      text += range;
    }
    text += "endcodespacerange\n";
  }
  text += "1 begincidrange <01020300> <010203FF> 1 endcidrange\nendcmap\n";
  std::shared_ptr<const resvault::CMapTD> cmap;
  ASSERT_EQ(Resvault_ParseEmbeddedCMap(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &cmap), 0);
  ASSERT_NE(cmap, nullptr);
  ASSERT_EQ(cmap->codespace.size(), 100000u);
  EXPECT_TRUE(testkit::EndsWithinCpuSeconds(10, [&cmap] {
    int32_t found = 0;
    for (int n = 0; n < 200000; ++n) {
      // Odd fourth bytes: the prefix matches, no range holds the code.
      const uint8_t bytes[4] = {0x01, 0x02, 0x03, static_cast<uint8_t>(2 * n + 1)};
      int32_t length = 0;
      if (resvault::MatchCodespace(*cmap, bytes, 4, &length)) ++found;
    }
    EXPECT_EQ(found, 0);
    const uint8_t inside[4] = {0x01, 0x02, 0x03, 0x42};
    int32_t length = 0;
    EXPECT_TRUE(resvault::MatchCodespace(*cmap, inside, 4, &length));
    EXPECT_EQ(length, 4);
  }));
}

// 20,000 four-byte ranges of distinct spans whose first three bytes hold
// the codes asked and whose fourth bytes do not: each code once tried every
// span; the spans are now found by the fourth byte.
TEST(CodespaceIndex, ManyFourByteSpansCostLittlePerCode) {
  std::string text = "begincmap\n";
  char range[40];
  for (int block = 0; block < 200; ++block) {
    text += "100 begincodespacerange\n";
    for (int i = 0; i < 100; ++i) {
      const int n = block * 100 + i;
      std::snprintf(range, sizeof range, "<00000000> <FF%02X%02X7F>\n", 0xFF - n / 128, 0x40 + n % 128);
      text += range;
    }
    text += "endcodespacerange\n";
  }
  text += "endcmap\n";
  std::shared_ptr<const resvault::CMapTD> cmap;
  ASSERT_EQ(Resvault_ParseEmbeddedCMap(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &cmap), 0);
  ASSERT_NE(cmap, nullptr);
  ASSERT_EQ(cmap->codespace.size(), 20000u);
  EXPECT_TRUE(testkit::EndsWithinCpuSeconds(10, [&cmap] {
    int32_t found = 0;
    for (int n = 0; n < 200000; ++n) {
      const uint8_t bytes[4] = {static_cast<uint8_t>(n), 0x10, 0x20, static_cast<uint8_t>(0x80 | n)};
      int32_t length = 0;
      if (resvault::MatchCodespace(*cmap, bytes, 4, &length)) ++found;
    }
    EXPECT_EQ(found, 0);
    const uint8_t inside[4] = {0x05, 0x63, 0x20, 0x42};
    int32_t length = 0;
    EXPECT_TRUE(resvault::MatchCodespace(*cmap, inside, 4, &length));
    EXPECT_EQ(length, 4);
    // No span reaches a third byte of 0xC0.
    const uint8_t outside[4] = {0x05, 0x10, 0xC0, 0x42};
    EXPECT_FALSE(resvault::MatchCodespace(*cmap, outside, 4, &length));
  }));
}

}  // namespace
