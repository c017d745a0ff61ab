// Annotations of corpus files against what qpdf and pdfinfo read from them
// (stored in annotation_reference.txt by make_annotation_reference.py):
// per page the same objects and subtypes, and for those with a record the
// rectangle, Contents, colour, quadrilateral count and each link's URI.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "annotation_test_util.h"
#include "interactive/annotation_reader.h"
#include "object/pdf_value.h"
#include "support/prerequisite.h"
#include "support/test_paths.h"

namespace {

// LoadReference parses the stored text into one RefFile per PDF, each holding the expected
// annotations and link addresses by page number. The test opens each of those PDFs, begins its
// pages one after another and pairs expected with read annotations by object number, so list order
// plays no part. CheckRecord compares a pair field by field, after Utf8 has brought the text that
// was read into the encoding of the reference. Links are compared per page as sorted lists of
// addresses.
struct RefAnnot {
  int32_t object = 0;
  std::string subtype;
  std::vector<float> rect;
  std::string contents;  // UTF-8
  // Empty means the annotation has no colour. One component is gray and three are RGB; with
  // another count CheckRecord compares no more than whether a colour is set.
  std::vector<float> color;
  size_t quads = 0;
};

// Both maps use page numbers that start at 1. A page with nothing to expect has no key, so lookups
// must cope with a missing page.
struct RefFile {
  std::string path;
  std::map<int, std::vector<RefAnnot>> pages;
  std::map<int, std::vector<std::string>> urls;
};

// Two digits make one byte, so "6869" gives "hi"; an odd last digit is dropped. std::stoi throws
// on a pair that does not start with a hex digit.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A lone "-" stands for no value and gives an empty list; "1,2.5" gives two numbers.
std::vector<float> Numbers(const std::string& text) {
  std::vector<float> out;
  if (text == "-") return out;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, ',');) out.push_back(std::stof(part));
  return out;
}

// The format is one record per line, and url and annot lines belong to the latest file line, so
// one must come before them. If the reference cannot be opened the result is empty, which the test
// catches by its minimum file count.
std::vector<RefFile> LoadReference() {
  std::ifstream in(std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/interactive/annotation_reference.txt");
  std::vector<RefFile> files;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "file") {
      // Five characters are "file " with its space; taking the rest of the line keeps a path that
      // contains spaces whole.
      files.push_back(RefFile{line.substr(5), {}, {}});
    } else if (kind == "url") {
      int page = 0;
      std::string hex;
      words >> page >> hex;
      files.back().urls[page].push_back(FromHex(hex));
    } else if (kind == "annot") {
      int page = 0;
      RefAnnot a;
      words >> page >> a.object >> a.subtype;
      for (std::string field; words >> field;) {
        const size_t eq = field.find('=');
        const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
        if (key == "rect") a.rect = Numbers(value);
        if (key == "contents") a.contents = value == "-" ? "" : FromHex(value);
        if (key == "color") a.color = Numbers(value);
        if (key == "quads") a.quads = std::stoul(value);
      }
      files.back().pages[page].push_back(a);
    }
  }
  return files;
}

// UTF-16 (little-endian, as the documents are opened to give) to UTF-8.
std::string Utf8(const ByteBufferTD& text) {
  std::string out;
  const uint8_t* data = text.data;
  // A null buffer gives an empty string, and an odd last byte is left out.
  for (int32_t i = 0; data != nullptr && i + 1 < text.length; i += 2) {
    uint32_t c = data[i] | (static_cast<uint32_t>(data[i + 1]) << 8);
    // A surrogate pair takes four bytes and gives one code point: D83D DE00 becomes 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. The extra step of 2 moves past the
    // second half.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < text.length) {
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

void CheckRecord(const RefAnnot& want, const AnnotEntryTD& got) {
  const AnnotCommonTD* common = annottest::CommonOf(got);
  const int32_t code = got.subtype;
  // These four kinds have no record with common fields, so their subtype and object number are
  // what the test can compare. An ASSERT that fails here leaves CheckRecord alone; the caller goes
  // on with the next annotation.
  const bool bare = code == ANNOT_NONE || code == ANNOT_POPUP || code == ANNOT_TRAPNET || code == ANNOT_WIDGET;
  ASSERT_EQ(common == nullptr, bare);
  if (common == nullptr) return;
  for (size_t k = 0; k < want.rect.size() && k < 4; ++k) EXPECT_NEAR(common->rect[k], want.rect[k], 0.01) << k;
  EXPECT_EQ(Utf8(common->contents), want.contents);
  EXPECT_EQ(common->colorSet, want.color.empty() ? 0 : 1);
  if (want.color.size() == 3 || want.color.size() == 1) {
    const float* rgb = want.color.data();
    // A step of 0 makes all three comparisons use the single gray value, while a step of 1 picks
    // components 0, 1 and 2.
    const size_t step = want.color.size() == 3 ? 1 : 0;
    EXPECT_NEAR(common->color.red, rgb[0], 0.01);
    EXPECT_NEAR(common->color.green, rgb[step], 0.01);
    EXPECT_NEAR(common->color.blue, rgb[2 * step], 0.01);
  }
  if (got.markup != nullptr) {
    EXPECT_EQ(got.markup->quadPoints.size(), want.quads);
  }
}

TEST(AnnotationCorpus, AsQpdfAndPdfinfoReadThem) {
  const std::vector<RefFile> files = LoadReference();
  // Without this a missing or empty reference would let the loop run zero times and the test pass.
  ASSERT_GE(files.size(), 9u);
  for (const RefFile& ref : files) {
    SCOPED_TRACE(ref.path);
    const std::string path = testkit::CorpusFile(ref.path);
    if (!testkit::Check(testkit::ExistingPath(path))) continue;
    doctest::OpenedDoc doc(testkit::ReadFileBytes(path));
    ASSERT_TRUE(doc.Opened()) << doc.openResult;
    ASSERT_EQ(doc.Begin(""), PDF_OK);
    const bool withoutAppearance = ref.path.find("without-appearance") != std::string::npos;
    int widgets = 0;
    for (int number = 1; number <= doc.PageCount(); ++number) {
      SCOPED_TRACE(number);
      int page = number;
      ASSERT_EQ(Pdf_PageBegin(doc.handle, &page, PAGEOPT_ANNOTATIONS), PDF_OK);
      // Matched by object: the page may sort its list.
      std::map<int32_t, const AnnotEntryTD*> read;
      // The pointers lead into the page's own list, so they are used up before Pdf_PageEnd below.
      for (const AnnotEntryTD& entry : doc.handle->page.annotations) read[entry.objectNumber] = &entry;
      const auto found = ref.pages.find(number);
      const std::vector<RefAnnot> none;
      const std::vector<RefAnnot>& wanted = found != ref.pages.end() ? found->second : none;
      EXPECT_EQ(read.size(), wanted.size());
      std::vector<std::string> uris;
      for (const RefAnnot& want : wanted) {
        SCOPED_TRACE(want.object);
        const auto got = read.find(want.object);
        if (got == read.end()) {
          ADD_FAILURE() << "not read";
          continue;
        }
        EXPECT_EQ(got->second->subtype, AnnotSubtypeCode(PdfValue::Name(want.subtype)));
        widgets += got->second->subtype == ANNOT_WIDGET ? 1 : 0;
        CheckRecord(want, *got->second);
        const LinkAnnotTD* link = got->second->link;
        if (link != nullptr && link->common.action.type == ACTION_URI) uris.push_back(Utf8(link->common.action.text));
      }
      std::vector<std::string> wantUris;
      if (const auto u = ref.urls.find(number); u != ref.urls.end()) wantUris = u->second;
      // Both sides are sorted because their order may differ; an address that occurs twice must
      // still occur twice on the other side.
      std::sort(uris.begin(), uris.end());
      std::sort(wantUris.begin(), wantUris.end());
      EXPECT_EQ(uris, wantUris);
      if (withoutAppearance) {
        ContentItemTD item{};
        int cursor = 0;
        // The bound keeps a walk that never reports a page end from running forever.
        for (int i = 0; i < 100000; ++i) {
          ASSERT_EQ(Pdf_GetContent(doc.handle, &item, &cursor), PDF_OK);
          if (item.kind == CONTENT_TEXT) {
            EXPECT_EQ(item.text.item.decoration, 0);
          }
          // Image bytes handed out with an item are freed here, before the next call reuses the
          // item.
          if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
          if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
        }
      }
      EXPECT_EQ(Pdf_PageEnd(doc.handle), PDF_OK);
    }
    // The count runs over all pages of the file.
    if (ref.path.find("bug1815476") != std::string::npos) {
      EXPECT_EQ(widgets, 25);
    }
  }
}

}  // namespace
