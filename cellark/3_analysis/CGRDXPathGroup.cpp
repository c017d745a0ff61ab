/*
 * Keeps the boxes of one group and quickly finds the first member that a new box adjoins. Members
 * live in a vector and are known by their index; a grid of square cells lists the ids whose boxes
 * reach each cell, and members spanning too many cells go to a separate list that grid queries
 * also check. Append and Widen keep the grid up to date through Register. Remove only marks a
 * member dead until Compact rebuilds everything, so ids must not be kept across a Remove.
 */
#include "3_analysis/CGRDXPathGroup.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCellSize = 16.0;
// Boxes that adjoin within the tolerance always share a cell once both are
// widened by this much.
constexpr double kCellMargin = 0.02;
// A member spanning more cells is kept in the list of large members instead.
constexpr double kMaxMemberCells = 64.0;
// Past this many cells a query walks the members instead.
constexpr double kMaxQueryCells = 1024.0;
// Cells stay within plus or minus 2^30 and so fit in 32 bits, which lets CellKey pack two of them
// without collisions.
constexpr int64_t kCellLimit = int64_t{1} << 30;

bool LessEq(float a, float b) { return CFuzzyFloat(a) < CFuzzyFloat(b) || CFuzzyFloat(a) == CFuzzyFloat(b); }
bool Same(float a, float b) { return CFuzzyFloat(a) == CFuzzyFloat(b); }

bool Contains(const CGRDXBox& a, const CGRDXBox& b) {
  return LessEq(a.minX, b.minX) && LessEq(a.minY, b.minY) && LessEq(b.maxX, a.maxX) && LessEq(b.maxY, a.maxY);
}

// [lowA, highA] and [lowB, highB] overlap or touch: one starts inside the other.
bool Touch(float lowA, float highA, float lowB, float highB) {
  return (LessEq(lowB, lowA) && LessEq(lowA, highB)) || (LessEq(lowA, lowB) && LessEq(lowB, highA));
}

int64_t CellOf(double v) {
  const double cell = std::floor(v / kCellSize);
  // The negated comparison also catches NaN, which would otherwise reach the integer cast.
  if (!(cell > -double(kCellLimit))) return -kCellLimit;
  if (!(cell < double(kCellLimit))) return kCellLimit;
  return static_cast<int64_t>(cell);
}

}  // namespace

// True when one box holds the other, or when they share both edges on one axis and touch on the
// other, so that their union is again a rectangle: (0,0)-(10,5) and (0,5)-(10,8) give
// (0,0)-(10,8). Boxes that merely overlap at a corner do not adjoin.
bool BoxesAdjoin(const CGRDXBox& a, const CGRDXBox& b) {
  if (Contains(a, b) || Contains(b, a)) return true;
  if (Same(a.minX, b.minX) && Same(a.maxX, b.maxX) && Touch(a.minY, a.maxY, b.minY, b.maxY)) return true;
  return Same(a.minY, b.minY) && Same(a.maxY, b.maxY) && Touch(a.minX, a.maxX, b.minX, b.maxX);
}

std::optional<CGRDXBox> CGRDXPathGroup::BoxOf(const CGRDXGraphic& g) {
  for (const CPathSegmentPtr& s : g.segments) {
    if (s->op != SEG_RECT) continue;
    if (s->points.size() < 2) return std::nullopt;
    const CPathPoint& a = s->points[0];
    const CPathPoint& b = s->points[1];
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return std::nullopt;
    // The two points may be any opposite corners; min and max put them in order.
    return CGRDXBox{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  return std::nullopt;
}

std::vector<CGRDXGraphicPtr> CGRDXPathGroup::Members() const {
  std::vector<CGRDXGraphicPtr> members;
  members.reserve(live_);
  for (const Member& m : members_) {
    if (m.alive) members.push_back(m.graphic);
  }
  return members;
}

CGRDXPathGroup::CellRange CGRDXPathGroup::CellsOf(const CGRDXBox& box) {
  // A box from 0 to 16 covers cells -1 to 1 on that axis, since the margin carries it past both
  // cell borders.
  return CellRange{CellOf(double(box.minX) - kCellMargin), CellOf(double(box.minY) - kCellMargin),
                   CellOf(double(box.maxX) + kCellMargin), CellOf(double(box.maxY) + kCellMargin)};
}

uint64_t CGRDXPathGroup::CellKey(int64_t cx, int64_t cy) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
}

// Enters a member in the cells of its box that it was not in before.
void CGRDXPathGroup::Register(MemberId id, const CellRange* before) {
  Member& m = members_[id];
  const CellRange range = CellsOf(m.box);
  // A big member is already in big_ and needs no cells. Entries made before it became big may
  // stay, as a query tests each id once.
  if (m.big) return;
  if (range.Count() > kMaxMemberCells) {
    m.big = true;
    big_.push_back(id);
    return;
  }
  for (int64_t cx = range.x0; cx <= range.x1; ++cx) {
    for (int64_t cy = range.y0; cy <= range.y1; ++cy) {
      // Boxes only grow, so the old cells lie within the new range and skipping them avoids
      // duplicate entries.
      if (before != nullptr && before->Holds(cx, cy)) continue;
      cells_[CellKey(cx, cy)].push_back(id);
    }
  }
  m.cells = range;
}

void CGRDXPathGroup::Append(const CGRDXGraphicPtr& graphic, const CGRDXBox& box) {
  members_.push_back(Member{graphic, box, {}, true, false, 0});
  ++live_;
  Register(static_cast<MemberId>(members_.size() - 1), nullptr);
}

std::optional<CGRDXPathGroup::MemberId> CGRDXPathGroup::FirstAdjoining(const CGRDXBox& box,
                                                                      std::optional<MemberId> skip) {
  const CellRange range = CellsOf(box);
  const double cells = range.Count();
  // Walking the members costs less than visiting more cells than there are members. Both ways
  // answer the lowest matching id.
  if (cells > kMaxQueryCells || cells > double(members_.size())) {
    for (MemberId id = 0; id < members_.size(); ++id) {
      const Member& m = members_[id];
      if (m.alive && id != skip && BoxesAdjoin(m.box, box)) return id;
    }
    return std::nullopt;
  }

  // Each grid query has its own stamp, so a member listed in several cells is tested once. When
  // the counter wraps to 0, old marks are cleared so that none can match by chance.
  if (++stamp_ == 0) {
    for (Member& m : members_) m.seen = 0;
    stamp_ = 1;
  }
  std::optional<MemberId> best;
  const auto consider = [&](MemberId id) {
    Member& m = members_[id];
    if (m.seen == stamp_) return;
    m.seen = stamp_;
    // Dead ids remain in the cell lists until Compact and are passed over here.
    if (!m.alive || id == skip || (best && *best < id)) return;
    if (BoxesAdjoin(m.box, box)) best = id;
  };
  for (int64_t cx = range.x0; cx <= range.x1; ++cx) {
    for (int64_t cy = range.y0; cy <= range.y1; ++cy) {
      const auto it = cells_.find(CellKey(cx, cy));
      if (it == cells_.end()) continue;
      for (MemberId id : it->second) consider(id);
    }
  }
  for (MemberId id : big_) consider(id);
  return best;
}

void CGRDXPathGroup::Widen(MemberId id, const CGRDXBox& box) {
  Member& m = members_[id];
  const CellRange before = m.cells;
  m.box = CGRDXBox{std::min(m.box.minX, box.minX), std::min(m.box.minY, box.minY), std::max(m.box.maxX, box.maxX),
                   std::max(m.box.maxY, box.maxY)};
  // The path's own rectangle follows the box, so rulings taken from it later have the merged
  // extent.
  for (const CPathSegmentPtr& s : m.graphic->segments) {
    if (s->op != SEG_RECT || s->points.size() < 2) continue;
    s->points[0] = CPathPoint{m.box.minX, m.box.minY};
    s->points[1] = CPathPoint{m.box.maxX, m.box.maxY};
    break;
  }
  Register(id, &before);
}

void CGRDXPathGroup::Remove(MemberId id) {
  Member& m = members_[id];
  if (!m.alive) return;
  m.alive = false;
  m.graphic.reset();
  --live_;
  if (m.big) big_.erase(std::remove(big_.begin(), big_.end(), id), big_.end());
  const size_t dead = members_.size() - live_;
  // With 10 live members the rebuild comes at 33 dead ones, with 20 at 41, which spreads its cost
  // over many removals.
  if (dead > 32 && dead > 2 * live_) Compact();
}

// Drops removed members so that walks over all members stay short.
void CGRDXPathGroup::Compact() {
  std::vector<Member> kept;
  kept.reserve(live_);
  for (Member& m : members_) {
    // Survivors keep their relative order, so the first adjoining member stays the same one, but
    // their ids shift down. Cells and the big mark start blank for Register to set again.
    if (m.alive) kept.push_back(Member{m.graphic, m.box, {}, true, false, 0});
  }
  members_ = std::move(kept);
  cells_.clear();
  big_.clear();
  stamp_ = 0;
  for (MemberId id = 0; id < members_.size(); ++id) Register(id, nullptr);
}
