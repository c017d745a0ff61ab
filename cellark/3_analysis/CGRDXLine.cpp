/*
 * Builds rulings from stroke end points and compares, joins and splits those that run along an
 * axis. A straight line keeps its geometry twice, as raw end points and as position, start and
 * end, and the setters write both so the two views agree. Comparisons between lines use the second
 * view and first check that both run the same way. Joining changes the receiving line, while
 * splitting returns a new one.
 */
#include "3_analysis/CGRDXLine.h"

namespace {

constexpr float kNearDistance = 6.0f;
constexpr float kMergeDistance = 3.0f;
constexpr float kOverlapShare = 0.67f;  // lines of different colours must overlap this much

// The comparison is exact, so the slightest difference in a channel sends CanMerge to its overlap
// test.
bool SameRgb(const ColorValueTD& a, const ColorValueTD& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

}  // namespace

// ---- CGRDXRuling ----

CGRDXRuling::CGRDXRuling(CPathPoint first, CPathPoint second)
    : CGRDXMeta(first.x, first.y), x2(second.x), y2(second.y) {}

CGRDXRuling::CGRDXRuling(CPathPoint first, CPathPoint second, int type, const float& w, const ColorValueTD& c)
    : CGRDXMeta(first.x, first.y), x2(second.x), y2(second.y), lineType(type), width(w), color(c) {}

CGRDXRuling::~CGRDXRuling() = default;

int CGRDXRuling::GetIndex() { return index; }
int CGRDXRuling::GetKind() { return 0; }

CFuzzyFloat CGRDXRuling::GetVerticalSpan() const { return FuzzyAbs(CFuzzyFloat(y2) - CFuzzyFloat(y)); }
CFuzzyFloat CGRDXRuling::GetHorizontalSpan() const { return FuzzyAbs(CFuzzyFloat(x2) - CFuzzyFloat(x)); }

// ---- CGRDXLine ----

CGRDXLine::CGRDXLine(CPathPoint first, CPathPoint second, int type, const float& w, const ColorValueTD& c,
                     bool vertical)
    : CGRDXRuling(first, second, type, w, c) {
  // The direction comes in as a flag because GetLineKind is still pure virtual while this
  // constructor runs. Averaging levels a slightly tilted stroke: x values 100 and 101 both become
  // 100.5. Start and end are sorted, but the end points keep their drawing order.
  if (vertical) {
    position_ = Val((CFuzzyFloat(x) + CFuzzyFloat(x2)) / 2.0f);
    x = x2 = position_;
    start_ = Val(FuzzyMin(y, y2));
    end_ = Val(FuzzyMax(y, y2));
  } else {
    position_ = Val((CFuzzyFloat(y) + CFuzzyFloat(y2)) / 2.0f);
    y = y2 = position_;
    start_ = Val(FuzzyMin(x, x2));
    end_ = Val(FuzzyMax(x, x2));
  }
}

// Nothing is sorted or averaged here, so the caller must pass start no greater than end.
CGRDXLine::CGRDXLine(float start, float end, float position)
    : CGRDXRuling(CPathPoint{position, start}, CPathPoint{position, end}),
      start_(start),
      end_(end),
      position_(position) {}

void CGRDXLine::RequireSameKind(const CGRDXLine& other) const {
  if (other.GetLineKind() != GetLineKind()) ThrowInternalError();
}

void CGRDXLine::WriteFixed(float v) {
  if (GetLineKind() == kRulingVertical) {
    x = x2 = v;
  } else {
    y = y2 = v;
  }
}

void CGRDXLine::WriteFirstRunning(float v) {
  if (GetLineKind() == kRulingVertical) {
    y = v;
  } else {
    x = v;
  }
}

void CGRDXLine::WriteSecondRunning(float v) {
  if (GetLineKind() == kRulingVertical) {
    y2 = v;
  } else {
    x2 = v;
  }
}

CFuzzyFloat CGRDXLine::GetLength() const { return FuzzyAbs(CFuzzyFloat(start_) - CFuzzyFloat(end_)); }

// The setters do not check that start stays before end; that is up to the caller.
void CGRDXLine::SetPosition(CFuzzyFloat v) {
  position_ = Val(v);
  WriteFixed(position_);
}

void CGRDXLine::SetStart(CFuzzyFloat v) {
  start_ = Val(v);
  WriteFirstRunning(start_);
}

void CGRDXLine::ResetStart(CFuzzyFloat v) { SetStart(v); }

void CGRDXLine::SetEnd(CFuzzyFloat v) {
  end_ = Val(v);
  WriteSecondRunning(end_);
}

CFuzzyFloat CGRDXLine::GetDistance(const CGRDXLine& other) const {
  RequireSameKind(other);
  return FuzzyAbs(GetPosition() - other.GetPosition());
}

// Only the fixed coordinate counts, so two lines far apart along their run can still be near. A
// distance of exactly 6 is not near.
bool CGRDXLine::IsNear(const CGRDXLine& other) const {
  RequireSameKind(other);
  return FuzzyAbs(GetPosition() - other.GetPosition()) < CFuzzyFloat(kNearDistance);
}

// Takes the union of both extents and the midpoint of the positions. Repeated calls weight later
// lines more: 10, then 20, then 30 gives 15 and then 22.5, not 20. The other line is left
// unmarked, unlike in Extend.
void CGRDXLine::Absorb(const CGRDXLine& other) {
  RequireSameKind(other);
  position_ = Val((GetPosition() + other.GetPosition()) / 2.0f);
  start_ = Val(FuzzyMin(GetStart(), other.GetStart()));
  end_ = Val(FuzzyMax(GetEnd(), other.GetEnd()));
  WriteFixed(position_);
  WriteFirstRunning(start_);
  WriteSecondRunning(end_);
}

// The flag set on other tells later users that its extent now lives on in this line.
void CGRDXLine::Extend(CGRDXLine& other) {
  RequireSameKind(other);
  SetStart(FuzzyMin(GetStart(), other.GetStart()));
  SetEnd(FuzzyMax(GetEnd(), other.GetEnd()));
  SetPosition((GetPosition() + other.GetPosition()) / 2.0f);
  other.consumed = true;
}

// Positions may differ by up to 3 and the extents may leave a gap of up to 3. Within those limits
// an equal colour is enough, while different colours also need a real overlap.
bool CGRDXLine::CanMerge(const CGRDXLine& other) const {
  RequireSameKind(other);
  if (FuzzyAbs(GetPosition() - other.GetPosition()) > CFuzzyFloat(kMergeDistance)) return false;
  if (GetStart() - other.GetEnd() > CFuzzyFloat(kMergeDistance) ||
      other.GetStart() - GetEnd() > CFuzzyFloat(kMergeDistance)) {
    return false;
  }
  if (SameRgb(color, other.color)) return true;
  const CFuzzyFloat overlap = FuzzyMin(GetEnd(), other.GetEnd()) - FuzzyMax(GetStart(), other.GetStart());
  // A large share of either line is enough: for 0 to 100 and 20 to 40 the overlap of 20 misses 67
  // but exceeds 13.4, so they merge. A gap makes the overlap negative and fails both tests.
  return overlap > GetLength() * CFuzzyFloat(kOverlapShare) || overlap > other.GetLength() * CFuzzyFloat(kOverlapShare);
}

// Only the extent grows; the position stays, and other is not marked as consumed.
void CGRDXLine::Merge(const CGRDXLine& other) {
  RequireSameKind(other);
  SetStart(FuzzyMin(GetStart(), other.GetStart()));
  SetEnd(FuzzyMax(GetEnd(), other.GetEnd()));
}

// Applies CanMerge's position and gap limits without looking at colour.
bool CGRDXLine::IsApart(const CGRDXLine& other) const {
  RequireSameKind(other);
  return FuzzyAbs(GetPosition() - other.GetPosition()) > CFuzzyFloat(kMergeDistance) ||
         GetStart() - other.GetEnd() > CFuzzyFloat(kMergeDistance) ||
         other.GetStart() - GetEnd() > CFuzzyFloat(kMergeDistance);
}

// The other line may stick out by less than 3 at each end: 0 to 100 covers 0 to 102 but not 0 to
// 103.
bool CGRDXLine::Covers(const CGRDXLine& other) const {
  RequireSameKind(other);
  return !(FuzzyAbs(GetPosition() - other.GetPosition()) > CFuzzyFloat(kMergeDistance)) &&
         GetStart() < other.GetStart() + CFuzzyFloat(kMergeDistance) &&
         GetEnd() > other.GetEnd() - CFuzzyFloat(kMergeDistance);
}

// A line more than 3 higher in position is beyond whatever its extent; at nearly the same position
// it must start after the other ends.
bool CGRDXLine::IsBeyond(const CGRDXLine& other) const {
  RequireSameKind(other);
  if (GetPosition() > other.GetPosition() + CFuzzyFloat(kMergeDistance)) return true;
  return FuzzyAbs(GetPosition() - other.GetPosition()) < CFuzzyFloat(kMergeDistance) && GetStart() > other.GetEnd();
}

void CGRDXLine::CopySplitState(CGRDXLine& part) const {
  part.fromFill = fromFill;
  part.consumed = consumed;
}

// ---- CGRDXHorzLine ----

CGRDXHorzLine::CGRDXHorzLine(CPathPoint first, CPathPoint second, int type, const float& w, const ColorValueTD& c)
    : CGRDXLine(first, second, type, w, c, false) {}

// The line itself keeps its full extent, and the constructor sorts the part's ends again.
CGRDXLinePtr CGRDXHorzLine::SplitAt(const float& p) const {
  CGRDXLinePtr part = std::make_shared<CGRDXHorzLine>(CPathPoint{x, y}, CPathPoint{p, y2}, lineType, width, color);
  CopySplitState(*part);
  return part;
}

// ---- CGRDXVertLine ----

CGRDXVertLine::CGRDXVertLine(CPathPoint first, CPathPoint second, int type, const float& w, const ColorValueTD& c)
    : CGRDXLine(first, second, type, w, c, true) {}

CGRDXVertLine::CGRDXVertLine(const float& start, const float& end, const float& xPos)
    : CGRDXLine(start, end, xPos) {}

void CGRDXVertLine::Merge(const CGRDXLine& other) {
  // The base call comes first so that a line of the wrong direction throws before colour or index
  // change.
  CGRDXLine::Merge(other);
  // The vertical line numbered later gives the merged line its colour.
  if (index < other.index) {
    color = other.color;
    index = other.index;
  }
}

// Here p is a y value, since a vertical line runs along y.
CGRDXLinePtr CGRDXVertLine::SplitAt(const float& p) const {
  CGRDXLinePtr part = std::make_shared<CGRDXVertLine>(CPathPoint{x, y}, CPathPoint{x2, p}, lineType, width, color);
  CopySplitState(*part);
  return part;
}

// ---- CGRDXSlantLine ----

CGRDXSlantLine::CGRDXSlantLine(CPathPoint first, CPathPoint second, int type, const float& w, const ColorValueTD& c)
    : CGRDXRuling(first, second, type, w, c) {}
