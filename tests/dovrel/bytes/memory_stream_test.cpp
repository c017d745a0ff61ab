#include "bytes/memory_stream.h"
#include "object/tokenizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <dovrel/pdf_result.h>

namespace {

// Hint 1 gives 32-byte blocks, small enough to cross boundaries often.
constexpr uint32_t kSmallHint = 1;
constexpr int kSmallBlock = 32;

std::vector<char> Pattern(int n) {
  std::vector<char> bytes(n);
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<char>(i * 13 + 5);
  return bytes;
}

struct StreamCloser {
  void operator()(CMemoryStream* s) const { MemStreamClose(s); }
};
using StreamPtr = std::unique_ptr<CMemoryStream, StreamCloser>;

StreamPtr SmallStream(const std::vector<char>& bytes) {
  StreamPtr s(MemStreamOpen(kSmallHint));
  EXPECT_EQ(s->Buf()->BlockSize(), kSmallBlock);
  if (!bytes.empty()) {
    EXPECT_EQ(MemStreamWrite(bytes.data(), 1, static_cast<int32_t>(bytes.size()), s.get()),
              static_cast<int32_t>(bytes.size()));
  }
  return s;
}

}  // namespace

struct BlockSizeCase {
  uint32_t hint;
  int32_t blockSize;
};

class MemoryStreamBlockSizeTest : public ::testing::TestWithParam<BlockSizeCase> {};

TEST_P(MemoryStreamBlockSizeTest, FollowsTheHint) {
  EXPECT_EQ(MemStreamBlockSize(GetParam().hint), GetParam().blockSize);
  StreamPtr s(MemStreamOpen(GetParam().hint));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Buf()->BlockSize(), GetParam().blockSize);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryStreamBlockSizeTest,
                         ::testing::Values(BlockSizeCase{0, 8192}, BlockSizeCase{100, 128},
                                           BlockSizeCase{8160, 8192},
                                           BlockSizeCase{8192, 8224},   // one block
                                           BlockSizeCase{8193, 4128},   // two blocks
                                           BlockSizeCase{20000, 6688},  // three blocks
                                           BlockSizeCase{1, 32},
                                           BlockSizeCase{0xFFFFFFFFu, 8224}));

// Sizes around the block size: written in one call, read back in chunks that
// do not line up with the blocks.
class MemoryStreamRoundTripTest : public ::testing::TestWithParam<int> {};

TEST_P(MemoryStreamRoundTripTest, ReadsEverythingThenEndOfFile) {
  const int n = GetParam();
  std::vector<char> bytes = Pattern(n);
  StreamPtr s = SmallStream(bytes);
  EXPECT_EQ(MemStreamSize(s.get()), n);
  EXPECT_EQ(MemStreamTell(s.get()), 0);  // size keeps the read position

  std::vector<char> got;
  char chunk[7];
  int32_t r;
  while ((r = MemStreamRead(chunk, 1, sizeof chunk, s.get())) > 0)
    got.insert(got.end(), chunk, chunk + r);
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(s->eof());
  EXPECT_EQ(MemStreamRead(chunk, 1, 1, s.get()), 0);
  EXPECT_EQ(MemStreamError(s.get()), 0);  // the end is not an error
}

INSTANTIATE_TEST_SUITE_P(Sizes, MemoryStreamRoundTripTest,
                         ::testing::Values(1, kSmallBlock - 1, kSmallBlock, kSmallBlock + 1,
                                           2 * kSmallBlock, 3 * kSmallBlock + 5));

TEST(MemoryStreamPositionTest, TellAndGetAgreeByteByByte) {
  std::vector<char> bytes = Pattern(3 * kSmallBlock + 3);
  StreamPtr s = SmallStream(bytes);
  for (size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(s->tellg(), static_cast<std::streamoff>(i));
    ASSERT_EQ(s->get(), static_cast<unsigned char>(bytes[i])) << i;
  }
  EXPECT_EQ(s->tellg(), static_cast<std::streamoff>(bytes.size()));
  EXPECT_EQ(s->get(), std::char_traits<char>::eof());
}

TEST(MemoryStreamWriteTest, WritesBetweenReadsBecomeReadable) {
  std::vector<char> bytes = Pattern(100);
  StreamPtr s = SmallStream({});
  char out[100];
  // Read an empty stream first: that creates the first block for the reader.
  EXPECT_EQ(MemStreamRead(out, 1, 1, s.get()), 0);
  EXPECT_TRUE(s->eof());
  EXPECT_EQ(MemStreamWrite(bytes.data(), 1, 10, s.get()), 0);  // not while end-of-file is set
  s->clear();
  ASSERT_EQ(MemStreamWrite(bytes.data(), 1, 10, s.get()), 10);
  ASSERT_EQ(MemStreamRead(out, 1, 4, s.get()), 4);
  ASSERT_EQ(MemStreamWrite(bytes.data() + 10, 1, 90, s.get()), 90);  // crosses three blocks
  ASSERT_EQ(MemStreamRead(out + 4, 1, 96, s.get()), 96);
  EXPECT_EQ(0, memcmp(out, bytes.data(), 100));
}

TEST(MemoryStreamWriteTest, WriteAfterSeekAppendsAtTheEnd) {
  StreamPtr s = SmallStream({});
  ASSERT_EQ(MemStreamWrite("abc", 1, 3, s.get()), 3);
  EXPECT_EQ(MemStreamSeek(s.get(), 0, 0), 0);
  ASSERT_EQ(MemStreamWrite("def", 3, 1, s.get()), 3);
  EXPECT_EQ(MemStreamTell(s.get()), 0);
  char out[8] = {};
  EXPECT_EQ(MemStreamRead(out, 1, 6, s.get()), 6);
  EXPECT_STREQ(out, "abcdef");
  // The standard output positioning cannot move the write side away from the end.
  s->clear();
  EXPECT_EQ(s->tellp(), std::streampos(6));
  s->seekp(0);
  EXPECT_TRUE(s->fail());
}

TEST(MemoryStreamReadTest, AnswersBytesNotElements) {
  StreamPtr s = SmallStream(Pattern(40));
  ASSERT_EQ(MemStreamSeek(s.get(), 30, 0), 0);
  char out[12];
  EXPECT_EQ(MemStreamRead(out, 4, 3, s.get()), 10);
  EXPECT_TRUE(s->eof());
  // A byte count that does not fit 32 bits reads nothing.
  s->clear();
  ASSERT_EQ(MemStreamSeek(s.get(), 0, 0), 0);
  EXPECT_EQ(MemStreamRead(out, 0x10000, 0x10000, s.get()), 0);
  EXPECT_EQ(MemStreamRead(out, -1, 4, s.get()), 0);
  EXPECT_EQ(MemStreamTell(s.get()), 0);
}

// Each case starts from read position 10 in a stream of 100 bytes.
struct SeekCase {
  const char* name;
  int32_t offset;
  int32_t origin;
  int32_t result;
  bool refused;       // the stream's failed state is set
  int32_t position;   // read position afterwards (state cleared)
};

class MemoryStreamSeekTest : public ::testing::TestWithParam<SeekCase> {};

TEST_P(MemoryStreamSeekTest, MovesTheReadPositionOnly) {
  const SeekCase& c = GetParam();
  std::vector<char> bytes = Pattern(100);
  StreamPtr s = SmallStream(bytes);
  ASSERT_EQ(MemStreamSeek(s.get(), 10, 0), 0);

  EXPECT_EQ(MemStreamSeek(s.get(), c.offset, c.origin), c.result);
  EXPECT_EQ(s->fail(), c.refused);
  EXPECT_EQ(MemStreamTell(s.get()), c.refused ? -1 : c.position);
  s->clear();
  EXPECT_EQ(MemStreamTell(s.get()), c.position);
  char byte = 0;
  int32_t expect = c.position < 100 ? 1 : 0;
  ASSERT_EQ(MemStreamRead(&byte, 1, 1, s.get()), expect);
  if (expect == 1) {
    EXPECT_EQ(byte, bytes[c.position]);
  }
  s->clear();
  EXPECT_EQ(MemStreamSize(s.get()), 100);  // positioning never changes the data
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryStreamSeekTest,
    ::testing::Values(SeekCase{"Start", 0, 0, 0, false, 0},
                      SeekCase{"BlockBoundary", 32, 0, 0, false, 32},
                      SeekCase{"LastByte", -1, 2, 0, false, 99},
                      SeekCase{"EndFromStart", 100, 0, 0, false, 100},
                      SeekCase{"EndFromEnd", 0, 2, 0, false, 100},
                      SeekCase{"Forward", 25, 1, 0, false, 35},
                      SeekCase{"Backward", -10, 1, 0, false, 0},
                      SeekCase{"BeforeStart", -11, 1, 0, true, 10},
                      SeekCase{"PastEnd", 101, 0, 0, true, 10},
                      SeekCase{"PastEndFromEnd", 1, 2, 0, true, 10},
                      SeekCase{"UnknownOrigin", 0, 3, 1, false, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MemoryStreamStateTest, FailedStreamIgnoresPositioningUntilCleared) {
  std::vector<char> bytes = Pattern(50);
  StreamPtr s = SmallStream(bytes);
  char out[64];
  ASSERT_EQ(MemStreamRead(out, 1, 64, s.get()), 50);  // short read: end-of-file and failed
  EXPECT_TRUE(s->eof());
  EXPECT_TRUE(s->fail());
  EXPECT_EQ(MemStreamTell(s.get()), -1);
  EXPECT_EQ(MemStreamSize(s.get()), -1);
  EXPECT_EQ(MemStreamSeek(s.get(), 0, 0), 0);
  EXPECT_EQ(MemStreamRead(out, 1, 1, s.get()), 0);
  EXPECT_EQ(MemStreamWrite("x", 1, 1, s.get()), 0);
  EXPECT_EQ(MemStreamFlush(s.get()), 0);
  EXPECT_EQ(MemStreamError(s.get()), 0);

  s->clear();
  EXPECT_EQ(MemStreamTell(s.get()), 50);  // the ignored seek did not move it
  EXPECT_EQ(MemStreamSize(s.get()), 50);  // nor did the ignored write add a byte

  // Failed alone (a refused seek) also blocks reads.
  EXPECT_EQ(MemStreamSeek(s.get(), 51, 0), 0);
  EXPECT_EQ(MemStreamRead(out, 1, 1, s.get()), 0);
  EXPECT_FALSE(s->eof());
}

TEST(MemoryStreamUngetTest, StepsBackOverBlockStarts) {
  std::vector<char> bytes = Pattern(2 * kSmallBlock);  // two full blocks and an empty one
  StreamPtr s = SmallStream(bytes);
  const auto at = [&](int i) { return static_cast<unsigned char>(bytes[i]); };

  // Positioned at the start of the second block: the previous byte is in the first.
  s->seekg(kSmallBlock);
  s->unget();
  ASSERT_TRUE(s->good());
  EXPECT_EQ(s->tellg(), std::streampos(kSmallBlock - 1));
  EXPECT_EQ(s->get(), at(kSmallBlock - 1));
  EXPECT_EQ(s->get(), at(kSmallBlock));

  // Relative positioning by -1 at a block start (how the tokenizer steps back).
  s->seekg(kSmallBlock);
  s->seekg(-1, std::ios_base::cur);
  EXPECT_EQ(s->get(), at(kSmallBlock - 1));

  // A putback never writes: the byte already there is read again.
  s->seekg(kSmallBlock);
  s->putback('!');
  ASSERT_TRUE(s->good());
  EXPECT_EQ(s->get(), at(kSmallBlock - 1));

  // At the end of the data, after reading into the empty last block.
  s->seekg(0);
  char sink[2 * kSmallBlock];
  s->read(sink, sizeof sink);
  EXPECT_EQ(s->get(), std::char_traits<char>::eof());
  s->clear();
  s->unget();
  ASSERT_TRUE(s->good());
  EXPECT_EQ(s->get(), at(2 * kSmallBlock - 1));

  // Nothing before the first byte.
  s->seekg(0);
  s->unget();
  EXPECT_TRUE(s->bad());
}

namespace {

int g_blocksLeft = 0;

void* LimitedAllocator(size_t size) {
  if (g_blocksLeft <= 0) return nullptr;
  --g_blocksLeft;
  return malloc(size);
}

// Lets each test allow a fixed number of block allocations.
class MemoryStreamExhaustionTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetMemStreamBlockAllocator(LimitedAllocator); }
  void TearDown() override { SetMemStreamBlockAllocator(previous_); }
  MemStreamBlockAllocator previous_ = nullptr;
};

}  // namespace

TEST_F(MemoryStreamExhaustionTest, WriteThatCannotGrowMakesTheStreamBad) {
  g_blocksLeft = 2;
  StreamPtr s(MemStreamOpen(kSmallHint));
  std::vector<char> bytes = Pattern(100);
  // Two blocks hold 2 x 32 - 1 bytes before a third is needed.
  EXPECT_EQ(MemStreamWrite(bytes.data(), 1, 100, s.get()), 2 * kSmallBlock - 1);
  EXPECT_EQ(MemStreamError(s.get()), 1);
  EXPECT_EQ(MemStreamWrite(bytes.data(), 1, 1, s.get()), 0);
  EXPECT_EQ(MemStreamTell(s.get()), -1);
  EXPECT_EQ(MemStreamFlush(s.get()), 0);
}

TEST_F(MemoryStreamExhaustionTest, FirstBlockFailureOnEveryPath) {
  g_blocksLeft = 0;
  char byte = 0;
  StreamPtr writer(MemStreamOpen(0));
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(MemStreamWrite("a", 1, 1, writer.get()), 0);
  EXPECT_EQ(MemStreamError(writer.get()), 1);

  StreamPtr reader(MemStreamOpen(0));
  EXPECT_EQ(MemStreamRead(&byte, 1, 1, reader.get()), 0);
  EXPECT_EQ(MemStreamError(reader.get()), 1);

  StreamPtr seeker(MemStreamOpen(0));
  EXPECT_EQ(MemStreamSeek(seeker.get(), 0, 0), 0);
  EXPECT_EQ(MemStreamError(seeker.get()), 1);
}

TEST(MemoryFileTest, UntypedHandleFormsWorkTheSameStream) {
  void* f = MemFileOpen();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(static_cast<CMemoryStream*>(f)->Buf()->BlockSize(), 8192);
  std::vector<char> bytes = Pattern(9000);
  EXPECT_EQ(MemFileWrite(bytes.data(), 9, 1000, f), 9000);
  EXPECT_EQ(MemFileFlush(f), 0);
  EXPECT_EQ(MemFileError(f), 0);
  EXPECT_EQ(MemFileTell(f), 0);
  EXPECT_EQ(MemFileSeek(f, -8, 2), 0);
  EXPECT_EQ(MemFileSeek(f, 0, 7), 1);
  EXPECT_EQ(MemFileTell(f), 8992);
  char tail[16];
  EXPECT_EQ(MemFileRead(tail, 1, 16, f), 8);
  EXPECT_EQ(0, memcmp(tail, bytes.data() + 8992, 8));
  EXPECT_EQ(MemFileClose(f), 0);
  EXPECT_EQ(MemFileClose(nullptr), 0);
}

// The tokenizer reads a memory stream through std::istream; its one-byte
// look-ahead is given back by relative positioning, here at block starts.
TEST(MemoryStreamTokenizerTest, TokensStraddleBlocks) {
  std::string text;
  const auto at = [&](size_t offset, const char* chunk) {
    ASSERT_LE(text.size(), offset);
    text.append(offset - text.size(), ' ');
    text += chunk;
  };
  at(0, "<</Type/Page");
  at(27, "/LongName");  // 27..35, across the first boundary
  at(61, "abc/Key");    // the '/' that ends "abc" is the first byte of block 2
  at(95, "<<");         // one token split over blocks 2 and 3
  at(100, "1 2 R>>");
  at(127, "[(");        // the '(' looked at after "[" starts block 4
  at(129, "x)]");
  at(153, "endobj ");   // the data ends exactly at a block boundary
  ASSERT_EQ(text.size(), 5u * kSmallBlock);
  StreamPtr s = SmallStream(std::vector<char>(text.begin(), text.end()));
  std::istream* in = s.get();

  const std::vector<std::string> expected = {"<<", "Type", "Page", "LongName", "abc", "Key",
                                             "<<", "1",    "2",    "R",        ">>",  "[",
                                             "(",  "x",    ")",    "]",        "endobj"};
  std::string token;
  for (const std::string& want : expected) {
    ASSERT_EQ(ReadStreamToken(in, token), Status::kOk) << "before " << want;
    EXPECT_EQ(token, want);
    if (want == "abc" || want == "[") {
      EXPECT_EQ(TellStream(in), want == "abc" ? 64 : 128);  // the look-ahead was given back
    }
  }
  EXPECT_EQ(ReadStreamToken(in, token), Status::kRead);

  // Stepping back from a block start lands on the last byte of the block before.
  SeekStream(in, 2 * kSmallBlock, 0);
  ASSERT_EQ(UnreadStreamChar(in), Status::kOk);
  EXPECT_EQ(TellStream(in), 2 * kSmallBlock - 1);
  char c = 0;
  ASSERT_EQ(ReadStreamChar(in, &c), Status::kOk);
  EXPECT_EQ(c, 'c');
  ASSERT_EQ(ReadStreamToken(in, token), Status::kOk);
  EXPECT_EQ(token, "Key");
}
