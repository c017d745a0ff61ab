#include "3_analysis/CGRDXTextLine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "3_analysis/CBlankStyleCache.h"
#include "3_analysis/CTextRunPool.h"
#include "3_analysis/ValueText.h"


namespace {

// Runs starting this near one another continue a line whatever their marks:
// the same text drawn again, or a run split at its own start.
constexpr float kSameStart = 0.2f;
// The gap, in sizes of the left run, within which runs join: narrow letters
// set a fifth of a size apart at most, wide characters closer than their own
// width.
constexpr float kNarrowJoinSizes = 0.18f;
constexpr float kWideJoinSizes = 0.6f;
// Words of one ruled cell split into runs stand closer than this, in points.
constexpr float kCellWordGap = 10.0f;
// A lone character at a line's start and a run far right of the page start
// (a page number and its title) join within this gap, in points.
constexpr float kFarRightStart = 300.0f;
constexpr float kFarRightGap = 15.0f;
// A run starting within a fifth of a size of the last character's start is
// drawn over it; one that starts this near the last run's end only touches.
constexpr float kOverprintParts = 5.0f;
constexpr float kTouchingGap = 0.5f;
// In header mode a space stands for each size and a half of the gap.
constexpr float kHeaderSpaceSizes = 1.5f;
// Lines merged further apart than this, in points, get a blank run between.
constexpr float kMergeBlankGap = 3.0f;
// Loose lines merge within two sizes for narrow letters, 0.8 for wide ones.
constexpr float kNarrowMergeSizes = 2.0f;
constexpr float kWideMergeSizes = 0.8f;
// A line that starts a ruled cell joins one that ends it within this, in
// points.
constexpr float kRuledJoinGap = 22.0f;
// Two values part beyond a word space (the widest of the usual faces is
// about a third of the size); a value and a word beyond the gap between the
// words of one text (a code column beside a name column).
constexpr float kValueGapSizes = 0.5f;
constexpr float kMixedGapSizes = 0.8f;
// Columns of a row ruled only above and below stand a size and more apart;
// the words of one ruled cell about a third of a size.
constexpr float kRowJoinSizes = 0.8f;

bool IsDigitUnit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19); }

// Digits with at most one '.' or '/' (the empty text counts).
bool IsNumericLike(const std::u16string& t) {
  int separators = 0;
  for (char16_t c : t) {
    if (IsDigitUnit(c)) continue;
    if ((c == u'.' || c == u'/') && ++separators == 1) continue;
    return false;
  }
  return true;
}

int CountSeparators(const std::u16string& t) {
  int n = 0;
  for (char16_t c : t)
    if (c == u'.' || c == u'/') ++n;
  return n;
}

// trunc(q) as a space count, 0 for a value that is not finite or negative.
int SpaceCount(double q) {
  if (!std::isfinite(q) || q <= 0.0) return 0;
  const double t = std::trunc(q);
  return t >= CGRDXTextRun::kMaxBlankSpaces ? CGRDXTextRun::kMaxBlankSpaces : static_cast<int>(t);
}

bool Narrow(char16_t c) { return c < 0x00FF; }

// Below the CJK blocks (U+2E80 on) and outside the full-width forms:
// letters, digits and signs of the scripts that part words with spaces.
bool TakesWordSpace(char16_t c) { return c < 0x2E80 || (c >= 0xFB00 && c < 0xFF00); }

// A blank run stands for the space between two words: it is shown in the
// font of the text beside it, so a cell does not change face or size at
// its spaces. Only the font is taken; the blank keeps its own direction.
// The blank was just made and holds its style alone, so it changes it in
// place.
void TakeFontOf(CGRDXTextRun& blank, const CGRDXTextRun* beside, CBlankStyleCache* styles) {
  if (beside == nullptr || beside->Style().get() == nullptr || blank.Style().get() == nullptr) return;
  const CGRDXTextStyle& from = *beside->Style();
  if (styles != nullptr) {
    styles->TakeFontOf(blank, from);
    return;
  }
  CGRDXTextStyle& style = blank.MutableStyle();
  style.displayFontName = from.displayFontName;
  style.fontName = from.fontName;
  style.fontIndex = from.fontIndex;
  style.size = from.size;
  style.strokeColor = from.strokeColor;
  style.fillColor = from.fillColor;
  style.styleBits = from.styleBits;
}

// A gap wider than a word space between two texts that show none: the
// space the page drew as a blank item or as a position was dropped with
// the blanks. Digits are no exception: two numbers set a few points apart
// would otherwise read as one ("11.2" "3.4" as 11.23.4). Runs that touch or
// overlap join as they are; wide characters use no word spaces.
// `tracking` answers the spacing of the letters beside the gap, taken off
// before the gap is judged against the word gap; it is asked only for a
// gap that could be one, as finding it reads the runs around. `ruled`: the
// texts stand in a drawn cell whose cuts at its rulings placed them, and
// only a gap wider than the font's own space counts. `leftScanned` carries
// the left run's search for a space over calls (see
// CGRDXTextRun::WordSpace).
template <typename Tracking>
bool LostWordSpace(const CGRDXTextRun& left, const CGRDXTextRun& right, float gap, bool ruled, Tracking tracking,
                   size_t* leftScanned = nullptr) {
  const std::u16string& lt = left.Text();
  const std::u16string& rt = right.Text();
  if (lt.empty() || rt.empty()) return false;
  if (!TakesWordSpace(lt.back()) || !TakesWordSpace(rt.front())) return false;
  if (lt.back() == u' ' || rt.front() == u' ' || !(gap > 0.0f)) return false;
  float space = leftScanned != nullptr ? left.WordSpace(leftScanned) : left.WordSpace();
  if (!(space > 0.0f)) space = right.WordSpace();
  if (ruled) return space > 0.0f && FGt(gap, space);
  float word = FMax(left.GetFontSize(), right.GetFontSize()) * kWordGapSizes;
  if (!std::isfinite(word) || !(word > 0.0f)) word = space;
  else if (space > 0.0f) word = std::min(word, space);
  // The spacing is never below zero: a gap no wider than a word gap stays
  // one word whatever it is.
  if (!(word > 0.0f) || !FGt(gap, word)) return false;
  return FGt(gap - tracking(), word);
}

float NoTracking() { return 0.0f; }

// Whether a run holds one or two characters: a word drawn a letter at a
// time shows its letter spacing between such runs.
bool IsLetterRun(const CGRDXTextRun& run) { return !run.Text().empty() && run.Text().size() <= 2; }

// Whether a text holds a letter or digit, not only signs and brackets.
bool HasWordCharacter(const std::u16string& t) {
  return std::any_of(t.begin(), t.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x00C0;
  });
}

// A section number: digit groups parted by points, the first not led by a
// zero ("3.2", "2.1.1", "4."), so no decimal such as "0.5" and no plain
// integer such as a code or a rank.
bool IsSectionNumber(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) return false;
  const std::u16string t = text.substr(first, text.find_last_not_of(u' ') - first + 1);
  if (t.front() == u'0') return false;
  int groups = 0;
  size_t length = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c >= u'0' && c <= u'9') {
      ++length;
    } else if (c == u'.' && length > 0) {
      ++groups;
      length = 0;
      if (i + 1 == t.size()) return true;
    } else {
      return false;
    }
  }
  return length > 0 && groups >= 1;
}

// Whether a text starts with a capital letter, as a heading's title does.
bool StartsWithCapital(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string::npos) return false;
  const char16_t c = text[first];
  return (c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7);
}

// Whether two texts are two cells however near they stand: a value after
// leader dots, or two numbers each grouped in thousands a word gap apart
// ("1,204,550 1,213,080"), which no space continues.
bool PartedAtAnyGap(const CGRDXTextRun& left, const CGRDXTextRun& right, const std::u16string& lt,
                    const std::u16string& rt) {
  // Leader dots end in a point and a grouped number in a digit, a bracket
  // or a percent sign, blanks aside: most texts, words above all, are
  // answered by their last character. The lines ask after every join.
  if (lt.empty() || rt.empty()) return false;
  const char16_t end = lt.back();
  const bool blank = end == u' ' || end == u'\t' || end == 0x00A0;
  if (!blank && end != u'.' && end != u')' && end != u'%' && !(end >= u'0' && end <= u'9')) return false;
  if (left.IsVertical() != right.IsVertical()) return false;
  if (EndsWithLeader(lt)) return IsSideValue(rt);
  const float size = FMax(left.GetFontSize(), right.GetFontSize());
  return FGt(right.GetStart() - left.GetEnd(), size * kWordGapSizes) && IsGroupedNumber(rt) && IsGroupedNumber(lt);
}

// How two texts side by side stand: apart as two values, apart as a value
// and a word, or as one text.
enum class Parting { kNone, kValues, kValueAndWord };

Parting PartingOf(const CGRDXTextRun& left, const CGRDXTextRun& right, const std::u16string& lt,
                  const std::u16string& rt) {
  if (PartedAtAnyGap(left, right, lt, rt)) return Parting::kValues;
  // Nearer than a word space, only the texts that part at any gap part.
  if (!CGRDXTextLine::BeyondWordSpace(left, right)) return Parting::kNone;
  const float size = FMax(left.GetFontSize(), right.GetFontSize());
  const float gap = right.GetStart() - left.GetEnd();
  const bool ln = IsSideValue(lt);
  const bool rn = IsSideValue(rt);
  if (ln && rn) return Parting::kValues;
  if (ln == rn || !FGt(gap, size * kMixedGapSizes)) return Parting::kNone;
  // A heading's number before its title, set a tab apart, is one text:
  // "3.2   Social and Emotional Health".
  if (ln && IsSectionNumber(lt) && StartsWithCapital(rt)) return Parting::kNone;
  return HasWordCharacter(ln ? rt : lt) ? Parting::kValueAndWord : Parting::kNone;
}

// Two texts side by side on one baseline that are two values of a table
// row rather than one text: two values more than a word space apart, or,
// unless only values count, a value beside a word further apart than the
// words of one text stand. The texts are read as given: a bracket alone
// is read with the value it touches.
bool StandApart(const CGRDXTextRun& left, const CGRDXTextRun& right, bool numbersOnly, const std::u16string& lt,
                const std::u16string& rt) {
  const Parting parting = PartingOf(left, right, lt, rt);
  return parting == Parting::kValues || (!numbersOnly && parting == Parting::kValueAndWord);
}


// Whether the right run starts within a word space of the left's end.
bool Touches(const CGRDXTextRun& left, const CGRDXTextRun& right) {
  const float size = FMax(left.GetFontSize(), right.GetFontSize());
  return left.IsVertical() == right.IsVertical() && !FGt(right.GetStart() - left.GetEnd(), size * kValueGapSizes);
}

// The first run of a list that shows more than blanks, from position k.
const CGRDXTextRun* FirstShown(const CTextRunList& runs, size_t k) {
  for (; k < runs.size(); ++k) {
    const std::u16string& t = runs[k]->Text();
    if (t.find_first_not_of(u' ') != std::u16string::npos) return runs[k].get();
  }
  return nullptr;
}

}  // namespace

bool CGRDXTextLine::BeyondWordSpace(const CGRDXTextRun& left, const CGRDXTextRun& right) {
  if (left.IsVertical() != right.IsVertical()) return false;
  const float size = FMax(left.GetFontSize(), right.GetFontSize());
  return FGt(right.GetStart() - left.GetEnd(), size * kValueGapSizes);
}

CGRDXTextLine::CGRDXTextLine(const CTextRunPtr& first) {
  runs_.push_back(first);
  startsColumn_ = first->StartsColumn() ? 1 : 0;
  x = first->X();
  y = first->Y();
}

CTextLinePtr CGRDXTextLine::Make(const CTextRunPtr& first) {
  CTextRunPool* pool = first->Pool();
  if (pool == nullptr) return std::make_shared<CGRDXTextLine>(first);
  return std::allocate_shared<CGRDXTextLine>(CTextRunPoolAllocator<CGRDXTextLine>(pool), first);
}

const CGRDXTextRun& CGRDXTextLine::LastRun() const {
  if (characterMode_ && characters_ && !characters_->empty()) return *characters_->rbegin()->second;
  return *runs_.back();
}

bool CGRDXTextLine::MayContinue(const CGRDXTextRun& next) const {
  if (runs_.empty()) return false;
  const CGRDXTextRun& last = LastRun();
  if (std::fabs(Snap(last.X()) - Snap(next.X())) < kSameStart && !last.IsVertical() && !next.IsVertical()) return true;
  return last.RightMark() == 0 && next.LeftMark() == 0;
}

bool CGRDXTextLine::CanAppend(const CGRDXTextRun& next, bool headerMode, const CGRDXTextRun* follower) {
  if (runs_.empty()) return false;
  const CGRDXTextRun& last = LastRun();
  const bool horizontal = !last.IsVertical() && !next.IsVertical();
  if (std::fabs(Snap(last.X()) - Snap(next.X())) < kSameStart && horizontal) return true;
  if (next.StartsColumn()) return false;
  if (last.RightMark() != 0) return false;
  if (next.LeftMark() != 0) return false;
  const std::u16string& lt = last.Text();
  const std::u16string& nt = next.Text();
  const bool cell = runs_.size() == 1 && last.LeftMark() != 0 && next.RightMark() != 0;
  // The parts of one number or date split over the cell: "12" ".5".
  const bool numberParts = cell && IsNumericLike(lt) && IsNumericLike(nt) &&
                           CountSeparators(lt) + CountSeparators(nt) == 1;
  if (!headerMode && !numberParts && StandsApartFrom(next, false, follower)) return false;
  // A bracket alone belongs to the value it touches: "(" "12.0".
  if (!headerMode && (IsOpeningBracket(lt) || IsClosingBracket(nt)) && Touches(last, next)) return true;
  if (last.LeftMark() >= 1 && next.RightMark() > 0 && horizontal) return true;
  if (headerMode) return true;

  const float w = (!lt.empty() && !nt.empty() && lt.back() <= 0x00FE && nt.front() <= 0x00FE) ? kNarrowJoinSizes : kWideJoinSizes;

  if (cell) {
    const bool ln = IsNumericLike(lt);
    const bool nn = IsNumericLike(nt);
    if (ln && nn) {
      if (numberParts) {
        joinedNumber_ = 1;
        return true;
      }
    } else if (!ln && !nn && FLt(next.GetStart() - last.GetEnd(), kCellWordGap)) {
      return true;
    }
  }
  return !FGt(next.GetStart(), last.GetEnd() + last.GetFontSize() * w);
}

bool CGRDXTextLine::StartsFarRight(const CGRDXTextRun& next) const {
  if (runs_.empty()) return false;
  const CGRDXTextRun& first = *runs_.front();
  return first.Text().size() == 1 && first.RightMark() == 0 && next.LeftMark() == 0 &&
         FGt(next.GetStart(), kFarRightStart) && FLe(next.GetStart() - first.GetEnd(), kFarRightGap);
}

bool CGRDXTextLine::SameColumns(const CGRDXTextRun& last, const CGRDXTextRun& next,
                                const CRulingList& rulings) const {
  if (headerMode_ == 0 || rulings.empty()) return false;
  const size_t n = rulings.size();
  auto startColumn = [&](float c) {
    for (size_t i = 0; i + 1 < n; ++i)
      if (FGt(c, RulingX(*rulings[i])) && FLt(c, RulingX(*rulings[i + 1]))) return i;
    return n;
  };
  auto endColumn = [&](float c) {
    for (size_t u = 1; u < n; ++u)
      if (FGt(c, RulingX(*rulings[u - 1])) && FLt(c, RulingX(*rulings[u]))) return u;
    return n;
  };
  return startColumn(last.GetStart()) == startColumn(next.GetStart()) &&
         endColumn(last.GetEnd() - last.GetFontSize() / 2) == endColumn(next.GetEnd() - next.GetFontSize() / 2);
}

void CGRDXTextLine::EnterCharacter(const CTextRunPtr& character) {
  const CTextRunKey key(*character);
  if (!characters_) characters_ = std::make_unique<CharacterMap>();
  CharacterMap& characters = *characters_;
  auto found = characters.find(key);
  if (found == characters.end()) {
    // The order is tolerant, not strict: a key may be below a stored one
    // and above it at once. The tree takes the key only where it lies
    // strictly between its two neighbours, both ways round; elsewhere an
    // insertion may hang it where a child already is and lose that subtree
    // (its nodes leak). Such a character is the duplicate of the neighbour
    // it is not ordered against.
    const auto next = characters.lower_bound(key);
    const bool belowNext = next == characters.end() || (key < next->first && !(next->first < key));
    auto prev = next;
    const bool abovePrev =
        next == characters.begin() || (--prev, prev->first < key && !(key < prev->first));
    if (belowNext && abovePrev) {
      characters.emplace_hint(next, key, character);
      return;
    }
    found = belowNext ? prev : next;
  }
  (void)found->second->AbsorbDuplicate(*character, true);
}

// A gap within a word's letter spacing: no wider than a word gap itself.
bool IsLetterGap(float gap, float size) { return std::isfinite(gap) && gap >= 0.0f && !FGt(gap, size * kWordGapSizes); }

float CGRDXTextLine::LetterSpacing(const CGRDXTextRun& next, const CGRDXTextRun* follower) const {
  float spacing = -1.0f;
  const auto take = [&spacing, &next](float gap) {
    if (IsLetterGap(gap, next.GetFontSize()) && (spacing < 0.0f || gap < spacing)) spacing = gap;
  };
  if (letterGap_ >= 0.0f) take(letterGap_);
  if (follower != nullptr && IsLetterRun(next) && !follower->IsVertical() && FEq(follower->GetBaseline(), next.GetBaseline()))
    take(follower->GetStart() - next.GetEnd());
  return spacing < 0.0f ? 0.0f : spacing;
}

void CGRDXTextLine::NoteJoin(const CGRDXTextRun& next, float gap) {
  letterGap_ = IsLetterRun(next) && IsLetterGap(gap, next.GetFontSize()) ? gap : -1.0f;
}

void CGRDXTextLine::AddRun(const CTextRunPtr& next, bool headerMode, const CRulingList& rulings,
                           const CGRDXTextRun* follower) {
  if (runs_.empty()) {
    runs_.push_back(next);
    headerMode_ = headerMode ? 1 : 0;
    return;
  }
  const CGRDXTextRun& last = LastRun();
  // The start of the last character that has a place: spaces a join put
  // into the text have none, and a position past the places reads as 0,
  // which would count the whole line's width as a gap.
  const size_t placed = std::min(last.Text().size(), last.GlyphEnds().size());
  float lc = placed > 0 ? last.GetGlyphPosition(placed - 1) : last.GetStart();
  const float le = last.GetEnd();
  const float ls = last.GetFontSize();
  const float ns = next->GetStart();
  const float ne = next->Text().size() < 2 ? next->GetEnd() : next->GetGlyphPosition(1);
  headerMode_ = headerMode ? 1 : 0;

  // A run drawn over the last character: keep single characters from now on.
  if (characterMode_ || (FLe(ns, lc + ls / kOverprintParts) && FLe(ne, le + ls / kOverprintParts) &&
                         FGe(std::fabs(ns - le), kTouchingGap))) {
    if (!characterMode_) {
      for (const CTextRunPtr& run : runs_)
        for (const CTextRunPtr& c : run->SplitIntoCharacters()) EnterCharacter(c);
      characterMode_ = 1;
    }
    for (const CTextRunPtr& c : next->SplitIntoCharacters()) EnterCharacter(c);
    return;
  }

  CGRDXTextRun& tail = *runs_.back();
  if (!tail.CanJoin(*next) && !SameColumns(tail, *next, rulings)) {
    // Runs of two fonts stay apart ("(\u2265" in a symbol font, "18yrs)" in
    // the text font); the space between them, drawn as a blank item, was
    // dropped with the blanks and is put back. Signs and letters of
    // alphabetic scripts take word spaces; ideographs do not.
    if (tail.Style() != nullptr && next->Style() != nullptr && tail.Style()->DiffersFrom(*next->Style()) &&
        LostWordSpace(tail, *next, ns - tail.GetEnd(), false, [&] { return LetterSpacing(*next, follower); }))
      next->Value().MutableText().insert(0, 1, u' ');
    NoteJoin(*next, ns - tail.GetEnd());
    runs_.push_back(next);
    return;
  }

  int spaces = 0;
  const float size = next->GetFontSize();
  if (headerMode) {
    if (!FEq(tail.GetStart(), 0.0f) && FLe(std::fabs(lc), 0.0f)) lc = tail.GetStart() + tail.GetWidth();
    if (size != 0.0f) spaces = SpaceCount((static_cast<double>(ns) - lc) / (static_cast<double>(size) * kHeaderSpaceSizes));
  } else if (tail.RightMark() == 0 && tail.LeftMark() > 0 && next->LeftMark() == 0 && next->RightMark() > 0) {
    const std::u16string& nt = next->Text();
    const int k = (!nt.empty() && Narrow(nt.back()) && Narrow(nt.front())) ? 1 : 2;
    if (size != 0.0f) {
      const double q = (static_cast<double>(ns) - lc) / (static_cast<double>(size) / k);
      spaces = SpaceCount(std::isfinite(q) ? std::trunc(q) - k : 0.0);
    }
  }
  // A line of many runs joins them into one tail: the search of its text
  // for a space goes on from where the last join left it, not from its
  // start (which made such a line quadratic).
  if (spaceScan_.get() != &tail || spaceScanSize_ != tail.Text().size()) {
    spaceScan_ = runs_.back();
    spaceScanned_ = 0;
  }
  // Texts a drawn cell holds were placed by its cuts at the rulings.
  const bool ruled = tail.LeftMark() != 0 || tail.RightMark() != 0 || next->LeftMark() != 0 || next->RightMark() != 0;
  const float gap = ns - tail.GetEnd();
  size_t scanned = spaceScanned_;
  if (spaces == 0 && LostWordSpace(tail, *next, gap, ruled, [&] { return LetterSpacing(*next, follower); }, &scanned))
    spaces = 1;
  NoteJoin(*next, gap);
  if (spaces > 0) next->Value().MutableText().insert(0, static_cast<size_t>(spaces), u' ');
  const size_t glyphs = tail.GlyphEnds().size();
  tail.Append(*next);
  // The join moved the end of the tail's last character: it and the one
  // after it are searched again.
  if (glyphs > 0 && scanned > glyphs - 1) scanned = glyphs - 1;
  spaceScanned_ = static_cast<uint32_t>(scanned);
  spaceScanSize_ = static_cast<uint32_t>(tail.Text().size());
}

void CGRDXTextLine::Finish() {
  spaceScan_.reset();
  if (characterMode_ && characters_ && !characters_->empty()) {
    CTextRunList rebuilt;
    CTextRunPtr current;
    for (const auto& entry : *characters_) {
      const CTextRunPtr& c = entry.second;
      if (current.get() == nullptr) {
        current = c;
      } else if (current->CanJoin(*c)) {
        current->Append(*c);
      } else {
        rebuilt.push_back(current);
        current = c;
      }
    }
    rebuilt.push_back(current);
    runs_.swap(rebuilt);
    leftRule_ = runs_.front()->LeftMark();
    rightRule_ = runs_.back()->RightMark();
    return;
  }
  if (runs_.empty()) return;
  leftRule_ = runs_.front()->LeftMark();
  rightRule_ = runs_.back()->RightMark();
  // A run held elsewhere too (the block keeps its first) is copied, so
  // the holder keeps it as it was; one the line alone holds is trimmed.
  // Only the line's outer edges lose their space: one between two runs
  // that did not join (a sign in a symbol font, then " 18yrs") parts
  // their words, and one of a pair is enough.
  bool spaceBefore = false;
  for (size_t k = 0; k < runs_.size(); ++k) {
    CTextRunPtr& run = runs_[k];
    const std::u16string& text = run->Text();
    const bool endsWithSpace = !text.empty() && text.back() == u' ';
    const bool leading = k == 0 || spaceBefore;
    const bool trailing = k + 1 == runs_.size();
    spaceBefore = endsWithSpace;
    if (run.use_count() == 1) run->DropEdgeSpaces(leading, trailing);
    else run = run->CopyWithoutEdgeSpaces(leading, trailing);
  }
}

CTextRunPtr CGRDXTextLine::MakeBlankRun(float width) const {
  CTextRunPtr run = runs_.empty() || !runs_.front() ? std::make_shared<CGRDXTextRun>() : runs_.front()->MakeLike();
  if (run->MakeBlank(width) == 0) return CTextRunPtr();
  return run;
}

bool CGRDXTextLine::InsertBlankRun(float width, size_t position) {
  CTextRunPtr run = MakeBlankRun(width);
  if (run.get() == nullptr) return false;
  if (position > runs_.size()) position = runs_.size();
  TakeFontOf(*run, position > 0 ? runs_[position - 1].get() : !runs_.empty() ? runs_.front().get() : nullptr,
             nullptr);
  runs_.insert(runs_.begin() + static_cast<long>(position), run);
  return true;
}

void CGRDXTextLine::Merge(const CGRDXTextLine& other, CBlankStyleCache* blankStyles) {
  const float gap = Snap(other.GetStart() - GetEnd());
  bool blankGap = FGt(gap, kMergeBlankGap);
  if (!blankGap && !runs_.empty() && !other.runs_.empty()) {
    const CGRDXTextRun& last = *runs_.back();
    const CGRDXTextRun& first = *other.runs_.front();
    const bool ruled = last.RightMark() != 0 || first.LeftMark() != 0;
    blankGap = LostWordSpace(last, first, gap, ruled, NoTracking);
  }
  if (blankGap) {
    CTextRunPtr blank = MakeBlankRun(gap);
    if (blank.get() != nullptr) {
      TakeFontOf(*blank, !runs_.empty() ? runs_.back().get() : !other.runs_.empty() ? other.runs_.front().get() : nullptr,
                 blankStyles);
      runs_.push_back(blank);
    }
  }
  runs_.insert(runs_.end(), other.runs_.begin(), other.runs_.end());
  rightRule_ = other.rightRule_;
}

bool CGRDXTextLine::StartsWithin(const CGRDXTextLine& next, float sizes) const {
  if (runs_.empty() || next.runs_.empty()) return false;
  const float s = FMax(runs_.back()->GetFontSize(), next.runs_.front()->GetFontSize());
  return static_cast<double>(next.GetStart()) - GetEnd() <= static_cast<double>(s) * sizes + 0.01;
}

bool CGRDXTextLine::CanMergeLines(const CGRDXTextLine& next) const {
  if (runs_.empty() || next.runs_.empty()) return false;
  const std::u16string& lt = runs_.back()->Text();
  const std::u16string& nt = next.runs_.front()->Text();
  const bool narrow = !lt.empty() && Narrow(lt.back()) && !nt.empty() && Narrow(nt.front());
  return StartsWithin(next, narrow ? kNarrowMergeSizes : kWideMergeSizes) && next.leftRule_ == 0 && rightRule_ == 0 &&
         next.startsColumn_ == 0 && !KeepsValuesApart(next);
}

const std::u16string& CGRDXTextLine::ClosedValueText(std::u16string& joined) const {
  const std::u16string& t = runs_.back()->Text();
  if (characterMode_ != 0 || runs_.size() < 2 || !IsClosingBracket(t)) return t;
  joined = runs_[runs_.size() - 2]->Text() + t;
  return joined;
}

bool CGRDXTextLine::StandsApartFrom(const CGRDXTextRun& next, bool numbersOnly, const CGRDXTextRun* follower) const {
  if (runs_.empty()) return false;
  const CGRDXTextRun& last = LastRun();
  if (!BeyondWordSpace(last, next)) return PartedAtAnyGap(last, next, last.Text(), next.Text());
  std::u16string joined;
  const std::u16string& lt = characterMode_ != 0 ? last.Text() : ClosedValueText(joined);
  if (follower != nullptr && IsOpeningBracket(next.Text()) && Touches(next, *follower))
    return StandApart(last, next, numbersOnly, lt, next.Text() + follower->Text());
  return StandApart(last, next, numbersOnly, lt, next.Text());
}

bool CGRDXTextLine::KeepsValuesApart(const CGRDXTextLine& next) const {
  if (runs_.empty() || next.runs_.empty() || headerMode_ != 0) return false;
  const CGRDXTextRun& first = *next.runs_.front();
  if (!BeyondWordSpace(*runs_.back(), first)) return PartedAtAnyGap(*runs_.back(), first, runs_.back()->Text(), first.Text());
  std::u16string joined;
  const std::u16string& lt = ClosedValueText(joined);
  if (IsOpeningBracket(first.Text())) {
    if (const CGRDXTextRun* value = FirstShown(next.runs_, 1))
      return StandApart(*runs_.back(), first, false, lt, first.Text() + value->Text());
  }
  return StandApart(*runs_.back(), first, false, lt, first.Text());
}

bool CGRDXTextLine::PartsValueFromWord(const CGRDXTextLine& next) const {
  if (runs_.empty() || next.runs_.empty() || headerMode_ != 0) return false;
  if (!StartsWithin(next, kNarrowMergeSizes) || next.leftRule_ != 0 || rightRule_ != 0 || next.startsColumn_ != 0)
    return false;
  const CGRDXTextRun& last = *runs_.back();
  const CGRDXTextRun& first = *next.runs_.front();
  return PartingOf(last, first, last.Text(), first.Text()) == Parting::kValueAndWord;
}

bool CGRDXTextLine::KeptApartInRow(const CGRDXTextLine& next) const {
  // The columns of a row ruled only above and below stand inside the two
  // sizes over which loose lines merge, so lines of one ruled row band join
  // only within the merge distance for wide characters.
  return ruleAbove_ != 0 && ruleBelow_ != 0 && next.ruleAbove_ == ruleAbove_ && next.ruleBelow_ == ruleBelow_ &&
         !StartsWithin(next, kRowJoinSizes);
}

bool CGRDXTextLine::CanJoinRuled(const CGRDXTextLine& next) const {
  if (runs_.empty() || next.runs_.empty()) return false;
  return next.rightRule_ != 0 && leftRule_ != 0 && next.leftRule_ == 0 && rightRule_ == 0 &&
         next.startsColumn_ == 0 && FLt(next.GetStart() - GetEnd(), kRuledJoinGap) && !KeepsValuesApart(next);
}

void CGRDXTextLine::TurnUpwardText() {
  if (turned_ != 0) return;
  const bool upward =
      std::any_of(runs_.begin(), runs_.end(), [](const CTextRunPtr& run) { return run->ReadsUpward(); });
  if (!upward) return;
  turned_ = 1;
  const size_t n = runs_.size();
  CTextRunList turned;
  turned.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    std::u16string text = runs_[n - 1 - i]->Text();
    std::reverse(text.begin(), text.end());
    turned.push_back(runs_[i]->CopyWithText(std::move(text)));
  }
  runs_.swap(turned);
}

int CGRDXTextLine::DetectKind() {
  if (runs_.empty()) kind_ = 0;
  else if (runs_.size() >= 2) kind_ = 1;
  else kind_ = static_cast<uint8_t>(runs_.front()->Value().ParseNumberText());
  return kind_;
}

bool CGRDXTextLine::HasTriangleSign() const {
  return kind_ == 2 && runs_.size() == 1 && runs_.front()->Value().HasTriangleSign();
}

std::u16string CGRDXTextLine::GetText() const {
  std::u16string text;
  for (const CTextRunPtr& run : runs_) text += run->Text();
  return text;
}

