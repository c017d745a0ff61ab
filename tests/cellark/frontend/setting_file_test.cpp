// Reading the converter's settings file: user table regions, table-header
// definitions, and damaged files.

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "2_gate/CGRDXSettingFile.h"
#include "support/setting_file_writer.h"

namespace {

namespace fs = std::filesystem;
using settings::Writer;

// These tests build settings files in memory with Writer, save them in a directory made for the
// test, and check what CGRDXSettingFile takes from them. A file is a head of 272 bytes followed by
// records. Read adds regions and header definitions to what the object already holds, until the
// file ends or a bad record raises an exception. CodeOf turns that exception into a number, so a
// test can go on to check what was kept. Coordinates are stored in twentieths of a point and come
// back as whole points, cut toward zero.
class SettingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it can't be a pointer to a literal.
    char pattern[] = "/tmp/settingsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Save(const Writer& w) {
    // The counter gives each file its own name, so a test can save two and read both.
    const std::string path = dir_ + "/s" + std::to_string(++count_) + ".bin";
    w.Save(path);
    return path;
  }
  // The code of the CErrException that reading raises, or 0.
  static int CodeOf(CGRDXSettingFile& file, const std::string& path) {
    // Only CErrException is turned into a number. Anything else, such as the runtime_error for a
    // file that can't be opened, leaves this method and fails the test.
    try {
      file.Read(path);
    } catch (const CErrException& e) {
      return e.Code();
    }
    return 0;
  }

  std::string dir_;
  int count_ = 0;
};

TEST_F(SettingFile, EmptyPathAndBareHeadReadNothing) {
  CGRDXSettingFile file;
  // An empty path is accepted as nothing to read, while a path to a missing file raises.
  file.Read("");
  file.Read(Save(Writer()));
  EXPECT_TRUE(file.Regions().empty());
  EXPECT_TRUE(file.HeaderDefs().empty());
  EXPECT_FALSE(file.HeaderMode());
}

TEST_F(SettingFile, UnopenableFileRaisesThePlainText) {
  CGRDXSettingFile file;
  try {
    file.Read(dir_ + "/missing.bin");
    FAIL() << "no exception";
  } catch (const CErrException&) {
    // This handler stands before the runtime_error one, so a CErrException can't pass as the plain
    // error even if its type derives from it.
    FAIL() << "a CErrException";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Open setting file error!");
  }
}

TEST_F(SettingFile, RegionsInTwipsByPageInFileOrder) {
  Writer w;
  // Worked through: -39 / 20 = -1.95 gives -1, 59 / 20 = 2.95 gives 2, and 4019 / 20 = 200.95
  // gives 200. The unrelated record of 12 bytes in between must be stepped over by its length, or
  // the second region of page 2 would be missed.
  w.Region(2, -39, 59, 2000, 4019, 1).Other(7, 12, 12).Region(2, 20, 40, 60, 80, 0).Region(5, 0, 0, 20, 20, -3);
  CGRDXSettingFile file;
  file.Read(Save(w));
  const CTableRegionList two = file.RegionsOf(2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0]->x1, -1.0f);  // toward zero
  EXPECT_EQ(two[0]->y1, 2.0f);
  EXPECT_EQ(two[0]->x2, 100.0f);
  EXPECT_EQ(two[0]->y2, 200.0f);
  EXPECT_TRUE(two[0]->captureText);
  EXPECT_EQ(two[1]->x1, 1.0f);
  EXPECT_FALSE(two[1]->captureText);
  ASSERT_EQ(file.RegionsOf(5).size(), 1u);
  // The flag was written as -3: a negative value does not switch text capture on, so this is no
  // plain test for nonzero.
  EXPECT_FALSE(file.RegionsOf(5)[0]->captureText);
  EXPECT_TRUE(file.RegionsOf(3).empty());
}

TEST_F(SettingFile, HeaderDefinitionFieldByField) {
  Writer::HeaderDef d;
  d.code = 7;
  d.name = u"Sales";
  d.firstPage = 0;
  d.lastPage = 3;
  d.area1 = {1, -39, 200, 59, 400};
  // Here 5 must read back as true, so the flag is not compared with 1.
  d.flagA = 5;
  d.valueA = 9;
  d.valueB = 4;
  d.area2 = {1, 20, 40, 60, 80};
  // The columns follow the same rule as the areas: 100 / 20 = 5, 2000 / 20 = 100, and -59 / 20 =
  // -2.95 gives -2.
  d.columns = {100, 2000, -59};
  d.continueTables = 1;
  d.area2Test = 0;
  d.area3Test = 5;
  d.options = 0x30;
  d.strings = {u"Total", u"Qty"};
  Writer w;
  w.Header(d).Region(1, 20, 20, 400, 400, 1);
  CGRDXSettingFile file;
  file.Read(Save(w));
  ASSERT_EQ(file.HeaderDefs().size(), 1u);
  EXPECT_TRUE(file.HeaderMode());
  const CGRDXHeaderDef& h = *file.HeaderDefs()[0];
  EXPECT_EQ(h.code, 7);
  EXPECT_EQ(h.name, u"Sales");
  EXPECT_EQ(h.firstPage, 0);
  EXPECT_EQ(h.lastPage, 3);
  EXPECT_TRUE(h.area1.used);
  EXPECT_EQ(h.area1.first, -1);  // toward zero
  EXPECT_EQ(h.area1.second, 10);
  EXPECT_EQ(h.area1.third, 2);
  EXPECT_EQ(h.area1.fourth, 20);
  EXPECT_TRUE(h.flagA);
  EXPECT_EQ(h.valueA, 9);
  EXPECT_FALSE(h.flagB);
  EXPECT_EQ(h.valueB, 4);
  EXPECT_EQ(h.area2.fourth, 4);
  EXPECT_FALSE(h.area3.used);
  EXPECT_EQ(h.columnCount, 3);
  EXPECT_EQ(h.columns, (std::vector<int>{5, 100, -2}));
  EXPECT_TRUE(h.continueTables);
  EXPECT_TRUE(h.skipArea2);   // its test is 0
  EXPECT_FALSE(h.skipArea3);  // its test is 5
  EXPECT_EQ(h.options, 0x30);
  ASSERT_EQ(h.stringCount, 2);
  ASSERT_EQ(h.headerStrings.size(), 2u);
  // Header strings keep their padding: 5 letters and 27 zeros make a fixed 32 units. Comparing
  // with the bare text would fail, although the name above comes back without padding.
  EXPECT_EQ(h.headerStrings[0], u"Total" + std::u16string(27, u'\0'));
  // The record after the definition starts right after its last field.
  EXPECT_EQ(file.RegionsOf(1).size(), 1u);
}

TEST_F(SettingFile, DefaultsOfADefinitionNotRead) {
  const CGRDXHeaderDef d;
  EXPECT_EQ(d.firstPage, -1);
  EXPECT_EQ(d.lastPage, -1);
  EXPECT_EQ(d.valueA, 1);
  EXPECT_EQ(d.valueB, 1);
  EXPECT_FALSE(d.area1.used);
  CGRDXHeaderDef copy;
  CGRDXHeaderDef source;
  source.columns = {1, 2};
  source.headerStrings = {u"x"};
  source.name = u"n";
  // Assignment to an existing object is meant here, not copy construction; the vectors and the
  // name must all come across.
  copy = source;
  EXPECT_EQ(copy.columns, source.columns);
  EXPECT_EQ(copy.headerStrings, source.headerStrings);
  EXPECT_EQ(copy.name, u"n");
}

TEST_F(SettingFile, DamagedFilesRaiseOneAndKeepWhatCameBefore) {
  Writer::HeaderDef negativeColumns;
  negativeColumns.columnCount = -2;
  // Its pages make no row outside area 1: refused, not read as empty pages,
  // as is an area 1 of no height (in whole points) or upside down.
  Writer::HeaderDef withoutArea1;
  withoutArea1.area1 = {};
  withoutArea1.strings = {u"A"};
  // The copies keep the string "A", so area 1 is all that differs between these definitions.
  Writer::HeaderDef flatArea1 = withoutArea1;
  flatArea1.area1 = {1, 0, 0, 0, 0};
  Writer::HeaderDef pointHighArea1 = withoutArea1;
  // 401 / 20 = 20.05 and 419 / 20 = 20.95 both become 20, so the height of 18 units vanishes once
  // the values are whole points.
  pointHighArea1.area1 = {1, 401, 419, 0, 20000};
  Writer::HeaderDef upsideDownArea1 = withoutArea1;
  // The first edge becomes 800 and the second 0, so the height would be negative.
  upsideDownArea1.area1 = {1, 16000, 0, 0, 20000};
  struct Case {
    const char* name;
    Writer tail;
  };
  Case cases[] = {
      {"a region of length 28", Writer()},
      {"a negative length", Writer()},
      {"a negative column count", Writer()},
      {"a header definition without area 1", Writer()},
      {"an area 1 of no height", Writer()},
      {"an area 1 within one point", Writer()},
      {"an area 1 upside down", Writer()},
  };
  // The last argument replaces the length the record announces.
  cases[0].tail.Region(1, 0, 0, 20, 20, 1, 28);
  cases[1].tail.Other(9, -8, 0);
  cases[2].tail.Header(negativeColumns);
  cases[3].tail.Header(withoutArea1);
  cases[4].tail.Header(flatArea1);
  cases[5].tail.Header(pointHighArea1);
  cases[6].tail.Header(upsideDownArea1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    w.Region(4, 20, 20, 40, 40, 0);
    // The tail is a whole file of its own, so its 272-byte head is cut off; left in, it would be
    // read as records.
    w.Raw(c.tail.Bytes().substr(272));
    CGRDXSettingFile file;
    EXPECT_EQ(CodeOf(file, Save(w)), 1);
    // The region read before the damage stays: a failing Read doesn't roll back.
    EXPECT_EQ(file.RegionsOf(4).size(), 1u);
    EXPECT_TRUE(file.HeaderDefs().empty());
  }
}

// The end of the file inside a record: the record adds nothing and the
// reading ends, without a failure, whatever the cut record announced.
TEST_F(SettingFile, RecordsCutShortAddNothing) {
  Writer::HeaderDef d;
  d.strings = {u"A", u"B"};
  Writer header;
  header.Header(d);
  Writer region;
  region.Region(1, 20, 20, 40, 40, 1);
  Writer::HeaderDef hugeColumns;
  // The count is announced without the data for it. Unlike the negative count above, which raises
  // 1, a count larger than the file can hold is treated as a cut record.
  hugeColumns.columnCount = 1 << 30;
  Writer::HeaderDef hugeStrings;
  hugeStrings.stringCount = 1 << 30;
  Writer hugeColumnsTail;
  // The region after it must not be found either, because reading ends at the oversized record.
  hugeColumnsTail.Header(hugeColumns).Region(1, 20, 20, 40, 40, 1);
  Writer hugeStringsTail;
  hugeStringsTail.Header(hugeStrings).Region(1, 20, 20, 40, 40, 1);
  const std::string cuts[] = {
      header.Bytes().substr(272, 100),  // before its counts
      header.Bytes().substr(272, header.Bytes().size() - 272 - 10),  // inside its strings
      region.Bytes().substr(272, 20),
      region.Bytes().substr(272, 6),
      hugeColumnsTail.Bytes().substr(272),  // 2^30 columns the file cannot hold
      hugeStringsTail.Bytes().substr(272),  // 2^30 header strings
  };
  for (const std::string& cut : cuts) {
    // The cuts have no names, so the trace shows the index in the array.
    SCOPED_TRACE(&cut - cuts);
    Writer w;
    w.Region(2, 20, 20, 40, 40, 0).Raw(cut);
    CGRDXSettingFile file;
    EXPECT_EQ(CodeOf(file, Save(w)), 0);
    EXPECT_EQ(file.RegionsOf(2).size(), 1u);
    EXPECT_TRUE(file.RegionsOf(1).empty());
    EXPECT_TRUE(file.HeaderDefs().empty());
    EXPECT_FALSE(file.HeaderMode());
  }
}

TEST_F(SettingFile, SecondFileAddsAndClearEmpties) {
  Writer a;
  a.Region(1, 20, 20, 40, 40, 0);
  Writer b;
  // A default definition is accepted, so Writer gives it a usable area 1; the damaged cases have
  // to clear that area first.
  b.Region(1, 60, 60, 80, 80, 0).Header(Writer::HeaderDef{});
  CGRDXSettingFile file;
  file.Read(Save(a));
  file.Read(Save(b));
  EXPECT_EQ(file.RegionsOf(1).size(), 2u);
  EXPECT_TRUE(file.HeaderMode());
  file.Clear();
  EXPECT_TRUE(file.Regions().empty());
  EXPECT_TRUE(file.HeaderDefs().empty());
  EXPECT_FALSE(file.HeaderMode());
}

}  // namespace
