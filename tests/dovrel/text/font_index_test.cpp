// Fonts found by object and by name through the list's indexes: the same
// answers as comparing every font, whatever the list went through, and a
// cost per lookup that does not grow with the count of fonts.

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "font_test_util.h"
#include "support/cpu_limited_child.h"
#include "text/font_list.h"
#include "text/font_reader.h"

namespace {

int32_t FirstByObject(const FontListTD& fonts, int32_t objectNumber, int32_t generation) {
  for (size_t i = 0; i < fonts.size(); ++i) {
    if (fonts[i]->objectNumber == objectNumber && fonts[i]->generation == generation) return static_cast<int32_t>(i);
  }
  return 0;
}

std::vector<int32_t> AllNamed(const FontListTD& fonts, const std::string& name) {
  std::vector<int32_t> named;
  for (size_t i = 0; i < fonts.size(); ++i) {
    const FontTD* font = fonts[i];
    if ((!font->resourceName.empty() && font->resourceName == name) || font->matchName == name) {
      named.push_back(static_cast<int32_t>(i));
    }
  }
  return named;
}

// Appending, dropping the last, naming the last by its object, renaming any
// font and taking one out, in a random order, with lookups between.
TEST(FontIndex, AnswersAsComparingEveryFont) {
  std::mt19937 random(87);
  FontListTD fonts;
  const auto name = [&random] { return "N" + std::to_string(random() % 12); };
  for (int step = 0; step < 4000; ++step) {
    const uint32_t op = random() % 10;
    if (op < 4 || fonts.empty()) {
      auto font = std::make_unique<FontTD>();
      font->objectNumber = static_cast<int32_t>(random() % 20);
      font->generation = static_cast<int32_t>(random() % 2);
      font->matchName = random() % 5 == 0 ? "" : name();
      font->resourceName = random() % 3 == 0 ? "" : name();
      fonts.push_back(std::move(font));
    } else if (op == 4) {
      fonts.pop_back();
    } else if (op == 5) {
      fonts.SetLastObject(static_cast<int32_t>(random() % 20), static_cast<int32_t>(random() % 2));
    } else if (op == 6) {
      FontTD* font = fonts[random() % fonts.size()];
      (random() % 2 == 0 ? font->matchName : font->resourceName) = name();
      fonts.Renamed(font);
    } else if (op == 7) {
      (void)fonts.Take(fonts[random() % fonts.size()]);
    } else {
      for (int32_t object = 0; object < 20; ++object) {
        ASSERT_EQ(FindFontByObject(fonts, object, 1), FirstByObject(fonts, object, 1)) << "step " << step;
      }
      for (int k = 0; k < 12; ++k) {
        const std::string wanted = "N" + std::to_string(k);
        ASSERT_EQ(fonts.FontsNamed(wanted), AllNamed(fonts, wanted)) << "step " << step << " " << wanted;
      }
      ASSERT_EQ(fonts.FontsNamed(""), AllNamed(fonts, "")) << "step " << step;
    }
  }
}

// 50,000 fonts, each looked up by its object and selected by names no font
// carries: once every lookup compared every font.
TEST(FontIndex, ManyFontsCostLittlePerLookup) {
  doctest::OpenedDoc doc(testkit::MinimalPdf(1));
  ASSERT_EQ(doc.openResult, PDF_OK);
  DocContextTD* ctx = doc.handle;
  constexpr int32_t kFonts = 50000;
  const size_t first = ctx->text.fonts.size();
  for (int32_t i = 0; i < kFonts; ++i) {
    auto font = std::make_unique<FontTD>();
    font->objectNumber = 100 + i;
    font->matchName = "Base" + std::to_string(i);
    font->resourceName = "F" + std::to_string(i);
    font->page = 1 + i % 7;
    ctx->text.fonts.push_back(std::move(font));
  }
  EXPECT_TRUE(testkit::EndsWithinCpuSeconds(10, [ctx, first] {
    int32_t wrong = 0;
    for (int32_t k = 0; k < 200000; ++k) {
      const int32_t i = kFonts - 1 - k % 1000;
      if (FindFontByObject(ctx->text.fonts, 100 + i, 0) != static_cast<int32_t>(first) + i) ++wrong;
      if (fonttest::LookupIndex(ctx, ("Missing" + std::to_string(k % 5000)).c_str(), 3) != -1) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
    // A name found: the font is on the page asked about, or the closest page below it.
    EXPECT_EQ(fonttest::LookupIndex(ctx, "F8", 2), static_cast<int32_t>(first) + 8);
    EXPECT_EQ(fonttest::LookupIndex(ctx, "Base9", 9), static_cast<int32_t>(first) + 9);
  }));
}

}  // namespace
