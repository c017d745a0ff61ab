#include "3_analysis/CGRDXTextRun.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "3_analysis/CTextRunPool.h"
#include "3_analysis/CTextStyleCache.h"
#include "3_analysis/ValueText.h"


namespace {

constexpr char16_t kSpace = u' ';
constexpr char16_t kIdeographicSpace = u'\u3000';

bool IsBlankUnit(char16_t c) { return c == kSpace || c == kIdeographicSpace; }

bool IsNumericUnit(char16_t c) { return (c >= u'0' && c <= u'9') || c == u',' || c == u'.'; }

// Full-width forms that fold to ASCII at 50 % scaling.
bool IsFoldable(char16_t c) {
  return (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF0B && c <= 0xFF0E) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF41 && c <= 0xFF5A) || c == 0xFF08 || c == 0xFF09 || c == 0xFF3C;
}

bool IsSpacedRunUnit(char16_t c) {
  return c == kIdeographicSpace || (c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) ||
         (c >= 0xFF41 && c <= 0xFF5A) || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
         (c >= u'a' && c <= u'z') || c == u'.' || c == 0xFF0E;
}

// Most angles lie within a turn past the range (a run turns by 360 less
// the page's turn): the two divisions only for the others.
int PositiveMod360(long r) {
  if (r >= 0 && r < 720) return static_cast<int>(r < 360 ? r : r - 360);
  return static_cast<int>(((r % 360) + 360) % 360);
}

}  // namespace

float CGRDXTextRun::GetGlyphPosition(size_t i) const {
  if (i == 0) return GetStart();
  if (i < glyphEnds_.size()) return glyphEnds_[i - 1];
  return 0.0f;
}

float CGRDXTextRun::WordSpace() const {
  size_t scanned = 0;
  return WordSpace(&scanned);
}

float CGRDXTextRun::WordSpace(size_t* scanned) const {
  // A fifth of the size where the run shows no space: less than the space
  // of the usual text faces (0.22 to 0.28 of the size, 0.25 in Times, 0.278
  // in Helvetica), more than the kerning and tracking between the letters
  // and digits of one word or number (a tenth of the size and less).
  // A shown space counts only where it is narrower: its advance holds the
  // word spacing of justified text, wider than the gaps the page left bare.
  constexpr float kSpaceOfSize = 0.2f;
  const float size = GetFontSize();
  const float fifth = std::isfinite(size) && size > 0.0f ? size * kSpaceOfSize : 0.0f;
  const std::u16string& t = Text();
  // Spaces put into the text by joins have no glyph ends of their own.
  if (t.size() == glyphEnds_.size()) {
    size_t i = std::min(*scanned, t.size());
    for (; i < t.size(); ++i) {
      if (t[i] != u' ') continue;
      const float advance = glyphEnds_[i] - GetGlyphPosition(i);
      if (std::isfinite(advance) && advance > 0.0f) {
        *scanned = i;
        return fifth > 0.0f ? std::min(advance, fifth) : advance;
      }
    }
    *scanned = i;
  }
  return fifth;
}

float CGRDXTextRun::EndOf(size_t i) const { return i < glyphEnds_.size() ? glyphEnds_[i] : GetEnd(); }

void CGRDXTextRun::SetStart(float start) {
  if (IsVertical()) y = start;
  else x = start;
}

void CGRDXTextRun::SetBaseline(float baseline) {
  if (IsVertical()) x = baseline;
  else y = baseline;
}

void CGRDXTextRun::MoveGlyphEndsToStart() {
  const float dx = Val(x);
  const float dy = Val(y);
  for (float& e : glyphEnds_) e = e - dx + dy;
}

int CGRDXTextRun::ComputeDirectionAngle(float a, float b) {
  const float len = std::sqrt(a * a + b * b);
  if (!(len > 0.0f) || !std::isfinite(len)) return 0;  // no direction
  // Level text, most of a page: the arcsine of 0 is 0.
  if (b == 0.0f) return a >= 0.0f ? 0 : 180;
  float ratio = b / len;
  if (ratio > 1.0f) ratio = 1.0f;
  if (ratio < -1.0f) ratio = -1.0f;
  const float t = std::fabs(std::asin(ratio)) * 57.295784f;
  float angle;
  if (b >= 0.0f) angle = a >= 0.0f ? t : 180.0f - t;
  else angle = a < 0.0f ? t - 180.0f : -t;
  return static_cast<int>(angle >= 0.0f ? angle + 0.5f : angle - 0.5f);
}

void CGRDXTextRun::FoldFullWidth(std::u16string& text) {
  for (char16_t& c : text)
    if (IsFoldable(c)) c = static_cast<char16_t>(c - 0xFEE0);
  if (style_->fontIndex != 0) MutableStyle().fontIndex = 0;
}

CGRDXTextStyle& CGRDXTextRun::MutableStyle() {
  OwnStyle();
  return *style_;
}

void CGRDXTextRun::OwnStyle() {
  if (!sharedStyle_ || style_.get() == nullptr) return;
  style_ = std::make_shared<CGRDXTextStyle>(*style_);
  sharedStyle_ = false;
}

void CGRDXTextRun::SetVerticalWriting(int vertical) {
  if (style_.get() != nullptr && style_->vertical != vertical) MutableStyle().vertical = vertical;
}

// The units of a text item and the end of each: the item's own ends, then
// the missing ones spread evenly up to the advance so every unit has one.
// Read in place, as a run keeps only its trimmed part of them.
struct CGRDXTextRun::ItemText {
  const uint8_t* bytes = nullptr;
  size_t n = 0;
  const float* ends = nullptr;
  size_t known = 0;
  float from = 0.0f;
  float advance = 0.0f;

  // Unit i; the buffer holds no alignment promise, hence the copy.
  char16_t Unit(size_t i) const {
    char16_t c;
    std::memcpy(&c, bytes + 2 * i, sizeof c);
    // A tab is a gap between words, never a character of a cell.
    return c == u'\t' ? kSpace : c;
  }
  float End(size_t i) const {
    if (i < known) return ends[i];
    const size_t missing = n - known;
    return from + (advance - from) * static_cast<float>(i - known + 1) / static_cast<float>(missing);
  }
  // Writes base + End(i) for units first..end in order to out.
  void PlaceEnds(float base, size_t first, size_t end, float* out) const {
    size_t i = first;
    for (const size_t stop = std::min(end, known); i < stop; ++i) *out++ = base + ends[i];
    for (; i < end; ++i) *out++ = base + End(i);
  }
  // Units first..end in order.
  std::u16string Slice(size_t first, size_t end) const {
    std::u16string text(end - first, u'\0');
    if (end > first) std::memcpy(text.data(), bytes + 2 * first, 2 * (end - first));
    std::replace(text.begin(), text.end(), u'\t', kSpace);
    return text;
  }
};

void CGRDXTextRun::KeepEdgeSpaces(const ItemText& s, size_t& first, size_t& end) {
  // One ASCII space at an edge stays in text that is not numeric.
  bool numeric = true;
  for (size_t i = first; i < end && numeric; ++i) numeric = IsNumericUnit(s.Unit(i));
  if (numeric) return;
  const size_t n = s.n;
  if (first == 1 && s.Unit(0) == kSpace) first = 0;
  if (n > 0 && end == n - 1 && s.Unit(n - 1) == kSpace) end = n;
}

void CGRDXTextRun::LoadFromTextRecord(const TxtTD& record, CTextStyleCache* styles) {
  sequence_ = record.sequence;

  // The text: whole UTF-16 units within the byte length (an odd byte is lost).
  ItemText item;
  if (record.text.data != nullptr && record.text.length > 0) {
    item.bytes = record.text.data;
    item.n = static_cast<size_t>(record.text.length) / 2;
  }
  const size_t n = item.n;
  // Glyph ends: at most the item's count.
  if (record.trailingBlock != nullptr && record.glyphEndCount > 0)
    item.known = std::min(n, static_cast<size_t>(record.glyphEndCount));
  item.ends = record.trailingBlock;
  item.from = item.known > 0 ? record.trailingBlock[item.known - 1] : 0.0f;
  item.advance = record.item.advance;

  // Trimming.
  size_t first = 0;
  while (first < n && IsBlankUnit(item.Unit(first))) ++first;
  if (first == n) return;  // only blanks: no style, no text
  size_t end = n;
  while (end > first && IsBlankUnit(item.Unit(end - 1))) --end;

  KeepEdgeSpaces(item, first, end);

  if (styles != nullptr) {
    style_ = styles->StyleFor(record.item);
    sharedStyle_ = true;
  } else {
    style_ = std::make_shared<CGRDXTextStyle>();
    style_->LoadFromTextItem(record.item);
  }
  const MatrixTD& matrix = record.item.textMatrix;
  const long r = 360 - PositiveMod360(rotation_);
  rotation_ = PositiveMod360(r + ComputeDirectionAngle(matrix.a, matrix.b));
  spaceCount_ = record.words[1];

  if (rotation_ == 90) CutVertical(item, record.item.originX, record.item.originY, first, end);
  else if (rotation_ == 270 && !style_->IsVertical()) CutDownward(item, record.item.originX, record.item.originY, first, end);
  else CutHorizontal(item, record.item.originX, record.item.originY, first, end);

  float scaling = record.item.horizontalScaling;
  const float half = 50.0f;
  if (std::memcmp(&scaling, &half, sizeof(float)) == 0) FoldFullWidth(value_.MutableText());
}

void CGRDXTextRun::CutHorizontal(const ItemText& item, float ox, float oy, size_t start, size_t end) {
  x = ox;
  y = oy;
  glyphEnds_.clear();
  item.PlaceEnds(ox, start, end, glyphEnds_.Extend(end - start));
  float d = start > 0 ? item.End(start - 1) : 0.0f;
  if (IsVertical()) y = oy + d;
  else x = ox + d;
  if (std::fabs(d) < 0.01f) d = 0.0f;
  width_ = CFuzzyFloat(item.End(end - 1) - d);
  value_.SetText(item.Slice(start, end));
}

void CGRDXTextRun::CutDownward(const ItemText& item, float ox, float oy, size_t start, size_t end) {
  // Horizontal text turned a quarter clockwise runs down the page from its
  // origin, as vertical writing does; cut along x it would give every
  // piece a baseline of its own.
  MutableStyle().vertical = 1;
  x = ox;
  glyphEnds_.clear();
  item.PlaceEnds(ox, start, end, glyphEnds_.Extend(end - start));
  const float d = start > 0 ? item.End(start - 1) : 0.0f;
  y = oy + d;
  width_ = CFuzzyFloat(item.End(end - 1) - d);
  value_.SetText(item.Slice(start, end));
}

void CGRDXTextRun::CutVertical(const ItemText& item, float ox, float oy, size_t start, size_t end) {
  x = ox;
  y = oy;
  glyphEnds_.clear();
  glyphEnds_.reserve(end - start);
  if (!style_->IsVertical()) {
    // Horizontal text turned a quarter anticlockwise: it climbs from its
    // origin (y grows downwards here), so its characters stand above the
    // origin and read bottom to top. It is kept as vertical writing from
    // its top down, the characters in reverse; the lines made of such runs
    // are put back in reading order when they go into cells
    // (CGRDXTextLine::TurnUpwardText).
    CGRDXTextStyle& style = MutableStyle();
    style.vertical = 1;
    style.readsUpward = true;
    const float last = item.End(end - 1);
    const float d = start > 0 ? item.End(start - 1) : 0.0f;
    y = oy - last;
    width_ = CFuzzyFloat(last - d);
    std::u16string text;
    text.reserve(end - start);
    for (size_t i = end; i-- > start;) {
      glyphEnds_.push_back(ox + (last - (i > 0 ? item.End(i - 1) : 0.0f)));
      text += item.Unit(i);
    }
    value_.SetText(std::move(text));
    return;
  }
  // Vertical text turned on its side reads right to left.
  MutableStyle().vertical = 0;
  const float last = item.End(end - 1);
  const float nx = ox - last;
  x = nx;
  width_ = CFuzzyFloat(last);
  std::u16string text;
  text.reserve(end - start);
  for (size_t i = end; i-- > start;) {
    glyphEnds_.push_back(i == 0 ? nx + last : nx + (last - item.End(i - 1)));
    text += item.Unit(i);
  }
  value_.SetText(std::move(text));
}

bool CGRDXTextRun::LiesInRegion(float left, float top, float right, float bottom) const {
  if (style_.get() == nullptr) return false;
  const float size = style_->size;
  float bl, bt, br, bb;
  if (IsVertical()) {
    bl = Val(x);
    bt = Val(y);
    br = Val(x) + size;
    bb = Val(y) + Val(width_);
  } else {
    bl = Val(x);
    bt = Val(y) - size;
    br = Val(x) + Val(width_);
    bb = Val(y);
  }
  return FLt(left, bl) && FLt(top, bt) && FGt(right, br) && FGt(bottom, bb);
}

bool CGRDXTextRun::HasWideSpacing() const {
  if (style_.get() == nullptr) return false;
  const float t = style_->size * 0.3f * style_->hScaling / 100.0f;
  if (FGe(std::fabs(style_->charSpacing), t)) return true;
  return FGe(style_->wordSpacing, t) && Text().size() >= 2;
}

bool CGRDXTextRun::HasIdeographicSpaces() const {
  const std::u16string& t = Text();
  if (t.empty()) return false;
  bool found = false;
  for (char16_t c : t) {
    if (!IsSpacedRunUnit(c)) return false;
    if (c == kIdeographicSpace) found = true;
  }
  return found;
}

CTextRunPtr CGRDXTextRun::Make(CTextRunPool* pool) {
  if (pool == nullptr) return std::make_shared<CGRDXTextRun>();
  CTextRunPtr run = std::allocate_shared<CGRDXTextRun>(CTextRunPoolAllocator<CGRDXTextRun>(pool));
  run->pool_ = pool;
  return run;
}

CTextRunPtr CGRDXTextRun::MakePiece(size_t first, size_t last, float start, float pieceWidth,
                                    CGlyphEndList ends) const {
  CTextRunPtr piece = MakeLike();
  CGRDXTextRun& p = *piece;
  p.sequence_ = sequence_;
  p.style_ = style_;
  p.sharedStyle_ = sharedStyle_;
  p.rotation_ = rotation_;
  p.index_ = index_;
  p.x = x;
  p.y = y;
  p.spaceCount_ = 0;
  p.value_.SetText(Text().substr(first, last - first));
  p.width_ = CFuzzyFloat(pieceWidth);
  p.glyphEnds_ = std::move(ends);
  p.SetStart(start);
  return piece;
}

CTextRunList CGRDXTextRun::SplitSpacedRun() const {
  CTextRunList pieces;
  if (style_.get() == nullptr) return pieces;
  const std::u16string& t = Text();
  const float t0 = style_->size * 0.3f * style_->hScaling / 100.0f;
  const float cs = style_->charSpacing;
  if (FGe(std::fabs(cs), t0)) {
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == kSpace) continue;
      const float p = StartOf(i);
      const float w = EndOf(i) - p - cs;
      pieces.push_back(MakePiece(i, i + 1, p, w, {p + w}));
    }
    return pieces;
  }
  if (!FGe(style_->wordSpacing, t0)) return pieces;
  size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && t[i] == kSpace) ++i;
    if (i == t.size()) break;
    size_t j = i;
    while (j < t.size() && t[j] != kSpace) ++j;
    const float p = StartOf(i);
    CGlyphEndList ends;
    for (size_t k = i; k < j && k < glyphEnds_.size(); ++k) ends.push_back(glyphEnds_[k]);
    pieces.push_back(MakePiece(i, j, p, EndOf(j - 1) - p, std::move(ends)));
    i = j;
  }
  return pieces;
}

namespace {

// A word of a run's text: [first, end) of its units.
struct TextWord {
  size_t first;
  size_t end;
};

// Leader dots: three points or more and nothing else, leading the eye from
// a row's label to its values.
bool IsLeader(const std::u16string& t) { return t.find_first_not_of(u'.') == std::u16string::npos && EndsWithLeader(t); }

// Whether the single space between two values parts them: after leader
// dots, and between two numbers each grouped in thousands; not where the
// right value could be a group of three digits of a number grouped by
// spaces ("1 107"), nor at a bracket, which may hold the left value's share
// ("63 (18.5%)").
bool SpaceParts(const std::u16string& left, const std::u16string& right) {
  constexpr size_t kGroupDigits = 3;
  if (EndsWithLeader(left)) return IsSideValue(right);
  if (IsGroupedNumber(left) && IsGroupedNumber(right)) return true;
  if (!IsSideValue(left) || !IsSideValue(right) || IsNoteMark(right)) return false;
  const auto digits = [](const std::u16string& t) {
    return std::all_of(t.begin(), t.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  };
  if (digits(left) && left.size() <= kGroupDigits && digits(right) && right.size() == kGroupDigits) return false;
  return left.back() != u')' && right.front() != u'(';
}

// Whether the text may part at its spaces, in one pass over it: two
// spaces in a row (a gap the page set as spaces, as a typewriter table
// does; one space parts the words of a text), leader dots before a space,
// or a space after a word holding a comma and before a digit, sign or
// bracket (two grouped numbers side by side).
bool MayPartAtSpaces(const std::u16string& t) {
  bool comma = false;
  for (size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c == u',') comma = true;
    if (c != kSpace) continue;
    if (i >= 3 && t[i - 1] == u'.' && t[i - 2] == u'.' && t[i - 3] == u'.') return true;
    const char16_t n = i + 1 < t.size() ? t[i + 1] : u'\0';
    if (n == kSpace) return true;
    if (comma && ((n >= u'0' && n <= u'9') || n == u'(' || n == u'-' || n == 0x2212 || n == u'+')) return true;
    comma = false;
  }
  return false;
}

}  // namespace

CTextRunList CGRDXTextRun::SplitAtValueGaps() const {
  // Two spaces or more are a gap the page set as spaces, as a typewriter
  // table does; one space parts the words of a text.
  constexpr size_t kGapSpaces = 2;
  CTextRunList pieces;
  const std::u16string& t = Text();
  if (!MayPartAtSpaces(t)) return pieces;
  std::vector<TextWord> words;
  for (size_t i = 0; i < t.size();) {
    while (i < t.size() && t[i] == kSpace) ++i;
    if (i == t.size()) break;
    size_t j = i;
    while (j < t.size() && t[j] != kSpace) ++j;
    words.push_back(TextWord{i, j});
    i = j;
  }
  if (words.size() < 2) return pieces;
  const auto word = [&](size_t k) { return t.substr(words[k].first, words[k].end - words[k].first); };
  const auto wide = [&](size_t k) { return words[k + 1].first - words[k].end >= kGapSpaces; };
  // Only a run with a wide gap between two values is a row of a table set in
  // spaces; prose keeps its spaces, and a value keeps its note mark.
  bool table = false;
  for (size_t k = 0; k + 1 < words.size() && !table; ++k)
    table = ((wide(k) || IsLeader(word(k))) && (IsSideValue(word(k)) || IsLeader(word(k))) &&
             IsSideValue(word(k + 1)) && !IsNoteMark(word(k + 1))) ||
            (IsGroupedNumber(word(k)) && IsGroupedNumber(word(k + 1)));
  if (!table) return pieces;
  // A piece starts one character before its first character's end: the end
  // of the space before it may lie far left of it, where the page moved the
  // pen between the columns. The width is the mean step between the
  // characters of a word.
  float steps = 0.0f;
  size_t count = 0;
  for (const TextWord& w : words) {
    if (w.end - w.first < 2) continue;
    steps += EndOf(w.end - 1) - EndOf(w.first);
    count += w.end - w.first - 1;
  }
  const float character = count > 0 ? steps / static_cast<float>(count) : 0.0f;
  size_t from = 0;
  for (size_t k = 0; k < words.size(); ++k) {
    const bool last = k + 1 == words.size();
    const bool cut = last || (wide(k) ? !(IsSideValue(word(k)) && IsNoteMark(word(k + 1)))
                                      : SpaceParts(word(k), word(k + 1)));
    if (!cut) continue;
    const size_t i = words[from].first;
    const size_t j = words[k].end;
    const float p = i > 0 && character > 0.0f ? std::max(StartOf(i), EndOf(i) - character) : StartOf(i);
    CGlyphEndList ends;
    for (size_t g = i; g < j && g < glyphEnds_.size(); ++g) ends.push_back(glyphEnds_[g]);
    pieces.push_back(MakePiece(i, j, p, EndOf(j - 1) - p, std::move(ends)));
    pieces.back()->cutAtSpaces_ = from > 0 ? 1 : 0;
    from = k + 1;
  }
  return pieces;
}

CTextRunList CGRDXTextRun::SplitAtIdeographicSpaces() const {
  CTextRunList pieces;
  const std::u16string& t = Text();
  size_t pos = 0;
  while (pos <= t.size()) {
    size_t b = pos;
    while (b < t.size() && t[b] == kSpace) ++b;
    size_t e = b;
    while (e < t.size() && t[e] != kIdeographicSpace) ++e;
    const float p = StartOf(b);
    CGlyphEndList ends;
    for (size_t k = b; k < e && k < glyphEnds_.size(); ++k) ends.push_back(glyphEnds_[k]);
    const float w = e > b ? EndOf(e - 1) - p : 0.0f;
    pieces.push_back(MakePiece(b, e, p, w, std::move(ends)));
    if (e >= t.size()) break;
    pos = e + 1;
  }
  return pieces;
}

void CGRDXTextRun::FillTextRecord(TxtTD& record) const {
  const CGRDXTextStyle defaults;
  const CGRDXTextStyle& st = style_.get() ? *style_ : defaults;
  const int r = PositiveMod360(rotation_);
  const double angle = static_cast<double>(static_cast<float>(r) * 0.0055555557f) * 3.1415;
  const float cs = static_cast<float>(std::cos(angle));
  const float sn = static_cast<float>(std::sin(angle));
  TextItemTD& item = record.item;
  // Turned text goes back to its reading order, from its origin at the
  // bottom (see CutVertical).
  const bool upward = ReadsUpward();
  const float oy = upward ? Val(y) + Val(width_) : Val(y);
  item.textMatrix = MatrixTD{cs, sn, -sn, cs, Snap(Val(x)), Snap(oy)};
  item.originX = Snap(Val(x));
  item.originY = Snap(oy);
  item.charSpacing = Snap(st.charSpacing);
  item.leading = Snap(st.leading);
  item.rise = Snap(st.rise);
  item.fontSize = Snap(st.size);
  item.wordSpacing = Snap(st.wordSpacing);
  item.horizontalScaling = Snap(st.hScaling);
  item.advance = Snap(Val(width_));

  const std::u16string& t = Text();
  const size_t n = t.size();
  if (n > (static_cast<size_t>(INT32_MAX) - 2) / 2) throw std::bad_alloc();  // byte counts are int32
  auto* units = static_cast<char16_t*>(std::calloc(n + 1, sizeof(char16_t)));
  auto* ends = static_cast<float*>(std::calloc(n > 0 ? n : 1, sizeof(float)));
  if (units == nullptr || ends == nullptr) {
    std::free(units);
    std::free(ends);
    throw std::bad_alloc();
  }
  if (n > 0) std::memcpy(units, t.data(), n * sizeof(char16_t));
  for (size_t i = 0; i < n; ++i) ends[i] = Snap(EndOf(i));
  if (upward) {
    // Character k read from the bottom is character n - 1 - k from the top;
    // it ends where the one above it starts.
    std::reverse(units, units + n);
    const float top = Val(x);
    for (size_t k = 0; k < n; ++k) {
      const size_t j = n - 1 - k;
      ends[k] = Snap(top + Val(width_) - (j > 0 ? EndOf(j - 1) - top : 0.0f));
    }
  }

  record.text.data = reinterpret_cast<uint8_t*>(units);
  record.text.length = static_cast<int32_t>(2 * n);
  record.text.capacity = static_cast<int32_t>(2 * n + 2);
  record.text.position = 0;
  // The second buffer pointed into the document's page lists.
  record.other = ByteBufferTD{};
  record.glyphEndCount = static_cast<int32_t>(n);
  record.trailingBlock = ends;
  item.vertical = st.IsVertical() ? 1 : 0;
}

void CGRDXTextRun::ReleaseTextRecord(TxtTD& record) {
  std::free(record.text.data);
  record.text = ByteBufferTD{};
  std::free(record.trailingBlock);
  record.trailingBlock = nullptr;
  record.glyphEndCount = 0;
}

