/*
 * Turns a page's content items into text runs, rulings, filled rectangles and region material.
 * DispatchContent counts an item, brings its counts within its buffers, turns its points by the
 * extra rotation and passes it to the adder for its kind. A text or path inside a user table
 * region goes to that region, others to the text collector or the line store. Order matters: the
 * extra rotation is set before the page box, regions are prepared before the items, a clip is
 * added before the paths that name it, and ClearPage ends the page.
 */
#include "4_reader/CGRDXReader.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "2_gate/CUtility.h"

namespace {

constexpr float kTol = 0.01f;

float FMinOf(float a, float b) { return FuzzyMin(CFuzzyFloat(a), CFuzzyFloat(b)).Value(); }
float FMaxOf(float a, float b) { return FuzzyMax(CFuzzyFloat(a), CFuzzyFloat(b)).Value(); }

// A count of records in an array of capacity records: never negative, never
// beyond the array, 0 without an array.
int32_t CheckedCount(int32_t count, int32_t capacity, const void* array) {
  if (array == nullptr || count <= 0) return 0;
  // A negative capacity is raised to 0 first, so it cannot make the result negative: a count of 7
  // gives 4 with capacity 4 and 0 with capacity -1.
  return std::min(count, std::max(capacity, 0));
}

// The points a segment carries, at most four.
int PointsOf(const PathSegmentTD& s) { return std::clamp(s.pointCount, 0, 4); }

// The points are changed in place through turn's reference arguments. The array is not tested for
// null here: SanitizeItem must have run, which sets the count to 0 when there is no array.
void RotateSegments(PathSegmentTD* segments, int32_t count, const auto& turn) {
  for (int32_t i = 0; i < count; ++i) {
    PathSegmentTD& s = segments[i];
    float* coords[4][2] = {{&s.x0, &s.y0}, {&s.x1, &s.y1}, {&s.x2, &s.y2}, {&s.x3, &s.y3}};
    for (int k = 0; k < PointsOf(s); ++k) turn(*coords[k][0], *coords[k][1]);
  }
}

// Restores a path item's segment count and pointer when a narrowing ends.
class SegmentWindow {
 public:
  explicit SegmentWindow(GraphicGroupTD& path)
      : path_(path), count_(path.segmentCount), capacity_(path.segmentCapacity), segments_(path.segments) {}
  // A copy would restore the path a second time at its own end, undoing a narrowing still in use.
  SegmentWindow(const SegmentWindow&) = delete;
  SegmentWindow& operator=(const SegmentWindow&) = delete;
  // Runs on every way out of the scope, so the item's holder gets back the pointer to the array's
  // start and not one into its middle.
  ~SegmentWindow() {
    path_.segmentCount = count_;
    path_.segmentCapacity = capacity_;
    path_.segments = segments_;
  }
  // Narrows the path to count segments from first, kept inside the saved
  // array.
  void Narrow(int64_t first, int64_t count) {
    first = std::clamp<int64_t>(first, 0, count_);
    // The start is clamped first so that this upper bound cannot fall below 0. With 5 saved
    // segments, Narrow(3, 4) keeps 2 and Narrow(7, 1) keeps none. The saved count itself must not
    // be negative.
    count = std::clamp<int64_t>(count, 0, count_ - first);
    // Counted from the saved start, not the current one, so successive narrowings do not add up.
    path_.segments = segments_ != nullptr ? segments_ + first : nullptr;
    path_.segmentCount = static_cast<int32_t>(count);
    path_.segmentCapacity = static_cast<int32_t>(count);
  }
  int32_t Count() const { return count_; }

 private:
  GraphicGroupTD& path_;
  int32_t count_;
  int32_t capacity_;
  PathSegmentTD* segments_;
};

}  // namespace

CGRDXReader::~CGRDXReader() {
  for (const std::string& path : removalSet_) unlink(path.c_str());
}

void CGRDXReader::SetExtraRotation(int degrees) {
  // The remainder keeps the sign of its left side, hence the second step: -90 stays -90, becomes
  // 270 and remains 270, while 450 gives 90.
  extraRotation_ = ((degrees % 360) + 360) % 360;
}

void CGRDXReader::PreparePage(int page) {
  // A region hands its paths and texts to its picture alone. When no
  // picture reaches a sheet they would be lost: the page keeps them, as if
  // the region were not there.
  if (!pictureFilesNeeded_) return;
  // The regions keep the order of the settings, and the index the FindRegion methods return is a
  // place in this list. They are appended, so ClearPage must have emptied the list of the page
  // before.
  for (const std::shared_ptr<CGRDXTableRegion>& region : settings_.RegionsOf(page)) {
    CPageRegionPtr current(new CPageRegion);
    current->region = region;
    pageRegions_.push_back(current);
  }
}

void CGRDXReader::SetPageBox(const PaperInfoTD& paper) {
  const PdfRectTD& box = paper.pageBox;
  const float w = box.urx - box.llx;
  const float h = box.ury - box.lly;
  // Truncated toward zero; a box beyond the int range counts as empty.
  pageWidth_ = std::isfinite(w) && std::fabs(w) < 2.0e9f ? static_cast<int>(w) : 0;
  pageHeight_ = std::isfinite(h) && std::fabs(h) < 2.0e9f ? static_cast<int>(h) : 0;
  // The first item may already carry the end-of-group mark.
  pageRotation_ = ((paper.rotation % 360) + 360) % 360;
  // Needs the extra rotation already set. A box of 595.3 by 841.9 is held as 595 by 841, and with
  // 90 extra degrees as 841 by 595.
  if (extraRotation_ == 90 || extraRotation_ == 270) std::swap(pageWidth_, pageHeight_);
  pageRotation_ += extraRotation_;
}

void CGRDXReader::RotateByExtra(float& x, float& y) const {
  if (extraRotation_ == 0) return;
  int w = pageWidth_;
  int h = pageHeight_;
  // SetPageBox stored the sizes swapped for a quarter turn; swapping them back gives RotatePoint
  // the page as it was before the turn, on which the item's points lie.
  if (extraRotation_ == 90 || extraRotation_ == 270) std::swap(w, h);
  RotatePoint(x, y, extraRotation_, static_cast<float>(w), static_cast<float>(h));
}

void CGRDXReader::SanitizeItem(ContentItemTD& item) {
  switch (item.kind) {
    case CONTENT_TEXT: {
      ByteBufferTD& text = item.text.text;
      int32_t bytes = CheckedCount(text.length, text.capacity, text.data);
      text.length = bytes - bytes % 2;  // whole UTF-16 units only
      if (item.text.trailingBlock == nullptr || item.text.glyphEndCount < 0) item.text.glyphEndCount = 0;
      break;
    }
    case CONTENT_IMAGE: {
      ImgTD& image = item.image;
      if (image.clipKeys == nullptr || image.clipKeyCount < 0) image.clipKeyCount = 0;
      break;
    }
    case CONTENT_PATH: {
      GraphicGroupTD& path = item.path;
      path.segmentCount = CheckedCount(path.segmentCount, path.segmentCapacity, path.segments);
      if (path.clipIndices == nullptr || path.clipCount < 0) path.clipCount = 0;
      break;
    }
    case CONTENT_CLIP: {
      ClippingPathTD& clip = item.clip;
      clip.segmentCount = CheckedCount(clip.segmentCount, clip.segmentCapacity, clip.segments);
      break;
    }
    default:
      break;
  }
}

void CGRDXReader::DispatchContent(ContentItemTD& item) {
  // Items of kind CONTENT_NONE are neither counted nor held back by the limit, so their
  // end-of-group mark still flushes the collected runs on an overfull page.
  if (item.kind != CONTENT_NONE && ++pageItems_ > kMaxPageItems) return;
  SanitizeItem(item);
  const auto turn = [this](float& x, float& y) { RotateByExtra(x, y); };
  switch (item.kind) {
    case CONTENT_NONE:
      if (item.page.rotation >= kMarkedWord) {
        // The mark is five full turns, so the remainder takes it off and leaves the angle: 1890
        // gives 90. The threshold lies one turn lower, so a marked negative angle is still
        // recognised: -270 arrives as 1530 and also gives 90.
        item.page.rotation %= 360;
        textCollector_.FlushRuns();
      }
      break;
    case CONTENT_TEXT:
      turn(item.text.item.originX, item.text.item.originY);
      AddTextItem(item);
      break;
    case CONTENT_IMAGE:
      turn(item.image.x, item.image.y);
      // The matrix's translation is turned along with the position, so that the two stay in step.
      turn(item.image.matrix.e, item.image.matrix.f);
      AddImageItem(item);
      break;
    case CONTENT_PATH:
      if (extraRotation_ != 0) RotateSegments(item.path.segments, item.path.segmentCount, turn);
      AddPathItem(item);
      break;
    // A clip item ends here; the clip table is filled through AddClipPath, which also takes the
    // key.
    default:
      break;
  }
}

void CGRDXReader::AddClipPath(const ClippingPathTD& clip, int key) {
  if (++pageItems_ > kMaxPageItems) return;
  // The caller's record is const, so the corrected count goes into a copy of the record.
  ClippingPathTD checked = clip;
  checked.segmentCount = CheckedCount(clip.segmentCount, clip.segmentCapacity, clip.segments);
  clipTable_.AddClipPath(checked, key);
}

// ---- text ----

void CGRDXReader::AddTextItem(ContentItemTD& item) {
  TxtTD& text = item.text;
  const auto* units = reinterpret_cast<const uint8_t*>(text.text.data);
  // A text whose first UTF-16 unit is zero counts as no text, whatever follows it.
  const bool hasText = text.text.length >= 2 && units != nullptr && (units[0] != 0 || units[1] != 0);
  if (hasText) {
    CTextRunPtr run = CGRDXTextRun::Make(runPool_.get());
    run->SetRotation(extraRotation_ + item.page.rotation);
    run->LoadFromTextRecord(text, &textStyles_);
    int region = -1;
    // The first case that fits takes the run. A region keeps it whole and away from the collector;
    // otherwise value gaps, wide spacing and ideographic spaces are tried in this order, and a run
    // that fits none is added as it is.
    if (FindRegionOfText(run, region)) {
      pageRegions_[static_cast<size_t>(region)]->texts.push_back(CopyTextForRegion(text, *run));
    } else if (CTextRunList parts = run->SplitAtValueGaps(); !parts.empty()) {
      // The pieces share one style of their own, as the other splits'
      // pieces do; the split is made once.
      run->OwnStyle();
      for (const CTextRunPtr& part : parts) {
        part->SetStyle(run->Style());
        textCollector_.AddRun(part);
      }
    } else if (!run->Text().empty() && run->HasWideSpacing()) {
      run->OwnStyle();
      for (const CTextRunPtr& part : run->SplitSpacedRun()) textCollector_.AddRun(part);
    } else if (!run->Text().empty() && run->HasIdeographicSpaces()) {
      run->OwnStyle();
      for (const CTextRunPtr& part : run->SplitAtIdeographicSpaces()) textCollector_.AddRun(part);
    } else {
      textCollector_.AddRun(run);
    }
  }
  // The mark of the text section's end holds also on an item without text.
  if (item.page.rotation >= kMarkedWord) {
    // Done after the item's own run was added, so the flush covers that run too.
    item.page.rotation %= 360;
    textCollector_.FlushRuns();
  }
}

bool CGRDXReader::FindRegionOfText(const CTextRunPtr& run, int& index) const {
  if (!run) return false;
  for (size_t i = 0; i < pageRegions_.size(); ++i) {
    const CGRDXTableRegion* r = pageRegions_[i]->region.get();
    // The capture flag governs texts alone; FindRegionOfPath does not look at it. When regions
    // overlap, the first in the list wins.
    if (r == nullptr || !r->captureText) continue;
    if (run->LiesInRegion(r->x1, r->y1, r->x2, r->y2)) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

std::shared_ptr<TxtTD> CGRDXReader::CopyTextForRegion(const TxtTD& text, const CGRDXTextRun& run) {
  static_assert(std::is_trivially_copyable_v<TxtTD>, "a text item is copied byte for byte");
  auto* copy = new TxtTD(text);
  // The copy must own nothing of the library's before FillTextRecord gives
  // it buffers of its own.
  copy->text = ByteBufferTD{};
  copy->other.data = nullptr;
  copy->trailingBlock = nullptr;
  copy->glyphEndCount = 0;
  // Owned before it is filled, so that the record is freed even if filling throws. The pointer
  // deletes just the record; what FillTextRecord puts into it is released by the region's
  // destructor.
  std::shared_ptr<TxtTD> owned(copy);
  run.FillTextRecord(*owned);
  return owned;
}

CPageRegion::~CPageRegion() {
  for (const std::shared_ptr<TxtTD>& text : texts) {
    if (text) CGRDXTextRun::ReleaseTextRecord(*text);
  }
}

// ---- paths ----

bool CGRDXReader::IsNewPathRun(int sequence) const {
  // Compared in 64 bits, so the largest int plus one does not overflow. After 6, a 7 continues the
  // run and a 9 or another 6 starts a new one; the page's first path starts none.
  return lastPathSequence_ && static_cast<int64_t>(sequence) != static_cast<int64_t>(*lastPathSequence_) + 1;
}

CGRDXBox CGRDXReader::GetPathBox(const GraphicGroupTD& path) {
  // The start values are inverted so that the first point replaces them. A path without points
  // returns them unchanged, and a maximum does not drop below 0.
  CGRDXBox box{65535.0f, 65535.0f, 0.0f, 0.0f};
  const auto widen = [&box](float x, float y) {
    box.minX = FMinOf(box.minX, x);
    box.minY = FMinOf(box.minY, y);
    box.maxX = FMaxOf(box.maxX, x);
    box.maxY = FMaxOf(box.maxY, y);
  };
  const int32_t count = path.segments != nullptr ? std::max(path.segmentCount, 0) : 0;
  for (int32_t i = 0; i < count; ++i) {
    const PathSegmentTD& s = path.segments[i];
    int points = 0;
    // Control points count as well. A Bézier curve stays within the hull of its points, so the box
    // covers the curve but can be larger than it.
    switch (s.type) {
      case SEG_MOVETO:
      case SEG_LINETO:
        points = 1;
        break;
      case SEG_RECT:
      case SEG_CURVE_V:
      case SEG_CURVE_Y:
        points = 2;
        break;
      case SEG_CURVETO:
        points = 3;
        break;
      default:
        break;
    }
    const float xs[4] = {s.x0, s.x1, s.x2, s.x3};
    const float ys[4] = {s.y0, s.y1, s.y2, s.y3};
    for (int k = 0; k < std::min(points, PointsOf(s)); ++k) widen(xs[k], ys[k]);
  }
  return box;
}

bool CGRDXReader::FindRegionOfPath(const GraphicGroupTD& path, int& index) const {
  const CGRDXBox box = GetPathBox(path);
  for (size_t i = 0; i < pageRegions_.size(); ++i) {
    const CGRDXTableRegion* r = pageRegions_[i]->region.get();
    if (r == nullptr) continue;
    // The box must lie inside by more than the tolerance on all four sides: with a left edge at
    // 100, a path starting at 100.05 can pass and one at 100.005 cannot.
    if (box.minX - r->x1 > kTol && box.minY - r->y1 > kTol && r->x2 - box.maxX > kTol && r->y2 - box.maxY > kTol) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

bool CGRDXReader::AddNarrowFilledRect(CGRDXLineStore& store, const GraphicGroupTD& path,
                                      const CGRDXGraphic& graphic) {
  if (path.segments == nullptr || path.segmentCount <= 0 || graphic.segments.empty()) return false;
  const PathSegmentTD& rect = path.segments[0];
  if (rect.type != SEG_RECT || rect.pointCount < 2) return false;
  const ColorValueTD& fill = path.paint.fillColor;
  if (fill.red > 0.99f && fill.green > 0.99f && fill.blue > 0.99f) return false;
  const float width = std::fabs(rect.x1 - rect.x0);
  const float height = std::fabs(rect.y1 - rect.y0);
  // Written as a negated condition so that a NaN size is refused too. Corners (20, 100) and (12,
  // 400) give width 8 and height 300 and are stored as 12, 100, 20, 400; a width of 1 is left to
  // the line checks.
  if (!(width > 2.0f && width < 12.0f && height > 2.0f)) return false;
  store.filledRects.push_back(std::make_shared<CGRDXFilledRect>(
      std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1), std::max(rect.x0, rect.x1),
      std::max(rect.y0, rect.y1), fill));
  return true;
}

void CGRDXReader::AddPathItem(ContentItemTD& item) {
  GraphicGroupTD& path = item.path;
  // Must be asked before the next line overwrites the last number. Both come before the region
  // test, so a path taken by a region still counts in the sequence.
  const bool newRun = IsNewPathRun(path.sequence);
  lastPathSequence_ = path.sequence;

  CGRDXGraphicPtr graphic = std::make_shared<CGRDXGraphic>();
  graphic->pageWidth = static_cast<float>(pageWidth_);
  graphic->pageHeight = static_cast<float>(pageHeight_);
  graphic->LoadFromPath(path);
  for (int32_t i = 0; i < path.clipCount; ++i) {
    std::shared_ptr<CPathShape> shape = clipTable_.FindClipPath(path.clipIndices[i]);
    if (shape) graphic->clipShapes.push_back(shape);
  }

  int region = -1;
  if (FindRegionOfPath(path, region)) {
    std::shared_ptr<CRegionPath> record = std::make_shared<CRegionPath>();
    // The region outlives this call's hold on the item, so it gets a clone with its own deleter.
    record->path = std::shared_ptr<GraphicGroupTD>(CloneGraphicGroup(&path), GraphicGroupDeleter{});
    record->clips = graphic->GetOutline();
    pageRegions_[static_cast<size_t>(region)]->paths.push_back(record);
    return;
  }

  // With skipFilter_ set the rectangle test is not run either, so no filled rectangle is stored. A
  // stored rectangle passes over the checks below but still has its lines exported.
  if (!skipFilter_ && !AddNarrowFilledRect(lineStore_, path, *graphic)) {
    if (!graphic->IsPainted()) return;
    if (!graphic->IsNotSolidBox()) {
      // Nothing is exported for a solid box now; its rulings come from the groups in FinishPage.
      lineStore_.AddPathToGroup(graphic);
      return;
    }
    if (graphic->ClassifyPath() == kPathNothing) return;
  }

  const std::vector<int32_t> closes = graphic->closePaths;
  std::vector<CGRDXGraphicPtr> parts;
  graphic->SplitAtClosePaths(parts);

  SegmentWindow window(path);
  const int64_t n = window.Count();
  // The first export sees the segments up to and including the first close, or just the first
  // segment when there are no closes.
  if (!parts.empty()) window.Narrow(0, closes.empty() ? 1 : static_cast<int64_t>(closes[0]) + 1);

  std::vector<int>& runStarts = lineStore_.runStarts;
  const size_t before = lineStore_.exportList.size();
  graphic->ExportLines(lineStore_, path, true);
  const bool grewByOne = lineStore_.exportList.size() == before + 1;
  if ((newRun && before > 0 && grewByOne) || (!parts.empty() && !closes.empty() && grewByOne)) {
    // Run starts count from 1, so the entry just added at index before is noted as before + 1. An
    // export that adds no entry or several notes none.
    runStarts.push_back(static_cast<int>(before + 1));
  }

  CGRDXGraphicPtr current = graphic;
  for (size_t i = 0; i < parts.size(); ++i) {
    // A null part leaves the previous graphic in use, exported again with the new window.
    if (parts[i]) current = parts[i];
    if (!closes.empty()) {
      const size_t at = std::min(i, closes.size() - 1);
      const int64_t from = static_cast<int64_t>(closes[at]) + 1;
      // With closes at 3 and 7 and 10 segments, the first export took 0 to 3, part 0 takes 4 to 7
      // and part 1 the remaining 8 and 9.
      const int64_t count = i + 1 < closes.size() ? static_cast<int64_t>(closes[i + 1]) - closes[i]
                                                  : n - static_cast<int64_t>(closes[at]) - 1;
      window.Narrow(from, count);
    } else {
      window.Narrow(static_cast<int64_t>(i) + 1, 1);
    }
    const size_t held = lineStore_.exportList.size();
    current->ExportLines(lineStore_, path, false);
    if (!closes.empty() && lineStore_.exportList.size() == held + 1) runStarts.push_back(static_cast<int>(held + 1));
  }
}

// ---- the page's end ----

void CGRDXReader::ClearPage() {
  pageItems_ = 0;
  // The extra rotation goes with the page, so it must be set again before the next SetPageBox.
  extraRotation_ = 0;
  pageWidth_ = 0;
  pageHeight_ = 0;
  pageRotation_ = 0;
  lastPathSequence_.reset();
  clipTable_.Clear();
  lineStore_.Clear();
  textCollector_.Clear();
  textStyles_.Clear();
  images_.clear();
  pageRegions_.clear();
}
