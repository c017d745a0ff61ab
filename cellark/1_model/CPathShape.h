#pragma once
// The converter's own form of clipping paths and path outlines: a shape is a
// list of shared segments, a segment holds its
// points itself; and the page's table of clipping paths by clip key.

#include <array>
#include <cstddef>
#include <map>
#include <vector>

#include <dovrel/pdf_graphics.h>

#include <memory>

struct CPathPoint {
  float x = 0.0f;
  float y = 0.0f;
};

// The points of one segment, at most four (a curve's), held in place: a
// page loads tens of thousands of segments, and a segment with its points is
// one allocation.
class CPathPoints {
 public:
  static constexpr std::size_t kCapacity = 4;

  // Throws std::length_error when the segment already holds four points.
  void push_back(const CPathPoint& p);
  void clear() { count_ = 0; }

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  CPathPoint& operator[](std::size_t i) { return items_[i]; }
  const CPathPoint& operator[](std::size_t i) const { return items_[i]; }
  CPathPoint& front() { return items_[0]; }
  const CPathPoint& front() const { return items_[0]; }
  CPathPoint& back() { return items_[count_ - 1]; }
  const CPathPoint& back() const { return items_[count_ - 1]; }
  CPathPoint* begin() { return items_.data(); }
  CPathPoint* end() { return items_.data() + count_; }
  const CPathPoint* begin() const { return items_.data(); }
  const CPathPoint* end() const { return items_.data() + count_; }

 private:
  std::array<CPathPoint, kCapacity> items_{};
  std::size_t count_ = 0;
};

struct CPathSegment {
  int op = 0;  // PATH_SEGMENT_TYPE
  CPathPoints points;
};

struct CPathShape {
  int kind = 0;  // CLIP_KIND: 1 nonzero winding, 2 even-odd
  std::vector<std::shared_ptr<CPathSegment>> segments;

  // A shape whose first segment is a rectangle becomes the closed polygon
  // moveto, four linetos around its corners. Other shapes stay as they are.
  void ExpandRectangle();
  // Writes one PathSegmentTD per segment into buffer, which has room for
  // segments.size() records; points beyond a segment's count are not written.
  void WriteSegmentRecords(PathSegmentTD* buffer) const;
  // Fills out with the shape; out.segments is a new array (new[]) that the
  // caller owns: FreeClipSegments or ClippingPathDeleter frees it.
  void ToClippingPathTD(ClippingPathTD& out) const;
};

// Frees the segment array of a record filled by ToClippingPathTD.
void FreeClipSegments(ClippingPathTD& clip);

// Deletes a record made with new together with its segment array.
struct ClippingPathDeleter {
  void operator()(ClippingPathTD* clip) const;
};

// The clipping paths of a page by clip key.
class CClipPathTable {
 public:
  // A shape made from record replaces what key held.
  void AddClipPath(const ClippingPathTD& record, int key);
  // Empty for -1 and for a key the table does not hold.
  std::shared_ptr<CPathShape> FindClipPath(int key) const;
  void Clear() { shapes_.clear(); }
  std::size_t Size() const { return shapes_.size(); }

 private:
  std::map<int, std::shared_ptr<CPathShape>> shapes_;
};

// One path handed on by the page: a deep copy of its item (CloneGraphicGroup)
// and its clip paths as records. Both own their arrays, which go with the
// last pointer to them.
struct CRegionPath {
  std::shared_ptr<GraphicGroupTD> path;
  std::vector<std::shared_ptr<ClippingPathTD>> clips;
};
