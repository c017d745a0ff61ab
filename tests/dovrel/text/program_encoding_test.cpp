// Text of simple fonts whose codes go through their embedded program: the
// program's own encoding (Type 1 clear text, CFF encoding and charset,
// TrueType cmap and post) named through the glyph list, Differences names
// the list lacks, and U+FFFD for codes that still have no character.

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include "font_test_util.h"
#include "text/cff_encoding.h"
#include "text/glyph_text.h"
#include "text/truetype_encoding.h"
#include "text/type1_encoding.h"

namespace {

using fonttest::OneFontPage;
using pagetest::OpenPage;

std::u16string Text(const PageRunTD* run) {
  std::u16string s;
  for (int32_t i = 0; i + 1 < run->text.length; i += 2) {
    s.push_back(static_cast<char16_t>(run->text.data[i] | (run->text.data[i + 1] << 8)));
  }
  return s;
}

// ---- programs built here ----

const std::string kType1Program =
    "%!PS-AdobeFont-1.0: CMR10 003.002\n"
    "/FontName /CMR10 def\n"
    "/Encoding 256 array\n"
    "0 1 255 {1 index exch /.notdef put} for\n"
    "dup 11 /ff put\ndup 12 /fi put\ndup 13 /fl put\ndup 14 /ffi put\n"
    "dup 65 /A put % a comment with dup 66 /B put\n"
    "dup 20 /greaterequal put\ndup 21 /uni2264 put\n"
    "readonly def\n"
    "currentfile eexec\n\xd9\xd6\x8f\x11 dup 66 /B put";

void Put16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v >> 8));
  out->push_back(static_cast<char>(v & 0xFF));
}
void Put32(std::string* out, uint32_t v) {
  Put16(out, v >> 16);
  Put16(out, v & 0xFFFF);
}

// An INDEX with one-byte offsets.
std::string Index(const std::vector<std::string>& entries) {
  std::string out;
  Put16(&out, static_cast<uint32_t>(entries.size()));
  if (entries.empty()) return out;
  out.push_back(1);
  uint32_t offset = 1;
  out.push_back(static_cast<char>(offset));
  for (const std::string& e : entries) {
    offset += static_cast<uint32_t>(e.size());
    out.push_back(static_cast<char>(offset));
  }
  for (const std::string& e : entries) out += e;
  return out;
}

// A CFF subset of four glyphs: .notdef, A (string 34), two custom strings
// and fi (string 109), with the given charset and encoding bytes.
std::string CffProgram(const std::string& charset, const std::string& encoding) {
  const std::string header("\x01\x00\x04\x01", 4);
  const std::string names = Index({"T"});
  const std::string strings = Index({"greaterequal", "f_f_l"});
  const std::string globals = Index({});
  const std::string charStrings = Index({"\x0e", "\x0e", "\x0e", "\x0e", "\x0e"});
  // Top DICT: three 5-byte offsets and their operators.
  const size_t topSize = 3 * 6;
  const size_t topIndexSize = 2 + 1 + 2 + topSize;
  const size_t base = header.size() + names.size() + topIndexSize + strings.size() + globals.size();
  const size_t charsetAt = base, encodingAt = base + charset.size(), charStringsAt = encodingAt + encoding.size();
  std::string top;
  for (const auto& [value, op] : {std::pair<size_t, int>{charsetAt, 15}, {encodingAt, 16}, {charStringsAt, 17}}) {
    top.push_back(29);
    Put32(&top, static_cast<uint32_t>(value));
    top.push_back(static_cast<char>(op));
  }
  return header + names + Index({top}) + strings + globals + charset + encoding + charStrings;
}

// Charset format 0 of glyphs 1-4: A, greaterequal, f_f_l, fi.
std::string CharsetFormat0() {
  std::string c(1, '\0');
  for (const uint32_t sid : {34u, 391u, 392u, 109u}) Put16(&c, sid);
  return c;
}

// The same names as ranges: 34; 391-392; 109 (format 1).
std::string CharsetFormat1() {
  std::string c(1, '\x01');
  Put16(&c, 34);
  c.push_back(0);
  Put16(&c, 391);
  c.push_back(1);
  Put16(&c, 109);
  c.push_back(0);
  return c;
}

// Format 0 with a supplement: A at 0x41, greaterequal 0x10, f_f_l 0x0B, fi
// 0x0C; the supplement puts A at 0x42 as well.
std::string EncodingFormat0() {
  std::string e("\x80\x04\x41\x10\x0b\x0c", 6);
  e += std::string("\x01\x42", 2);
  Put16(&e, 34);
  return e;
}

// Format 1: glyphs 1-4 at 0x41-0x44.
std::string EncodingFormat1() { return std::string("\x01\x01\x41\x03", 4); }

// A TrueType program with a cmap subtable (3,0 format 4 at 0xF041-0xF043,
// or 1,0 format 0) and a post table of format 2 naming glyphs 1-3 A,
// uni2265, f_i.
std::string TrueTypeProgram(bool symbolic) {
  std::string cmap;
  Put16(&cmap, 0);
  Put16(&cmap, 1);
  Put16(&cmap, symbolic ? 3 : 1);
  Put16(&cmap, 0);
  Put32(&cmap, 12);
  if (symbolic) {
    Put16(&cmap, 4);
    Put16(&cmap, 32);  // length
    Put16(&cmap, 0);
    Put16(&cmap, 4);  // two segments
    Put16(&cmap, 4);
    Put16(&cmap, 1);
    Put16(&cmap, 0);
    Put16(&cmap, 0xF043);
    Put16(&cmap, 0xFFFF);
    Put16(&cmap, 0);
    Put16(&cmap, 0xF041);
    Put16(&cmap, 0xFFFF);
    Put16(&cmap, static_cast<uint16_t>(1 - 0xF041));
    Put16(&cmap, 1);
    Put16(&cmap, 0);
    Put16(&cmap, 0);
  } else {
    Put16(&cmap, 0);
    Put16(&cmap, 262);
    Put16(&cmap, 0);
    std::string glyphs(256, '\0');
    glyphs[0x41] = 1;
    glyphs[0x42] = 2;
    glyphs[0x43] = 3;
    cmap += glyphs;
  }
  std::string post;
  Put32(&post, 0x00020000);
  post += std::string(28, '\0');
  Put16(&post, 4);
  for (const uint32_t index : {0u, 36u, 258u, 259u}) Put16(&post, index);
  post += std::string("\x07uni2265\x03" "f_i", 12);
  std::string font;
  Put32(&font, 0x00010000);
  Put16(&font, 2);
  Put16(&font, 32);
  Put16(&font, 1);
  Put16(&font, 0);
  const uint32_t cmapAt = 12 + 32;
  const uint32_t postAt = cmapAt + static_cast<uint32_t>(cmap.size());
  font += "cmap";
  Put32(&font, 0);
  Put32(&font, cmapAt);
  Put32(&font, static_cast<uint32_t>(cmap.size()));
  font += "post";
  Put32(&font, 0);
  Put32(&font, postAt);
  Put32(&font, static_cast<uint32_t>(post.size()));
  return font + cmap + post;
}

const uint8_t* Data(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// ---- the readers ----

TEST(ProgramEncoding, Type1ClearTextArray) {
  GlyphNamesTD names;
  ASSERT_TRUE(ReadType1Encoding(Data(kType1Program), kType1Program.size(), &names));
  EXPECT_EQ(names[11], "ff");
  EXPECT_EQ(names[13], "fl");
  EXPECT_EQ(names[65], "A");
  EXPECT_EQ(names[66], "");  // in a comment and behind eexec only
  EXPECT_EQ(names[20], "greaterequal");
  const std::string standard = "%!FontType1\n/Encoding StandardEncoding def\ncurrentfile eexec\n";
  ASSERT_TRUE(ReadType1Encoding(Data(standard), standard.size(), &names));
  EXPECT_EQ(names[0xAE], "fi");
  EXPECT_EQ(names[0x27], "quoteright");
  const std::string none = "%!FontType1\n/FontName /X def\ncurrentfile eexec\n/Encoding StandardEncoding def";
  EXPECT_FALSE(ReadType1Encoding(Data(none), none.size(), &names));
}

TEST(ProgramEncoding, CffEncodingsAndCharsets) {
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::pair<int, std::string>> expected;
  };
  const Case cases[] = {
      {"format 0 with a supplement, charset format 0", CffProgram(CharsetFormat0(), EncodingFormat0()),
       {{0x41, "A"}, {0x10, "greaterequal"}, {0x0B, "f_f_l"}, {0x0C, "fi"}, {0x42, "A"}, {0x43, ""}}},
      {"format 1, charset format 1", CffProgram(CharsetFormat1(), EncodingFormat1()),
       {{0x41, "A"}, {0x42, "greaterequal"}, {0x43, "f_f_l"}, {0x44, "fi"}, {0x45, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlyphNamesTD names;
    ASSERT_TRUE(ReadCffEncoding(Data(c.program), c.program.size(), &names));
    for (const auto& [code, name] : c.expected) EXPECT_EQ(names[code], name) << code;
  }
}

TEST(ProgramEncoding, TrueTypeCmapAndPost) {
  for (const bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic ? "(3,0)" : "(1,0)");
    const std::string program = TrueTypeProgram(symbolic);
    GlyphNamesTD names;
    ASSERT_TRUE(ReadTrueTypeEncoding(Data(program), program.size(), &names));
    EXPECT_EQ(names[0x41], "A");
    EXPECT_EQ(names[0x42], "uni2265");
    EXPECT_EQ(names[0x43], "f_i");
    EXPECT_EQ(names[0x44], "");
  }
}

// Hostile bytes: every cut of each program, and every byte of it changed,
// reads without a fault (the sanitizers watch the reads).
TEST(ProgramEncoding, DamagedProgramsReadSafely) {
  const std::string programs[] = {CffProgram(CharsetFormat0(), EncodingFormat0()),
                                  CffProgram(CharsetFormat1(), EncodingFormat1()), TrueTypeProgram(true),
                                  TrueTypeProgram(false), kType1Program};
  for (size_t p = 0; p < std::size(programs); ++p) {
    const std::string& program = programs[p];
    auto read = [p](const std::string& bytes) {
      GlyphNamesTD names;
      if (p < 2) (void)ReadCffEncoding(Data(bytes), bytes.size(), &names);
      else if (p < 4) (void)ReadTrueTypeEncoding(Data(bytes), bytes.size(), &names);
      else (void)ReadType1Encoding(Data(bytes), bytes.size(), &names);
    };
    for (size_t cut = 0; cut < program.size(); ++cut) read(program.substr(0, cut));
    for (size_t at = 0; at < program.size(); ++at) {
      for (const char value : {'\x00', '\x7f', '\xff'}) {
        std::string changed = program;
        changed[at] = value;
        read(changed);
      }
    }
  }
}

TEST(ProgramEncoding, GlyphNamesToText) {
  const std::pair<const char*, std::u16string> cases[] = {
      {"A", u"A"},          {"fi", u"fi"},         {"ffl", u"ffl"},     {"f_f_i", u"ffi"},    {"greaterequal", u"≥"},
      {"uni2264", u"≤"},    {"uni00410042", u"AB"}, {"u1D400", u"\U0001D400"}, {"one.oldstyle", u"1"},
      {"alpha", u"α"},      {"quotedblright", u"”"}, {"uniD800", u""},   {"g123", u""},        {"", u""},
  };
  for (const auto& [name, text] : cases) {
    const GlyphTextTD got = GlyphTextForName(name);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(got.units), got.count), text) << name;
  }
}

// ---- through page begin ----

// A one-font page showing `shown`, its font given the program `program`
// under the FontFile key `key` (Subtype `subtype` for FontFile3).
std::u16string ShownText(const std::string& fontSubtype, const std::string& key, const std::string& programDict,
                         const std::string& program, const std::string& shown, uint32_t options,
                         const std::string& encoding = "") {
  const std::string font = "<< /Type /Font /Subtype /" + fontSubtype + " /BaseFont /ABCDEF+Test /FirstChar 0 " +
                           "/LastChar 255 /FontDescriptor @1 0 R" + encoding + " >>";
  const std::string descriptor = "<< /Type /FontDescriptor /FontName /ABCDEF+Test /Flags 4 /" + key + " @2 0 R >>";
  OpenPage page(OneFontPage({font}, {descriptor, "stream:" + programDict + "|" + program},
                            "BT /F1 10 Tf 100 700 Td " + shown + " Tj ET"),
                1, 0, options);
  EXPECT_EQ(page.beginResult, PDF_OK);
  std::u16string text;
  for (const PageRunTD* run : page.ctx()->page.textRuns) text += Text(run);
  return text;
}

TEST(ProgramEncoding, CodesDecodeThroughTheProgramsEncoding) {
  const std::string cff = CffProgram(CharsetFormat0(), EncodingFormat0());
  for (const uint32_t options : {0u, static_cast<uint32_t>(OPENOPT_NO_FONT_PROGRAMS)}) {
    SCOPED_TRACE(options == 0 ? "program kept" : "program read again");
    // TeX's ligatures at 11-14; 0x1F is no code of the program.
    EXPECT_EQ(ShownText("Type1", "FontFile", "<< /Length1 200 >>", kType1Program, "<0B0C0D0E4114151F>", options),
              u"fffiflffiA≥≤\uFFFD");
    EXPECT_EQ(ShownText("Type1", "FontFile3", "<< /Subtype /Type1C >>", cff, "<41100B0C42>", options), u"A≥fflfiA");
    EXPECT_EQ(ShownText("TrueType", "FontFile2", "<< >>", TrueTypeProgram(true), "<414243>", options), u"A≥fi");
    // Differences go over the program's own encoding.
    EXPECT_EQ(ShownText("Type1", "FontFile", "<< >>", kType1Program, "<0B41>", options,
                        " /Encoding << /Differences [65 /ffl] >>"),
              u"ffffl");
  }
}

TEST(ProgramEncoding, DifferencesNamesBeyondTheGlyphList) {
  // A Symbol subset whose Differences name glyphs the code tables lack.
  const std::string font =
      "<< /Type /Font /Subtype /Type1 /BaseFont /FIZUKU+Symbol /Encoding << /Type /Encoding /BaseEncoding "
      "/MacRomanEncoding /Differences [45 /minus 99 /chi 179 /greaterequal 30 /ff /fi] >> >>";
  OpenPage page(OneFontPage({font}, {}, "BT /F1 10 Tf 100 700 Td <B3632D1E1F41> Tj ET"));
  ASSERT_EQ(page.beginResult, PDF_OK);
  ASSERT_EQ(page.ctx()->page.textRuns.size(), 1u);
  EXPECT_EQ(Text(page.ctx()->page.textRuns[0]), u"≥χ−fffiA");
}

TEST(ProgramEncoding, NoControlCharacterIsDelivered) {
  // An embedded program without an encoding: the codes have no text.
  const std::string program = "%!FontType1\n/FontName /X def\ncurrentfile eexec\n";
  const std::u16string text = ShownText("Type1", "FontFile", "<< >>", program, "<0D0B4100>", 0);
  for (const char16_t unit : text) EXPECT_FALSE(unit < 0x20 && unit != 0x09) << static_cast<int>(unit);
  // A code table's unset code is no NUL either.
  OpenPage page(OneFontPage({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
                            {}, "BT /F1 10 Tf 100 700 Td <0741> Tj ET"));
  ASSERT_EQ(page.ctx()->page.textRuns.size(), 1u);
  EXPECT_EQ(Text(page.ctx()->page.textRuns[0]), u"\uFFFDA");
}

}  // namespace
