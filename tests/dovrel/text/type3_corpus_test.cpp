// The Type3 fonts of the corpus: every page begins and delivers to its end,
// and every glyph shown in a Type3 font replays with the width and box its
// procedure's d0 or d1 gives (fixtures/type3_glyph_metrics.txt, made by
// fixtures/make_type3_glyph_metrics.py from `mutool show`). Under CI a
// missing corpus fails.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_content.h>

#include "../document/doc_test_util.h"
#include "document/doc_context.h"
#include "support/test_paths.h"
#include "text/font_types.h"

namespace {

const std::string kFolder = "robustness/font-type3";

struct Metrics {
  int width = 0, llx = 0, lly = 0, urx = 0, ury = 0;
};

// (file, font object, glyph name) -> what the procedure's d0 or d1 says.
using ExpectedTD = std::map<std::tuple<std::string, int, std::string>, Metrics>;

ExpectedTD ReadExpected() {
  ExpectedTD expected;
  std::ifstream in(std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/text/fixtures/type3_glyph_metrics.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string file, name;
    int font = 0, word = 0;
    Metrics m;
    if (!(fields >> file >> font >> name >> m.width >> word >> m.llx >> m.lly >> m.urx >> m.ury)) continue;
    expected[{file, font, name.substr(0, sizeof(Type3GlyphTD::glyphName) - 1)}] = m;
  }
  return expected;
}

// Walks the open page to its end marker. False when none came.
bool WalkPage(DocContextTD* handle) {
  ContentItemTD item{};
  int cursor = 0;
  for (int i = 0; i < 1000000; ++i) {
    if (Pdf_GetContent(handle, &item, &cursor) != PDF_OK) return false;
    if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) return true;
  }
  return false;
}

// The codes the open page's runs show in each Type3 font (by font index).
std::map<int32_t, std::set<int>> Type3Codes(DocContextTD* ctx) {
  std::map<int32_t, std::set<int>> shown;
  for (const PageRunTD* run : ctx->page.textRuns) {
    if (run == nullptr) continue;
    const int32_t index = run->item.fontIndex;
    if (index < 0 || static_cast<size_t>(index) >= ctx->text.fonts.size()) continue;
    const FontTD* font = ctx->text.fonts[static_cast<size_t>(index)];
    // A decoded run keeps the bytes it showed as its other bytes.
    const ByteBufferTD& codes = run->other.data != nullptr ? run->other : run->text;
    if (font == nullptr || font->kind != FONT_KIND_TYPE3 || codes.data == nullptr) continue;
    for (int32_t k = 0; k < codes.length; ++k) shown[index].insert(codes.data[k]);
  }
  return shown;
}

TEST(Type3Corpus, GlyphsReplayWithTheirProceduresMetrics) {
  const std::string folder = testkit::CorpusFile(kFolder);
  if (!std::filesystem::is_directory(folder)) {
    if (std::getenv("CI") != nullptr) FAIL() << "corpus folder missing: " << kFolder;
    GTEST_SKIP() << "no corpus";
  }
  const ExpectedTD expected = ReadExpected();
  ASSERT_FALSE(expected.empty());
  int files = 0;
  int glyphsChecked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".pdf") continue;
    const std::string file = entry.path().filename().string();
    SCOPED_TRACE(file);
    ++files;
    auto stream = std::make_unique<std::ifstream>(entry.path(), std::ios::binary);
    doctest::OpenedDoc doc(std::move(stream), OPENOPT_NO_FONT_PROGRAMS);
    ASSERT_TRUE(doc.Opened()) << doc.openResult;
    ASSERT_EQ(doc.Begin(), PDF_OK);
    DocContextTD* ctx = doc.handle;
    for (int number = 1; number <= doc.PageCount(); ++number) {
      SCOPED_TRACE(number);
      int page = number;
      ASSERT_EQ(Pdf_PageBegin(ctx, &page, 0), PDF_OK);
      EXPECT_TRUE(WalkPage(ctx));
      for (const auto& [fontIndex, codes] : Type3Codes(ctx)) {
        const FontTD* font = ctx->text.fonts[static_cast<size_t>(fontIndex)];
        for (const int code : codes) {
          const std::string name = GlyphNameForCode(font, code);
          if (name.empty()) continue;  // no glyph slot
          SCOPED_TRACE(name);
          int cursor = 11;
          int width = -1;
          int lowerLeft[2] = {-1, -1};
          int upperRight[2] = {-1, -1};
          ASSERT_EQ(Pdf_Type3GlyphBegin(ctx, fontIndex, code, 0, &cursor, &width, lowerLeft, upperRight), PDF_OK);
          ContentItemTD item{};
          int kind = -1;
          for (int i = 0; i < 100000 && kind != CONTENT_GLYPH_END; ++i) {
            ASSERT_EQ(Pdf_GetContent(ctx, &item, &cursor), PDF_OK);
            kind = item.kind;
            if (kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
          }
          EXPECT_EQ(kind, CONTENT_GLYPH_END);
          EXPECT_EQ(cursor, 11);
          EXPECT_EQ(Pdf_Type3GlyphEnd(ctx), PDF_OK);
          const auto want = expected.find({file, font->objectNumber, name});
          const Metrics m = want != expected.end() ? want->second : Metrics{};  // a name no procedure has: zeros
          EXPECT_EQ(width, m.width);
          EXPECT_EQ(lowerLeft[0], m.llx);
          EXPECT_EQ(lowerLeft[1], m.lly);
          EXPECT_EQ(upperRight[0], m.urx);
          EXPECT_EQ(upperRight[1], m.ury);
          ++glyphsChecked;
        }
      }
      EXPECT_EQ(Pdf_PageEnd(ctx), PDF_OK);
    }
  }
  EXPECT_EQ(files, 11);
  EXPECT_GT(glyphsChecked, 0);
}

// A Type3 font whose objects all lie in an object stream replays its
// glyphs as the same font stored plainly does.
TEST(Type3Corpus, FontsInObjectStreamsReplayTheirGlyphs) {
  const std::string path = std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/text/fixtures/simpletype3font_objstm.pdf";
  auto stream = std::make_unique<std::ifstream>(path, std::ios::binary);
  ASSERT_TRUE(stream->is_open()) << path;
  doctest::OpenedDoc doc(std::move(stream), OPENOPT_NO_FONT_PROGRAMS);
  ASSERT_TRUE(doc.Opened()) << doc.openResult;
  ASSERT_EQ(doc.Begin(), PDF_OK);
  DocContextTD* ctx = doc.handle;
  int page = 1;
  ASSERT_EQ(Pdf_PageBegin(ctx, &page, 0), PDF_OK);
  EXPECT_TRUE(WalkPage(ctx));
  int shown = 0;
  int replayed = 0;
  for (const auto& [fontIndex, codes] : Type3Codes(ctx)) {
    for (const int code : codes) {
      ++shown;
      int cursor = 0;
      int width = 0;
      int lowerLeft[2] = {};
      int upperRight[2] = {};
      if (Pdf_Type3GlyphBegin(ctx, fontIndex, code, 0, &cursor, &width, lowerLeft, upperRight) != PDF_OK) continue;
      ContentItemTD item{};
      int paths = 0;
      for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(Pdf_GetContent(ctx, &item, &cursor), PDF_OK);
        if (item.kind == CONTENT_IMAGE) FreeByteBuffer(&item.image.data);
        if (item.kind == CONTENT_PATH) ++paths;
        if (item.kind == CONTENT_GLYPH_END) break;
      }
      EXPECT_EQ(Pdf_Type3GlyphEnd(ctx), PDF_OK);
      if (paths > 0 && width > 0) ++replayed;
    }
  }
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(replayed, 2);
  EXPECT_EQ(Pdf_PageEnd(ctx), PDF_OK);
}

}  // namespace
