// Operations on finished runs: copies, joins, splits, blanks and overlays.
#include <algorithm>
#include <cmath>
#include <utility>

#include "3_analysis/CGRDXTextRun.h"


namespace {

constexpr char16_t kSpace = u' ';
constexpr char16_t kIdeographicSpace = u'\u3000';
constexpr float kBlankWidth = 2.35f;

}  // namespace

CGRDXTextRun& CGRDXTextRun::operator=(const CGRDXTextRun& other) {
  // Self-assignment leaves the run untouched, its number format included.
  if (this == &other) return *this;
  CopyFieldsFrom(other);
  value_.SetText(other.Text());
  return *this;
}

void CGRDXTextRun::CopyFieldsFrom(const CGRDXTextRun& other) {
  sequence_ = other.sequence_;
  // A source without a style leaves the target's style in place. The shared flag travels with the
  // pointer, so a later MutableStyle on the target still knows that the style may belong to other
  // items' runs.
  if (other.style_.get() != nullptr) {
    style_ = other.style_;
    sharedStyle_ = other.sharedStyle_;
  }
  width_ = other.width_;
  spaceCount_ = other.spaceCount_;
  x = other.x;
  y = other.y;
}

// The glyph ends are copied as they stand, so they pair with the new text one to one only if it
// has as many units as the old.
CTextRunPtr CGRDXTextRun::CopyWithText(std::u16string text) const {
  CTextRunPtr copy = MakeLike();
  copy->CopyFieldsFrom(*this);
  copy->value_.SetText(std::move(text));
  copy->glyphEnds_ = glyphEnds_;
  copy->rotation_ = rotation_;
  copy->leftMark_ = leftMark_;
  copy->rightMark_ = rightMark_;
  copy->index_ = index_;
  return copy;
}

// The next run must start after this one starts, not after it ends, so overlapping runs can join.
// The gap is measured in font sizes: at size 10 it must stay below 150. Baselines are not compared
// here.
bool CGRDXTextRun::CanJoin(const CGRDXTextRun& next) const {
  if (style_.get() == nullptr || next.style_.get() == nullptr) return false;
  if (style_->DiffersFrom(*next.style_)) return false;
  const float size = style_->size;
  // Written as a negated comparison so that a NaN size fails along with zero, before the division
  // below.
  if (!(std::fabs(size) > 0.0f) || !std::isfinite(size)) return false;
  const float s = GetStart();
  const float e = s + Val(width_);
  const float n = next.GetStart();
  return FGt(n, s) && FLt((n - e) / size, 15.0f);
}

CGRDXTextRun& CGRDXTextRun::Append(const CGRDXTextRun& next) {
  // All three are read before any field changes, as GetEnd depends on width_.
  const float start = GetStart();
  const float end = GetEnd();
  const float nextEnd = next.GetEnd();
  value_.MutableText() += next.Text();
  spaceCount_ += next.spaceCount_;
  if (!glyphEnds_.empty()) {
    // The last character is stretched to where the next run starts, so the gap belongs to it and
    // the ends stay continuous. Runs at 0 to 30 and 40 to 60 turn the end 30 into 40 and give a
    // width of 60.
    glyphEnds_.back() = next.GetStart();
    glyphEnds_.Append(next.glyphEnds_.begin(), next.glyphEnds_.end());
  }
  // The larger end counts, so a next run lying inside this one does not shorten it.
  width_ = CFuzzyFloat(FMax(end, nextEnd) - start);
  if (next.rightMark_ != 0) rightMark_ = next.rightMark_;
  return *this;
}

CTextRunPtr CGRDXTextRun::AbsorbDuplicate(const CGRDXTextRun& other, bool flag) {
  if (flag && style_.get() != nullptr && other.style_.get() != nullptr && !style_->DiffersFrom(*other.style_)) {
    // Bold goes through MutableStyle, so runs of other items sharing the style stay as they are.
    if (Text() != other.Text()) Append(other);
    else if ((style_->styleBits & CGRDXTextStyle::kBold) == 0) MutableStyle().styleBits |= CGRDXTextStyle::kBold;
  }
  return CTextRunPtr();
}

CTextRunPtr CGRDXTextRun::SplitAt(float p) {
  const size_t count = glyphEnds_.size();
  const std::u16string& t = Text();
  if (count < 2 || t.size() < 2) return CTextRunPtr();
  const float size = GetFontSize();

  size_t i = 0;
  for (; i < count; ++i) {
    const bool wide = i < t.size() && t[i] > 0x00FF;
    const float q = wide ? p + 0.6f * size : p;
    if (FGt(glyphEnds_[i], q)) break;
  }
  // The cut goes to the nearer character edge. With ends 10, 20, 30 and p = 12, the search stops
  // at 20, but 10 is closer, so only the first character stays; with p = 19 two stay.
  if (i < count && i > 0 && FLt(p - glyphEnds_[i - 1], glyphEnds_[i] - p)) --i;
  if (i >= count - 1) --i;
  // Characters [0, d) stay; a wide last character past p + 0.6 sizes stays too.
  const size_t d = i + 1;
  const size_t textCut = std::min(d, t.size());

  CTextRunPtr right = MakeLike();
  CGRDXTextRun& r = *right;
  r.CopyFieldsFrom(*this);  // as operator=, without copying the text first
  // The right part must take its text before the next line shortens the string t refers to.
  r.value_.SetText(t.substr(textCut));
  value_.SetText(t.substr(0, textCut));
  const float nx = p + 0.01f;
  r.x = nx;
  const float base = glyphEnds_[d - 1];
  for (size_t k = d; k < count; ++k)
    r.glyphEnds_.push_back(k + 1 == count ? glyphEnds_[k] - p + nx : glyphEnds_[k] - base + nx);
  glyphEnds_.resize(d);
  const float oldWidth = Val(width_);
  width_ = CFuzzyFloat(base - GetStart());
  r.width_ = CFuzzyFloat(oldWidth - Val(width_));
  return right;
}

CTextRunList CGRDXTextRun::SplitIntoCharacters() const {
  CTextRunList chars;
  const std::u16string& t = Text();
  const float start = GetStart();
  const float end = start + Val(width_);
  for (size_t b = 0; b < t.size(); ++b) {
    // Spaces after the first character yield no run, yet their room remains, because each later
    // character starts at the end of the one before it. "A B" from 0 with ends 5, 8, 14 gives A at
    // 0, width 5, and B at 8, width 6.
    if (b > 0 && (t[b] == kSpace || t[b] == kIdeographicSpace)) continue;
    CTextRunPtr c = MakeLike();
    c->CopyFieldsFrom(*this);  // the text is set below: copying it whole would be quadratic
    // Each character gets a style of its own, so changing one leaves its neighbours alone.
    if (style_.get() != nullptr) c->SetStyle(std::make_shared<CGRDXTextStyle>(*style_));
    c->value_.SetText(t.substr(b, 1));
    if (b > 0) {
      const float from = EndOf(b - 1);
      c->SetStart(from);
      c->width_ = CFuzzyFloat(b < glyphEnds_.size() ? glyphEnds_[b] - from : end - from);
    } else if (!glyphEnds_.empty()) {
      c->width_ = CFuzzyFloat(glyphEnds_[0] - start);
    }
    chars.push_back(c);
  }
  return chars;
}

CTextRunPtr CGRDXTextRun::CopyWithoutEdgeSpaces(bool leading, bool trailing) const {
  CTextRunPtr copy = MakeLike();
  copy->CopyFieldsFrom(*this);  // as operator=, with the text copied once
  const std::u16string& t = Text();
  size_t from = 0;
  size_t to = t.size();
  // At most one space goes from each edge, and position and width stay those of the untrimmed run.
  // The range check keeps a lone space from being removed twice.
  if (leading && to > from && t[from] == kSpace) ++from;
  if (trailing && to > from && t[to - 1] == kSpace) --to;
  copy->value_.SetText(t.substr(from, to - from));
  return copy;
}

void CGRDXTextRun::DropEdgeSpaces(bool leading, bool trailing) {
  // The copy takes what operator= takes and starts afresh in the rest: no
  // glyph ends, marks, rotation or index, and a plain value.
  // Trimmed in place, then moved: GCC 12 misreads a string moved into a
  // local as maybe uninitialised.
  std::u16string& text = value_.MutableText();
  if (leading && !text.empty() && text.front() == kSpace) text.erase(0, 1);
  if (trailing && !text.empty() && text.back() == kSpace) text.pop_back();
  value_ = CGRDXNumberFormat(std::move(text));
  glyphEnds_.clear();
  rotation_ = 0;
  leftMark_ = 0;
  rightMark_ = 0;
  index_ = 0;
}

void CGRDXTextRun::DropTrailingSpace() {
  std::u16string& text = value_.MutableText();
  if (text.empty() || text.back() != kSpace) return;
  // Compared before the text shrinks: only when every unit has its end can the last end be dropped
  // with the space. Otherwise all ends go and the width stays.
  const bool placed = glyphEnds_.size() == text.size();
  text.pop_back();
  if (!placed) {
    glyphEnds_.clear();
    return;
  }
  glyphEnds_.resize(glyphEnds_.size() - 1);
  // The width shrinks to the last character left: "AB " from 0 with ends 5, 10, 13 becomes 10
  // wide.
  width_ = CFuzzyFloat((glyphEnds_.empty() ? GetStart() : glyphEnds_.back()) - GetStart());
}

// Here a is the first space, c the last non-space after it, and b the first character from a on
// whose end reaches the source's x. The early returns leave both runs unchanged, so a source that
// still has its text was not placed.
void CGRDXTextRun::OverlayText(CGRDXTextRun& source) {
  std::u16string& t = value_.MutableText();
  const long len = static_cast<long>(source.Text().size());
  const size_t a = t.find(kSpace);
  if (a == std::u16string::npos) return;
  long c = -1;
  for (size_t k = t.size(); k-- > a + 1;) {
    if (t[k] != kSpace) {
      c = static_cast<long>(k);
      break;
    }
  }
  const float sx = source.X();
  const size_t limit = std::min(t.size(), glyphEnds_.size());
  long b = -1;
  for (size_t k = a; k < limit; ++k) {
    if (FGe(glyphEnds_[k], sx)) {
      b = static_cast<long>(k);
      break;
    }
  }
  if (b < 0) return;
  const long la = static_cast<long>(a);
  if (c >= 0 && c - la < len) return;
  long d = b;
  // Text that would reach the non-space at c is moved left to leave one unit free before it. With
  // c = 7, a length of 3 and b = 5, writing starts at 3 and fills 3 to 5.
  if (c >= 0 && c - b < len) d = c - len - 1;
  const std::u16string src = source.Text();
  for (long k = 0; k < len; ++k) {
    const long pos = d + k;
    if (pos >= 0 && pos < static_cast<long>(t.size())) t[static_cast<size_t>(pos)] = src[static_cast<size_t>(k)];
  }
  source.value_.SetText(std::u16string());
}

int CGRDXTextRun::MakeBlank(float w) {
  if (std::isnan(w) || FLt(w, 0.0f)) return 0;
  const double count = std::trunc(static_cast<double>(w) / kBlankWidth);
  // The cap is tested on the double, since converting a value too large for int is undefined.
  int n = count >= kMaxBlankSpaces ? kMaxBlankSpaces : static_cast<int>(count);
  if (n < 1) n = 1;
  value_.SetText(std::u16string(static_cast<size_t>(n), kSpace));
  SetStyle(std::make_shared<CGRDXTextStyle>());
  style_->fontIndex = 0;
  style_->size = 8.0f;
  // The width follows the count, not w: a w of 10 gives 4 spaces and a width of 9.4.
  width_ = CFuzzyFloat(static_cast<float>(n) * kBlankWidth);
  return n;
}

