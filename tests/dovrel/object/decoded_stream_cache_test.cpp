/*
 * Checks the cache that maps encoded stream bytes together with their filter chain to the decoded
 * bytes. Store enters a result, Find copies it into a caller's buffer and Share hands out the kept
 * block itself. Both lookups need the same bytes and the same chain. The tests also pin down what
 * is refused and in which order entries are dropped once the limits on count and bytes are
 * reached.
 */
#include "object/decoded_stream_cache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bytes/byte_buffer.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A chain of a single flate filter. The predictor is the one thing that varies, which is enough to
// make two chains differ for the same encoded bytes.
FilterListTD Chain(int32_t predictor) {
  FilterListTD list;
  FilterParamsTD flate;
  flate.kind = FILTER_FLATE;
  flate.predictor = predictor;
  list.entries.push_back(flate);
  return list;
}

// A buffer holding text; freed at the end of the scope.
struct Buffer {
  OwnedByteBuffer owned;
  explicit Buffer(const std::string& text = "") {
    // Without text nothing is appended, and the buffer stays as OwnedByteBuffer creates it.
    if (!text.empty()) {
      EXPECT_EQ(AppendByteBuffer(owned.get(), text.data(), static_cast<int32_t>(text.size())), Status::kOk);
    }
  }
  std::string Text() { return std::string(reinterpret_cast<const char*>(owned->data), static_cast<size_t>(owned->length)); }
};

TEST(DecodedStreamCache, FindsOnlyTheSameBytesAndChain) {
  CDecodedStreamCache cache;
  Buffer decoded("decoded bytes");
  // The read position is part of what is kept: Find must give back 4 as well as the bytes.
  decoded.owned->position = 4;
  cache.Store(Bytes("encoded"), Chain(1), *decoded.owned.get());

  Buffer encoded("encoded");
  // Filled beforehand with more than the result needs, so that leftovers of the old content would
  // show after Find.
  Buffer out("something longer than the result");
  ASSERT_TRUE(cache.Find(*encoded.owned.get(), Chain(1), out.owned.get()));
  EXPECT_EQ(out.Text(), "decoded bytes");
  EXPECT_EQ(out.owned->position, 4);

  struct Miss {
    const char* what;
    std::string bytes;
    FilterListTD chain;
  };
  // The same filter twice. The stored chain is a prefix of this one, so comparing only the entries
  // both have would wrongly report a hit.
  FilterListTD twoFilters = Chain(1);
  twoFilters.entries.push_back(twoFilters.entries[0]);
  const Miss misses[] = {
      {"other bytes", "encodee", Chain(1)},
      {"shorter bytes", "encode", Chain(1)},
      {"other parameter", "encoded", Chain(12)},
      {"longer chain", "encoded", twoFilters},
      {"no chain", "encoded", FilterListTD{}},
  };
  for (const Miss& miss : misses) {
    Buffer other(miss.bytes);
    // A miss must leave the caller's buffer as it was, because the caller goes on to use it for
    // its own decoding.
    Buffer untouched("kept");
    EXPECT_FALSE(cache.Find(*other.owned.get(), miss.chain, untouched.owned.get())) << miss.what;
    EXPECT_EQ(untouched.Text(), "kept") << miss.what;
  }
}

// Store quietly ignores a chain that CanKeep refuses, so callers may call it without asking first.
// The later Find then misses although bytes and chain are the same.
TEST(DecodedStreamCache, KeepsNothingForJbig2Globals) {
  CDecodedStreamCache cache;
  FilterListTD chain = Chain(1);
  chain.entries[0].kind = FILTER_JBIG2;
  EXPECT_FALSE(CDecodedStreamCache::CanKeep(chain));
  Buffer decoded("decoded");
  cache.Store(Bytes("encoded"), chain, *decoded.owned.get());
  Buffer encoded("encoded");
  Buffer out;
  EXPECT_FALSE(cache.Find(*encoded.owned.get(), chain, out.owned.get()));
}

// At most the set number of entries and bytes are held; the least recently
// used entry goes first, and an entry larger than the whole budget is not kept.
TEST(DecodedStreamCache, DropsTheLeastRecentlyUsed) {
  // Room for two entries and 40 bytes. The first half runs into the count, the later parts into
  // the bytes.
  CDecodedStreamCache cache(2, 40);
  Buffer decoded("0123456789");  // 10 bytes
  cache.Store(Bytes("a"), Chain(1), *decoded.owned.get());
  cache.Store(Bytes("b"), Chain(1), *decoded.owned.get());
  Buffer a("a");
  Buffer out;
  ASSERT_TRUE(cache.Find(*a.owned.get(), Chain(1), out.owned.get()));  // "a" now used last
  cache.Store(Bytes("c"), Chain(1), *decoded.owned.get());
  // Storing "c" made a third entry, and "b" had gone unused the longest. These lookups count as
  // use too: "a" is found first and "c" last, which leaves "c" as the most recent.
  for (const auto& [key, kept] : {std::pair{"a", true}, {"b", false}, {"c", true}}) {
    Buffer in(key);
    EXPECT_EQ(cache.Find(*in.owned.get(), Chain(1), out.owned.get()), kept) << key;
  }

  // 45 bytes exceed the whole budget of 40. The entry is turned away without making room for it,
  // so "c" is still found afterwards.
  Buffer large(std::string(45, 'x'));
  cache.Store(Bytes("d"), Chain(1), *large.owned.get());
  Buffer d("d");
  EXPECT_FALSE(cache.Find(*d.owned.get(), Chain(1), out.owned.get()));
  Buffer c("c");
  EXPECT_TRUE(cache.Find(*c.owned.get(), Chain(1), out.owned.get()));

  // Two entries of 30 bytes do not fit 40 together.
  Buffer thirty(std::string(29, 'y'));
  cache.Store(Bytes("e"), Chain(1), *thirty.owned.get());
  cache.Store(Bytes("f"), Chain(1), *thirty.owned.get());
  Buffer e("e");
  Buffer f("f");
  EXPECT_FALSE(cache.Find(*e.owned.get(), Chain(1), out.owned.get()));
  EXPECT_TRUE(cache.Find(*f.owned.get(), Chain(1), out.owned.get()));
}

// Kept bytes are handed out in place: two fetches see one block, which
// outlives its entry while held.
TEST(DecodedStreamCache, SharesKeptBytesWithoutCopying) {
  // With room for one entry, the next Store is sure to drop the first, which the end of the test
  // needs.
  CDecodedStreamCache cache(1, 1000);
  Buffer decoded("q 1 0 0 1 0 0 cm Q");
  cache.Store(Bytes("encoded"), Chain(1), *decoded.owned.get());
  Buffer encoded("encoded");
  const auto first = cache.Share(*encoded.owned.get(), Chain(1));
  const auto second = cache.Share(*encoded.owned.get(), Chain(1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->data(), second->data());
  // The shared block is one byte longer than the text because of its closing zero, so the
  // comparisons leave out the last element.
  ASSERT_EQ(first->size(), decoded.Text().size() + 1);
  EXPECT_EQ(std::string(first->begin(), first->end() - 1), decoded.Text());
  EXPECT_EQ(first->back(), 0);  // a zero after the bytes, as a decoded buffer has

  Buffer other("other");
  EXPECT_EQ(cache.Share(*other.owned.get(), Chain(1)), nullptr);
  EXPECT_EQ(cache.Share(*encoded.owned.get(), Chain(12)), nullptr);

  cache.Store(Bytes("next"), Chain(1), *decoded.owned.get());  // drops the first entry
  EXPECT_EQ(cache.Share(*encoded.owned.get(), Chain(1)), nullptr);
  // The entry is gone from the cache, but the pointer held here keeps the block alive, so the
  // bytes must still be readable and unchanged.
  EXPECT_EQ(std::string(first->begin(), first->end() - 1), decoded.Text());
}

}  // namespace
