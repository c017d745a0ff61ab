/*
 * Checks tokenizers, stream primitives, delimited-block readers, name decoding and text/number
 * helpers, mostly through tables of input and expected result. Stream tokenizers go through a
 * parameterized fixture that puts the same text behind a string, memory or file stream and
 * collects tokens until a read fails; buffer tokenizers are driven by a position that must advance
 * to an end offset. Several checks also look at what is left over, the rest of the stream or the
 * final position, because later reads continue from there. Decimal conversion is compared bit for
 * bit with std::from_chars.
 */
#include "object/tokenizer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <dovrel/pdf_result.h>

#include "bytes/memory_stream.h"

namespace {

using namespace std::string_literals;

// Marks the read that failed in a token sequence.
const std::string kFail = "<FAIL>";

using StreamTokenizer = Status (*)(std::istream*, std::string&);

// Tokens until the first failed read (recorded as kFail), at most `limit`.
std::vector<std::string> Tokenize(StreamTokenizer read, std::istream* in, size_t limit = 32) {
  std::vector<std::string> tokens;
  std::string token;
  // The limit stops a tokenizer that never fails. A run that hits it carries no kFail entry, so it
  // cannot match an expected list that ends in one.
  while (tokens.size() < limit) {
    // Text gathered by a failed read is not recorded: "/Type/Page" without a trailing delimiter
    // yields "Type" and kFail, with no "Page".
    if (!Ok(read(in, token))) {
      EXPECT_EQ(read(in, token), Status::kRead);  // stays failed
      tokens.push_back(kFail);
      break;
    }
    tokens.push_back(token);
  }
  return tokens;
}

// The rest of the stream from the current position.
std::string Rest(std::istream& in) {
  std::string rest;
  char c;
  while (in.get(c)) rest.push_back(c);
  return rest;
}

// A memory stream holding `text`, read from its start.
std::unique_ptr<CMemoryStream> MemoryStreamWith(const std::string& text) {
  std::unique_ptr<CMemoryStream> stream(MemStreamOpen(0));
  EXPECT_NE(stream, nullptr);
  EXPECT_EQ(MemStreamWrite(text.data(), 1, static_cast<int32_t>(text.size()), stream.get()),
            static_cast<int32_t>(text.size()));
  // Origin 0 counts from the start, so the first read returns the first byte written.
  SeekStream(stream.get(), 0, 0);
  return stream;
}

// Shared by the stream and buffer tests. Stream expectations end with kFail, while buffer
// expectations do not, since the buffer tokenizers return no status and their loop ends by
// position.
struct TokenCase {
  std::string input;
  std::vector<std::string> expected;
};

}  // namespace

// ---------------------------------------------------------------------------
// Stream tokenizer, over both stream kinds the readers meet.

enum class StreamKind { String, Memory, File };

// Each TEST_P on this fixture runs once per StreamKind, so one expected table has to hold for
// three different stream buffers.
class StreamTokenTest : public ::testing::TestWithParam<StreamKind> {
 protected:
  // Builds a fresh stream of the kind chosen by the test parameter and returns the tokens by
  // value, so nothing refers to the stream once it is destroyed.
  std::vector<std::string> Run(StreamTokenizer read, const std::string& text, size_t limit = 32) {
    switch (GetParam()) {
      case StreamKind::String: {
        std::istringstream in(text);
        return Tokenize(read, &in, limit);
      }
      case StreamKind::Memory: {
        auto in = MemoryStreamWith(text);
        return Tokenize(read, in.get(), limit);
      }
      case StreamKind::File: {
        // Tests run as parallel processes: every input file has its own name.
        static int serial = 0;
        // The process id separates parallel test processes, and the serial number separates
        // successive calls within one process.
        const std::string path = ::testing::TempDir() + "tokenizer_test_input_" +
                                 std::to_string(getpid()) + "_" + std::to_string(++serial) + ".bin";
        {
          // The inner scope destroys the writer before the reader opens the path. Without that,
          // buffered bytes might not have reached the file yet.
          std::ofstream out(path, std::ios::binary | std::ios::trunc);
          out << text;
        }
        std::ifstream in(path, std::ios::binary);
        auto tokens = Tokenize(read, &in, limit);
        // The tokens are already held in memory here, so the file can be closed and deleted before
        // returning.
        in.close();
        std::remove(path.c_str());
        return tokens;
      }
    }
    // Reached just for a value outside the enumerators; the three cases return on their own.
    return {};
  }
};

TEST_P(StreamTokenTest, ReadStreamTokenCases) {
  // This tokenizer strips the leading '/' from names and skips comments. Brackets, braces and
  // parentheses stand alone, but a doubled '<' or '>' forms one token. In "<(a " the byte after
  // '<' is '(', so it has to be stepped back and returned as the next token.
  const std::vector<TokenCase> cases = {
      {"/Type/Page ", {"Type", "Page", kFail}},
      {"/Type/Page", {"Type", kFail}},  // a token that ends with the stream is a failure
      {"<< ", {"<<", kFail}},
      {"<(a ", {"<", "(", "a", kFail}},
      {"((a ", {"(", "(", "a", kFail}},
      {">>> ", {">>", ">", kFail}},
      {"[1 2]{x} ", {"[", "1", "2", "]", "{", "x", "}", kFail}},
      {"12 0 R\n", {"12", "0", "R", kFail}},
      {"12 0 R", {"12", "0", kFail}},
      {"% comment\n5 ", {"5", kFail}},
      {"% a/b\n5 ", {"b", "5", kFail}},  // '/' ends a comment
      {"abc%def \n7 ", {"abc", "7", kFail}},
      {"abc%def ", {"abc", kFail}},
      {"/A(x) ", {"A", "(", "x", ")", kFail}},
      {"a\fb\tc\rd ", {"a\fb", "c", "d", kFail}},  // form feed is not whitespace
      {"\0ab c "s, {"\0ab"s, "c", kFail}},          // a leading NUL starts a token
      {"ab\0cd "s, {"ab", "cd", kFail}},            // NUL ends a token
      {"", {kFail}},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(Run(ReadStreamToken, c.input), c.expected) << "input: " << c.input;
  }
}

TEST_P(StreamTokenTest, ReadRawTokenCases) {
  // Unlike ReadStreamToken, the slash stays on the token and '%' is ordinary. A token is cut at
  // 255 bytes and the remainder becomes the next one: 300 'q' give 255 and 45. Exactly 255
  // followed by a space must not produce an empty token in between.
  const std::vector<TokenCase> cases = {
      {"/Type/Page ", {"/Type", "/Page", kFail}},
      {"<</A 1>> ", {"<<", "/A", "1", ">>", kFail}},
      {"%x\0y z "s, {"%x\0y"s, "z", kFail}},  // no comments, NUL ordinary
      {"a[b ", {"a", "[", "b", kFail}},
      {std::string(300, 'q') + " ", {std::string(255, 'q'), std::string(45, 'q'), kFail}},
      {std::string(255, 'q') + " x ", {std::string(255, 'q'), "x", kFail}},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(Run(ReadRawToken, c.input), c.expected) << "input: " << c.input.substr(0, 20);
  }
}

TEST_P(StreamTokenTest, LookAheadAcrossBufferBoundaries) {
  // Every token ends at a delimiter that is stepped back, many times over
  // the read buffers of every stream kind.
  std::string text;
  // The loop adds four tokens per number, so 6000 rounds give 24000 tokens from about 80 KB of
  // text, plus the final kFail.
  std::vector<std::string> expected;
  for (int i = 0; i < 6000; ++i) {
    const std::string number = std::to_string(i);
    text += "/N" + number + "<<" + number + ">>";
    expected.insert(expected.end(), {"N" + number, "<<", number, ">>"});
  }
  // The trailing space keeps the last token from ending together with the stream.
  text += " ";
  expected.push_back(kFail);
  // The default limit of 32 would cut this run short. One above the expected count still leaves
  // room for a surplus token to show up as a mismatch.
  EXPECT_EQ(Run(ReadStreamToken, text, expected.size() + 1), expected);
}

// TEST_P bodies run just for the values listed here, so a new StreamKind has to be added to this
// list as well as to the switch in Run.
INSTANTIATE_TEST_SUITE_P(Streams, StreamTokenTest,
                         ::testing::Values(StreamKind::String, StreamKind::Memory, StreamKind::File));

TEST(TokenizerTest, TokenStringIsReusedAndEmptied) {
  std::istringstream in("LongTokenNumberOne x ");
  // The old content must be gone after the first read, which shows that the tokenizer clears the
  // string before filling it.
  std::string token = "junk";
  ASSERT_EQ(ReadStreamToken(&in, token), Status::kOk);
  EXPECT_EQ(token, "LongTokenNumberOne");
  const char* storage = token.data();
  ASSERT_EQ(ReadStreamToken(&in, token), Status::kOk);
  EXPECT_EQ(token, "x");
  // An unchanged data pointer shows that the shorter second token was written into the existing
  // buffer instead of a newly assigned string.
  EXPECT_EQ(token.data(), storage);
}

TEST(TokenizerTest, ReadUntilChar) {
  // Leading white space and the slash are skipped, the inner space is kept, and the ';' is
  // consumed without being stored, so the stream continues at "rest".
  std::istringstream in(" /abc def;rest");
  std::string text = "old";
  ReadUntilChar(&in, text, ';');
  EXPECT_EQ(text, "abc def");
  EXPECT_EQ(Rest(in), "rest");

  // With no terminator the end of the stream closes the text, and what was read up to there is
  // kept.
  std::istringstream unterminated("  xyz");
  ReadUntilChar(&unterminated, text, ')');
  EXPECT_EQ(text, "xyz");
}

// ---------------------------------------------------------------------------
// Stream primitives.

TEST(StreamPrimitivesTest, ReadUnreadAndEnd) {
  std::istringstream in("ab");
  char c = 'x';
  ASSERT_EQ(ReadStreamChar(&in, &c), Status::kOk);
  EXPECT_EQ(c, 'a');
  ASSERT_EQ(UnreadStreamChar(&in), Status::kOk);
  ASSERT_EQ(ReadStreamChar(&in, &c), Status::kOk);
  EXPECT_EQ(c, 'a');
  ASSERT_EQ(ReadStreamChar(&in, &c), Status::kOk);
  EXPECT_EQ(c, 'b');
  // A value other than 0 is set first, so the check below proves that the failed read itself
  // writes 0.
  c = 'x';
  EXPECT_EQ(ReadStreamChar(&in, &c), Status::kRead);
  EXPECT_EQ(c, 0);
  EXPECT_EQ(UnreadStreamChar(&in), Status::kRead);  // a failed stream does not move
  // After the failed read the position is reported as -1, so a caller has to take the position
  // before reading past the end, or seek first.
  EXPECT_EQ(TellStream(&in), -1);
}

TEST(StreamPrimitivesTest, SeekClearsStateAndIgnoresRefusedPositions) {
  std::istringstream in("0123456789");
  char c;
  // Reading at the end puts the stream into a failed state. The seek that follows must clear it,
  // or the position would read as -1.
  in.seekg(0, std::ios::end);
  ASSERT_EQ(ReadStreamChar(&in, &c), Status::kRead);
  SeekStream(&in, 4, 0);
  EXPECT_EQ(TellStream(&in), 4);
  // Origins 0, 1 and 2 count from the start, the current position and the end: 4, then 4 + 2 = 6,
  // then 10 - 3 = 7 in this ten-byte stream.
  SeekStream(&in, 2, 1);
  EXPECT_EQ(TellStream(&in), 6);
  SeekStream(&in, -3, 2);
  EXPECT_EQ(TellStream(&in), 7);
  SeekStream(&in, -50, 0);  // refused: stays
  EXPECT_EQ(TellStream(&in), 7);
  SeekStream(&in, 1, 9);  // unknown origin: nothing moves
  EXPECT_EQ(TellStream(&in), 7);
  // The refused seeks must leave the stream usable as well as unmoved.
  EXPECT_TRUE(in.good());
}

TEST(StreamPrimitivesTest, ReadStreamBlock) {
  std::istringstream in("abcdef");
  // Zero filling supplies the terminator that EXPECT_STREQ needs, as the block read stores bare
  // bytes.
  char block[8] = {};
  // The byte count is the product of the two numbers, 2 * 2 = 4. At most "ef" remains afterwards,
  // which makes the later request for 5 bytes a short read.
  EXPECT_EQ(ReadStreamBlock(block, 2, 2, &in), Status::kOk);
  EXPECT_STREQ(block, "abcd");
  EXPECT_EQ(ReadStreamBlock(block, 1, -1, &in), Status::kRead);
  // A count of zero succeeds without needing data, whereas the negative count before it is
  // refused.
  EXPECT_EQ(ReadStreamBlock(block, 1, 0, &in), Status::kOk);
  EXPECT_EQ(ReadStreamBlock(block, 1, 5, &in), Status::kRead);  // short read
}

// ---------------------------------------------------------------------------
// In-memory tokenizers.

namespace {

using BufferTokenizer = void (*)(const uint8_t*, int32_t*, int32_t, std::string&);

// Repeats a buffer tokenizer over the first `end` bytes of the text. If `positions` is given, it
// receives the offset after each token, which shows how much was consumed.
std::vector<std::string> TokenizeBuffer(BufferTokenizer read, const std::string& text, int32_t end,
                                        std::vector<int32_t>* positions = nullptr) {
  std::vector<std::string> tokens;
  int32_t pos = 0;
  std::string token;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  // These tokenizers report no failure, so reaching the end offset finishes the loop. The cap of
  // 32 tokens stops it if the position ever fails to advance.
  while (pos < end && tokens.size() < 32) {
    read(bytes, &pos, end, token);
    tokens.push_back(token);
    if (positions) positions->push_back(pos);
  }
  return tokens;
}

}  // namespace

TEST(BufferTokenTest, ReadBufferTokenCases) {
  struct Case {
    std::string input;
    int32_t end;
    std::vector<std::string> expected;
    std::vector<int32_t> positions;
  };
  // White space that ends a token is consumed with it, but a delimiter is left for the next call.
  // In "<</A[1 2]>>%x" the '1' is at index 5 and the space at 6, so the position becomes 7; "A"
  // stops at 4, right on the '['. A buffer of nothing but blanks gives one empty token with the
  // position at the end. '%' starts no comment here.
  const std::vector<Case> cases = {
      {"  /Name", 7, {"Name"}, {7}},
      {"   ", 3, {""}, {3}},
      {"<</A[1 2]>>%x", 13, {"<<", "A", "[", "1", "2", "]", ">>", "%x"}, {2, 4, 5, 7, 8, 9, 11, 13}},
      {"abcdef", 3, {"abc"}, {3}},  // the end position cuts the token
      {"<<", 1, {"<"}, {1}},        // no look-ahead past the end
      {"a\0b c"s, 5, {"a\0b"s, "c"}, {4, 5}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> positions;
    EXPECT_EQ(TokenizeBuffer(ReadBufferToken, c.input, c.end, &positions), c.expected) << c.input;
    EXPECT_EQ(positions, c.positions) << c.input;
  }
}

TEST(BufferTokenTest, ReadBufferTokenEscapedCases) {
  // The slash is kept here, and a delimiter after an odd number of backslashes belongs to the
  // token. Backslashes are not removed: 'a', backslash, LF, 'b' loses the LF alone and becomes
  // "a\b".
  const std::vector<TokenCase> cases = {
      {"ab\\(c)", {"ab\\(c", ")"}},
      {"x{", {"x", "{"}},
      {"/Name/Other", {"/Name", "/Other"}},
      {"a\\\nb c", {"a\\b", "c"}},      // escaped line end dropped inside a token
      {"a\\\\(b", {"a\\\\", "(", "b"}},  // even backslashes: a real parenthesis
      {"(x) <<y>>", {"(", "x", ")", "<<", "y", ">>"}},
      {"a\nb", {"a", "b"}},
      {"[a\\]b]", {"[", "a\\]b", "]"}},
  };
  for (const TokenCase& c : cases) {
    EXPECT_EQ(TokenizeBuffer(ReadBufferTokenEscaped, c.input, static_cast<int32_t>(c.input.size())),
              c.expected)
        << c.input;
  }
}

TEST(BufferTokenTest, OutOfRangePositionsGiveEmptyTokens) {
  const uint8_t bytes[] = {'a', 'b'};
  std::string token = "x";
  // With an end of 2 these starts lie before the buffer, exactly at its end and beyond it. The
  // token is emptied and the position keeps its value, so a loop waiting for the position to
  // change would not finish.
  for (int32_t start : {-5, 2, 7}) {
    int32_t pos = start;
    ReadBufferToken(bytes, &pos, 2, token);
    EXPECT_EQ(token, "");
    EXPECT_EQ(pos, start);
    ReadBufferTokenEscaped(bytes, &pos, 2, token);
    EXPECT_EQ(token, "");
    EXPECT_EQ(pos, start);
  }
}

TEST(BufferTokenTest, IsEscapedAt) {
  // The result depends on the run of backslashes directly before the index: an odd count means
  // escaped, an even count means the backslashes pair up among themselves. The parentheses sit at
  // indexes 2, 6 and 11, after one, two and three backslashes.
  const std::string text = "a\\(b\\\\(c\\\\\\(";
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  EXPECT_EQ(IsEscapedAt(bytes, 0), 0);
  EXPECT_EQ(IsEscapedAt(bytes, 2), 1);   // one backslash
  EXPECT_EQ(IsEscapedAt(bytes, 6), 0);   // two
  EXPECT_EQ(IsEscapedAt(bytes, 11), 1);  // three
  const uint8_t leading[] = {'\\', '('};
  EXPECT_EQ(IsEscapedAt(leading, 1), 1);  // counted back to the first byte
}

TEST(BufferTokenTest, FindKeywordInBuffer) {
  struct Case {
    std::string input;
    const char* keyword;
    int found;
    int32_t position;
  };
  // The reported position lies behind the keyword and the white space that ended it: in "(ET) Tj
  // ET", Tj occupies 5 and 6 and the result is 8. When the keyword is missing, the position ends
  // up at the end of the input, 9 for "BT (x) Tj".
  const std::vector<Case> cases = {
      {"(ET) Tj ET", "ET", 1, 10},  // the ET inside the string does not count
      {"(ET) Tj ET", "Tj", 1, 8},
      {"(a\\) ET) ET x", "ET", 1, 12},  // an escaped ')' does not close the string
      {"BT (x) Tj", "ET", 0, 9},
      {"q ET Q", "ET", 1, 5},
      {"/ID 5 /W 4 ID xy", "ID", 1, 14},  // a name is no keyword
      {"/W /ID ID xy", "ID", 1, 10},
      {"/CS [/I /G 1 (a ID b)] ID xy", "ID", 1, 26},  // nor the bytes of a string
      {"/ID", "ID", 0, 3},
  };
  for (const Case& c : cases) {
    int32_t pos = 0;
    // Neither valid answer is -1, so a call that leaves the flag unset fails the comparison.
    int found = -1;
    FindKeywordInBuffer(reinterpret_cast<const uint8_t*>(c.input.data()), &pos,
                        static_cast<int32_t>(c.input.size()), c.keyword, &found);
    EXPECT_EQ(found, c.found) << c.input << " / " << c.keyword;
    EXPECT_EQ(pos, c.position) << c.input << " / " << c.keyword;
  }
}

// ---------------------------------------------------------------------------
// Delimited blocks.

namespace {

enum class Block { Balanced, Literal, Encrypted };

// One row for ReadBlock. `n` is compared for the literal readers alone, and `body` and `rest` are
// compared just when `result` is 0.
struct BlockCase {
  Block reader;
  char open, close;
  std::string input;
  int result;
  std::string body;
  int32_t n;  // expected length for the literal readers
  std::string rest;
};

// Gives the three readers one signature and turns their Status into the integer result. `n` is
// left untouched for Balanced, which has no length parameter.
int ReadBlock(Block reader, std::istream* in, char open, char close, std::string& body, int32_t* n) {
  switch (reader) {
    case Block::Balanced: return ToPdfResult(ReadBalancedBlock(in, open, close, body));
    case Block::Literal: return ToPdfResult(ReadLiteralStringBody(in, open, close, body, n));
    case Block::Encrypted: return ToPdfResult(ReadLiteralStringBodyEncrypted(in, open, close, body, n));
  }
  return -1;
}

}  // namespace

// The opening delimiter is not part of the inputs: these readers start just behind it, at nesting
// depth one. That is why "a(b)c) rest" ends at the second ')'.
TEST(DelimitedBlockTest, Cases) {
  // Backslashes are treated differently by each reader. Balanced removes one before a delimiter
  // but keeps a pair. Literal decodes escapes, so "ab", backslash, CR, LF, "cd" becomes "ab", LF,
  // "cd" with length 5. Encrypted keeps the same input as it is, with length 7. If the closing
  // delimiter comes first, the body holds that delimiter, and Literal reports length 0, so `n` and
  // not the body size tells that the string is empty.
  const std::vector<BlockCase> cases = {
      // Nested pairs stay in the body; the balancing delimiter ends the block.
      {Block::Balanced, '(', ')', "a(b)c) rest", 0, "a(b)c", 0, " rest"},
      {Block::Balanced, '(', ')', "Report (draft (2)) v2) x", 0, "Report (draft (2)) v2", 0, " x"},
      {Block::Balanced, '[', ']', "1 [2] 3] x", 0, "1 [2] 3", 0, " x"},
      {Block::Balanced, '(', ')', "a\\)b) ", 0, "a)b", 0, " "},
      {Block::Balanced, '(', ')', "a\\\\) ", 0, "a\\\\", 0, " "},
      {Block::Balanced, '(', ')', ") ", 0, ")", 0, " "},
      {Block::Balanced, '(', ')', "a\\(b) ", 0, "a(b", 0, " "},
      {Block::Balanced, '(', ')', "x\\\r\ny) ", 0, "x\\\r\ny", 0, " "},  // backslash + CR kept
      {Block::Balanced, '<', '>', "4142> x", 0, "4142", 0, " x"},
      {Block::Balanced, '(', ')', "abc", PDF_ERR_READ, "", 0, ""},
      {Block::Literal, '(', ')', "a(b)c) ", 0, "a(b)c", 5, " "},
      {Block::Literal, '(', ')', ") ", 0, ")", 0, " "},
      {Block::Literal, '(', ')', "plain) ", 0, "plain", 5, " "},
      {Block::Literal, '(', ')', "ab\\\r\ncd)", 0, "ab\ncd", 5, ""},
      {Block::Literal, '(', ')', "a\\)b) ", 0, "a)b", 3, " "},
      {Block::Encrypted, '(', ')', "ab\\\r\ncd)", 0, "ab\\\r\ncd", 7, ""},
      {Block::Encrypted, '(', ')', "a\\)b\\(c) ", 0, "a\\)b\\(c", 7, " "},
      {Block::Encrypted, '(', ')', "a\\\\) ", 0, "a\\\\", 3, " "},
  };
  for (const BlockCase& c : cases) {
    std::istringstream in(c.input);
    // Old content must be replaced, not appended to.
    std::string body = "stale";
    int32_t n = 0;
    const int result = ReadBlock(c.reader, &in, c.open, c.close, body, &n);
    EXPECT_EQ(result, c.result) << c.input;
    if (result != 0) continue;
    EXPECT_EQ(body, c.body) << c.input;
    if (c.reader != Block::Balanced) {
      EXPECT_EQ(n, c.n) << c.input;
    }
    // Checks that the closing delimiter was consumed and that nothing behind it was.
    EXPECT_EQ(Rest(in), c.rest) << c.input;
  }
}

TEST(DelimitedBlockTest, LimitsLeaveTheRestInTheStream) {
  std::string hex;
  for (int i = 0; i < 2000; ++i) hex.push_back("0123456789ABCDEF"[i % 16]);
  {
    std::istringstream in(hex + ">");
    std::string body;
    ASSERT_EQ(ReadBalancedBlock(&in, '<', '>', body), Status::kOk);
    // The block is cut at 1023 bytes, yet the status is still kOk, so success does not prove that
    // the closing delimiter was reached. The other 977 digits and the '>' stay in the stream.
    EXPECT_EQ(body, hex.substr(0, 1023));
    EXPECT_EQ(Rest(in), hex.substr(1023) + ">");
  }
  const std::string longText(70000, 'z');
  struct Case {
    Block reader;
    int32_t n;
    size_t expected;
  };
  // On entry `n` acts as a size request that can raise the limit but not lower it: 0 and 100 both
  // give 65534 bytes, while 68000 gives 67999, one less than requested. On return it holds the
  // actual length.
  for (const Case& c : {Case{Block::Literal, 0, 65534}, Case{Block::Encrypted, 100, 65534},
                        Case{Block::Literal, 68000, 67999}}) {
    std::istringstream in(longText + ")");
    std::string body;
    int32_t n = c.n;
    ASSERT_EQ(ReadBlock(c.reader, &in, '(', ')', body, &n), 0);
    EXPECT_EQ(body.size(), c.expected);
    EXPECT_EQ(n, static_cast<int32_t>(c.expected));
  }
}

TEST(DelimitedBlockTest, WorksOnMemoryStream) {
  auto in = MemoryStreamWith("a(b)c) rest");
  std::string body;
  ASSERT_EQ(ReadBalancedBlock(in.get(), '(', ')', body), Status::kOk);
  EXPECT_EQ(body, "a(b)c");
  EXPECT_EQ(Rest(*in), " rest");
}

TEST(DelimitedBlockTest, ElementReadFromItsOpeningDelimiter) {
  // Here the opening delimiter is still in the stream, unlike for ReadBalancedBlock, and both
  // outer delimiters become part of the result.
  std::istringstream in("(a(b)c) rest");
  std::string body;
  ASSERT_EQ(ReadDelimitedElement(&in, '(', ')', body), Status::kOk);
  EXPECT_EQ(body, "(a(b)c)");
  EXPECT_EQ(Rest(in), " rest");
}

// ---------------------------------------------------------------------------
// Name escapes.

TEST(NameEscapeTest, Cases) {
  // Two hex digits after '#' form one byte: "#41#42" gives 0x41 and 0x42, "AB". With a missing
  // second digit, "#5" becomes 0x50, 'P'. If the first character is no hex digit, just the '#'
  // disappears and scanning goes on, so "A#zB" gives "AzB". A name that reaches 256 bytes before a
  // ',' or '_' is cut there, and a suffix behind that point is lost too.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Arial#2CBold", "Arial,Bold"},
      {"MS#20Mincho", "MS Mincho"},
      {"MS#20Gothic,Bold#20X", "MS Gothic,Bold#20X"},  // decoding stops at ','
      {"Font_#41", "Font_#41"},                        // ... and at '_'
      {"A#zB", "AzB"},
      {"#41#42", "AB"},
      {"Ab#5", "AbP"},   // a missing second digit counts as 0
      {"A#4zQ", "ACQ"},  // the second character is taken as it comes
      {"A#00B", "A"},    // a decoded NUL cuts the name
      {"A#", "A"},
      {"A##41", "A#41"},  // '#' marks '#', which is not a digit
      {"", ""},
      {std::string(300, 'x'), std::string(256, 'x')},
      {std::string(256, 'x') + ",Bold", std::string(256, 'x')},
  };
  for (const auto& [input, expected] : cases) {
    std::string name = input;
    DecodeNameEscapes(name);
    EXPECT_EQ(name, expected) << input.substr(0, 40);
  }
}

TEST(NameEscapeTest, LongSuffixIsCutToTheWorkArea) {
  const std::string suffix = "," + std::string(3000, 's');
  std::string name = "#41B" + suffix;
  DecodeNameEscapes(name);
  ASSERT_EQ(name.size(), 1023u);
  // The cut applies to the decoded name as a whole: "AB" takes 2 of the 1023 bytes, which leaves
  // 1021 for the comma and 1020 of the 's' characters.
  EXPECT_EQ(name, "AB" + suffix.substr(0, 1021));
}

// ---------------------------------------------------------------------------
// String and number helpers.

TEST(TextHelpersTest, IsNumberText) {
  // The rule is looser than a number grammar in one way and stricter in others: several points, or
  // a point alone, pass, but a plus sign, an exponent or a minus without anything after it does
  // not.
  const std::vector<std::pair<const char*, int>> cases = {
      {"-12.5", 1}, {"-", 0}, {".", 1}, {"1.2.3", 1}, {"+1", 0}, {"", 0},
      {"1e3", 0},   {"12a", 0}, {"0", 1}, {"--1", 0}, {nullptr, 0},
  };
  // A null pointer cannot be streamed as text, so the message substitutes a word for it.
  for (const auto& [text, expected] : cases) EXPECT_EQ(IsNumberText(text), expected) << (text ? text : "null");
  EXPECT_EQ(IsNumberToken(""), 0);
  EXPECT_EQ(IsNumberToken("7"), 1);
}

TEST(TextHelpersTest, ParseIntegerTextWrapsWithoutOverflow) {
  struct Case {
    const char* text;
    int kind;
    int32_t expected;
  };
  // Kinds 2, 3 and 4 select base 16, 8 and 2, and kind 0 is decimal. Reading stops at the first
  // character that is no digit of the base, so "19" in octal gives 1. Large values keep their low
  // 32 bits: 123456789012 - 28 * 4294967296 = 3197704724, which is -1097262572 as a signed value.
  const std::vector<Case> cases = {
      {"1F", 2, 31},
      {"ff", 2, 255},
      {"17", 3, 15},
      {"19", 3, 1},
      {"101", 4, 5},
      {"-42", 0, -42},
      {"12ab", 0, 12},
      {"", 0, 0},
      {"x", 1, 0},
      {"FFFFFFFF", 2, -1},
      {"2147483648", 0, std::numeric_limits<int32_t>::min()},
      {"-2147483648", 0, std::numeric_limits<int32_t>::min()},
      {"4294967296", 0, 0},
      {"123456789012", 0, -1097262572},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseIntegerText(c.text, c.kind), c.expected) << c.text << " kind " << c.kind;
  }
  // A very long run of digits wraps like modular arithmetic.
  uint32_t wrapped = 0;
  // Unsigned arithmetic wraps modulo 2^32 by definition, so the expected value is formed without
  // signed overflow.
  for (int i = 0; i < 23; ++i) wrapped = wrapped * 10 + 9;
  EXPECT_EQ(ParseIntegerText("99999999999999999999999", 0), static_cast<int32_t>(wrapped));
}

TEST(TextHelpersTest, NumberConversionsIgnoreTheLocale) {
  // A comma-decimal locale must not change how "0.5" is read.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because a later setlocale call may overwrite the string that the pointer
  // refers to.
  const std::string saved = previous ? previous : "C";
  bool haveCommaLocale = false;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
    // setlocale returns null for a locale that is not installed, and the next name is tried.
    if (std::setlocale(LC_NUMERIC, name)) {
      haveCommaLocale = true;
      break;
    }
  }
  struct Case {
    const char* text;
    double expected;
  };
  const std::vector<Case> doubles = {
      {"0.5", 0.5}, {"-12.25", -12.25}, {" +7", 7.0}, {".", 0.0}, {"-.5", -0.5},
      {"1.2.3", 1.2}, {"abc", 0.0}, {"", 0.0}, {"3x", 3.0}, {"1e-400", 0.0},
  };
  // EXPECT and not ASSERT matters in this part: an early return would skip the call that restores
  // the locale.
  for (const Case& c : doubles) EXPECT_DOUBLE_EQ(ConvertTextToDouble(c.text), c.expected) << c.text;
  EXPECT_TRUE(std::isinf(ConvertTextToDouble("1e400")));
  // Overflow must give infinity for plain digits as well as for an exponent, and the tiny value in
  // the next check must fall to zero.
  EXPECT_TRUE(std::isinf(ConvertTextToDouble(("1" + std::string(400, '0')).c_str())));
  EXPECT_EQ(ConvertTextToDouble(("0." + std::string(400, '0') + "1").c_str()), 0.0);
  // The locale belongs to the whole process, so leaving it changed would affect later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!haveCommaLocale) GTEST_LOG_(INFO) << "no comma-decimal locale installed; checked in the C locale";
}

TEST(TextHelpersTest, DecimalTextReadsCorrectlyRounded) {
  // Every decimal form, short or long, exact or not, with or without a
  // point or an exponent, reads as the correctly rounded double.
  const char* texts[] = {"0",     "7",      "0.1",   "0.3",   "123.456",   "-0.0",   "5.",     ".5",
                         "00012.5000", "0.30000000000000004", "9007199254740992", "9007199254740993",
                         "9007199254740993.5", "1234567890123456789", "12345678901234567890", "0.0000000000000000000001",
                         "0.00000000000000000000001", "1.7976931348623157", "2.5e3", "1.e2", "3.14159x", "1.5.5"};
  // Some of these sit at the edge of exact integers: 9007199254740993 is 2^53 + 1, halfway between
  // two doubles, and rounds to the even 9007199254740992, whereas adding .5 tips it up to
  // 9007199254740994.
  for (const char* text : texts) {
    const char* digits = text[0] == '-' ? text + 1 : text;
    double expected = 0.0;
    std::from_chars(digits, digits + std::strlen(digits), expected, std::chars_format::general);
    if (text[0] == '-') expected = -expected;
    const double got = ConvertTextToDouble(text);
    // Comparing the bytes tells -0.0 from 0.0, which == treats as equal.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << " read as " << got << ", not " << expected;
  }
  EXPECT_EQ(ConvertTextToDouble("0x10"), 16.0);
}

namespace {

// The full conversion every reading must agree with: the C runtime's atof
// meaning through from_chars, with no quick path.
double FullTextToDouble(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  // from_chars does not accept a plus sign, so the sign is taken off here and applied at the end.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // from_chars would accept a minus of its own, so "--5" has to be turned away explicitly to read
  // as 0.
  if (*p == '+' || *p == '-') return 0.0;
  double value = 0.0;
  const char* end = p + std::strlen(p);
  const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  // The hex format of from_chars expects no "0x" prefix, hence the skip of two characters.
  const auto r = std::from_chars(hex ? p + 2 : p, end, value, hex ? std::chars_format::hex : std::chars_format::general);
  // Out-of-range values also become 0 here, so this reference suits texts within the range of
  // double, as the ones compared below are.
  if (r.ec != std::errc()) value = 0.0;
  // A lone "-" yields -0.0, and the callers compare bits, so the sign of zero counts.
  return negative ? -value : value;
}

}  // namespace

TEST(TextHelpersTest, QuickDecimalsMatchFullConversion) {
  // Seeded random texts, mostly the short decimals the quick path takes,
  // with the forms around its edges: 19 and 20 digits, 2^53 and above,
  // 22 and 23 places, leading zeros, lone and second points, exponents,
  // signs, white space and trailing bytes.
  std::mt19937_64 random(20261215);
  // Repeated empty strings are weights: 4 of the 13 tails, and 4 of the 11 heads, add nothing,
  // which keeps plain decimals frequent.
  const char* tails[] = {"", "", "", "", ".", "..5", "e3", "E-2", "x", " 1", "-", "+", "e"};
  const char* heads[] = {"", "", "", "", "-", "+", " ", "\t-", "--", "0", "00"};
  std::string text;
  for (int i = 0; i < 2000000; ++i) {
    text = heads[random() % std::size(heads)];
    const int digits = static_cast<int>(random() % 24);
    // The range is -1 to `digits` inclusive. With 3 digits, 0 puts the point first, 2 puts it
    // before the last digit, and 3 is a trailing point, which the digit loop never reaches and the
    // check after it adds.
    const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: none
    for (int d = 0; d < digits; ++d) {
      if (d == point) text.push_back('.');
      text.push_back(static_cast<char>('0' + random() % 10));
    }
    if (point == digits) text.push_back('.');
    text += tails[random() % std::size(tails)];
    const double got = ConvertTextToDouble(text.c_str());
    const double expected = FullTextToDouble(text.c_str());
    // ASSERT stops at the first mismatch instead of reporting possibly millions, and the fixed
    // seed makes that text come up again on the next run.
    ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << "'" << text << "' read as " << got << ", not " << expected;
  }
  // Near the quick path's bounds, digit by digit.
  for (const char* edge : {"9007199254740992", "9007199254740993", "900719925474099.3", "9999999999999999999",
                           "99999999999999999999", "0.0000000000000000000001", "0.00000000000000000000001",
                           "1234567.000000000000000", "0000000000000000000.5", "00000000000000000000.5"}) {
    const double got = ConvertTextToDouble(edge);
    const double expected = FullTextToDouble(edge);
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << edge;
  }
}

TEST(TextHelpersTest, IntAndFloatConversions) {
  // Values beyond the range are clamped to the nearest limit here, whereas ParseIntegerText wraps.
  // A fraction is cut off, so "3.7" gives 3.
  const std::vector<std::pair<const char*, int32_t>> ints = {
      {"3.7", 3}, {"-42", -42}, {" 12", 12}, {"+5", 5}, {"x", 0}, {"", 0},
      {"99999999999", std::numeric_limits<int32_t>::max()},
      {"-99999999999", std::numeric_limits<int32_t>::min()},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
  };
  for (const auto& [text, expected] : ints) EXPECT_EQ(ConvertTextToInt(text), expected) << text;
  // 1e300 exceeds the largest float, about 3.4e38. A plain cast of such a value is not defined by
  // C++, so the infinite result has to come from the helper.
  EXPECT_EQ(ConvertDoubleToFloat(1e300), std::numeric_limits<float>::infinity());
  EXPECT_EQ(ConvertDoubleToFloat(-1e300), -std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(ConvertDoubleToFloat(612.0), 612.0f);
}

TEST(TextHelpersTest, Comparisons) {
  // Zero means equal here, the reverse of StrEqual and TokenEquals. A mismatch gives 1 whichever
  // text sorts first, so the result cannot be used for ordering. A count of zero or a null text
  // also counts as a mismatch.
  EXPECT_EQ(CompareNoCaseN("Japanese", "JAP", 3), 0);
  EXPECT_EQ(CompareNoCaseN("Ja", "Jap", 3), 1);
  EXPECT_EQ(CompareNoCaseN("abc", "abd", 3), 1);
  EXPECT_EQ(CompareNoCaseN("abc", "abc", 0), 1);
  EXPECT_EQ(CompareNoCaseN(nullptr, "abc", 1), 1);
  EXPECT_EQ(StrEqual("Type", "Type"), 1);
  EXPECT_EQ(StrEqual("Type", "type"), 0);
  EXPECT_EQ(TokenEquals("", ""), 1);
  EXPECT_EQ(TokenEquals("Type", "Type"), 1);
  EXPECT_EQ(TokenEquals("Type", "/Type"), 0);
  const uint8_t bytes[] = {0x12, 0x34};
  // A nonzero first argument puts the first byte high, giving 0x1234; zero puts it low, giving
  // 0x3412.
  EXPECT_EQ(GetUInt16(1, bytes), 0x1234);
  EXPECT_EQ(GetUInt16(0, bytes), 0x3412);
  ObjRefTD a{12, 0}, b{12, 0}, c{12, 1};
  EXPECT_EQ(ObjRefEquals(&a, &b), 1);
  // The object number alone is not enough: the generation has to match too.
  EXPECT_EQ(ObjRefEquals(&a, &c), 0);
  EXPECT_EQ(ClearObjectRef(&c), &c);
  EXPECT_EQ(c.objectNumber, 0);
  EXPECT_EQ(c.generation, 0);
}

TEST(TextHelpersTest, CStringEdits) {
  char dest[16] = "keep";
  // An empty or null source is refused with a null result and leaves the destination as it was, so
  // this call cannot be used to clear a string.
  EXPECT_EQ(CopyCString(dest, "", 0), nullptr);
  EXPECT_EQ(CopyCString(dest, nullptr, 0), nullptr);
  EXPECT_STREQ(dest, "keep");
  // A positive count copies that many characters and adds the terminator, which here lands on the
  // 'p' of "keep". A count of 0 means the whole source.
  EXPECT_EQ(CopyCString(dest, "abcdef", 3), dest);
  EXPECT_STREQ(dest, "abc");
  EXPECT_EQ(CopyCString(dest, "whole", 0), dest);
  EXPECT_STREQ(dest, "whole");
  // A count beyond the source does not read past its terminator.
  std::unique_ptr<char[]> shortSource(new char[3]{'a', 'b', '\0'});
  EXPECT_EQ(CopyCString(dest, shortSource.get(), 10), dest);
  EXPECT_STREQ(dest, "ab");

  EXPECT_EQ(AppendCString(dest, "cd", 0), dest);
  EXPECT_STREQ(dest, "abcd");
  // Appending an empty text changes nothing.
  AppendCString(dest, "", 0);
  EXPECT_STREQ(dest, "abcd");
  DropFirstChar(dest);
  EXPECT_STREQ(dest, "bcd");
  // The array holds nothing but the terminator, so a shift that did not check for an empty string
  // would read past it.
  char empty[1] = "";
  DropFirstChar(empty);
  EXPECT_STREQ(empty, "");
  std::string s = "/Name";
  EraseFirstChar(s);
  EXPECT_EQ(s, "Name");
  s.clear();
  EraseFirstChar(s);
  EXPECT_EQ(s, "");
}
