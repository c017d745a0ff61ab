// The JBIG2 streams of the shared corpus (cut out into fixtures/jbig2 by
// make_fixtures.py, with the CRC-32 of the bitmap that pdfimages, mutool and
// jbig2dec give): each decodes to its expected bitmap, and each cut short or
// with bytes flipped ends with a clean answer.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "decode/codec_buffer.h"
#include "decode/jbig2/jbig2_decoder.h"
#include "support/test_paths.h"

namespace {

struct StreamTD {
  std::string name;
  std::string data;     // globals in front, as the codec glue joins them
  int width = 0;
  int height = 0;
  std::string pdfimages, mutool, jbig2dec;  // CRC-32 in hex, "-" none
};

std::string FixtureDir() { return std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/decode/fixtures/jbig2/"; }

std::vector<StreamTD> Streams() {
  std::vector<StreamTD> streams;
  std::ifstream list(FixtureDir() + "fixtures.txt");
  std::string line;
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream f(line);
    StreamTD s;
    std::string globals;
    if (!(f >> s.name >> globals >> s.width >> s.height >> s.pdfimages >> s.mutool >> s.jbig2dec)) continue;
    s.data = (globals == "-" ? std::string() : testkit::ReadFileBytes(FixtureDir() + globals)) +
             testkit::ReadFileBytes(FixtureDir() + s.name);
    streams.push_back(std::move(s));
  }
  return streams;
}

// The common picture of the bitmap-* set: the one bitmap-template3 decodes
// to by every tool.
constexpr const char* kCommonPicture = "6E0565D1";

// The bitmap a stream must give: where pdfimages and mutool agree, theirs.
// jbig2_file_header holds a JBIG2 file header that neither reads: jbig2dec's.
// Elsewhere one of the two fails (a blank, black or noisy bitmap) and the
// other gives the common picture of the set; bitmap-refine-tpgron's own
// reading by T.88 is that picture too (see the image corpus test).
std::string Expected(const StreamTD& s) {
  if (s.name.rfind("jbig2_file_header", 0) == 0) return s.jbig2dec;
  if (s.pdfimages == s.mutool) return s.pdfimages;
  return kCommonPicture;
}

struct Result {
  int rc = -1;
  std::string bytes;
};

Result Decode(const std::string& data) {
  // An exact-size heap copy, so a read past the end shows under ASan.
  auto* copy = static_cast<unsigned char*>(std::malloc(data.empty() ? 1 : data.size()));
  std::memcpy(copy, data.data(), data.size());
  unsigned char* block = nullptr;
  int64_t length = 0;
  Result r;
  r.rc = DecodeJbig2(copy, static_cast<int64_t>(data.size()), &block, &length);
  if (block != nullptr) r.bytes.assign(reinterpret_cast<char*>(block), static_cast<size_t>(length));
  std::free(block);
  std::free(copy);
  return r;
}

// CRC-32 of the rows with the bits after each row's last pixel cleared.
std::string Crc(std::string bytes, int width) {
  const size_t row = (static_cast<size_t>(width) + 7) / 8;
  const auto keep = static_cast<unsigned char>(width % 8 == 0 ? 0xFF : 0xFF << (8 - width % 8));
  for (size_t at = row - 1; at < bytes.size(); at += row) bytes[at] = static_cast<char>(bytes[at] & keep);
  char text[9];
  std::snprintf(text, sizeof text, "%08X",
                static_cast<unsigned>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()),
                                            static_cast<uInt>(bytes.size()))));
  return text;
}

TEST(Jbig2CorpusStreams, DecodeToTheExpectedBitmaps) {
  const std::vector<StreamTD> streams = Streams();
  ASSERT_EQ(streams.size(), 31u);
  for (const StreamTD& s : streams) {
    SCOPED_TRACE(s.name);
    const Result r = Decode(s.data);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.bytes.size(), static_cast<size_t>((s.width + 7) / 8) * s.height);
    EXPECT_EQ(Crc(r.bytes, s.width), Expected(s));
  }
}

// Positions to damage: every one of the first bytes (segment headers and
// region headers live there), then evenly spread over the rest; fewer on the
// large pages, whose decoding costs more.
std::vector<size_t> Positions(const StreamTD& s) {
  const bool large = static_cast<int64_t>(s.width) * s.height > 1000000;
  const size_t head = large ? 12 : 32;
  const size_t spread = large ? 6 : 24;
  std::vector<size_t> at;
  for (size_t i = 0; i < std::min(head, s.data.size()); ++i) at.push_back(i);
  if (s.data.size() > head) {
    for (size_t k = 1; k <= spread; ++k) at.push_back(head + (s.data.size() - head) * k / (spread + 1));
  }
  return at;
}

// Damage makes sizes that are allocatable but slow to fill; a lower output
// limit (still above every page of the set) keeps the runs short.
class LowOutputLimit {
 public:
  LowOutputLimit() : saved_(SetCodecOutputLimit(2 * 1024 * 1024)) {}
  ~LowOutputLimit() { SetCodecOutputLimit(saved_); }

 private:
  int32_t saved_;
};

TEST(Jbig2CorpusStreams, CutShortEndCleanly) {
  LowOutputLimit limit;
  for (const StreamTD& s : Streams()) {
    SCOPED_TRACE(s.name);
    for (size_t cut : Positions(s)) {
      const Result r = Decode(s.data.substr(0, cut));
      ASSERT_TRUE(r.rc == 0 || r.rc == 1) << cut;
      // What is answered is a whole page of the stream's width.
      if (r.rc == 0) {
        EXPECT_EQ(r.bytes.size() % ((s.width + 7) / 8), 0u) << cut;
      }
    }
  }
}

TEST(Jbig2CorpusStreams, FlippedBytesEndCleanly) {
  LowOutputLimit limit;
  for (const StreamTD& s : Streams()) {
    SCOPED_TRACE(s.name);
    for (size_t at : Positions(s)) {
      // All bits flipped: sizes become too large to allocate, flags and
      // types change, coded data turn to noise. (Flips that leave a size
      // just allocatable only cost time: the output limit bounds them.)
      std::string damaged = s.data;
      damaged[at] = static_cast<char>(~damaged[at]);
      const Result r = Decode(damaged);
      ASSERT_TRUE(r.rc == 0 || r.rc == 1) << at;
    }
  }
}

}  // namespace
