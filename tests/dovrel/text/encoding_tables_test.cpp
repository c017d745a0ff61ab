// The encoding tables and the small lookups over them.

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>

#include "document/doc_context.h"
#include "bytes/byte_buffer.h"
#include "text/encoding_lookup.h"
#include "text/encoding_tables.h"
#include "text/font_types.h"
#include "text/text_bytes.h"
#include "text/unicode_tables.h"

namespace {

// Checks the constant encoding tables and the functions that search them or convert text through
// them. The fixture holds a document context, whose font list goes to the language lookup, and a
// loose font that receives the writing mode of a CMap. The table tests compare each lookup with a
// map built from the same rows, then pin single answers. The byte tests push short strings through
// hex decoding, control blanking and the two-step code conversion, where a buffer is rewritten in
// place and must be freed by the test. Many outputs are preset to a marker, so a value left alone
// can be told from one written.
class Lookups : public ::testing::Test {
 protected:
  DocContextTD ctx;
  FontTD font;
};

TEST(EncodingTables, TablesAreOrderedAndComplete) {
  // Each name must sort strictly after the one before it in strcmp order, so a row added in the
  // wrong place fails, and so does a name entered twice.
  for (size_t i = 1; i < kGlyphNameCount; ++i) {
    EXPECT_LT(std::strcmp(kGlyphNames[i - 1].glyphName, kGlyphNames[i].glyphName), 0) << kGlyphNames[i].glyphName;
  }
  for (const CMapNameTD& row : kCMapNames) {
    const std::string name = row.name;
    // A CMap is vertical when its name is "V" or ends in "-V", as Identity-V does. The size test
    // comes first because size() - 2 would wrap for a one-letter name such as "H", and compare
    // would then throw.
    const bool vertical = name == "V" || (name.size() > 2 && name.compare(name.size() - 2, 2, "-V") == 0);
    EXPECT_EQ((row.flags & kCMapVertical) != 0, vertical) << name;
  }
  // The tables are indexed by a font's character code and give a one-byte internal code. These
  // single entries pin both ends and some exceptions, so a shifted row shows up even if the table
  // keeps its length.
  EXPECT_EQ(kWinAnsiCodes[31], 0);
  EXPECT_EQ(kWinAnsiCodes[142], 0x05);
  EXPECT_EQ(kWinAnsiCodes[173], 0x2D);
  EXPECT_EQ(kDefaultCodes[39], 0x92);
  EXPECT_EQ(kDefaultCodes[241], 0xE6);
  EXPECT_EQ(kPdfDocCodes[24], 0x8F);
  EXPECT_EQ(kPdfDocCodes[160], 0x00);
  EXPECT_EQ(kMacRomanCodes[128], 0xC4);
  EXPECT_EQ(kMacRomanCodes[255], 0x01);
  EXPECT_EQ(kMacExpertCodes[255], 0x00);
  EXPECT_EQ(kMacExpertCodes[33], 0x21);
}

// The lookups search the constant tables in place; a map over each table,
// first row winning, is the reference. Every name of the tables is asked,
// with near misses around it: cut short, run on, other case, an inner NUL.
TEST_F(Lookups, EveryTableNameAndNearMissAnswerAsAMapWould) {
  // emplace leaves an existing key alone, so if a name has several rows the map keeps the first,
  // which is the answer the lookups must give too.
  std::map<std::string, uint8_t> glyphs;
  std::map<std::string, const CMapNameTD*> cmaps;
  std::map<std::string, const EncodingLanguageTD*> languages;
  // The explicit length 5 keeps the NUL as part of the last-but-one name; a plain literal would
  // end at "Euro" and test the ordinary name again.
  std::vector<std::string> names = {"", "A", "zzzz", std::string("Euro\0", 5), "\xff"};
  for (const GlyphNameTD& row : kGlyphNames) {
    glyphs.emplace(row.glyphName, row.code);
    names.push_back(row.glyphName);
  }
  for (const CMapNameTD& row : kCMapNames) {
    cmaps.emplace(row.name, &row);
    names.push_back(row.name);
  }
  for (const EncodingLanguageTD& row : kEncodingLanguages) {
    languages.emplace(row.name, &row);
    names.push_back(row.name);
  }
  // The count is taken before the loop because the body appends to names; otherwise each near miss
  // would breed more of them without end. The name is copied, not referenced, since push_back can
  // move the strings.
  for (size_t i = 0, n = names.size(); i < n; ++i) {
    std::string name = names[i];
    if (name.empty()) continue;
    // From "Euro" these lines make "Eur", "Euroa", "Eu" NUL "ro" and, with the case flipped,
    // "eURO". Some may be real names of a table, which is why the maps decide what to expect.
    names.push_back(name.substr(0, name.size() - 1));
    names.push_back(name + "a");
    names.push_back(name.substr(0, name.size() / 2) + std::string(1, '\0') + name.substr(name.size() / 2));
    for (char& c : name) c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
    names.push_back(name);
  }

  ctx.text.fonts.push_back(std::make_unique<FontTD>());
  for (const std::string& name : names) {
    // PrintToString escapes the inner NUL and bytes beyond ASCII, so the failing name can be read
    // in the output.
    SCOPED_TRACE(testing::PrintToString(name));
    bool known = false;
    const auto glyph = glyphs.find(name);
    // The code alone can't tell a miss from a hit, since a known name may have code 0 ("ff" does),
    // so the flag is checked as well.
    EXPECT_EQ(GlyphCodeForName(name, &known), glyph != glyphs.end() ? glyph->second : 0);
    EXPECT_EQ(known, glyph != glyphs.end());

    const auto cmap = cmaps.find(name);
    const bool isCMap = !name.empty() && cmap != cmaps.end();
    // 7 is neither writing mode, so a miss that writes to the font is seen: a hit must leave 0 or
    // 1 and a miss must leave 7.
    font.vertical = 7;
    EXPECT_EQ(LookupPredefinedCMap(name, &font), isCMap);
    EXPECT_EQ(font.vertical, isCMap ? ((cmap->second->flags & kCMapVertical) != 0 ? 1 : 0) : 7);
    char out[32] = "unchanged";
    EXPECT_EQ(GetCMapConverterName(out, name, &font), isCMap);
    if (isCMap) {
      EXPECT_STREQ(out, cmap->second->converterName);
    }

    // A font's encoding name is fixed once the font is in use: each name
    // gets a font of its own.
    ctx.text.fonts.clear();
    ctx.text.fonts.push_back(std::make_unique<FontTD>());
    ctx.text.fonts[0]->encodingName = name;
    TextItemTD item{};
    item.fontIndex = 0;
    std::strcpy(item.languageName, "Before");
    SetTextLanguage(ctx.text.fonts, &item);
    const auto language = languages.find(name);
    // Names without a language row, the empty name included, must leave the item's language as it
    // was, not clear it.
    if (name.empty() || language == languages.end()) {
      EXPECT_STREQ(item.languageName, "Before");
    } else {
      EXPECT_EQ(std::string(item.languageName), std::string(language->second->language));
      EXPECT_EQ(item.vertical, language->second->vertical);
    }
    ctx.text.fonts.clear();
    ctx.text.fonts.push_back(std::make_unique<FontTD>());
  }
  ctx.text.fonts.clear();
}

TEST_F(Lookups, GlyphNames) {
  bool known = false;
  EXPECT_EQ(GlyphCodeForName("Ccedillasmall", &known), 0x01);
  EXPECT_TRUE(known);
  // A known name with code 0: only the flag separates this answer from that for an unknown name.
  EXPECT_EQ(GlyphCodeForName("ff", &known), 0x00);
  EXPECT_TRUE(known);
  EXPECT_EQ(GlyphCodeForName("Euro", &known), 0x80);
  EXPECT_TRUE(known);
}

TEST_F(Lookups, PredefinedCMapsAndConverterNames) {
  // The vertical name goes first, so the 0 after Identity-H shows that a horizontal CMap resets
  // the mode and does not merely leave it.
  EXPECT_TRUE(LookupPredefinedCMap("Identity-V", &font));
  EXPECT_EQ(font.vertical, 1);
  EXPECT_TRUE(LookupPredefinedCMap("Identity-H", &font));
  EXPECT_EQ(font.vertical, 0);
  EXPECT_FALSE(LookupPredefinedCMap("WinAnsiEncoding", &font));
  EXPECT_FALSE(LookupPredefinedCMap("90MS-RKSJ-H", &font));  // converter names are no keys
  EXPECT_FALSE(LookupPredefinedCMap("", &font));

  char out[32] = "unchanged";
  EXPECT_TRUE(GetCMapConverterName(out, "UniJIS-UTF16-H", &font));
  EXPECT_STREQ(out, "UNIJIS-UCS2-H");
  EXPECT_TRUE(GetCMapConverterName(out, "90msp-RKSJ-V", &font));
  EXPECT_STREQ(out, "90MS-RKSJ-V");
  EXPECT_EQ(font.vertical, 1);
  // "encodeobj" is no CMap and the call returns false, yet the name is still copied to out.
  // "Bogus" also returns false but writes nothing, so out keeps the text of the call before.
  EXPECT_FALSE(GetCMapConverterName(out, "encodeobj", &font));
  EXPECT_STREQ(out, "encodeobj");
  EXPECT_FALSE(GetCMapConverterName(out, "Bogus", &font));
  EXPECT_STREQ(out, "encodeobj");
}

TEST_F(Lookups, LanguagesOfEncodings) {
  ctx.text.fonts.push_back(std::make_unique<FontTD>());
  ctx.text.fonts[0]->encodingName = "KSCms-UHC-HW-V";
  TextItemTD item{};
  item.fontIndex = 0;
  std::strcpy(item.languageName, "Before");
  SetTextLanguage(ctx.text.fonts, &item);
  EXPECT_STREQ(item.languageName, "Korean");
  EXPECT_EQ(item.vertical, 1);
  SetTextLanguage(ctx.text.fonts, &item);  // asked again, the font answers the same
  EXPECT_STREQ(item.languageName, "Korean");
  ctx.text.fonts.push_back(std::make_unique<FontTD>());
  ctx.text.fonts[1]->encodingName = "PDFDocEncoding";
  item.fontIndex = 1;
  std::strcpy(item.languageName, "Before");
  SetTextLanguage(ctx.text.fonts, &item);
  EXPECT_STREQ(item.languageName, "Before");
  item.fontIndex = 7;  // not a font of the list: nothing happens
  SetTextLanguage(ctx.text.fonts, &item);
  ctx.text.fonts.clear();

  const struct {
    const char* in;
    const char* out;
  } names[] = {{"japan1", "Japanese"}, {"ChineseT", "Chinese"}, {"GB1", "GB1"}, {"en", "en"}, {"KOREA", "Korean"}};
  // The name is changed in place. Spellings of Japanese, Chinese and Korean become the plain
  // language name whatever their case, while "GB1" and "en" come back as they went in.
  for (const auto& c : names) {
    std::string language = c.in;
    NormalizeLanguageName(&language);
    EXPECT_EQ(language, c.out);
  }
  // Number 2 gives a Japanese ordering even with "Korean" as the language, so the number decides
  // there. Number 0 with "English" ends at ADOBE-JAPAN-1, and a language such as German below gets
  // the Japanese CMap.
  EXPECT_EQ(GetOrderingRegistryName(2, "Korean"), "ADOBE-JAPAN-2");
  EXPECT_EQ(GetOrderingRegistryName(6, "ChineseT"), "ADOBE-CNS-1");
  EXPECT_EQ(GetOrderingRegistryName(0, "English"), "ADOBE-JAPAN-1");
  EXPECT_EQ(GetDefaultCMapForLanguage(&font, "Korean"), "KSC-EUC-H");
  EXPECT_EQ(GetDefaultCMapForLanguage(&font, "German"), "90MS-RKSJ-H");
}

TEST(TextBytes, HexTextAndControls) {
  FontTD codeTable;
  codeTable.decoding = FONT_DECODING_CODE_TABLE;
  FontTD toUnicode;
  toUnicode.decoding = FONT_DECODING_TOUNICODE;
  std::string out;
  // The space is skipped and the pairs 41, 5c, 42 make three bytes. A code table font gets the
  // backslash 5C doubled, hence 4; a ToUnicode font keeps it single, hence 3. The return value is
  // the count of bytes written.
  EXPECT_EQ(HexTextToBytes(&codeTable, &out, "41 5c42", 7), 4);
  EXPECT_EQ(out, std::string("\x41\x5C\x5C\x42", 4));
  EXPECT_EQ(HexTextToBytes(&toUnicode, &out, "41 5c42", 7), 3);
  EXPECT_EQ(out, std::string("\x41\x5C\x42", 3));
  EXPECT_EQ(HexTextToBytes(nullptr, &out, "414", 50), 1);  // past the text: no digits

  EXPECT_TRUE(ContainsSubstring("Helvetica-Bold", "Helvetica"));
  EXPECT_TRUE(ContainsSubstring("Arial", ""));
  EXPECT_FALSE(ContainsSubstring("Arial", "Times"));

  // The buffer is read as big-endian UTF-16: the unit 0007 becomes a space, 0020, and 0041 stays.
  ByteBufferTD buffer{};
  ASSERT_EQ(AppendByteBuffer(&buffer, "\x00\x07\x00\x41", 4), Status::kOk);
  BlankControlUnits(&buffer);
  EXPECT_EQ(0, std::memcmp(buffer.data, "\x00\x20\x00\x41", 4));
  // With an odd length the buffer is left alone as a whole: even its first complete unit, 0007
  // again, is not blanked.
  buffer.length = 3;
  buffer.data[1] = 0x07;
  BlankControlUnits(&buffer);
  EXPECT_EQ(buffer.data[1], 0x07);
  FreeByteBuffer(&buffer);

  uint8_t descriptor[kConverterDescriptorSize] = {};
  SetConverterDescriptorDefaults(descriptor);
  EXPECT_EQ(GetUInt32LE(descriptor + 276), 1u);
  EXPECT_EQ(GetUInt32LE(descriptor + 280), 1u);
}

TEST(TextBytes, CodesThroughTheUnicodeTable) {
  // Each byte goes through codeTable to an internal code, then through unicodeTable to big-endian
  // UTF-16, so the text doubles in length or more.
  FontTD font;
  std::memcpy(font.codeTable, kWinAnsiCodes, 256);
  font.unicodeTable = kStandardUnicode;
  struct Case {
    std::string bytes;
    TextTarget target;
    bool mapped;
    std::string utf16be;
  };
  // Sharp s alone, sent to an 8-bit target, is converted but reports mapped as false; with an A
  // before it the run reports true. The expected strings need explicit lengths because they
  // contain NUL bytes.
  const Case cases[] = {
      // An 8-bit target spells sharp s as "s"; a Unicode one keeps it.
      {"\x41\xDF", TextTarget::kEightBit, true, std::string("\x00\x41\x00\x73", 4)},
      {"\xDF", TextTarget::kEightBit, false, std::string("\x00\x73", 2)},
      {"\x41\xDF", TextTarget::kUnicode, true, std::string("\x00\x41\x00\xDF", 4)},
      {"\xFE\xE2", TextTarget::kUnicode, true, std::string("\x00\xFE\x00\xE2", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TxtTD run;
    ASSERT_EQ(AppendByteBuffer(&run.text, c.bytes.data(), static_cast<int32_t>(c.bytes.size())), Status::kOk);
    // Starts as the opposite of the expected value, so the check fails if the call never sets it.
    bool mapped = !c.mapped;
    EXPECT_EQ(MapCodesThroughUnicodeTable(&run, &font, c.target, &mapped), Status::kOk);
    EXPECT_EQ(mapped, c.mapped);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(run.text.data), static_cast<size_t>(run.text.length)), c.utf16be);
    FreeByteBuffer(&run.text);
  }
}

TEST(TextBytes, LigaturesKeepBothUnits) {
  FontTD font;
  // One byte grows to four here: code 10 gives internal code 81, which stands for the two units
  // 0066 and 0069.
  font.codeTable[0x10] = 0x81;  // the internal code of "fi"
  font.unicodeTable = kStandardUnicode;
  TxtTD run;
  ASSERT_EQ(AppendByteBuffer(&run.text, "\x10", 1), Status::kOk);
  bool mapped = false;
  EXPECT_EQ(MapCodesThroughUnicodeTable(&run, &font, TextTarget::kUnicode, &mapped), Status::kOk);
  EXPECT_TRUE(mapped);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(run.text.data), static_cast<size_t>(run.text.length)),
            std::string("\x00\x66\x00\x69", 4));
  FreeByteBuffer(&run.text);
}

// The page decides first, then the bytes of the name as unsigned values: "z" (7A) sorts before E9,
// which as a signed char would be negative and come first. Equal keys are not less than each
// other, as an ordered container needs.
TEST(FontKeys, OrderByPageThenUnsignedName) {
  EXPECT_TRUE(FontKeyLess(FontKeyTD{"F1", 1}, FontKeyTD{"F1", 2}));
  EXPECT_FALSE(FontKeyLess(FontKeyTD{"F1", 2}, FontKeyTD{"F1", 1}));
  EXPECT_TRUE(FontKeyLess(FontKeyTD{"F1", 5}, FontKeyTD{"F10", 5}));
  EXPECT_TRUE(FontKeyLess(FontKeyTD{"z", 5}, FontKeyTD{"\xE9", 5}));
  EXPECT_FALSE(FontKeyLess(FontKeyTD{"F1", 5}, FontKeyTD{"F1", 5}));
}

}  // namespace
