#include "bytes/byte_store.h"

#include <gtest/gtest.h>

#include <string>

// The leak check of the sanitised build catches a block kept twice or never.
TEST(ByteStoreTest, ViewsStayReadableUntilTheStoreClears) {
  ByteStore store;
  ByteBufferTD a{};
  ByteBufferTD b{};
  ByteBufferTD empty{};
  ASSERT_EQ(AppendByteBuffer(&a, "field", 5), Status::kOk);
  ASSERT_EQ(AppendByteBuffer(&b, "value", 5), Status::kOk);
  store.Adopt(&a);
  store.Adopt(&b);
  store.Adopt(&empty);  // nothing to keep
  store.Adopt(nullptr);
  // More adopted blocks move the store's list, never the bytes.
  for (int i = 0; i < 64; ++i) {
    ByteBufferTD more{};
    ASSERT_EQ(AppendByteBuffer(&more, "x", 1), Status::kOk);
    store.Adopt(&more);
  }
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a.data), static_cast<size_t>(a.length)), "field");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), static_cast<size_t>(b.length)), "value");
  store.Clear();
  ByteBufferTD c{};
  ASSERT_EQ(AppendByteBuffer(&c, "next", 4), Status::kOk);
  store.Adopt(&c);  // freed by the store's own end
}
