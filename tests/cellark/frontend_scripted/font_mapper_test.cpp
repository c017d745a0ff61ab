// Font mapping on scripted documents: the standard-14 map, substitution
// matching, the style fallback, the index cache, and a second document.

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "6_driver/CGRDXConverterImp.h"

namespace {

using namespace tabulon;

// Checks how a font row of a scripted document becomes an index into the mapper's list of output
// names. The eight built-in names hold 0 to 7, and names taken from the host's substitution
// entries follow from 8. Entry builds such a host record by copying into zeroed fields, so a name
// shorter than its field ends in a 0 unit. Mapped opens a script together with its entries, and
// the tests then ask for an index or a name; the first answer for a font is kept, so the order of
// the questions matters.
LOGFONT_EX Entry(const std::u16string& name, const std::u16string& full, const std::u16string& out,
                 const std::u16string& exact = u"") {
  LOGFONT_EX e{};
  std::copy(name.begin(), name.end(), e.name1);
  std::copy(full.begin(), full.end(), e.name2);
  std::copy(out.begin(), out.end(), e.outName);
  std::copy(exact.begin(), exact.end(), e.altName);
  return e;
}

// A converter with the scripted document open and begun.
class Mapped {
 public:
  Mapped(const std::string& script, const std::vector<LOGFONT_EX>& entries = {}) { Open(script, entries); }
  void Open(const std::string& script, const std::vector<LOGFONT_EX>& entries = {}) {
    in_.str(script);
    // str() replaces the text but keeps the stream's state flags. Without clear() an end-of-file
    // mark from the previous document would make the next read fail at once.
    in_.clear();
    PWDTYPE pwd;
    imp.OpenPDFFile(in_, pwd, static_cast<int>(entries.size()), entries.empty() ? nullptr : entries.data());
  }
  int Index(int font, const std::string& lang = "") { return imp.FontMapper().GetFontIndex(font, lang); }
  // Goes through Index, so asking for a name also fixes the font's cached index.
  std::u16string Name(int font, const std::string& lang = "") { return imp.FontMapper().OutputName(Index(font, lang)); }

  CGRDXConverterImp imp;

 private:
  std::istringstream in_;
};

// Without a matching entry the flags choose the face: value 1 means fixed pitch, 2 means serif,
// and Japanese adds 4. So 35 = 32+2+1 gives 2, and 3 with Japanese gives 6. Flags of -1 mean no
// descriptor and give 0 or 4; read as bits they would look fixed and serif.
TEST(FontMapper, StandardFontsAndStyleFallback) {
  struct Case {
    const char* row;
    const char* lang;
    int index;
  };
  const Case cases[] = {
      {"flags=32 base=Helvetica-Bold", "", 1},   // sans serif
      {"flags=-1 base=Helvetica-Bold", "", 0},   // no descriptor
      {"flags=34 base=Unknown", "", 0},          // serif
      {"flags=35 base=Unknown", "", 2},          // fixed serif
      {"flags=33 base=Unknown", "", 3},          // fixed sans
      {"flags=-1 base=Unknown", "Japanese", 4},
      {"flags=2 base=Unknown", "Japanese", 4},
      {"flags=0 base=Unknown", "Japanese", 5},
      {"flags=3 base=Unknown", "Japanese", 6},
      {"flags=1 base=Unknown", "Japanese", 7},
      {"flags=0 base=OCRB", "Japanese", 0},
  };
  for (const Case& c : cases) {
    // A new mapper for each case, since a cached answer would hide the effect of the next language
    // or flags.
    Mapped m(std::string("font ") + c.row + "\npage\n");
    EXPECT_EQ(m.Index(0, c.lang), c.index) << c.row << " " << c.lang;
  }
  Mapped m("font flags=0 base=X\npage\n");
  ASSERT_EQ(m.imp.FontMapper().OutputNames().size(), 8u);
  EXPECT_EQ(m.imp.FontMapper().OutputName(7), u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF");
}

TEST(FontMapper, SubstitutionEntryAddsItsOutputNameOnce) {
  const std::vector<LOGFONT_EX> entries = {Entry(u"", u"Arial Bold", u"Face F")};
  Mapped m("font flags=32 base=Helvetica-Bold\nfont flags=0 base=Arial,Bold\nfont flags=0 base=ArialBold\npage\n",
           entries);
  // Helvetica-Bold shares no text with the entry. It reaches "Arial Bold" through the standard
  // font map, and 8 is the first index after the built-in names.
  EXPECT_EQ(m.Index(0), 8);
  EXPECT_EQ(m.imp.FontMapper().OutputName(8), u"Face F");
  EXPECT_EQ(m.Index(2), 8);  // a loose match of the same entry
  // Nine and not ten: the second font that matches the entry reuses the name already added.
  EXPECT_EQ(m.imp.FontMapper().OutputNames().size(), 9u);
}

TEST(FontMapper, OcrbIsAlwaysTimes) {
  // Both other routes would answer differently: the entry matches the name exactly, and the fixed
  // pitch flag alone would give 3.
  Mapped m("font flags=1 base=OCRB\npage\n", {Entry(u"OCRB", u"OCRB", u"OCR Face")});
  EXPECT_EQ(m.Index(0), 0);
}

// The cache is kept by font and not by font and language. Font 0 is first asked in Japanese and
// stays 6 for English; font 1 is first asked in English and stays 2 for Japanese.
TEST(FontMapper, LanguageOfTheFirstAskDecides) {
  Mapped m("font flags=3 base=Mono\nfont flags=3 base=Mono2\npage\n");
  EXPECT_EQ(m.Index(0, "Japanese"), 6);
  EXPECT_EQ(m.Index(0, "English"), 6);
  EXPECT_EQ(m.Index(1, "English"), 2);
  EXPECT_EQ(m.Index(1, "Japanese"), 2);
}

TEST(FontMapper, NearestContainedNameWinsAndTheEarlierKeepsATie) {
  // W = "MSGothicBold" (12 units); "Gothic" is 6 away, "GothicBold" 2, "MSGoth" 6.
  Mapped m("font flags=0 base=MSGothicBold\npage\n",
           {Entry(u"Gothic", u"", u"Far"), Entry(u"GothicBold", u"", u"Near"), Entry(u"MSGoth", u"", u"Tie")});
  EXPECT_EQ(m.Name(0), u"Near");
  Mapped tie("font flags=0 base=MSGothicBold\npage\n", {Entry(u"Gothic", u"", u"First"), Entry(u"MSGoth", u"", u"Second")});
  // Both names are 6 units away, so the later one is not nearer and does not replace the first.
  EXPECT_EQ(tie.Name(0), u"First");
}

TEST(FontMapper, MatchOrderOfTheEntryNames) {
  struct Case {
    LOGFONT_EX entry;
    std::u16string out;  // empty: no match, style fallback
  };
  const Case cases[] = {
      {Entry(u"", u"", u"Exact", u"Foo Sans"), u"Exact"},   // name at 1540 equals W
      {Entry(u"Foo Sans", u"", u"ByName"), u"ByName"},      // name at 2 equals W
      {Entry(u"", u"Foo", u"Contained"), u"Contained"},     // W contains the name at 516
      {Entry(u"", u"", u"FooSans"), u"FooSans"},            // output name matches loosely
      {Entry(u"Bar", u"Baz", u"Qux"), u""},
  };
  for (const Case& c : cases) {
    Mapped m("font flags=32 base=\"Foo Sans\"\npage\n", {c.entry});
    if (c.out.empty()) {
      // The fallback for flags=32 is the sans face at index 1, which shows that the entry's names
      // were all rejected.
      EXPECT_EQ(m.Index(0), 1);
    } else {
      EXPECT_EQ(m.Name(0), c.out);
    }
  }
  // A match by the name at 516 keeps looking; a later exact name wins.
  Mapped later("font flags=32 base=\"Foo Sans\"\npage\n",
               {Entry(u"", u"Foo", u"Loose"), Entry(u"Foo Sans", u"", u"Exact")});
  EXPECT_EQ(later.Name(0), u"Exact");
}

TEST(FontMapper, UnknownIndexThrowsInternal) {
  Mapped m("font flags=0 base=A\npage\n");
  // The document has one font, so 0 is the only valid index. The two values lie just past the end
  // and just below the start.
  for (int bad : {1, -1}) {
    try {
      m.Index(bad);
      ADD_FAILURE() << bad;
    } catch (const CErrException& e) {
      EXPECT_EQ(e.Code(), 5);
      EXPECT_EQ(e.Unit(), "CGRDXFont");
    }
  }
}

TEST(FontMapper, SecondDocumentStartsAfresh) {
  Mapped m("font flags=3 base=Courier\npage\n", {Entry(u"", u"Courier New", u"Old Face")});
  // Besides checking the substitution, this fills the cache for font 0, so the second document has
  // something stale to get rid of.
  EXPECT_EQ(m.Name(0), u"Old Face");
  EXPECT_EQ(m.imp.FontMapper().FontRecord(0).flags, 3);
  m.Open("font flags=0x40002 base=NewFont subtype=TrueType\npage\n");
  const CGRDXFontRecord& record = m.imp.FontMapper().FontRecord(0);
  EXPECT_EQ(record.baseFont, "NewFont");
  EXPECT_EQ(record.subtype, "TrueType");
  EXPECT_EQ(record.flags, 0x40002);
  EXPECT_EQ(m.imp.FontMapper().OutputNames().size(), 8u);
  // A kept cache or entry would give 8. Of 0x40002 only the serif bit 2 affects the face, the
  // higher bit does not.
  EXPECT_EQ(m.Index(0), 0);  // serif: no cached answer, no old substitution
}

TEST(FontMapper, HostNamesAreReadWithinTheirFields) {
  LOGFONT_EX full = Entry(u"ZZZ", u"", u"");
  // With every unit filled, only the field's size can stop the reading; a search for the closing 0
  // would run into the next field.
  std::fill(std::begin(full.outName), std::end(full.outName), u'Y');  // no 0 unit
  Mapped m("font flags=0 base=" + std::string(31, 'Z') + "\npage\n", {full});
  // W contains the name at 2: matched; the output name is cut at 256 units.
  EXPECT_EQ(m.Name(0), std::u16string(256, u'Y'));

  Mapped none("font flags=0 base=A\npage\n", {});
  EXPECT_EQ(none.Index(0), 1);
  CGRDXFont mapper;
  // A negative count loads nothing even though the pointer is valid, leaving just the eight
  // built-in names.
  mapper.LoadUserFonts(-3, &full);
  EXPECT_EQ(mapper.OutputNames().size(), 8u);
}

TEST(FontMapper, FontsMetLaterAreAppended) {
  Mapped m("font flags=0 base=A\nfont flags=2 base=B from_page=2\npage\npage\n");
  EXPECT_EQ(m.imp.FontMapper().FontCount(), 1);
  // The library takes the page number by address. The temporary int lives until the end of the
  // full expression, so the pointer stays valid during the call.
  ASSERT_EQ(Pdf_PageBegin(m.imp.Handle(), std::make_unique<int>(2).get(), 0), 0);
  // The table goes in with the number of fonts the mapper already has. The new font therefore
  // lands at index 1, and font 0 is not added again.
  FontTblTD table{m.imp.FontMapper().FontCount(), 0, nullptr};
  ASSERT_EQ(Pdf_MakeFontTblData(m.imp.Handle(), &table), 0);
  m.imp.FontMapper().LoadDocumentFonts(table);
  EXPECT_EQ(m.imp.FontMapper().FontCount(), 2);
  EXPECT_EQ(m.imp.FontMapper().FontRecord(1).baseFont, "B");
  Pdf_PageEnd(m.imp.Handle());
}

}  // namespace
