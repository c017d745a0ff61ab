// Text strings to the output encoding, field values in a font, names into
// UTF-16 fields.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "document/doc_context.h"
#include "text/encoding_tables.h"
#include "text/font_types.h"
#include "text/text_strings.h"
#include "text/unicode_tables.h"

namespace {

class TextStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_.doc.encodingName = "UTF-16";
    ctx_.doc.languageName = "Japanese";
  }
  std::string Convert(const std::string& in, const char* target = "") {
    std::string text = in;
    int32_t n = static_cast<int32_t>(text.size());
    EXPECT_EQ(ConvertTextString(&text, ctx_.doc, &n, target), Status::kOk);
    EXPECT_EQ(static_cast<size_t>(n), text.size());
    return text;
  }
  DocContextTD ctx_;
};

std::string Le(const std::u16string& s) {
  std::string out;
  for (char16_t u : s) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

TEST_F(TextStrings, MarksDatesControlsAndTargets) {
  struct Case {
    std::string in;
    const char* target;
    std::string out;
  };
  const Case cases[] = {
      {std::string("\xFE\xFF\x00\x41", 4), "", Le(u"A")},
      {std::string("\xFF\xFE\x41\x00", 4), "", Le(u"A")},
      {"D:20240131235959+09'00'", "Shift_JIS", "2024/01/31 23:59:59"},
      {"D:2024", "Shift_JIS", "2024/"},
      {"a\tb", "", Le(u"a\\tb")},
      {"Stra\xDF" "e", "", Le(u"Stra\u00DFe")},
      {"\xFE\xE2\xAA", "", Le(u"\u00FE\u00E2\u00AA")},
      {"Stra\xDF" "e", "Shift_JIS", "Strase"},
      {"x", "NO-SUCH-TARGET", std::string("\x00x", 2)},  // the prepared UTF-16BE bytes stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Convert(c.in, c.target), c.out);
  }
}

// Mapped bytes are UTF-16 whatever the output encoding, even when every
// byte took a plain spelling.
TEST_F(TextStrings, EightBitOutputReadsTheMappedBytesAsUtf16) {
  ctx_.doc.encodingName = "Shift_JIS";
  EXPECT_EQ(Convert("\xDF"), "s");
  EXPECT_EQ(Convert("ab"), "ab");
}

// A text string gives the characters PDFDocEncoding names, whatever the
// document's language: nothing folded into a look-alike (the quotes, the
// dashes, the accents of 0x18-0x1F), Scaron apart from minus, the euro at
// 0xA0. Ligatures give their letters.
TEST_F(TextStrings, PdfDocEncodingGivesItsOwnCharacters) {
  const std::string bytes = "\x8F\x90\x8D\x8E\x84\x85\x8A\x97\x87\x1A\x1D\x1E\x1F\x93\x94\xA0\x27";
  const std::u16string text = u"‘’“”—–−Š⁄ˆ˛˚˜fifl€'";
  for (const char* language : {"Japanese", "English"}) {
    SCOPED_TRACE(language);
    ctx_.doc.languageName = language;
    EXPECT_EQ(Convert(bytes), Le(text));
  }
}

TEST_F(TextStrings, ControlBitIsHandedOnOnce) {
  ctx_.doc.openOptions.converterWord3 = 0x41;
  Convert("a");
  EXPECT_EQ(ctx_.doc.openOptions.converterWord3, 0x01);
}

// The field conversions read the font but never change it: a page font that
// is also a field's font decodes the page as before.
TEST_F(TextStrings, FieldValuesLeaveTheFontAlone) {
  FontTD font;
  font.decoding = FONT_DECODING_CODE_TABLE;
  std::memcpy(font.codeTable, kWinAnsiCodes, sizeof font.codeTable);
  font.unicodeTable = kWinAnsiUnicode;
  char value[128] = "\xFE\xFF\x00\x42";
  int32_t length = 4;
  ASSERT_EQ(ConvertStringWithFont(ctx_.doc, value, &length, &font), Status::kOk);
  EXPECT_EQ(std::string(value, static_cast<size_t>(length)), Le(u"B"));
  ByteBufferTD buffer{};
  ASSERT_EQ(AppendByteBuffer(&buffer, "Hi", 2), Status::kOk);
  ASSERT_EQ(ConvertBufferWithFont(ctx_.doc, &buffer, &font), Status::kOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), static_cast<size_t>(buffer.length)), Le(u"Hi"));
  EXPECT_EQ(buffer.data[buffer.length], 0);
  FreeByteBuffer(&buffer);
  EXPECT_EQ(font.decoding, FONT_DECODING_CODE_TABLE);
  EXPECT_EQ(0, std::memcmp(font.codeTable, kWinAnsiCodes, sizeof font.codeTable));
  EXPECT_EQ(font.unicodeTable, kWinAnsiUnicode);
}

TEST_F(TextStrings, FieldValuesComeBackCutTo127Bytes) {
  char value[128];
  std::memset(value, 'x', 100);
  int32_t length = 100;
  ASSERT_EQ(ConvertStringWithFont(ctx_.doc, value, &length, nullptr), Status::kOk);  // 200 bytes of UTF-16
  EXPECT_EQ(length, 127);
  EXPECT_EQ(value[127], '\0');
}

TEST_F(TextStrings, NamesAreCutToTheirField) {
  const std::string longName(100, 'N');
  struct Case {
    std::string name;
    size_t field;
    std::u16string expected;
  };
  const Case cases[] = {
      {longName, 64, std::u16string(63, u'N')},
      {longName, 4, u"NNN"},
      {"Helvetica", 64, u"Helvetica"},
      {"Helvetica-Bold", 64, u"Helvetica-Bold"},  // the last name and more
      {"Helvetica", 64, u"Helvetica"},
      {"\x82\xA0Mincho", 64, u"\u3042Mincho"},  // Shift-JIS
      {"\x82\xA0Mincho", 4, u"\u3042M"},         // the last name, a smaller field
  };
  // The second round answers from the names already converted, the third
  // asks each name twice in a row.
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) {
      for (int ask = 0; ask < (round == 2 ? 2 : 1); ++ask) {
        SCOPED_TRACE(testing::Message() << "round " << round << ", field " << c.field << ", " << c.name);
        char16_t field[64];
        std::fill(std::begin(field), std::end(field), u'#');
        ConvertNameToUtf16Field(ctx_.doc, ctx_.text, field, c.field, c.name.c_str());
        EXPECT_EQ(std::u16string(field), c.expected);
      }
    }
  }
}

TEST(Utf16Helpers, LengthsComparisonsAndCopies) {
  EXPECT_EQ(GetUtf16Length(nullptr, 0), 0);
  EXPECT_EQ(GetUtf16Length(u"abc", 1), 6);
  EXPECT_TRUE(EqualNamesNoCase("Helvetica", "HELVETICA"));
  EXPECT_FALSE(EqualNamesNoCase("Arial", "Arial,Bold"));
  EXPECT_TRUE(EqualUtf16Strings(u"ab", u"ab"));
  EXPECT_FALSE(EqualUtf16Strings(u"ab", u"abc"));
  char16_t small[3];
  CopyUtf16String(small, 3, u"abcdef");
  EXPECT_EQ(std::u16string(small), u"ab");
}

}  // namespace
