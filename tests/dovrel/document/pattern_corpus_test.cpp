// Corpus files that paint with patterns (tiling and shading patterns, text
// shown in a pattern, patterns whose resources loop): every page begins and
// delivers up to its end marker, and every pattern colour that names a
// tiling pattern replays its cell through the exports up to kind 33.

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>
#include <dovrel/pdf_colour.h>
#include <dovrel/pdf_content.h>

#include "bytes/byte_buffer.h"
#include "support/test_paths.h"

namespace {

const char* const kPatternFiles[] = {
    "robustness/graphics/ShowText-ShadingPattern.pdf",
    "robustness/graphics/pattern_text_embedded_font.pdf",
    "robustness/filter-ccitt/issue13372.pdf",
    "robustness/filter-ccitt/issue13561_reduced.pdf",
    "robustness/damaged/operator_list_cycle.pdf",
    "robustness/font-type3/ContentStreamNoCycleType3insideType3.pdf",
    "tables/camelot/health.pdf",
    "tables/icdar2013/us-028.pdf",
    "tables/icdar2013/us-007.pdf",
};

constexpr uint32_t kRecording = 0x10000000u;

// Calls that a page or a cell may take before it counts as never ending.
constexpr int kCallBound = 1000000;

void NotePattern(const ColorValueTD& color, std::set<int32_t>* ids) {
  if (color.family == CS_PATTERN && color.colorSpaceId > 0) ids->insert(color.colorSpaceId);
}

struct FileWalk {
  std::string failure;
  int pages = 0;
  int replays = 0;
};

// Replays the cell of every tiling pattern among ids; "" or the first failure.
std::string ReplayTilingPatterns(DocContextTD* handle, const std::set<int32_t>& ids, int* replays) {
  ContentItemTD item{};
  for (const int32_t id : ids) {
    int family = 0;
    ColorSpaceInfoTD info;
    if (Pdf_GetColorSpace(handle, id, &family, &info) != PDF_OK) return "colour space " + std::to_string(id);
    if (family != CS_PATTERN || info.pattern.patternType != 1) continue;
    const std::string at = "pattern " + std::to_string(id) + ": ";
    int r = Pdf_PatternBegin(handle, id);
    if (r != PDF_OK) return at + "begin " + std::to_string(r);
    int cursor = 0;
    int calls = 0;
    for (; calls < kCallBound; ++calls) {
      if ((r = Pdf_GetContent(handle, &item, &cursor)) != PDF_OK) return at + "item " + std::to_string(r);
      if (item.kind == CONTENT_PATTERN_END) break;
    }
    if (item.kind != CONTENT_PATTERN_END) return at + "no end";
    if ((r = Pdf_PatternEnd(handle)) != PDF_OK) return at + "end " + std::to_string(r);
    ++*replays;
  }
  return "";
}

// The normal walk of every page; in recording mode (where cells are
// delivered) also the replay of the tiling patterns its colours name.
FileWalk WalkFile(const std::string& path, uint32_t optionBits) {
  FileWalk walk;
  FileOpenOptionTD options;
  options.optionBits = optionBits;
  DocContextTD* handle = nullptr;
  int state = 0;
  int count = 0;
  int r = Pdf_FileOpenFilename(path.c_str(), &handle, &options, &state);
  if (r != PDF_OK && !(r >= PDF_RESTRICTED && r <= PDF_RESTRICTED_LAST)) {
    walk.failure = "open " + std::to_string(r);
  } else if ((r = Pdf_FileBegin(handle, "")) != PDF_OK) {
    walk.failure = "begin " + std::to_string(r);
  } else if ((r = Pdf_GetPageCount(handle, &count)) != PDF_OK) {
    walk.failure = "count " + std::to_string(r);
  }
  ContentItemTD item{};
  for (int page = 1; walk.failure.empty() && page <= count; ++page) {
    const std::string at = "page " + std::to_string(page) + ": ";
    int number = page;
    if ((r = Pdf_PageBegin(handle, &number, 0)) != PDF_OK) {
      walk.failure = at + "begin " + std::to_string(r);
      break;
    }
    std::set<int32_t> patterns;
    int cursor = 0;
    for (int calls = 0; calls < kCallBound; ++calls) {
      if ((r = Pdf_GetContent(handle, &item, &cursor)) != PDF_OK) {
        walk.failure = at + "item " + std::to_string(r);
        break;
      }
      NotePattern(item.path.paint.fillColor, &patterns);
      NotePattern(item.path.paint.strokeColor, &patterns);
      NotePattern(item.text.item.fillColor, &patterns);
      NotePattern(item.text.item.strokeColor, &patterns);
      NotePattern(item.image.fillColor, &patterns);  // a stencil mask filled with a pattern
      if (item.kind == CONTENT_IMAGE && optionBits == 0) FreeByteBuffer(&item.image.data);
      if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    }
    const int32_t end = page == count ? CONTENT_LAST_PAGE_END : CONTENT_PAGE_END;
    if (walk.failure.empty() && item.kind != end) walk.failure = at + "ended with kind " + std::to_string(item.kind);
    if (walk.failure.empty() && optionBits != 0) {
      const std::string replay = ReplayTilingPatterns(handle, patterns, &walk.replays);
      if (!replay.empty()) walk.failure = at + replay;
    }
    if ((r = Pdf_PageEnd(handle)) != PDF_OK && walk.failure.empty()) walk.failure = at + "end " + std::to_string(r);
    ++walk.pages;
  }
  if (handle != nullptr) {
    EXPECT_EQ(Pdf_FileEnd(handle), PDF_OK);
    EXPECT_EQ(Pdf_FileClose(handle), PDF_OK);
  }
  return walk;
}

TEST(PatternCorpus, PagesEndAndTilingPatternsReplayTo33) {
  int replays = 0;
  for (const char* file : kPatternFiles) {
    SCOPED_TRACE(file);
    const std::string path = testkit::CorpusFile(file);
    if (!std::filesystem::exists(path)) {
      if (std::getenv("CI") != nullptr) ADD_FAILURE() << "missing " << path;
      continue;
    }
    for (const uint32_t optionBits : {0u, kRecording}) {
      SCOPED_TRACE(optionBits);
      const FileWalk walk = WalkFile(path, optionBits);
      EXPECT_EQ(walk.failure, "");
      EXPECT_GT(walk.pages, 0);
      replays += walk.replays;
    }
  }
  if (replays == 0 && !std::filesystem::exists(testkit::CorpusDir())) GTEST_SKIP() << "no corpus";
  // Cells named by pattern colours: issue13561_reduced.pdf 1 (an image
  // mask), operator_list_cycle.pdf 1, us-007.pdf 3.
  EXPECT_GE(replays, 5);
}

}  // namespace
