/*
 * Converts clipping paths between the document library's flat segment records and shapes made of
 * shared segments. AddClipPath copies a record into a new shape stored under its key, FindClipPath
 * hands out that same shared shape, and ToClippingPathTD writes a shape back into a record whose
 * array the caller must free. ExpandRectangle edits a shape in place, so the change is seen
 * through every pointer to it.
 */
#include "1_model/CPathShape.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

constexpr int kMaxPoints = static_cast<int>(CPathPoints::kCapacity);

std::shared_ptr<CPathSegment> MakeSegment(int op, std::initializer_list<std::array<float, 2>> points) {
  std::shared_ptr<CPathSegment> segment = std::make_shared<CPathSegment>();
  segment->op = op;
  for (const auto& p : points) segment->points.push_back(CPathPoint{p[0], p[1]});
  return segment;
}

void WriteRecord(const CPathSegment& segment, PathSegmentTD* record) {
  const int count = static_cast<int>(std::min<size_t>(segment.points.size(), kMaxPoints));
  record->type = segment.op;
  record->pointCount = count;
  float* xs[kMaxPoints] = {&record->x0, &record->x1, &record->x2, &record->x3};
  float* ys[kMaxPoints] = {&record->y0, &record->y1, &record->y2, &record->y3};
  for (int i = 0; i < count; ++i) {
    const CPathPoint& p = segment.points[static_cast<size_t>(i)];
    *xs[i] = p.x;
    *ys[i] = p.y;
  }
}

}  // namespace

void CPathPoints::push_back(const CPathPoint& p) {
  if (count_ == kCapacity) throw std::length_error("a path segment holds at most four points");
  items_[count_++] = p;
}

void CPathShape::ExpandRectangle() {
  if (segments.empty() || !segments[0] || segments[0]->op != SEG_RECT || segments[0]->points.size() < 2) return;
  // The corners are copied first because clear() drops the segment holding them, along with any
  // later segments. Corners (10,20) and (110,70) give (10,20), (110,20), (110,70), (10,70) and
  // back to (10,20).
  const CPathPoint a = segments[0]->points[0];
  const CPathPoint b = segments[0]->points[1];
  const float x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
  segments.clear();
  segments.push_back(MakeSegment(SEG_MOVETO, {{x1, y1}}));
  segments.push_back(MakeSegment(SEG_LINETO, {{x2, y1}}));
  segments.push_back(MakeSegment(SEG_LINETO, {{x2, y2}}));
  segments.push_back(MakeSegment(SEG_LINETO, {{x1, y2}}));
  segments.push_back(MakeSegment(SEG_LINETO, {{x1, y1}}));
}

void CPathShape::WriteSegmentRecords(PathSegmentTD* buffer) const {
  if (buffer == nullptr) return;
  for (size_t i = 0; i < segments.size(); ++i) {
    // A null segment leaves its record untouched, so record i still belongs to segment i.
    if (segments[i]) WriteRecord(*segments[i], &buffer[i]);
  }
}

// The segments pointer in out is overwritten without being freed, so out must not own an array on
// entry.
void CPathShape::ToClippingPathTD(ClippingPathTD& out) const {
  const int32_t count = static_cast<int32_t>(segments.size());
  out.kind = kind;
  out.segmentCount = count;
  out.segmentCapacity = count;
  // The trailing () matters: WriteRecord leaves unused coordinates alone and null segments are
  // skipped, so those fields keep what this initialisation gave them.
  out.segments = count > 0 ? new PathSegmentTD[static_cast<size_t>(count)]() : nullptr;
  WriteSegmentRecords(out.segments);
}

void FreeClipSegments(ClippingPathTD& clip) {
  delete[] clip.segments;
  // With the pointer nulled, a second call deletes nothing.
  clip.segments = nullptr;
  clip.segmentCount = 0;
  clip.segmentCapacity = 0;
}

void ClippingPathDeleter::operator()(ClippingPathTD* clip) const {
  if (clip == nullptr) return;
  FreeClipSegments(*clip);
  delete clip;
}

void CClipPathTable::AddClipPath(const ClippingPathTD& record, int key) {
  std::shared_ptr<CPathShape> shape = std::make_shared<CPathShape>();
  shape->kind = record.kind;
  // A null array or a negative count gives a shape without segments, which is still stored under
  // the key.
  const int32_t count = record.segments != nullptr ? std::max(record.segmentCount, 0) : 0;
  shape->segments.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const PathSegmentTD& s = record.segments[i];
    const float xs[kMaxPoints] = {s.x0, s.x1, s.x2, s.x3};
    const float ys[kMaxPoints] = {s.y0, s.y1, s.y2, s.y3};
    std::shared_ptr<CPathSegment> segment = std::make_shared<CPathSegment>();
    segment->op = s.type;
    // Keeps p inside xs and ys: a pointCount of 7 reads four points, -1 reads none.
    const int points = std::clamp(s.pointCount, 0, kMaxPoints);
    for (int p = 0; p < points; ++p) segment->points.push_back(CPathPoint{xs[p], ys[p]});
    shape->segments.push_back(segment);
  }
  // The key gets a new shape; pointers handed out earlier keep the old one alive and unchanged.
  shapes_.insert_or_assign(key, shape);
}

std::shared_ptr<CPathShape> CClipPathTable::FindClipPath(int key) const {
  if (key == -1) return {};
  const auto it = shapes_.find(key);
  return it != shapes_.end() ? it->second : std::shared_ptr<CPathShape>();
}
