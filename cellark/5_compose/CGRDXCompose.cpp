/*
 * Turns one page's collected lines, rectangles, images and text into the rulings, shapes and
 * blocks kept on the compose object. Straight lines pass through tolerance-keyed maps: duplicates
 * fold together, near positions are snapped, touching neighbours merge, and lines that came from
 * fills are cut back where strokes already run. The survivors are numbered from 1 into the
 * horizontal and vertical lists. MarkBlockRules works later on those lists: it bundles horizontal
 * rulings into line groups, sorts groups and text blocks into one vertical order, and tells blocks
 * which group is next to them. The line objects are shared with the line store and changed in
 * place.
 */
#include "5_compose/CGRDXCompose.h"

#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr float kKeyTolerance = 0.01f;
constexpr float kSnapDistance = 2.0f;
constexpr float kTrimReach = 3.0f;
constexpr float kShortest = 3.0f;
constexpr float kGroupDistance = 2.0f;
constexpr float kVerticalBlockBase = 3000.0f;
constexpr float kBlockLift = 0.3f;
constexpr float kGroupLift = 0.1f;

CToleranceKey FullKey(const CGRDXLine& line) {
  return CToleranceKey(Val(line.GetPosition()), Val(line.GetStart()), Val(line.GetEnd()), kKeyTolerance,
                       kKeyTolerance, kKeyTolerance, CToleranceKey::kXYZ);
}

CToleranceKey PositionStartKey(const CGRDXLine& line) {
  return CToleranceKey(Val(line.GetPosition()), Val(line.GetStart()), Val(line.GetEnd()), kKeyTolerance,
                       kKeyTolerance, 0.0f, CToleranceKey::kXY);
}

// Measured after merging and trimming, so short pieces that joined into a long ruling survive,
// while leftovers under 3.0 go.
bool TooShort(const CGRDXLine& line) { return line.GetLength() < CFuzzyFloat(kShortest); }

// The first run alone decides; a block with no runs, or whose first run has no style, counts as
// not vertical.
bool StartsVertical(const CGRDXTextBlock& block) {
  return !block.Runs().empty() && block.Runs().front()->Style() && block.Runs().front()->Style()->vertical == 1;
}

// A definition with every integer and flag 0 and nothing in its lists.
CGRDXHeaderDef ZeroDefinition() {
  CGRDXHeaderDef d;
  d.firstPage = 0;
  d.lastPage = 0;
  d.valueA = 0;
  d.valueB = 0;
  return d;
}

}  // namespace

// Picture files last as long as this object: those still in the list are deleted with it, so
// whoever reads them must finish first.
CGRDXCompose::~CGRDXCompose() {
  for (const CGRDXPicturePtr& picture : pictures) {
    if (picture && !picture->fileName.empty()) unlink(picture->fileName.c_str());
  }
}

CGRDXSheetPtr CGRDXCompose::BuildSheet() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INTERNAL, "CGRDXCompose"); }

// Rulings and rectangles are added to what is stored already, while the image list is replaced
// whole, so Clear has to come between pages whose results must not mix.
void CGRDXCompose::ComposePage(CGRDXLineStore& lineStore, const std::vector<CGRDXImagePtr>& imageStore,
                               CGRDXTextCollector& collector, const std::vector<CPageRegionPtr>& regions) {
  ComposeRulings(lineStore);
  StoreRectangles(lineStore.filledRects);
  ComposePictures(lineStore, regions);
  images = imageStore;
  ComposeTextBlocks(collector, lineStore.pathGroups);
}

void CGRDXCompose::Clear() {
  verticalRulings.clear();
  horizontalRulings.clear();
  slantedRulings.clear();
  rectangles.clear();
  pictures.clear();
  images.clear();
  textBoxList.clear();
  blocks.clear();
  lineGroups.clear();
  elements.clear();
  // Back at mode 0, the next page takes its vertical rulings from the line store again instead of
  // from the definition's columns.
  headerMode = 0;
  definition = ZeroDefinition();
  headerText.clear();
  footerText.clear();
}

// ---- rulings ----

void CGRDXCompose::ComposeRulings(const CGRDXLineStore& lineStore) {
  // In header mode the definition's columns take the vertical rulings'
  // place.
  if (headerMode == 0) MergeRulingList(lineStore.verticalLines);
  else AddColumnRulings();
  MergeRulingList(lineStore.horizontalLines);
  StoreSlantedRulings(lineStore.otherLines);
}

// Strokes and fills stay in separate maps until TrimFillRulings, which needs both in key order to
// cut one against the other. Lines are altered and flagged consumed in place, so a line store can
// go through this only once.
void CGRDXCompose::MergeRulingList(const std::vector<CGRDXLinePtr>& lines) {
  ToleranceMap stroked;
  ToleranceMap fill;
  for (const CGRDXLinePtr& line : lines) {
    ToleranceMap& map = line->fromFill ? fill : stroked;
    const CToleranceKey key = FullKey(*line);
    auto it = map.find(key);
    if (it != map.end()) {
      it->second->Absorb(*line);
      // The later of two matching lines gives the colour, while the object met first stays in the
      // map.
      it->second->color = line->color;
      continue;
    }
    map.emplace(key, line);
  }
  MergeNeighbours(stroked);
  MergeNeighbours(fill);
  TrimFillRulings(fill, stroked);
}

void CGRDXCompose::SnapPositions(ToleranceMap& map) {
  if (map.empty()) return;
  // Lines in key order form groups: a line within the snap distance of the
  // group's position joins it and pulls the position halfway to its own;
  // a closed group's lines all take its position.
  auto first = map.begin();
  // The position drifts as lines join. With 10, 11.5 and 12.5 it goes from 10 to 10.75, then 12.5
  // is 1.75 away and joins too, giving 11.625 for all three. Without the 11.5 the other two are
  // 2.5 apart and form two groups.
  CFuzzyFloat position = first->second->GetPosition();
  // Changes the lines but not their keys, which are copies, so the map's order holds during the
  // walk; the keys are renewed below.
  const auto settle = [&position](ToleranceMap::iterator from, ToleranceMap::iterator to) {
    for (; from != to; ++from) from->second->SetPosition(position);
  };
  for (auto it = std::next(first); it != map.end(); ++it) {
    const CFuzzyFloat x = it->second->GetPosition();
    if (FuzzyAbs(position - x) < CFuzzyFloat(kSnapDistance)) {
      position = (position + x) / 2.0f;
      continue;
    }
    // Must run before position is overwritten, as settle reads it by reference.
    settle(first, it);
    first = it;
    position = x;
  }
  settle(first, map.end());

  // Every line goes under its new key, in the old key order; a line whose
  // new key matches one already placed takes that entry's place. The
  // entries move over as they are, without new nodes.
  ToleranceMap snapped;
  while (!map.empty()) {
    ToleranceMap::node_type node = map.extract(map.begin());
    node.key() = FullKey(*node.mapped());
    auto at = snapped.lower_bound(node.key());
    if (at == snapped.end() || node.key() < at->first) {
      // A node the map refuses (its key matches after all) stays in node.
      at = snapped.insert(at, std::move(node));
      if (node.empty()) continue;
    }
    // Two lines from 5 to 80 at positions 10 and 11 both snap to 10.5 and now share a key: the
    // second stays and the first leaves the map.
    at->second = node.mapped();
  }
  map.swap(snapped);
}

// Snapping comes first: it puts lines of nearly equal position on exactly one, so that in key
// order they stand together by their start and comparing each with the last kept line is enough.
void CGRDXCompose::MergeNeighbours(ToleranceMap& map) {
  if (map.empty()) return;
  SnapPositions(map);
  CGRDXLine* kept = nullptr;
  for (auto& entry : map) {
    CGRDXLine& line = *entry.second;
    if (kept != nullptr && kept->CanMerge(line)) {
      kept->Merge(line);
      // The entry stays in the map, so later steps have to skip it by this flag. The kept line is
      // tested next in its grown state, which lets a chain of pieces become one ruling.
      line.consumed = true;
      continue;
    }
    kept = &line;
  }
}

// Walks both maps side by side in key order, neither cursor ever going back. What a stroke covers
// of a fill piece is dropped, and what sticks out by more than 3.0 is kept as a ruling of its own.
void CGRDXCompose::TrimFillRulings(ToleranceMap& fill, ToleranceMap& stroked) {
  std::vector<CGRDXLinePtr> kept;
  auto f = fill.begin();
  auto s = stroked.begin();
  const CFuzzyFloat reach(kTrimReach);
  while (f != fill.end()) {
    CGRDXLine& piece = *f->second;
    if (piece.consumed) {
      ++f;
      continue;
    }
    while (s != stroked.end() && s->second->consumed) ++s;
    if (s == stroked.end()) {
      kept.push_back(f->second);
      ++f;
      continue;
    }
    const CGRDXLine& stroke = *s->second;
    if (stroke.IsApart(piece)) {
      if (piece.IsBeyond(stroke)) {
        // The piece lies past this stroke, so the stroke is done with; in the other case no later
        // stroke can reach the piece and it is kept whole.
        ++s;
      } else {
        kept.push_back(f->second);
        ++f;
      }
      continue;
    }
    if (stroke.Covers(piece)) {
      // The stroke's cursor stays, since the same stroke may cover the next piece too.
      ++f;
      continue;
    }
    const CFuzzyFloat before = stroke.GetStart() - piece.GetStart();
    const CFuzzyFloat after = piece.GetEnd() - stroke.GetEnd();
    const bool reachesBefore = before - reach > CFuzzyFloat(0.0f);
    const bool reachesAfter = after - reach > CFuzzyFloat(0.0f);
    if (reachesBefore && reachesAfter) {
      // For a piece from 0 to 100 and a stroke from 40 to 60, both overhangs are 40: the part up
      // to 40 is kept, and the piece goes on from 60 against the next stroke.
      kept.push_back(piece.SplitAt(Val(stroke.GetStart())));
      piece.ResetStart(stroke.GetEnd());
      ++s;
    } else if (reachesBefore) {
      kept.push_back(piece.SplitAt(Val(stroke.GetStart())));
      ++f;
    } else {
      // An overhang of 3.0 or less before the stroke is given up: a piece from 38 to 100 with a
      // stroke from 40 to 60 goes on from 60, and the 2 units in front are lost.
      piece.ResetStart(stroke.GetEnd());
      ++s;
    }
  }
  StoreRulings(stroked, kept);
}

void CGRDXCompose::StoreRulings(const ToleranceMap& stroked, const std::vector<CGRDXLinePtr>& kept) {
  ToleranceMap horizontal;
  ToleranceMap vertical;
  const auto finalMap = [&](const CGRDXLine& line) -> ToleranceMap& {
    return line.GetLineKind() == kRulingVertical ? vertical : horizontal;
  };
  for (const auto& entry : stroked) {
    const CGRDXLine& line = *entry.second;
    if (line.consumed || TooShort(line)) continue;
    // The key leaves out the end, so of two strokes with the same position and start the first in
    // map order stays.
    finalMap(line).emplace(PositionStartKey(line), entry.second);
  }
  for (const CGRDXLinePtr& line : kept) {
    if (line->consumed || TooShort(*line)) continue;
    ToleranceMap& map = finalMap(*line);
    const CToleranceKey key = PositionStartKey(*line);
    auto it = map.find(key);
    if (it == map.end()) {
      map.emplace(key, line);
    } else if (!it->second->fromFill) {
      it->second = line;
    }
  }
  const auto number = [](ToleranceMap& map, CRulingList& out) {
    if (map.empty()) return;
    SnapPositions(map);
    // Numbering goes on from what the list holds: with 4 rulings stored the next gets 5, so index
    // less 1 is the place in the list.
    int index = static_cast<int>(out.size());
    for (auto& entry : map) {
      entry.second->index = ++index;
      out.push_back(entry.second);
    }
  };
  number(horizontal, horizontalRulings);
  number(vertical, verticalRulings);
}

void CGRDXCompose::StoreSlantedRulings(const std::vector<CGRDXRulingPtr>& lines) {
  for (const CGRDXRulingPtr& line : lines) {
    // A slanted ruling near one stored already adds nothing.
    slantedRulings.emplace(CEndPointKey{line->X1(), line->Y1(), line->X2(), line->Y2()}, line);
  }
}

void CGRDXCompose::StoreRectangles(const std::vector<CGRDXFilledRectPtr>& list) {
  for (const CGRDXFilledRectPtr& rect : list) {
    const CEndPointKey key{rect->X1(), rect->Y1(), rect->x2, rect->y2};
    // The first of several rectangles with matching corners stays.
    if (rectangles.count(key) != 0) continue;
    rectangles.emplace(key, std::shared_ptr<CGRDXMeta>(rect));
  }
}

// ---- line groups and the element map ----

void CGRDXCompose::MarkBlockRules(const CTextBlockList& list) {
  if (horizontalRulings.empty() && list.empty()) return;
  lineGroups.clear();
  elements.clear();
  BuildLineGroups(lineGroups);
  // The map holds bare pointers into list and lineGroups, so it is valid only while both keep
  // their elements.
  BuildElementMap(list, lineGroups, elements);
  if (horizontalRulings.empty() || list.empty() || elements.size() < 2) return;

  // Group indexes start at 1, hence the range test and the step back by one. Null for a text
  // block, so two blocks in a row do not mark each other.
  const auto groupOf = [&](CGRDXMeta* element) -> const CGRDXLineGroup* {
    if (element->GetKind() != GRDX_KIND_LINEGROUP) return nullptr;
    const int index = element->GetIndex();
    if (index <= 0 || static_cast<size_t>(index) > lineGroups.size()) return nullptr;
    return lineGroups[static_cast<size_t>(index) - 1].get();
  };
  // Three cursors move as a window. On the first step previous equals current, meaning nothing
  // lies above; previous starts to follow one step later.
  auto previous = elements.begin();
  auto current = elements.begin();
  auto next = std::next(elements.begin());
  while (next != elements.end()) {
    if (current->second->GetKind() == GRDX_KIND_TEXTBLOCK) {
      auto* block = static_cast<CGRDXTextBlock*>(current->second);
      if (previous != current) {
        if (const CGRDXLineGroup* above = groupOf(previous->second)) block->MarkRules(*above, 0);
      }
      if (const CGRDXLineGroup* below = groupOf(next->second)) block->MarkRules(*below, 1);
    }
    ++next;
    if (previous != current) ++previous;
    ++current;
  }
}

// Compares each ruling with the open group only, so it relies on the list being in order of
// position, as StoreRulings leaves a page's rulings.
void CGRDXCompose::BuildLineGroups(CLineGroupList& out) const {
  if (horizontalRulings.empty()) return;
  CGRDXLineGroupPtr group = CGRDXLineGroup::Create();
  group->AddLine(horizontalRulings.front());
  for (size_t i = 1; i < horizontalRulings.size(); ++i) {
    const CGRDXLinePtr& ruling = horizontalRulings[i];
    if (FuzzyAbs(group->GetPosition() - ruling->GetPosition()) < CFuzzyFloat(kGroupDistance)) {
      group->AddLine(ruling);
      continue;
    }
    group->index = static_cast<int>(out.size()) + 1;
    out.push_back(group);
    group = CGRDXLineGroup::Create();
    group->AddLine(ruling);
  }
  group->index = static_cast<int>(out.size()) + 1;
  out.push_back(group);
}

void CGRDXCompose::BuildElementMap(const CTextBlockList& list, const CLineGroupList& groups, ElementMap& map) {
  // The first key not below y is the only one that can equal it: the keys
  // lie more than the tolerance apart.
  const auto find = [&map](CFuzzyFloat y) {
    return std::lower_bound(map.begin(), map.end(), ElementKey{y, 0},
                            [](const auto& entry, const ElementKey& key) { return entry.first < key; });
  };
  const auto holds = [&map](ElementMap::iterator at, CFuzzyFloat y) {
    return at != map.end() && !(ElementKey{y, 0} < at->first);
  };
  // An element on a key already taken replaces the one there.
  const auto put = [&](CFuzzyFloat y, CGRDXMeta* element) {
    const auto at = find(y);
    if (holds(at, y)) {
      at->second = element;
    } else {
      map.emplace(at, ElementKey{y, 0}, element);
    }
  };
  map.reserve(map.size() + list.size() + groups.size());
  int n = 1;
  for (const CTextBlockPtr& block : list) {
    CFuzzyFloat key;
    if (StartsVertical(*block)) {
      // Keys 3010, 3020 and so on keep vertical blocks in list order, away from the keys taken
      // from a y value.
      key = kVerticalBlockBase + 10.0f * static_cast<float>(n);
      ++n;
    } else {
      // The lift sorts a block ahead of a line group at the same y: at 50 the block gets 49.7, so
      // the group counts as below it.
      key = CFuzzyFloat(block->GetY()) - CFuzzyFloat(kBlockLift);
    }
    put(key, block.get());
  }
  for (const CGRDXLineGroupPtr& group : groups) {
    CFuzzyFloat key = group->GetPosition();
    // A block at 100.3 has key 100; a group at 100 then moves to 99.9, ahead of the block, rather
    // than replacing it.
    if (holds(find(key), key)) key = key - CFuzzyFloat(kGroupLift);
    put(key, group.get());
  }
}
