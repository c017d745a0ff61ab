// Header mode: the characters of the header band outside the definition's
// x range are dropped, the block above the band becomes the page header
// text and the block below it the footer text.

#include "5_compose/CGRDXCompose.h"
#include "2_gate/CUtility.h"

namespace {

// Equality is judged with CFuzzyFloat's tolerance, so a position a hair past an edge of the band
// still counts as on it.
bool FuzzyLessEqual(float a, float b) { return !(CFuzzyFloat(a) > CFuzzyFloat(b)); }

// The ideographic space U+3000 and the full-width digits, dashes and brackets below count like
// their ASCII forms, so numbering typed in either width is found by the same match.
bool IsNumberSpace(char16_t u) { return u == u' ' || u == u'\u3000'; }
bool IsNumberDigit(char16_t u) { return (u >= u'0' && u <= u'9') || (u >= u'\uFF10' && u <= u'\uFF19'); }
bool IsDash(char16_t u) { return u == u'-' || u == u'\uFF0D'; }
bool IsOpenParen(char16_t u) { return u == u'(' || u == u'\uFF08'; }
bool IsCloseParen(char16_t u) { return u == u')' || u == u'\uFF09'; }
bool StartsNumbering(char16_t u) { return IsOpenParen(u) || IsDash(u) || IsNumberDigit(u); }

void SkipSpaces(const std::u16string& s, size_t& i) {
  while (i < s.size() && IsNumberSpace(s[i])) ++i;
}

// A literal '&' would read as a header code.
void DoubleAmpersands(CGRDXTextBlock& block) {
  // Must run before AddSectionCode and AddPageNumber: the codes they add carry their own '&',
  // which doubling would turn into plain text. "R&D" becomes "R&&D".
  for (const CTextRunPtr& run : block.Runs()) {
    if (!run || run->Text().find(u'&') == std::u16string::npos) continue;
    std::u16string out;
    for (char16_t u : run->Text()) {
      out += u;
      if (u == u'&') out += u'&';
    }
    run->SetText(std::move(out));
  }
}

CGRDXTextRun* FirstRun(const CGRDXTextBlock& block) {
  return block.Runs().empty() ? nullptr : block.Runs().front().get();
}

}  // namespace

// The rulings span the page height cut down to the band: on a page 842 high, a band from 100 to
// 900 gives rulings from 100 to 842. A band edge of zero or less leaves the page's own edge in
// place. Indexes start at 1 and follow the definition's column order.
void CGRDXCompose::AddColumnRulings() {
  float top = 0.0f;
  float bottom = FuzzySnapZero(pageHeight).Value();
  if (definition.area1.used) {
    if (definition.area1.first > 0) top = static_cast<float>(definition.area1.first);
    if (definition.area1.second > 0 && static_cast<float>(definition.area1.second) < bottom)
      bottom = static_cast<float>(definition.area1.second);
  }
  int index = 0;
  for (int column : definition.columns) {
    CGRDXLinePtr line = std::make_shared<CGRDXVertLine>(top, bottom, static_cast<float>(column));
    line->index = ++index;
    verticalRulings.push_back(line);
  }
}

// Judges the whole block by its first run, half the font size above the baseline, with y growing
// down the page: baseline 110 and size 20 give a middle of 100, which is inside a band starting at
// 100. Without a run or a used band, out is left untouched, so the caller must set it beforehand.
bool CGRDXCompose::LocateBlock(const CGRDXTextBlock& block, uint8_t& out) const {
  const CGRDXTextRun* run = FirstRun(block);
  if (run == nullptr || !definition.area1.used) return false;
  const CFuzzyFloat middle(run->GetBaseline() - run->GetFontSize() / 2.0f);
  const CFuzzyFloat top(static_cast<float>(definition.area1.first));
  const CFuzzyFloat bottom(static_cast<float>(definition.area1.second));
  if (!(middle > bottom) && !(middle < top)) return true;
  if (middle < top) out = 1;
  else if (middle > bottom) out = 0;
  return false;
}

// Tests the middle of the free gap after character i: positions 100 and 112 with a spacing of 2
// leave a gap of 10, so the split is at 105. The last character has no next position, so the run's
// end is held against the right edge instead.
bool CGRDXCompose::IsBreakInDefRange(const CGRDXTextRun* run, size_t i) const {
  if (run == nullptr || run->Text().empty()) return false;
  const size_t len = run->Text().size();
  if (i >= len) return true;
  const float left = static_cast<float>(definition.area1.third);
  const float right = static_cast<float>(definition.area1.fourth);
  if (i + 1 < len) {
    const float x = run->GetGlyphPosition(i);
    const float gap = (run->GetGlyphPosition(i + 1) - x) - run->GetCharSpacing();
    const float split = x + gap / 2.0f;
    return FuzzyLessEqual(left, split) && FuzzyLessEqual(split, right);
  }
  return FuzzyLessEqual(run->GetEnd(), right);
}

// Accepts a number in brackets or dashes, or two numbers parted by a slash or spaces. On "1/3" the
// first digit is the opener, the slash is stepped over and the 3 completes the match with cursor
// at 3. A lone "12" fails because the text ends there. After a failure cursor shows where the
// attempt stopped, and FindNumbering resumes beyond it.
bool CGRDXCompose::MatchNumbering(const std::u16string& s, size_t& cursor) {
  size_t i = cursor;
  if (i >= s.size()) return false;
  const char16_t open = s[i++];
  const bool paren = IsOpenParen(open);
  const bool dash = IsDash(open);
  if (!paren && !dash && !IsNumberDigit(open)) {
    cursor = i;
    return false;
  }
  SkipSpaces(s, i);
  if (i < s.size() && IsNumberDigit(s[i])) {
    while (i < s.size() && IsNumberDigit(s[i])) ++i;
  } else if (i < s.size() && s[i] == u'/') {
    ++i;
  } else {
    cursor = i;
    return false;
  }
  SkipSpaces(s, i);
  if (i >= s.size()) {
    cursor = i;
    return false;
  }
  if (dash || paren) {
    const bool closes = dash ? IsDash(s[i]) : IsCloseParen(s[i]);
    if (!closes) {
      cursor = i;
      return false;
    }
    cursor = i + 1;
    return true;
  }
  if (!IsNumberDigit(s[i])) {
    cursor = i;
    return false;
  }
  while (i < s.size() && IsNumberDigit(s[i])) ++i;
  cursor = i;
  return true;
}

// Trims s even when nothing matches, so a caller that needs its text unchanged passes a copy. "No.
// (3) Report" is tried from the bracket at 4, matches up to 7 and leaves " Report".
bool CGRDXCompose::FindNumbering(std::u16string& s) {
  TrimControlChars(s);
  size_t cursor = 0;
  while (cursor < s.size()) {
    if (!StartsNumbering(s[cursor])) {
      ++cursor;
      continue;
    }
    size_t stop = cursor;
    if (MatchNumbering(s, stop)) {
      s.erase(0, stop);
      return true;
    }
    // Always forward, past where the attempt stopped.
    cursor = std::max(stop, cursor) + 1;
  }
  return false;
}

// Each run is matched alone and the pass ends at the first match, so at most one number goes.
void CGRDXCompose::StripNumbering(CGRDXTextBlock& block) {
  for (const CTextRunPtr& run : block.Runs()) {
    if (!run) continue;
    std::u16string copy = run->Text();
    if (FindNumbering(copy)) {
      run->SetText(std::move(copy));
      return;
    }
  }
}

// Alignment 1, 2 or 3 picks the left, centre or right section of the sheet's header or footer;
// other values add no code. The code leads the first run because it governs the text after it.
void CGRDXCompose::AddSectionCode(CGRDXTextBlock& block, int alignment) {
  CGRDXTextRun* run = FirstRun(block);
  if (run == nullptr) return;
  const char16_t* code = alignment == 1 ? u"&L" : alignment == 2 ? u"&C" : alignment == 3 ? u"&R" : nullptr;
  if (code != nullptr) run->SetText(code + run->Text());
}

// Puts the page number in a section the text does not use. It must follow AddSectionCode:
// "&RTotal" becomes "&C- &P -&RTotal", while a section code added later would land in front of the
// number's own.
void CGRDXCompose::AddPageNumber(CGRDXTextBlock& block, int alignment) {
  static const std::u16string kField = u"- &P -";
  if (block.Runs().empty()) return;
  if (alignment == 1 || alignment == 2) {
    CGRDXTextRun* last = block.Runs().back().get();
    if (last != nullptr) last->SetText(last->Text() + u"&R" + kField);
  } else if (alignment == 3) {
    CGRDXTextRun* first = FirstRun(block);
    if (first != nullptr) first->SetText(u"&C" + kField + first->Text());
  }
}

void CGRDXCompose::AppendBlockText(const CGRDXTextBlock& block, std::u16string& target) {
  for (const CTextRunPtr& run : block.Runs())
    if (run) target += run->Text();
}

// Only the first block above the band and the first below it, in list order, feed the page texts;
// later ones are emptied. The two chosen blocks keep their runs, as their text is only copied.
void CGRDXCompose::ApplyHeaderDefinition() {
  bool headerOpen = true;
  bool footerOpen = true;
  for (const CTextBlockPtr& blockPtr : blocks) {
    if (!blockPtr || blockPtr->Runs().empty()) continue;
    CGRDXTextBlock& block = *blockPtr;
    // Stays 0 when the band is unused, so such a block reads as lying below it.
    uint8_t out = 0;
    if (LocateBlock(block, out)) {
      // Each character is judged by its own position before the pass; its
      // glyph end leaves with it so text and glyph ends stay in step.
      for (const CTextRunPtr& run : block.Runs()) {
        if (!run || run->Text().empty()) continue;
        const std::u16string& text = run->Text();
        const CGlyphEndList& ends = run->GlyphEnds();
        std::u16string keptText;
        CGlyphEndList keptEnds;
        for (size_t e = 0; e < text.size(); ++e) {
          if (!IsBreakInDefRange(run.get(), e)) continue;
          keptText += text[e];
          if (e < ends.size()) keptEnds.push_back(ends[e]);
        }
        if (keptText.size() == text.size()) continue;
        run->SetText(std::move(keptText));
        run->SetGlyphEnds(std::move(keptEnds));
      }
    } else if (definition.flagA && headerOpen && out == 1) {
      headerOpen = false;
      StripNumbering(block);
      DoubleAmpersands(block);
      AddSectionCode(block, definition.valueA);
      AppendBlockText(block, headerText);
    } else if (definition.flagB && footerOpen && out == 0) {
      footerOpen = false;
      StripNumbering(block);
      DoubleAmpersands(block);
      AddSectionCode(block, definition.valueB);
      AddPageNumber(block, definition.valueB);
      AppendBlockText(block, footerText);
    } else {
      for (const CTextRunPtr& run : block.Runs())
        if (run) run->SetText(std::u16string());
      // The emptied block itself stays in the list, so the other blocks keep their places.
      block.ClearRuns();
    }
  }
}
