#include "decode/jbig2/extension_segment.h"

#include <gtest/gtest.h>

#include <string>

#include "support/jbig2_writer.h"

namespace {

using testkit::Jbig2Be32;

struct ExtensionCase {
  const char* what;
  std::string data;
  uint32_t type;
  int pairs;
  int64_t position;  // where reading stopped
};

// Comments are walked pair by pair up to the empty name and never past the
// data, whole or cut short; other extension types are not read beyond their type.
TEST(Jbig2Extension, CommentsAreWalkedInsideTheirData) {
  const std::string latin = Jbig2Be32(0x20000000u) + std::string("Title\0Scan\0Author\0Me\0\0", 22);
  const std::string wide =
      Jbig2Be32(0x20000002u) + std::string("\0A\0\0\0B\0C\0\0\0\0", 12);
  const ExtensionCase cases[] = {
      {"two 8-bit pairs", latin + "tail", 0x20000000u, 2, static_cast<int64_t>(latin.size())},
      {"cut in the second value", latin.substr(0, 19), 0x20000000u, 1, 19},
      {"no terminator at all", Jbig2Be32(0x20000000u) + "Title", 0x20000000u, 0, 9},
      {"one 16-bit pair", wide, 0x20000002u, 1, 16},
      {"odd byte after a 16-bit name", wide.substr(0, 7), 0x20000002u, 0, 6},
      {"other type", Jbig2Be32(0x00000001u) + "xyz", 1, 0, 4},
      {"shorter than a type", std::string("\x20\x00", 2), 0, 0, 0},
  };
  for (const ExtensionCase& c : cases) {
    SCOPED_TRACE(c.what);
    jbig2::CJbig2DataView view(reinterpret_cast<const uint8_t*>(c.data.data()), static_cast<int64_t>(c.data.size()));
    const jbig2::CJbig2ExtensionInfo info = jbig2::ReadExtension(view);
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.pairs, c.pairs);
    EXPECT_EQ(view.Position(), c.position);
  }
}

}  // namespace
