// The font readers give a value the same answer however a legal file
// writes it: in place, behind a reference, with its key written twice, or
// among entries in another order (simple fonts with their widths and
// descriptor, and CID fonts with their widths).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "font_test_util.h"
#include "support/entry_forms.h"
#include "text/cid_font.h"
#include "text/font_types.h"

namespace {

using entryforms::DictText;
using entryforms::Entry;
using entryforms::Form;
using entryforms::FormName;
using entryforms::kForms;
using fonttest::OneFontPage;
using fonttest::ReadFonts;
using pagetest::OpenPage;

// Rewrites one key of a font's dictionaries at a time in each legal form and requires the font
// read from it to match the one read from the plain form. Describe flattens a font to text, and
// ExpectSameAnswers builds a fresh one-page document for each form, reads its font and compares
// the two texts. It returns the control text so that the tests can also check the plain reading
// against known values. Each tested key comes with a decoy value, which tells apart a reader that
// takes the wrong one of two entries.
struct Tested {
  std::string key;
  std::string decoy;  // a value that differs, written first when repeated
};

// Only what is printed here gets compared, so a newly read field must be added to be covered. The
// font must have a description of its own, which is used without a check.
std::string Describe(const FontTD& f) {
  std::string out = "kind " + std::to_string(f.kind) + " decoding " + std::to_string(f.decoding) + " chars " +
                    std::to_string(f.firstChar) + "-" + std::to_string(f.lastChar) + " match " + f.matchName +
                    " encoding " + f.encodingName + " widths";
  for (const uint16_t w : f.widths) out += " " + std::to_string(w);
  out += " matrix " + std::to_string(f.matrix.a) + " bbox " + std::to_string(f.description->fontBBox[2]);
  // The ascent is stored in the description but written in the descriptor's dictionary, so it is
  // printed only when a descriptor was read.
  if (f.descriptor != nullptr) {
    out += " flags " + std::to_string(f.descriptor->flags) + " missing " + std::to_string(f.descriptor->missingWidth) +
           " ascent " + std::to_string(f.description->ascent);
  }
  if (f.cidFont != nullptr) {
    const CidFontTD& cid = *f.cidFont;
    out += " cid " + cid.subtype + " dw " + std::to_string(cid.defaultWidth) + " ordering " +
           cid.systemInfo.ordering + " w";
    // The array [1 [500 600] 10 20 700] prints as " 1:0,500,600 10:20,700": an entry with a list
    // of widths has last CID 0, and a range has both ends and one value.
    for (const CidWidthEntryTD& e : cid.widths) {
      out += " " + std::to_string(e.firstCid) + ":" + std::to_string(e.lastCid);
      for (const int32_t v : e.values) out += "," + std::to_string(v);
    }
  }
  return out;
}

// Every tested key of the dictionary at `at` (0: the font, 1: the object
// @1, ...) in every form gives what the in-place control gives. objects:
// the font's other objects (@1, @2, ...); the held value is the last one.
std::string ExpectSameAnswers(const std::vector<std::vector<Entry>>& dicts, size_t at,
                              const std::vector<Tested>& tested) {
  // Builds the document with the dictionary at `at` replaced by the changed text and the others
  // written in place. The first text is the font, the rest become @1, @2 and so on, in order.
  auto read = [&](const std::string& changed, const std::string& held) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < dicts.size(); ++i) {
      std::string unused;
      texts.push_back(i == at ? changed : DictText(dicts[i], "", Form::kInPlace, "", "", &unused));
    }
    std::vector<std::string> extra(texts.begin() + 1, texts.end());
    // The held object is written even when empty, as null, so each document has the same number of
    // objects and the mark leads to one. With two dictionaries, the font and @1, it is @2.
    extra.push_back(held.empty() ? "null" : held);
    OpenPage page(OneFontPage({texts[0]}, extra));
    const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
    // A font that was dropped or read twice gives a text such as "0 fonts", which differs from the
    // control and fails the comparison without indexing an empty list.
    return fonts.size() == 1 ? Describe(*fonts[0]) : std::to_string(fonts.size()) + " fonts";
  };
  std::string unused;
  // An empty key matches no entry, so the control has each entry in place.
  const std::string control = read(DictText(dicts[at], "", Form::kInPlace, "", "", &unused), "");
  const std::string mark = "@" + std::to_string(dicts.size());
  for (const Tested& t : tested) {
    for (const Form form : kForms) {
      SCOPED_TRACE(t.key + " " + FormName(form));
      std::string held;
      const std::string dict = DictText(dicts[at], t.key, form, t.decoy, mark, &held);
      EXPECT_EQ(read(dict, held), control) << dict;
    }
  }
  // Agreement alone would pass if each form were misread the same way; the caller checks this text
  // against the values it wrote.
  return control;
}

TEST(FontEntryForms, SimpleFontsAndTheirWidths) {
  const std::vector<std::vector<Entry>> dicts = {
      {{"Type", "/Font"},
       {"Subtype", "/TrueType"},
       {"BaseFont", "/Arial#2DBold"},
       {"FirstChar", "65"},
       {"LastChar", "67"},
       {"Widths", "[500 600 700]"},
       {"Encoding", "/MacRomanEncoding"},
       {"FontMatrix", "[0.002 0 0 0.002 0 0]"},
       {"FontBBox", "[0 -200 900 800]"},
       {"FontDescriptor", "@1 0 R"}},
      {{"Type", "/FontDescriptor"}, {"Flags", "32"}, {"Ascent", "720"}, {"MissingWidth", "250"},
       {"FontBBox", "[0 0 1 1]"}}};
  // Each decoy differs from the real value: if FirstChar 66 were taken for 65, the text would
  // start its range at 66 and no longer match.
  const std::string control = ExpectSameAnswers(
      dicts, 0,
      {{"Subtype", "/Type3"},
       {"BaseFont", "/Other"},
       {"FirstChar", "66"},
       {"LastChar", "66"},
       {"Widths", "[1 2 3]"},
       {"Encoding", "/WinAnsiEncoding"},
       {"FontMatrix", "[1 0 0 1 0 0]"},
       {"FontBBox", "[0 0 5 5]"}});
  EXPECT_NE(control.find("chars 65-67"), std::string::npos) << control;
  EXPECT_NE(control.find("widths 500 600 700"), std::string::npos) << control;
  EXPECT_NE(control.find("match Arial-Bold"), std::string::npos) << control;
  // Same font, but now the forms are applied to the keys of its descriptor, object @1.
  const std::string descriptor =
      ExpectSameAnswers(dicts, 1, {{"Flags", "4"}, {"Ascent", "1"}, {"MissingWidth", "9"}});
  EXPECT_NE(descriptor.find("flags 32 missing 250 ascent 720"), std::string::npos) << descriptor;
}

// A broken FontMatrix leaves the keys written after it read.
TEST(FontEntryForms, BrokenMatrixLeavesTheOtherKeys) {
  // The matrix has two numbers where six are needed. The widths and the box come after it, so they
  // are filled only if the reader goes on past the bad array.
  OpenPage page(OneFontPage({"<< /Type /Font /Subtype /TrueType /BaseFont /A /FontMatrix [1 2] /FirstChar 1"
                             " /LastChar 2 /Widths [300 400] /FontBBox [0 0 700 800] >>"}));
  const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
  ASSERT_EQ(fonts.size(), 1u);
  EXPECT_EQ(fonts[0]->widths, (std::vector<uint16_t>{300, 400}));
  EXPECT_FLOAT_EQ(fonts[0]->description->fontBBox[3], 800.0f);
}

TEST(FontEntryForms, CidFontsAndTheirWidths) {
  const std::vector<std::vector<Entry>> dicts = {
      {{"Type", "/Font"}, {"Subtype", "/Type0"}, {"BaseFont", "/X"}, {"Encoding", "/Identity-H"},
       {"DescendantFonts", "[@1 0 R]"}},
      {{"Type", "/Font"},
       {"Subtype", "/CIDFontType2"},
       {"BaseFont", "/X"},
       {"CIDSystemInfo", "<< /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >>"},
       {"DW", "900"},
       {"W", "[1 [500 600] 10 20 700]"}}};
  const std::string control = ExpectSameAnswers(dicts, 0, {{"Subtype", "/TrueType"}, {"DescendantFonts", "[]"}});
  EXPECT_NE(control.find("w 1:0,500,600 10:20,700"), std::string::npos) << control;
  // The returned text isn't checked again: both calls start from the same unchanged dictionaries,
  // so their control is the one checked above.
  ExpectSameAnswers(dicts, 1,
                    {{"Subtype", "/CIDFontType0"},
                     {"CIDSystemInfo", "<< /Ordering (GB1) >>"},
                     {"DW", "1"},
                     {"W", "[1 [9]]"}});
}

}  // namespace
