/*
 * Merges a page's solid boxes by fill colour as they arrive and at the end turns the remaining
 * boxes into rulings. AddPathToGroup finds or creates the group for a path's colour key, and
 * AddToGroup merges the box there through member ids. ExtractGroupedLines must run after the last
 * path is added, because it takes the sides of the boxes as merged so far.
 */
#include "3_analysis/CGRDXLineStore.h"

#include <cmath>

namespace {

// A component in 0..1 as 8 bits: times 255, truncated, low byte.
uint32_t PackComponent(float v) {
  const double scaled = std::trunc(double(v) * 255.0);
  // Converting NaN or a value outside the int32_t range is undefined in C++, so such a component
  // counts as 0.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 2147483648.0) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
}

}  // namespace

void CGRDXLineStore::Clear() {
  verticalLines.clear();
  horizontalLines.clear();
  otherLines.clear();
  filledRects.clear();
  exportList.clear();
  pathGroups.clear();
}

CGRDXGroupKey CGRDXLineStore::GroupKeyOf(const CGRDXGraphic& g) {
  const ColorValueTD& c = g.fillColor;
  // Colour (1, 0.5, 0) packs to 0xFF7F00, as 127.5 is cut to 127; components that truncate alike
  // share a group.
  return CGRDXGroupKey{c.family, PackComponent(c.red) << 16 | PackComponent(c.green) << 8 | PackComponent(c.blue)};
}

void CGRDXLineStore::AddPathToGroup(const CGRDXGraphicPtr& p) {
  if (p.get() == nullptr) return;
  const std::optional<CGRDXBox> box = CGRDXPathGroup::BoxOf(*p);
  if (!box) return;
  const CGRDXGroupKey key = GroupKeyOf(*p);
  const auto found = pathGroups.find(key);
  if (found == pathGroups.end()) {
    CGRDXPathGroupPtr group = std::make_shared<CGRDXPathGroup>();
    group->Append(p, *box);
    pathGroups.emplace(key, group);
    return;
  }
  AddToGroup(*found->second, p);
}

// The first member that p adjoins swallows p; that member may then adjoin
// another member, which swallows it in turn.
void CGRDXLineStore::AddToGroup(CGRDXPathGroup& group, const CGRDXGraphicPtr& p) {
  const std::optional<CGRDXBox> box = CGRDXPathGroup::BoxOf(*p);
  if (!box) return;
  const std::optional<CGRDXPathGroup::MemberId> s = group.FirstAdjoining(*box, std::nullopt);
  if (!s) {
    group.Append(p, *box);
    return;
  }
  group.Widen(*s, *box);
  const CGRDXBox widened = group.BoxOfMember(*s);
  // The grown box may reach a member that p alone did not, so it is searched for again, leaving
  // out s, which would match itself.
  const std::optional<CGRDXPathGroup::MemberId> t = group.FirstAdjoining(widened, s);
  if (!t) return;
  group.Widen(*t, widened);
  // Remove comes last because it may compact the group and renumber its members, which would make
  // t stale.
  group.Remove(*s);
}

bool CGRDXLineStore::RectanglesAdjoin(const CGRDXGraphic& a, const CGRDXGraphic& b) {
  const std::optional<CGRDXBox> boxA = CGRDXPathGroup::BoxOf(a);
  const std::optional<CGRDXBox> boxB = CGRDXPathGroup::BoxOf(b);
  return boxA && boxB && BoxesAdjoin(*boxA, *boxB);
}

void CGRDXLineStore::UniteRectangle(CGRDXGraphic& a, const CGRDXGraphic& b) {
  const std::optional<CGRDXBox> boxA = CGRDXPathGroup::BoxOf(a);
  const std::optional<CGRDXBox> boxB = CGRDXPathGroup::BoxOf(b);
  if (!boxA || !boxB) return;
  // Rewrites the same rectangle BoxOf read, so its two points are known to exist.
  for (const CPathSegmentPtr& s : a.segments) {
    if (s->op != SEG_RECT) continue;
    s->points[0] = CPathPoint{std::min(boxA->minX, boxB->minX), std::min(boxA->minY, boxB->minY)};
    s->points[1] = CPathPoint{std::max(boxA->maxX, boxB->maxX), std::max(boxA->maxY, boxB->maxY)};
    return;
  }
}

void CGRDXLineStore::ExtractGroupedLines() {
  for (const auto& [key, group] : pathGroups) {
    for (const CGRDXGraphicPtr& member : group->Members()) ExtractRulingsToStore(*member);
  }
}

void CGRDXLineStore::ExtractRulingsToStore(CGRDXGraphic& member) {
  if (member.segments.empty()) return;
  const size_t before = member.lines.vertical.size() + member.lines.horizontal.size() + member.lines.other.size() +
                        member.rects.size();
  member.AddRectangleRulings(*member.segments[0]);
  const size_t after = member.lines.vertical.size() + member.lines.horizontal.size() + member.lines.other.size() +
                       member.rects.size();
  // Unchanged counts mean the segment gave no ruling or rectangle, so there is nothing to finish
  // or move.
  if (after == before) return;
  member.FinishLines();
  member.MoveResultsTo(*this);
}
