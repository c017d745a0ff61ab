// Fax data written by an outside encoder (libtiff, through
// fixtures/ccitt/make-fixtures.py) decodes to the bitmaps it was made from,
// pixel for pixel, with the parameters that match each form.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ccitt_test_util.h"
#include "codec_test_util.h"
#include "decode/filter_list.h"
#include "support/test_paths.h"

namespace {

using codectest::Bytes;
using codectest::SamePixels;

const std::string kDir = std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/decode/fixtures/ccitt/";

struct FixtureTD {
  std::string file;
  int32_t k = 0;
  bool byteAlign = false;
  bool endOfLine = false;
  int32_t columns = 0;
  int32_t rows = 0;
};

std::vector<FixtureTD> Fixtures() {
  std::vector<FixtureTD> out;
  std::ifstream in(kDir + "fixtures.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    FixtureTD f;
    int align = 0;
    int eol = 0;
    fields >> f.file >> f.k >> align >> eol >> f.columns >> f.rows;
    f.byteAlign = align != 0;
    f.endOfLine = eol != 0;
    out.push_back(f);
  }
  return out;
}

// The rows of a raw PBM turned to 1 for white.
Bytes WhiteRows(const std::string& pbm, int32_t columns, int32_t rows) {
  const std::string head = "P4\n" + std::to_string(columns) + " " + std::to_string(rows) + "\n";
  if (pbm.compare(0, head.size(), head) != 0) return {};
  Bytes out(pbm.begin() + static_cast<std::ptrdiff_t>(head.size()), pbm.end());
  for (uint8_t& b : out) b = static_cast<uint8_t>(~b);
  return out;
}

TEST(CcittFixturesTest, LibtiffStripsDecodeToTheirBitmaps) {
  const std::vector<FixtureTD> fixtures = Fixtures();
  ASSERT_EQ(fixtures.size(), 20u);
  for (const FixtureTD& f : fixtures) {
    SCOPED_TRACE(f.file);
    const std::string name = f.file.substr(0, f.file.find('.'));
    const Bytes expected = WhiteRows(testkit::ReadFileBytes(kDir + name + ".pbm"), f.columns, f.rows);
    ASSERT_FALSE(expected.empty());
    const std::string fax = testkit::ReadFileBytes(kDir + f.file);
    ASSERT_FALSE(fax.empty());
    FilterParamsTD p = codectest::Params(FILTER_CCITTFAX);
    p.k = f.k;
    p.columns = f.columns;
    p.rows = f.rows;
    p.encodedByteAlign = f.byteAlign ? FILTER_ENCODEDBYTEALIGN_BIT : 0;
    p.flags = f.endOfLine ? FILTER_ENDOFLINE_BIT : 0;
    const codectest::Result r = codectest::Decode(p, Bytes(fax.begin(), fax.end()));
    EXPECT_EQ(r.rc, CODEC_OK);
    EXPECT_TRUE(SamePixels(r.out, expected, f.columns, f.rows));
    // Without EndOfLine the EOLs are still recognised.
    p.flags = 0;
    EXPECT_TRUE(SamePixels(codectest::Decode(p, Bytes(fax.begin(), fax.end())).out, expected, f.columns, f.rows));
    // Rows 0: the data's own end (or its end of block) gives the rows.
    p.rows = 0;
    EXPECT_TRUE(SamePixels(codectest::Decode(p, Bytes(fax.begin(), fax.end())).out, expected, f.columns, f.rows));
  }
}

}  // namespace
