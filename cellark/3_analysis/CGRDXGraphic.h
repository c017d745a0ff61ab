#pragma once
// One painted path of a page in the converter's own types: its segments and
// paint state, the clip shapes that apply to it, its bounding box, and the
// ruling lines and filled rectangles found in it. The page reader loads it,
// filters it, classifies it, splits it at its sub-paths and hands its results
// to the page's line store.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_graphics.h>

#include "3_analysis/CGRDXFilledRect.h"
#include "3_analysis/CGRDXLine.h"
#include "3_analysis/RulingTolerance.h"

class CGRDXLineStore;
class CGRDXGraphic;
using CGRDXGraphicPtr = std::shared_ptr<CGRDXGraphic>;
using CPathSegmentPtr = std::shared_ptr<CPathSegment>;

// Minimum x, minimum y, maximum x, maximum y.
struct CGRDXBox {
  float minX = 0.0f;
  float minY = 0.0f;
  float maxX = 0.0f;
  float maxY = 0.0f;
  bool operator==(const CGRDXBox&) const = default;
};

// Dash count (0 to 6), phase and lengths of a path; a count above 0 makes
// its lines dashed.
struct CGRDXDash {
  int32_t count = 0;
  float phase = 0.0f;
  float lengths[6] = {};
};

// One crossing of a segment's line with a clip edge: kind 2 on the segment,
// 1 on the edge only.
struct ClipCrossing {
  int kind = 0;
  CPathPoint point{};
};

// The classification's answers.
enum PathClass : int { kPathNothing = 0, kPathLines = 1, kPathRects = 2, kPathDrawing = 3 };

class CGRDXGraphic {
 public:
  CGRDXGraphic() = default;
  CGRDXGraphic(const CGRDXGraphic&) = delete;
  CGRDXGraphic& operator=(const CGRDXGraphic&) = delete;
  ~CGRDXGraphic() = default;

  // ---- loading and the quick filters ----

  // Copies the path record; any failure becomes CErrException 4.
  void LoadFromPath(const GraphicGroupTD& g);
  static void ExtendBoundingBox(const PathSegmentTD& segment, int i, CGRDXBox& box);
  void RecomputeBoundingBox();
  [[nodiscard]] bool IsPainted() const;
  // False for a fill path of one rectangle at least 1 by 1 (its corners are
  // normalised in place).
  [[nodiscard]] bool IsNotSolidBox();
  [[nodiscard]] bool IsWideFilledBand();
  void GetFirstSegmentExtent(float& minX, float& maxX, float& minY, float& maxY) const;
  void CopyAttributesFrom(const CGRDXGraphic& other);
  void SplitAtClosePaths(std::vector<CGRDXGraphicPtr>& parts);
  [[nodiscard]] std::vector<std::shared_ptr<ClippingPathTD>> GetOutline() const;
  // True when every loaded coordinate is finite.
  [[nodiscard]] bool HasFiniteCoordinates() const;

  // ---- classification and ruling building ----

  [[nodiscard]] int ClassifyPath();
  int AddRulingFromSegment(const CPathSegment& s, CPathPoint& start, const float& width, const ColorValueTD& color,
                           bool fromFillFlag);
  int AddSideLine(float x1, float y1, float x2, float y2, const float& width, bool fromFillFlag);
  void AddRectangleRulings(const CPathSegment& rect);
  [[nodiscard]] static bool IsCornerCurve(const CPathSegment& s, CPathPoint p);
  void SquareCornerCurve(const CPathSegment& s, CPathPoint p);
  void FinishLines();
  void ResolveFourLineBox();

  // ---- clipping to the last clip shape ----

  void ClipSegment(CPathPoint& a, CPathPoint& b) const;
  void ClipRectangleSegment(CPathSegment& rect) const;
  void SnapToClipRectangle(CPathPoint& a, CPathPoint& b) const;
  static void CollectClipCrossings(const CPathPoint& a, const CPathPoint& b, float m, float c,
                                   const std::vector<CPathSegmentPtr>& clip, ClipCrossing& e0, ClipCrossing& e1,
                                   int& count);
  [[nodiscard]] static int IntersectLines(const CPathPoint& a, const CPathPoint& b, float m, float c, float m2,
                                          float c2, const CPathPoint& e1, const CPathPoint& e2, CPathPoint& out);

  // ---- handing results on ----

  // Runs FinishLines; with the flag set the unconsumed lines, the filled
  // rectangles and one record of g per rectangle go to the store.
  void ExportLines(CGRDXLineStore& store, const GraphicGroupTD& g, bool flag);
  // Appends the unconsumed lines and every filled rectangle to the store.
  void MoveResultsTo(CGRDXLineStore& store) const;

  // Paint state (the first six words of the record's paint).
  int32_t lineCap = 0;
  int32_t lineJoin = 0;
  int32_t fillRule = 0;
  float flatness = 0.0f;
  float lineWidth = 0.0f;
  float miterLimit = 0.0f;
  ColorValueTD strokeColor{};  // RGB only
  ColorValueTD fillColor{};    // RGB, family and source components
  CGRDXDash dash{};
  std::vector<CPathSegmentPtr> segments;
  std::vector<int32_t> clipKeys;
  std::vector<int32_t> closePaths;  // split positions
  int32_t rectCount = 0;
  int32_t sequence = 0;
  std::string name;
  int32_t paintCode = 0;
  std::vector<std::shared_ptr<CPathShape>> clipShapes;  // only the last one clips
  LineSet lines;
  std::vector<CGRDXFilledRectPtr> rects;
  CGRDXBox bbox{};
  int32_t pathClass = kPathNothing;
  float pageHeight = 0.0f;
  float pageWidth = 0.0f;

 private:
  int LineTypeOfPath() const { return dash.count > 0 ? 2 : 1; }
  template <typename T>
  void StoreLine(std::vector<std::shared_ptr<T>>& list, std::shared_ptr<T> line, bool fromFillFlag);
  // The ruling from a to b: 1 vertical, 0 horizontal or too short, 2 slanted.
  int AddRuling(CPathPoint a, CPathPoint b, const float& width, const ColorValueTD& color, bool fromFillFlag);
  // The last clip shape when there is one.
  const CPathShape* LastClipShape() const;
  // The first segment, normalised to (min, min)-(max, max), when it is the
  // only one, a rectangle with two points, and the path is filled.
  CPathSegment* SingleFilledRectangle();
  CGRDXGraphicPtr MakePart(size_t from, size_t to) const;
  void SplitAtSubPaths(std::vector<CGRDXGraphicPtr>& parts, size_t total);
  void SplitPageFrame(std::vector<CGRDXGraphicPtr>& parts, size_t total);
};

// Points a segment of this type must carry to be read.
[[nodiscard]] size_t PointsNeeded(int op);
[[nodiscard]] bool HasPointsFor(const CPathSegment& s);
