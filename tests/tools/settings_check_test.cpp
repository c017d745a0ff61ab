// The host's look at a settings file before the converter reads it.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "SettingsCheck.h"

namespace {

void PutInt(std::string& out, std::int32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xff));
}

std::string Record(std::int32_t type, std::int32_t length, std::size_t payload) {
  std::string out;
  PutInt(out, type);
  PutInt(out, length);
  out.append(payload, '\0');
  return out;
}

// Area 1 of a header definition: whether it is used, its top and bottom
// in twips.
struct Area1 {
  std::int32_t used = 1;
  std::int32_t top = 0;
  std::int32_t bottom = 16000;
};

// A header definition with n columns and m header strings (their counts
// as given, their bytes only for counts up to 1000), named name.
std::string HeaderDefinition(std::int32_t n, std::int32_t m, Area1 area1 = {}, const std::string& name = "") {
  std::string payload(4, '\0');
  for (std::size_t i = 0; i < 32; ++i) {
    payload.push_back(i < name.size() ? name[i] : '\0');
    payload.push_back('\0');
  }
  PutInt(payload, 0);  // first page
  PutInt(payload, 0);  // last page
  PutInt(payload, area1.used);
  PutInt(payload, area1.top);
  PutInt(payload, area1.bottom);
  payload.resize(152, '\0');
  PutInt(payload, n);
  payload.append(4 * static_cast<std::size_t>(n > 0 && n <= 1000 ? n : 0), '\0');
  payload.append(16, '\0');
  PutInt(payload, m);
  payload.append(64 * static_cast<std::size_t>(m > 0 ? m : 0), '\0');
  std::string out;
  PutInt(out, 4);
  PutInt(out, 0);  // not what the reader goes by
  return out + payload;
}

const std::string kHead(272, '\0');

TEST(SettingsCheck, FilesWithRecordsThatFillThemExactlyPass) {
  std::string reason;
  EXPECT_TRUE(CheckSettingsBytes(kHead + Record(3, 24, 24), reason)) << reason;
  EXPECT_TRUE(CheckSettingsBytes(kHead + Record(7, 12, 12) + HeaderDefinition(3, 2) + Record(3, 24, 24), reason))
      << reason;
  EXPECT_TRUE(CheckSettingsBytes(kHead + HeaderDefinition(0, 0), reason)) << reason;
}

TEST(SettingsCheck, FilesThatAreNoSettingsSayWhy) {
  const std::string text(400, 'a');
  const struct {
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"", "it is empty"},
      {std::string(100, '\0'), "shorter than the 272-byte head"},
      {kHead, "only the 272-byte head, no records"},
      {"%PDF-1.4\n" + text, "the record at byte 272 runs past the end of the file"},
      {kHead + Record(7, 0, 0) + Record(0, 0, 0), "no table region or header definition in it"},
      {kHead + Record(3, 24, 24) + "abc", "the record at byte 304 is cut short by the end of the file"},
      {kHead + Record(3, 28, 28), "the table region at byte 272 has 28 bytes, not 24"},
      {kHead + Record(3, 24, 20), "the record at byte 272 runs past the end of the file"},
      {kHead + Record(9, -8, 0), "the record at byte 272 runs past the end of the file"},
      {kHead + HeaderDefinition(3, 2).substr(0, 300), "the header definition at byte 272 runs past the end of the file"},
      {kHead + HeaderDefinition(-1, 0), "the header definition at byte 272 runs past the end of the file"},
      {kHead + HeaderDefinition(0x7fffffff, 0), "the header definition at byte 272 runs past the end of the file"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(CheckSettingsBytes(c.bytes, reason)) << c.reason;
    EXPECT_EQ(reason, std::string("not a settings file: ") + c.reason);
  }
}

// Its pages would make no row at all: an empty workbook told as a success.
TEST(SettingsCheck, AHeaderDefinitionWhoseArea1HoldsNoBandIsRefusedByPlaceAndName) {
  const struct {
    Area1 area1;
    const char* reason;  // after the definition's place and name
  } cases[] = {
      {{0, 0, 16000}, "has no area 1, the band its table is read from: every page it covers would come out empty"},
      {{1, 0, 0}, "has an area 1 from 0 to 0 points, a band of no height: every page it covers would come out empty"},
      {{1, 16000, 0},
       "has an area 1 from 800 to 0 points, a band of no height: every page it covers would come out empty"},
      // Whole points decide: 419 and 401 twips are both 20 points.
      {{1, 419, 401}, "has an area 1 from 20 to 20 points, a band of no height: every page it covers would come out "
                      "empty"},
  };
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(CheckSettingsBytes(kHead + Record(3, 24, 24) + HeaderDefinition(2, 1, c.area1, "Sales"), reason));
    EXPECT_EQ(reason, std::string("the header definition at byte 304 (\"Sales\") ") + c.reason);
  }
  // One point of height, or a band above the page's origin, is a band.
  std::string reason;
  EXPECT_TRUE(CheckSettingsBytes(kHead + HeaderDefinition(0, 0, {1, 400, 420}), reason)) << reason;
  EXPECT_TRUE(CheckSettingsBytes(kHead + HeaderDefinition(0, 0, {1, -400, -20}), reason)) << reason;
}

// A region record of the given page.
std::string Region(std::int32_t page) {
  std::string out;
  PutInt(out, 3);
  PutInt(out, 24);
  PutInt(out, page);
  out.append(20, '\0');
  return out;
}

TEST(SettingsCheck, APageTakesAtMost256Regions) {
  std::string bytes = kHead;
  for (int i = 0; i < 256; ++i) bytes += Region(1) + Region(2);
  std::string reason;
  EXPECT_TRUE(CheckSettingsBytes(bytes, reason)) << reason;
  EXPECT_FALSE(CheckSettingsBytes(bytes + Region(2), reason));
  EXPECT_EQ(reason, "more than the 256 table regions a page may have, on page 2");
}

}  // namespace
