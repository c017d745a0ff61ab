// Outlines of corpus files against what qpdf reads from them (stored in
// outline_reference.txt by make_outline_reference.py): the same items,
// titles, parents and children, destination pages, fits and open flags.

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navigation_test_util.h"
#include "support/prerequisite.h"
#include "support/test_paths.h"

namespace {

// One "item" line of the reference. Keys missing from the line leave these defaults. The nums stay
// text because an entry may be "n" instead of a number, and a fit of "-" means that only the page
// is compared.
struct RefItem {
  int32_t id = 0;
  int32_t parent = 0;
  std::vector<int32_t> kids;
  int32_t page = 0;
  int32_t open = 0;
  std::string fit;
  std::vector<std::string> nums;
  std::string title;  // UTF-8
};

// The items keep the order of the reference lines, and the test relies on it when it compares the
// root's children.
struct RefFile {
  std::string path;
  int32_t root = 0;
  std::vector<RefItem> items;
};

// Empty parts are dropped, so an empty kids value gives no ids instead of handing std::stoi an
// empty string, which would throw.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, sep))
    if (!part.empty()) out.push_back(part);
  return out;
}

// Two hex digits make one byte: "4772" gives "Gr". Written this way, a title with spaces stays a
// single word for the stream reader in LoadReference.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Reads line by line. A "file" line starts a new entry, and "root" and "item" lines go to the
// latest one, so a "file" line has to come before them.
std::vector<RefFile> LoadReference() {
  std::ifstream in(std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/interactive/outline_reference.txt");
  std::vector<RefFile> files;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "file") {
      // Takes all that follows "file ", so a path may contain spaces.
      files.push_back(RefFile{line.substr(5), 0, {}});
    } else if (kind == "root") {
      words >> files.back().root;
    } else if (kind == "item") {
      RefItem item;
      words >> item.id;
      std::string field;
      while (words >> field) {
        const size_t eq = field.find('=');
        const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
        if (key == "parent") item.parent = std::stoi(value);
        if (key == "kids")
          for (const std::string& k : Split(value, ',')) item.kids.push_back(std::stoi(k));
        if (key == "page") item.page = std::stoi(value);
        if (key == "open") item.open = std::stoi(value);
        if (key == "fit") item.fit = value;
        if (key == "nums") item.nums = Split(value, ',');
        if (key == "title") item.title = FromHex(value);
      }
      files.back().items.push_back(item);
    }
  }
  return files;
}

// UTF-16 (little-endian, as the documents are opened to give) to UTF-8.
std::string Utf8(const uint8_t* data, int32_t length) {
  std::string out;
  // Null data gives an empty string, and an odd last byte is ignored.
  for (int32_t i = 0; data != nullptr && i + 1 < length; i += 2) {
    uint32_t c = data[i] | (static_cast<uint32_t>(data[i + 1]) << 8);
    // A high surrogate is joined with the unit after it, if there is one: D83D DE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i then passes over the second unit.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < length) {
      const uint32_t low = data[i + 2] | (static_cast<uint32_t>(data[i + 3]) << 8);
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Opened with the navigation option and the Western text tables, so that
// PDFDocEncoding titles keep their dashes and quotes.
class EnglishDoc {
 public:
  explicit EnglishDoc(const std::string& path) : source_(path, std::ios::binary) {
    FileOpenOptionTD options = doctest::Options(OPENOPT_NAVIGATION);
    std::strcpy(options.languageName, "English");
    openResult = Pdf_FileOpen(&source_, &handle, &options, &encryptState);
  }
  EnglishDoc(const EnglishDoc&) = delete;
  EnglishDoc& operator=(const EnglishDoc&) = delete;
  // Runs also when an ASSERT leaves the test early. The handle is closed in the destructor's body,
  // before source_ is destroyed, so the stream outlives the document reading from it.
  ~EnglishDoc() {
    if (handle == nullptr) return;
    Pdf_FileEnd(handle);
    Pdf_FileClose(handle);
  }
  // Codes 3100 to 3199 count as opened too; the initial -1 does not.
  bool Opened() const { return openResult == 0 || (openResult >= 3100 && openResult <= 3199); }
  DocContextTD* handle = nullptr;
  int openResult = -1;
  int encryptState = 0;

 private:
  std::ifstream source_;
};

// Indexed by fitType, 1 to 8. The order has to agree with the cases of FitNumbers; the empty first
// entry keeps the index equal to the type.
const char* const kFitNames[] = {"", "XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};

// The numbers a fit type gives, in the order of the destination array.
std::vector<float> FitNumbers(const DestinationTD& d) {
  switch (d.fitType) {
    case 1: return {d.left, d.top, d.zoom};
    case 3: case 7: return {d.top};
    case 4: case 8: return {d.left};
    case 5: return {d.left, d.bottom, d.right, d.top};
    // Fit and FitB carry no numbers, so the reference must list none for them either.
    default: return {};
  }
}

TEST(OutlineCorpus, AsQpdfReadsThem) {
  const std::vector<RefFile> files = LoadReference();
  // A reference file that cannot be opened gives an empty list, and the loop would then pass
  // without checking anything.
  ASSERT_GE(files.size(), 18u);
  for (const RefFile& ref : files) {
    SCOPED_TRACE(ref.path);
    const std::string path = testkit::CorpusFile(ref.path);
    if (!testkit::Check(testkit::ExistingPath(path))) continue;
    EnglishDoc doc(path);
    ASSERT_TRUE(doc.Opened()) << doc.openResult;
    ASSERT_EQ(Pdf_FileBegin(doc.handle, ""), 0);
    OutlineItemTD root;
    // The root is read before the count is asked for, because the count export drops it from the
    // items.
    ASSERT_EQ(Pdf_GetOutlines(doc.handle, &root), 0);
    EXPECT_EQ(root.id, ref.root);
    // Only the root has parent -1; top-level items name the root's id as their parent.
    EXPECT_EQ(root.parent, -1);
    std::vector<int32_t> topLevel;
    for (const RefItem& item : ref.items)
      if (item.parent == ref.root) topLevel.push_back(item.id);
    EXPECT_EQ(root.children != nullptr ? *root.children : std::vector<int32_t>{}, topLevel);
    // The copy's list of children belongs to the caller. The EXPECTs above do not leave the test,
    // so a mismatch still reaches this line.
    delete root.children;

    int count = 0;
    ASSERT_EQ(Pdf_GetOutlineCount(doc.handle, &count), 0);
    // The reference knows items by id while the export takes an index, so one pass over all items
    // builds the lookup.
    std::map<int32_t, int> indexOf;
    for (int i = 0; i < count; ++i) {
      navtest::OwnedItem item;
      ASSERT_EQ(Pdf_GetOutline(doc.handle, &item.item, i), 0);
      indexOf[item.item.id] = i;
    }
    // Catches items that the reference does not have; the loop below catches those that are
    // missing.
    EXPECT_EQ(indexOf.size(), ref.items.size());
    for (const RefItem& want : ref.items) {
      SCOPED_TRACE(want.id);
      const auto found = indexOf.find(want.id);
      if (found == indexOf.end()) {
        ADD_FAILURE() << "item not read";
        continue;
      }
      navtest::OwnedItem item;
      ASSERT_EQ(Pdf_GetOutline(doc.handle, &item.item, found->second), 0);
      const OutlineItemTD& got = item.item;
      EXPECT_EQ(Utf8(got.title, got.titleLength), want.title);
      EXPECT_EQ(got.parent, want.parent);
      EXPECT_EQ(item.Children(), want.kids);
      EXPECT_EQ(got.open, want.open);
      // The item's Dest, or the destination of its GoTo action.
      const DestinationTD& dest =
          got.destination.page == 0 && got.action.type == ACTION_GOTO ? got.action.destination : got.destination;
      EXPECT_EQ(dest.page, want.page);
      if (want.fit == "-") continue;
      // Both bounds are ASSERTs because fitType indexes kFitNames next.
      ASSERT_GE(dest.fitType, 1);
      ASSERT_LE(dest.fitType, 8);
      EXPECT_EQ(kFitNames[dest.fitType], want.fit);
      const std::vector<float> numbers = FitNumbers(dest);
      // Has to hold before the loop indexes both lists together.
      ASSERT_EQ(numbers.size(), want.nums.size());
      // An "n" holds the place of a number that is not given and is expected as 0: for XYZ,
      // "n,700,n" means left 0, top 700, zoom 0.
      for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], want.nums[i] == "n" ? 0.0f : std::stof(want.nums[i])) << i;
    }
  }
}

}  // namespace
