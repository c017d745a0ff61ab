// Measuring runs: widths of simple, standard and CID fonts, spacing,
// scaling and glyph end positions, on hand-built runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "document/doc_context.h"
#include "support/cpu_limited_child.h"
#include "bytes/byte_buffer.h"
#include "resvault/resvault.h"
#include "text/font_types.h"
#include "text/glyph_widths.h"
#include "text/standard_fonts.h"
#include "text/text_geometry.h"

namespace {

class Widths : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateStandardFonts(ctx_.text.fonts), Status::kOk); }
  void TearDown() override {
    for (TxtTD& run : runs_) {
      FreeByteBuffer(&run.text);
      std::free(run.trailingBlock);
    }
  }

  // Appends a font and answers its index.
  int32_t AddFont(FontTD* font) {
    ctx_.text.fonts.push_back(std::unique_ptr<FontTD>(font));
    return static_cast<int32_t>(ctx_.text.fonts.size()) - 1;
  }

  FontTD* SimpleFont(const char* name, int32_t firstChar, std::vector<uint16_t> widths) {
    auto* font = new FontTD();
    font->matchName = name;
    font->kind = FONT_KIND_TRUETYPE;
    font->decoding = FONT_DECODING_CODE_TABLE;
    font->firstChar = firstChar;
    font->lastChar = firstChar + static_cast<int32_t>(widths.size()) - 1;
    font->widths = std::move(widths);
    return font;
  }

  // An Identity-H Type0 font with W [1 [500 600] 10 20 1000].
  FontTD* IdentityFont() {
    auto* font = new FontTD();
    font->kind = FONT_KIND_TYPE0;
    font->encodingName = "Identity-H";
    font->cidFont = std::make_unique<CidFontTD>();
    font->cidFont->widths = {{1, 0, {500, 600}}, {10, 20, {1000}}};
    font->predefinedCMap = std::make_unique<PredefinedCMapTD>();
    EXPECT_EQ(Resvault_LoadCMap("Identity-H", 8, font->predefinedCMap.get(), 1), 0);
    return font;
  }

  TxtTD& Run(int32_t fontIndex, const std::string& bytes, float size = 12.0f) {
    runs_.emplace_back();
    TxtTD& run = runs_.back();
    run.item.fontIndex = fontIndex;
    run.item.fontSize = size;
    EXPECT_EQ(AppendByteBuffer(&run.text, bytes.data(), static_cast<int32_t>(bytes.size())), Status::kOk);
    return run;
  }

  std::vector<float> Ends(const TxtTD& run) {
    return std::vector<float>(run.trailingBlock, run.trailingBlock + run.glyphEndCount);
  }

  DocContextTD ctx_;
  std::deque<TxtTD> runs_;  // runs stay in place as more are made
};

void ExpectEnds(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-3) << "glyph " << k;
}

constexpr int32_t kHelvetica = 4;

TEST_F(Widths, HelloInHelvetica) {
  TxtTD& run = Run(kHelvetica, "Hello");
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &run), Status::kOk);
  EXPECT_NEAR(run.item.advance, 27.336f, 1e-3);
  EXPECT_EQ(run.words[0], 5);
  EXPECT_EQ(run.words[1], 0);
  ExpectEnds(Ends(run), {8.664f, 15.336f, 18.0f, 20.664f, 27.336f});
  // A second measurement adds to the advance and replaces the positions.
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &run), Status::kOk);
  EXPECT_NEAR(run.item.advance, 2 * 27.336f, 1e-3);
  EXPECT_EQ(run.glyphEndCount, 5);
}

TEST_F(Widths, SpacingScalingAndDirection) {
  // Tc 1, Tw 2, "ab cd" in 10-point Courier (600 each): S = 5 x 1 + 2 = 7.
  TxtTD& spaced = Run(0, "ab cd", 10.0f);
  spaced.item.charSpacing = 1.0f;
  spaced.item.wordSpacing = 2.0f;
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &spaced), Status::kOk);
  EXPECT_NEAR(spaced.item.advance, 30.0f + 7.0f, 1e-3);
  EXPECT_EQ(spaced.words[1], 1);
  // Horizontal scaling 50 halves both parts; vertical writing leaves the widths part whole.
  TxtTD& narrow = Run(0, "ab", 10.0f);
  narrow.item.horizontalScaling = 50.0f;
  narrow.item.charSpacing = 1.0f;
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &narrow), Status::kOk);
  EXPECT_NEAR(narrow.item.advance, 6.0f + 1.0f, 1e-3);
  TxtTD& upright = Run(0, "ab", 10.0f);
  upright.item.horizontalScaling = 50.0f;
  upright.item.vertical = 1;
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &upright), Status::kOk);
  EXPECT_NEAR(upright.item.advance, 12.0f, 1e-3);
  // Negative spacing shortens the advance.
  TxtTD& tight = Run(0, "ab", 10.0f);
  tight.item.charSpacing = -2.0f;
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &tight), Status::kOk);
  EXPECT_NEAR(tight.item.advance, 12.0f - 4.0f, 1e-3);
  ExpectEnds(Ends(tight), {6.0f - 2.0f, 12.0f - 4.0f});
  // A text matrix scaled by 2 doubles the widths (through the length estimate).
  TxtTD& big = Run(0, "a", 10.0f);
  big.item.textMatrix.a = 2.0f;
  big.item.textMatrix.d = 2.0f;
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &big), Status::kOk);
  EXPECT_NEAR(big.item.advance, 12.0f, 1e-3);
  ExpectEnds(Ends(big), {12.0f});  // one glyph ends at the advance
}

TEST_F(Widths, IdentityFontMeasuresTwoByteCodes) {
  int32_t index = AddFont(IdentityFont());
  // Codes 0001, 0002, 000F, 0020 and 0030: 500, 600, 1000, DW 1000 (no word
  // spacing for 0x0020, a two-byte code), DW.
  TxtTD& run = Run(index, std::string("\x00\x01\x00\x02\x00\x0f\x00\x20\x00\x30", 10), 10.0f);
  run.item.wordSpacing = 5.0f;
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &run), Status::kOk);
  EXPECT_EQ(run.words[0], 5);
  EXPECT_EQ(run.words[1], 0);
  EXPECT_NEAR(run.item.advance, 41.0f, 1e-3);
  ExpectEnds(Ends(run), {5.0f, 11.0f, 21.0f, 31.0f, 41.0f});
  int32_t width = -1;
  GetCidWidth(ctx_.text.fonts[index], 0x0014, 2, &width);
  EXPECT_EQ(width, 1000);
  GetCidWidth(ctx_.text.fonts[index], 0x0003, 2, &width);
  EXPECT_EQ(width, 1000);  // DW
}

TEST_F(Widths, PredefinedCMapDecidesCodeLengthAndCid) {
  auto* font = new FontTD();
  font->kind = FONT_KIND_TYPE0;
  font->encodingName = "90ms-RKSJ-H";
  font->cidFont = std::make_unique<CidFontTD>();
  // CID 231 (code 0x20) 250 wide; CID 633 (code 0x8140) 1000 by DW.
  font->cidFont->widths = {{231, 231, {250}}};
  font->predefinedCMap = std::make_unique<PredefinedCMapTD>();
  ASSERT_EQ(Resvault_LoadCMap("90ms-RKSJ-H", 8, font->predefinedCMap.get(), 1), 0);
  int32_t index = AddFont(font);
  TxtTD& run = Run(index, "\x81\x40 ", 10.0f);
  run.item.wordSpacing = 1.0f;
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &run), Status::kOk);
  EXPECT_EQ(run.words[0], 2);
  EXPECT_EQ(run.words[1], 1);
  EXPECT_NEAR(run.item.advance, 10.0f + 2.5f + 1.0f, 1e-3);
}

// Laying W out by CID answers what walking the entries answers: the first
// entry that holds a CID wins, list and range forms, negative CIDs, empty
// ranges and entries far wider than any font.
TEST(CidWidthIndex, AnswersAsTheEntriesDo) {
  const std::vector<std::vector<CidWidthEntryTD>> cases = {
      {{1, 0, {500, 600}}, {15, 0, {1000}}},
      {{10, 20, {300}}, {15, 0, {700, 800}}, {5, 12, {900}}},   // overlaps: first wins
      {{-3, 2, {400}}, {60000, 70000, {222}}, {100, 90, {1}}},  // below 0, past 65,535; an empty range
      {{7, 7, {}}, {0, 0, {5}}},                                  // a range without its value
      std::vector<CidWidthEntryTD>(5, CidWidthEntryTD{0, 65535, {250}}),
      {{40, 2000000000, {11}}, {30, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, {0, 2147483647, {99}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    FontTD font;
    font.kind = FONT_KIND_TYPE0;
    font.encodingName = "Identity-H";
    font.cidFont = std::make_unique<CidFontTD>();
    font.cidFont->defaultWidth = 1234;
    font.cidFont->widths = cases[i];
    const std::vector<uint16_t> codes = {0, 1, 2, 3, 5, 7, 10, 12, 15, 16, 18, 20, 21, 30, 39, 40, 41, 42,
                                         95, 100, 59999, 60000, 65535};
    std::vector<int32_t> walked;
    for (const uint16_t code : codes) {
      int32_t width = -1;
      GetCidWidth(&font, code, 2, &width);
      walked.push_back(width);
    }
    IndexCidWidths(font.cidFont.get());
    for (size_t k = 0; k < codes.size(); ++k) {
      int32_t width = -1;
      GetCidWidth(&font, codes[k], 2, &width);
      EXPECT_EQ(width, walked[k]) << "case " << i << " code " << codes[k];
    }
  }
}

// 199,000 entries two million CIDs wide that hold no code of two bytes,
// then 1,000 that do: every glyph once walked past the wide ones; now a
// lookup costs the same whatever the count.
TEST(CidWidthIndex, ManyWideEntriesCostLittlePerGlyph) {
  EXPECT_TRUE(testkit::EndsWithinCpuSeconds(20, [] {
    constexpr int32_t kWideEntries = 199000;
    FontTD font;
    font.kind = FONT_KIND_TYPE0;
    font.encodingName = "Identity-H";
    font.cidFont = std::make_unique<CidFontTD>();
    std::vector<CidWidthEntryTD>& widths = font.cidFont->widths;
    for (int32_t i = 0; i < kWideEntries; ++i) widths.push_back(CidWidthEntryTD{100000 + i, 2100000 + i, {1}});
    for (int32_t j = 0; j < 1000; ++j) widths.push_back(CidWidthEntryTD{60 * j, 60 * j + 59, {j}});
    IndexCidWidths(font.cidFont.get());
    int32_t wrong = 0;
    for (int32_t k = 0; k < 200000; ++k) {
      const auto code = static_cast<uint16_t>(k % 60000);
      int32_t width = -1;
      GetCidWidth(&font, code, 2, &width);
      if (width != code / 60) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }));
}

TEST_F(Widths, Type0WithoutCidFontMeasuresZero) {
  auto* font = new FontTD();
  font->kind = FONT_KIND_TYPE0;
  font->encodingName = "Identity-H";
  int32_t width = 7;
  GetCidWidth(font, 0x41, 2, &width);
  EXPECT_EQ(width, 0);
  TxtTD& run = Run(AddFont(font), std::string("\x00\x41\x00\x42", 4), 10.0f);
  run.item.charSpacing = 1.0f;
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &run), Status::kOk);
  EXPECT_EQ(run.words[0], 2);
  EXPECT_NEAR(run.item.advance, 2.0f, 1e-3);  // the spacing alone
}

TEST_F(Widths, SimpleFontWidths) {
  // A zero width for 'A' comes from the standard font of the same name.
  int32_t helvetica = AddFont(SimpleFont("Helvetica", 65, {0, 700}));
  int32_t other = AddFont(SimpleFont("MyFont", 65, {0, 700}));
  float sum = 0.0f;
  GetGlyphWidth(ctx_.text.fonts[helvetica], 65, &sum);
  EXPECT_EQ(sum, 667.0f);
  sum = 0.0f;
  GetGlyphWidth(ctx_.text.fonts[other], 65, &sum);
  GetGlyphWidth(ctx_.text.fonts[other], 66, &sum);
  GetGlyphWidth(ctx_.text.fonts[other], 67, &sum);  // beyond LastChar
  EXPECT_EQ(sum, 700.0f);
  FontTD* type3 = SimpleFont("T3", 0, {500});
  type3->kind = FONT_KIND_TYPE3;
  type3->matrix.a = 0.0015f;
  sum = 0.0f;
  GetGlyphWidth(type3, 0, &sum);
  EXPECT_EQ(sum, 750.0f);
  delete type3;
}

// A run's width is the sum of GetGlyphWidth over its bytes, in order, on
// the font's first run and on later ones alike: widths from the array,
// from the standard font for an implausible one, none past LastChar, and
// Type3 widths through the font matrix.
TEST_F(Widths, RunWidthIsTheSumOfGlyphWidths) {
  std::vector<uint16_t> widths;
  for (int i = 0; i < 40; ++i) widths.push_back(static_cast<uint16_t>(i % 7 == 0 ? 50 : 200 + 37 * i));
  FontTD* type3 = SimpleFont("T3", 60, widths);
  type3->kind = FONT_KIND_TYPE3;
  type3->matrix.a = 0.0013f;
  const int32_t fonts[] = {AddFont(SimpleFont("Helvetica", 60, widths)), AddFont(SimpleFont("Other", 60, widths)),
                           AddFont(type3)};
  std::srand(7);
  for (int k = 0; k < 300; ++k) {
    const int32_t index = fonts[k % 3];
    std::string bytes(static_cast<size_t>(1 + std::rand() % 8), '\0');
    for (char& b : bytes) b = static_cast<char>(48 + std::rand() % 60);
    float expected = 0.0f;
    for (const char b : bytes) GetGlyphWidth(ctx_.text.fonts[index], static_cast<uint8_t>(b), &expected);
    TxtTD& run = Run(index, bytes, 1000.0f);
    ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &run), Status::kOk);
    EXPECT_FLOAT_EQ(run.item.advance, ApproxHypot(expected, 0.0f)) << "run " << k << " " << bytes;
  }
}

TEST_F(Widths, StandardSubstitutes) {
  struct Case {
    const char* name;
    int32_t index;
  } cases[] = {
      {"Arial,Bold", 5}, {"", 0}, {"Arial", 4}, {"Times", 8}, {"TimesNewRoman,Italic", 10},
      {"Helvetica-Narrow", 5}, {"Symbolic", 12}, {"Zapf", 13}, {"XYZ", 0},
  };
  for (const Case& c : cases) {
    int32_t index = AddFont(SimpleFont(c.name, 0, {}));
    ctx_.text.fonts[index]->widths.clear();
    int32_t standard = -1;
    FindStandardWidths(ctx_.text.fonts, index, &standard);
    EXPECT_EQ(standard, c.index) << c.name;
  }
  // A font without Widths measures with its substitute: "Arial" as Helvetica.
  FontTD* arial = SimpleFont("Arial", 0, {});
  arial->widths.clear();
  arial->decoding = FONT_DECODING_PROGRAM;
  TxtTD& run = Run(AddFont(arial), "Hello");
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &run), Status::kOk);
  EXPECT_NEAR(run.item.advance, 27.336f, 1e-3);
}

TEST_F(Widths, EachFontKeepsItsOwnSubstitute) {
  // Runs alternate between two fonts without Widths; each is measured by
  // its own substitute every time, not by the one found last.
  auto noWidths = [this](const char* name) {
    FontTD* font = SimpleFont(name, 0, {});
    font->decoding = FONT_DECODING_PROGRAM;
    return AddFont(font);
  };
  const int32_t arial = noWidths("Arial");        // Helvetica: "Hello" 27.336 at 12
  const int32_t courier = noWidths("CourierNew"); // Courier: 600 a glyph, 36 at 12
  for (int round = 0; round < 3; ++round) {
    for (const int32_t font : {arial, courier, courier, arial}) {
      TxtTD& run = Run(font, "Hello");
      ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &run), Status::kOk);
      EXPECT_NEAR(run.item.advance, font == arial ? 27.336f : 36.0f, 1e-3) << "round " << round;
    }
  }
}

// A font without Widths measures each code by the glyph its encoding names:
// what a ToUnicode map makes of the code leaves the advance as it is.
TEST_F(Widths, ToUnicodeLeavesStandardWidthsAlone) {
  auto helvetica = [this](std::vector<ToUnicodeEntryTD> toUnicode) {
    FontTD* font = SimpleFont("Helvetica", 0, {});
    font->widths.clear();
    font->kind = FONT_KIND_TYPE1;
    for (int code = 0; code < 256; ++code) font->codeTable[code] = static_cast<uint8_t>(code);
    font->toUnicode = std::move(toUnicode);
    return AddFont(font);
  };
  const int32_t control = helvetica({});
  TxtTD& plain = Run(control, "AB");
  ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &plain), Status::kOk);
  EXPECT_NEAR(plain.item.advance, (667.0f + 667.0f) * 12.0f / 1000.0f, 1e-3);
  struct Case {
    const char* name;
    std::vector<ToUnicodeEntryTD> toUnicode;
  };
  const Case cases[] = {
      {"identity", {{0x41, 2, 0x41, 2, 0, {}}}},
      {"Cyrillic", {{0x41, 2, 0x416, 2, 0, {}}}},                // A B shown as Zhe Ze
      {"other letters", {{0x41, 2, 0x69, 2, 0, {}}}},            // A B shown as i j
      {"an array of texts", {{0x41, 2, 0, 2, 1, {0x2C, 0x20}}}},  // A B shown as comma, space
  };
  for (const Case& c : cases) {
    TxtTD& run = Run(helvetica(c.toUnicode), "AB");
    ASSERT_EQ(AdvanceTextMatrix(ctx_.text, &run), Status::kOk);
    EXPECT_FLOAT_EQ(run.item.advance, plain.item.advance) << c.name;
    ExpectEnds(Ends(run), Ends(plain));
  }
}

TEST_F(Widths, TwoByteLeads) {
  FontTD font;
  font.encodingName = "H";
  EXPECT_TRUE(IsTwoByteCodeLead(&font, 0x41));
  font.encodingName = "90ms-RKSJ-H";
  font.flags = kFontFlagJapan1;
  EXPECT_TRUE(IsTwoByteCodeLead(&font, 0x81));
  EXPECT_FALSE(IsTwoByteCodeLead(&font, 0xB1));  // half-width katakana
  EXPECT_FALSE(IsTwoByteCodeLead(&font, 0x41));
  font.flags = kFontFlagGB1;
  EXPECT_TRUE(IsTwoByteCodeLead(&font, 0xB1));
  font.flags = 0;
  EXPECT_FALSE(IsTwoByteCodeLead(&font, 0xB1));
}

TEST_F(Widths, ToUnicodeSingleValue) {
  FontTD font;
  font.kind = FONT_KIND_TRUETYPE;
  font.firstChar = 32;
  font.lastChar = 126;
  std::vector<ToUnicodeEntryTD> entries = {
      {0x10, 3, 0x20, 2, 1, {0x20, 0x21}},  // array shorter than its range
      {0x41, 3, 0x61, 2, 0, {}},
      {0x0100, 1, 0x3042, 4, 0, {0x3042}},
  };
  uint16_t other = 0;
  const int32_t n = static_cast<int32_t>(entries.size());
  EXPECT_EQ(LookupToUnicodeValue(&font, entries.data(), n, 0x42, 1, &other), 0x62);
  EXPECT_EQ(LookupToUnicodeValue(&font, entries.data(), n, 0x11, 1, &other), 0x21);
  EXPECT_EQ(LookupToUnicodeValue(&font, entries.data(), n, 0x12, 1, &other), 0);
  EXPECT_EQ(LookupToUnicodeValue(&font, entries.data(), n, 0x42, 2, &other), 0);  // digits do not fit
  EXPECT_EQ(other, 0x62);
  EXPECT_EQ(LookupToUnicodeValue(&font, entries.data(), n, 0x50, 1, &other), 0x50);  // TrueType in range
  EXPECT_EQ(other, 0);
  EXPECT_EQ(LookupToUnicodeValue(&font, nullptr, 0, 0x20, 1, &other), 0x20);
}

TEST(TextGeometry, ApproxHypot) {
  EXPECT_EQ(ApproxHypot(3.0f, 4.0f), 6.0f);
  EXPECT_EQ(ApproxHypot(1000.0f, 1000.0f), 1312.0f);
  EXPECT_EQ(ApproxHypot(-7.25f, 0.005f), 7.25f);
  EXPECT_EQ(ApproxHypot(0.0f, -2.5f), 2.5f);
  EXPECT_EQ(MaxFloat(1.0f, 2.0f), 2.0f);
  MatrixTD m{2.0f, 0.0f, 0.0f, 3.0f, 1.0f, 1.0f};
  TranslateMatrix(&m, 1.0f, 1.0f);
  EXPECT_EQ(m.e, 3.0f);
  EXPECT_EQ(m.f, 4.0f);
}

}  // namespace
