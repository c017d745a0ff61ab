#include "bytes/byte_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> Pattern(int n, int seed = 1) {
  std::vector<uint8_t> bytes(n);
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  return bytes;
}

bool AllZero(const uint8_t* p, int from, int to) {
  for (int i = from; i < to; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Owns a buffer for one test and frees it whatever happens.
struct Buffer {
  ByteBufferTD b{};
  ~Buffer() { FreeByteBuffer(&b); }
};

}  // namespace

// Growth of AppendByteBuffer: a sequence of appends with the capacity
// expected after the last one.
struct AppendCase {
  const char* name;
  std::vector<int> appends;
  int32_t capacity;
  int32_t length;
};

class ByteBufferAppendTest : public ::testing::TestWithParam<AppendCase> {};

TEST_P(ByteBufferAppendTest, GrowsLinearlyAndKeepsBytes) {
  const AppendCase& c = GetParam();
  Buffer buf;
  std::vector<uint8_t> expect;
  int seed = 1;
  for (int n : c.appends) {
    std::vector<uint8_t> bytes = Pattern(n > 0 ? n : 0, seed++);
    ASSERT_EQ(AppendByteBuffer(&buf.b, bytes.data(), n), Status::kOk);
    expect.insert(expect.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(buf.b.capacity, c.capacity);
  EXPECT_EQ(buf.b.length, c.length);
  EXPECT_EQ(buf.b.position, c.length);
  if (c.capacity == 0) {
    EXPECT_EQ(buf.b.data, nullptr);
    return;
  }
  ASSERT_NE(buf.b.data, nullptr);
  EXPECT_EQ(0, memcmp(buf.b.data, expect.data(), expect.size()));
  // Everything past the written bytes is zero, so appended text is terminated.
  EXPECT_TRUE(AllZero(buf.b.data, c.length, c.capacity));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ByteBufferAppendTest,
    ::testing::Values(AppendCase{"Nothing", {0, -5}, 0, 0},
                      AppendCase{"Bytes31", {31}, 32, 31},
                      AppendCase{"Bytes32", {32}, 64, 32},
                      AppendCase{"NegativeAfterData", {10, -3, 0}, 32, 10},
                      // capacity 64, position 60: 4 more reach the end, 3 do not
                      AppendCase{"ReachEndGrows", {32, 28, 4}, 1024, 64},
                      AppendCase{"JustShortOfEnd", {32, 28, 3}, 64, 63},
                      AppendCase{"NextKilobyte", {32, 28, 4, 1000}, 2048, 1064},
                      AppendCase{"LargeFirst", {5000}, 5024, 5000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ByteBufferRewindTest, AppendAfterRewindCutsToWhatWasWritten) {
  Buffer buf;
  std::vector<uint8_t> ten = Pattern(10);
  ASSERT_EQ(AppendByteBuffer(&buf.b, ten.data(), 10), Status::kOk);

  EXPECT_EQ(RewindByteBuffer(&buf.b, 0), &buf.b);
  EXPECT_EQ(buf.b.position, 0);
  EXPECT_EQ(buf.b.length, 10);
  ASSERT_EQ(AppendByteBuffer(&buf.b, "xyz", 3), Status::kOk);
  EXPECT_EQ(buf.b.length, 3);
  EXPECT_EQ(buf.b.position, 3);
  EXPECT_EQ(0, memcmp(buf.b.data, "xyz", 3));
  EXPECT_EQ(buf.b.data[3], ten[3]);  // old bytes stay behind the new length

  RewindByteBuffer(&buf.b, 1);
  EXPECT_EQ(buf.b.length, 0);
  EXPECT_EQ(buf.b.position, 0);
  EXPECT_EQ(buf.b.capacity, 32);
}

TEST(ByteBufferAppendSelfTest, SourceInsideTheBufferSurvivesGrowth) {
  Buffer buf;
  std::vector<uint8_t> bytes = Pattern(60);
  ASSERT_EQ(AppendByteBuffer(&buf.b, bytes.data(), 60), Status::kOk);
  ASSERT_EQ(buf.b.capacity, 64);
  // 40 bytes of its own data: forces a realloc that may move the block.
  ASSERT_EQ(AppendByteBuffer(&buf.b, buf.b.data + 10, 40), Status::kOk);
  EXPECT_EQ(buf.b.length, 100);
  EXPECT_EQ(buf.b.capacity, 1024);
  EXPECT_EQ(0, memcmp(buf.b.data, bytes.data(), 60));
  EXPECT_EQ(0, memcmp(buf.b.data + 60, bytes.data() + 10, 40));

  // Overlapping copy without growth: after a rewind the source runs ahead.
  buf.b.position = 0;
  ASSERT_EQ(AppendByteBuffer(&buf.b, buf.b.data + 5, 50), Status::kOk);
  EXPECT_EQ(0, memcmp(buf.b.data, bytes.data() + 5, 50));
}

TEST(ByteBufferOverflowTest, RequestsBeyond32BitsAnswer5000AndKeepTheRecord) {
  Buffer buf;
  ASSERT_EQ(AppendByteBuffer(&buf.b, "abc", 3), Status::kOk);
  uint8_t* data = buf.b.data;

  // The first-allocation rule would pass 2^31 for a count of INT32_MAX.
  Buffer empty;
  EXPECT_EQ(AppendByteBuffer(&empty.b, "a", INT32_MAX), Status::kNoMemory);
  EXPECT_EQ(empty.b.data, nullptr);
  EXPECT_EQ(empty.b.capacity, 0);
  EXPECT_EQ(ResetByteBuffer(&empty.b, INT32_MAX), Status::kNoMemory);
  EXPECT_EQ(empty.b.data, nullptr);

  // Growth to the next kilobyte above position + n.
  buf.b.position = INT32_MAX - 10;
  EXPECT_EQ(AppendByteBuffer(&buf.b, "abcdefghijklmnop", 16), Status::kNoMemory);
  EXPECT_EQ(buf.b.data, data);
  EXPECT_EQ(buf.b.capacity, 32);
  EXPECT_EQ(buf.b.length, 3);
  buf.b.position = 3;

  // Reset fails before clearing anything.
  EXPECT_EQ(ResetByteBuffer(&buf.b, INT32_MAX), Status::kNoMemory);
  EXPECT_EQ(buf.b.data, data);
  EXPECT_EQ(buf.b.capacity, 32);
  EXPECT_EQ(buf.b.length, 3);
  EXPECT_EQ(0, memcmp(buf.b.data, "abc", 3));
}

struct ResetCase {
  int32_t filled;  // bytes appended first (0: untouched empty buffer)
  int32_t n;
  int32_t capacity;
};

class ByteBufferResetTest : public ::testing::TestWithParam<ResetCase> {};

TEST_P(ByteBufferResetTest, SizesAndClears) {
  const ResetCase& c = GetParam();
  Buffer buf;
  std::vector<uint8_t> bytes(c.filled, 0xAB);
  if (c.filled > 0) {
    ASSERT_EQ(AppendByteBuffer(&buf.b, bytes.data(), c.filled), Status::kOk);
  }

  ASSERT_EQ(ResetByteBuffer(&buf.b, c.n), Status::kOk);
  EXPECT_EQ(buf.b.capacity, c.capacity);
  EXPECT_EQ(buf.b.length, 0);
  EXPECT_EQ(buf.b.position, 0);
  if (c.capacity == 0) {
    EXPECT_EQ(buf.b.data, nullptr);
  } else {
    ASSERT_NE(buf.b.data, nullptr);
    // The whole block reads zero, a grown one included.
    EXPECT_TRUE(AllZero(buf.b.data, 0, c.capacity));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ByteBufferResetTest,
                         ::testing::Values(ResetCase{40, 100, 128},  // 64 is too small
                                           ResetCase{40, 50, 64},    // 64 is enough
                                           ResetCase{40, 64, 96},    // capacity equal to n grows
                                           ResetCase{40, 0, 64}, ResetCase{40, -1, 64},
                                           ResetCase{0, 10, 32},  // first allocation, zeroed
                                           ResetCase{0, 0, 0}));

TEST(ByteBufferReadTest, GetByteAnswersBytesAsUnsignedThenMinusOne) {
  Buffer buf;
  const uint8_t bytes[] = {0x00, 0x7F, 0x80, 0xFF};
  ASSERT_EQ(AppendByteBuffer(&buf.b, bytes, 4), Status::kOk);
  EXPECT_EQ(GetByteBufferByte(&buf.b), -1);  // position equals length after appending
  RewindByteBuffer(&buf.b, 0);
  EXPECT_EQ(GetByteBufferByte(&buf.b), 0);
  EXPECT_EQ(GetByteBufferByte(&buf.b), 127);
  EXPECT_EQ(GetByteBufferByte(&buf.b), 128);
  EXPECT_EQ(GetByteBufferByte(&buf.b), 255);
  EXPECT_EQ(buf.b.position, 4);
  EXPECT_EQ(GetByteBufferByte(&buf.b), -1);

  // A cursor that its holder moved beyond the bytes is the end too.
  buf.b.position = 40;
  EXPECT_EQ(GetByteBufferByte(&buf.b), -1);
  EXPECT_EQ(buf.b.position, 40);
  ByteBufferTD empty{};
  EXPECT_EQ(GetByteBufferByte(&empty), -1);
}

TEST(ByteBufferOwnershipTest, SwapMovesAllocationsAndFreeEmpties) {
  Buffer a, b;
  ASSERT_EQ(AppendByteBuffer(&a.b, "first", 5), Status::kOk);
  ASSERT_EQ(AppendByteBuffer(&b.b, "second!", 7), Status::kOk);
  uint8_t* aData = a.b.data;
  EXPECT_EQ(SwapByteBuffers(&a.b, &b.b), &a.b);
  EXPECT_EQ(b.b.data, aData);
  EXPECT_EQ(a.b.length, 7);
  EXPECT_STREQ(reinterpret_cast<char*>(a.b.data), "second!");

  FreeByteBuffer(&a.b);
  EXPECT_EQ(a.b.data, nullptr);
  EXPECT_EQ(a.b.length | a.b.capacity | a.b.position, 0);
  FreeByteBuffer(&a.b);  // freeing an empty buffer is harmless
}

struct GrowCase {
  int32_t index;
  int32_t count;
  int32_t minGrowth;
  Status result;
  int32_t newCount;
};

class GrowArrayTest : public ::testing::TestWithParam<GrowCase> {};

TEST_P(GrowArrayTest, GrowsByTheLargerStepAndZeroesNewElements) {
  const GrowCase& c = GetParam();
  // Cases whose count is too large to allocate must fail before touching it.
  int32_t real = c.count <= 64 ? c.count : 1;
  void* array = calloc(real > 0 ? real : 1, sizeof(int32_t));
  ASSERT_NE(array, nullptr);
  for (int i = 0; i < real; ++i) static_cast<int32_t*>(array)[i] = i + 100;
  void* before = array;
  int32_t count = c.count;

  EXPECT_EQ(GrowArray(&array, c.index, &count, sizeof(int32_t), c.minGrowth), c.result);
  EXPECT_EQ(count, c.newCount);
  if (c.result != Status::kOk) {
    EXPECT_EQ(array, before);
  }
  if (c.result == Status::kOk) {
    EXPECT_GT(count, c.index);  // the element asked for fits
    const int32_t* values = static_cast<int32_t*>(array);
    for (int i = 0; i < real; ++i) EXPECT_EQ(values[i], i + 100);
    for (int i = real; i < count; ++i) EXPECT_EQ(values[i], 0) << i;
  }
  free(array);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrowArrayTest,
    ::testing::Values(GrowCase{3, 4, 10, Status::kOk, 4},           // index inside: nothing
                      GrowCase{4, 4, 10, Status::kOk, 14},          // minimum growth wins
                      GrowCase{30, 4, 10, Status::kOk, 31},         // the gap wins: element 30 fits
                      GrowCase{14, 4, 10, Status::kOk, 15},         // a gap one past the minimum growth
                      GrowCase{0, 0, 1, Status::kOk, 1},            // first element of an empty array
                      GrowCase{4, 4, INT32_MAX, Status::kNoMemory, 4},
                      GrowCase{INT32_MAX - 5, INT32_MAX - 5, 10, Status::kNoMemory, INT32_MAX - 5}));

TEST(GrowArrayFirstTest, NullArrayIsAllocated) {
  void* array = nullptr;
  int32_t count = 0;
  ASSERT_EQ(GrowArray(&array, 0, &count, 16, 10), Status::kOk);
  EXPECT_EQ(count, 10);
  ASSERT_NE(array, nullptr);
  EXPECT_TRUE(AllZero(static_cast<uint8_t*>(array), 0, 160));
  free(array);
}

TEST(ByteOrderTest, LittleEndianRoundTrip) {
  uint8_t bytes[4];
  PutUInt32LE(0x12345678u, bytes);
  EXPECT_EQ(bytes[0], 0x78);
  EXPECT_EQ(bytes[3], 0x12);
  EXPECT_EQ(GetUInt32LE(bytes), 0x12345678u);
  const uint8_t high[] = {0xFF, 0x00, 0x00, 0x80};
  EXPECT_EQ(GetUInt32LE(high), 0x800000FFu);
}

TEST(AllocZeroedTest, AllocatesZeroBytes) {
  void* p = nullptr;
  ASSERT_EQ(AllocZeroed(&p, 100), Status::kOk);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(AllZero(static_cast<uint8_t*>(p), 0, 100));
  free(p);
}

// A block that holds n bytes is reused and cleared; a smaller one grows.
TEST(ByteBufferZeroTest, ClearsNBytesInTheBlockThatHoldsThem) {
  ByteBufferTD b{};
  ASSERT_EQ(AppendByteBuffer(&b, "abcdefgh", 8), Status::kOk);
  uint8_t* const block = b.data;
  const int32_t capacity = b.capacity;
  ASSERT_EQ(ZeroByteBuffer(&b, 5), Status::kOk);
  EXPECT_EQ(b.data, block);
  EXPECT_EQ(b.capacity, capacity);
  EXPECT_EQ(b.length, 5);
  EXPECT_EQ(b.position, 5);
  EXPECT_EQ(std::vector<uint8_t>(b.data, b.data + 5), std::vector<uint8_t>(5, 0));

  ASSERT_EQ(ZeroByteBuffer(&b, capacity + 100), Status::kOk);
  EXPECT_GE(b.capacity, capacity + 100);
  EXPECT_EQ(b.length, capacity + 100);
  EXPECT_EQ(std::vector<uint8_t>(b.data, b.data + b.length), std::vector<uint8_t>(b.length, 0));

  ByteBufferTD empty{};
  ASSERT_EQ(ZeroByteBuffer(&empty, 0), Status::kOk);
  EXPECT_NE(empty.data, nullptr);
  EXPECT_EQ(empty.length, 0);
  EXPECT_EQ(ZeroByteBuffer(&empty, -1), Status::kNoMemory);
  FreeByteBuffer(&empty);
  FreeByteBuffer(&b);
}

TEST(ByteBufferOwnershipTest, OwnedBufferMovesItsBytesAndFreesThemOnce) {
  ByteBufferTD filled{};
  ASSERT_EQ(AppendByteBuffer(&filled, "abc", 3), Status::kOk);
  OwnedByteBuffer first(&filled);
  EXPECT_EQ(filled.data, nullptr);  // taken
  OwnedByteBuffer second(std::move(first));
  EXPECT_EQ(first->data, nullptr);
  ASSERT_EQ(second->length, 3);
  OwnedByteBuffer third;
  ASSERT_EQ(AppendByteBuffer(third.get(), "x", 1), Status::kOk);
  third = std::move(second);  // frees "x", takes "abc"
  EXPECT_EQ(std::string(reinterpret_cast<char*>(third->data), 3), "abc");
}

TEST(ByteBufferOwnershipTest, HandOverReplacesTheTargetsBytesAndEmptiesTheSource) {
  OwnedByteBuffer from;
  OwnedByteBuffer to;
  ASSERT_EQ(AppendByteBuffer(from.get(), "abcd", 4), Status::kOk);
  ASSERT_EQ(AppendByteBuffer(to.get(), "old", 3), Status::kOk);  // freed by the hand-over (the leak check sees it)
  from->position = 1;
  HandOverByteBuffer(from.get(), to.get());
  EXPECT_EQ(from->data, nullptr);
  EXPECT_EQ(from->length, 0);
  ASSERT_EQ(to->length, 4);
  EXPECT_EQ(to->position, 4);  // read to its end
  EXPECT_EQ(std::string(reinterpret_cast<char*>(to->data), 4), "abcd");
  HandOverByteBuffer(to.get(), to.get());  // onto itself: kept
  EXPECT_EQ(to->length, 4);
  to.Reset();
  EXPECT_EQ(to->data, nullptr);
  EXPECT_EQ(to->length, 0);
}
