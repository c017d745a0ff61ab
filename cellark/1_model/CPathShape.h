#pragma once
// The converter's own form of clipping paths and path outlines: a shape is a
// list of segments, a segment a list of points, all shared through counted
// pointers; and the page's table of clipping paths by clip key.

#include <cstddef>
#include <map>
#include <vector>

#include <dovrel/pdf_graphics.h>

#include "1_model/CCountedPtr.h"

struct CPathPoint {
  float x = 0.0f;
  float y = 0.0f;
};

struct CPathSegment {
  int op = 0;  // PATH_SEGMENT_TYPE
  std::vector<CCountedPtr<CPathPoint>> points;
};

struct CPathShape {
  int kind = 0;  // CLIP_KIND: 1 nonzero winding, 2 even-odd
  std::vector<CCountedPtr<CPathSegment>> segments;

  // A shape whose first segment is a rectangle becomes the closed polygon
  // moveto, four linetos around its corners. Other shapes stay as they are.
  void ExpandRectangle();
  // Writes one PathSegmentTD per segment into buffer, which has room for
  // segments.size() records; points beyond a segment's count are not written.
  void WriteSegmentRecords(PathSegmentTD* buffer) const;
  // Fills out with the shape; out.segments is a new array (new[]) that the
  // caller owns: FreeClipSegments or a CCountedPtr<ClippingPathTD> frees it.
  void ToClippingPathTD(ClippingPathTD& out) const;
};

// Frees the segment array of a record filled by ToClippingPathTD.
void FreeClipSegments(ClippingPathTD& clip);

// The clipping paths of a page by clip key.
class CClipPathTable {
 public:
  // A shape made from record replaces what key held.
  void AddClipPath(const ClippingPathTD& record, int key);
  // Empty for -1 and for a key the table does not hold.
  CCountedPtr<CPathShape> FindClipPath(int key) const;
  void Clear() { shapes_.clear(); }
  std::size_t Size() const { return shapes_.size(); }

 private:
  std::map<int, CCountedPtr<CPathShape>> shapes_;
};

// One path handed on by the page: a deep copy of its item (CloneGraphicGroup)
// and its clip paths as records. Both own their arrays, which go with the
// last counted pointer.
struct CRegionPath {
  CCountedPtr<GraphicGroupTD> path;
  std::vector<CCountedPtr<ClippingPathTD>> clips;
};
