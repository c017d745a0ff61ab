#pragma once
// Ruling lines: the straight strokes of a page that may separate table cells.
// Horizontal and vertical lines know their position (the fixed coordinate)
// and their ordered start and end along the running coordinate; slanted
// rulings only keep their end points. Lines are held by shared pointers
// and destroyed through the virtual destructor.

#include <memory>
#include <vector>

#include <dovrel/pdf_graphics.h>

#include "3_analysis/RulingTolerance.h"

class CGRDXRuling;
class CGRDXLine;
using CGRDXRulingPtr = std::shared_ptr<CGRDXRuling>;
using CGRDXLinePtr = std::shared_ptr<CGRDXLine>;

// The kinds GetLineKind answers.
enum RulingKind : int { kRulingHorizontal = 0, kRulingVertical = 1, kRulingSlanted = 2 };

// What every ruling has: its end points and how it was drawn.
class CGRDXRuling : public CGRDXMeta {
 public:
  CGRDXRuling(const CGRDXRuling&) = delete;
  CGRDXRuling& operator=(const CGRDXRuling&) = delete;
  ~CGRDXRuling() override;

  int GetIndex() override;
  int GetKind() override;
  virtual int GetLineKind() const = 0;

  // |y2 - y1| and |x2 - x1| of the end points.
  CFuzzyFloat GetVerticalSpan() const;
  CFuzzyFloat GetHorizontalSpan() const;

  // End points: the first is the element position of the base.
  float X1() const { return x; }
  float Y1() const { return y; }
  float X2() const { return x2; }
  float Y2() const { return y2; }

  float x2 = 0.0f;
  float y2 = 0.0f;
  int lineType = 1;   // 1 solid, 2 dashed
  float width = 1.0f;
  ColorValueTD color{};
  bool fromFill = false;  // an edge of a filled box, in the fill colour
  int sequence = 0;       // drawing order of the path it came from
  bool consumed = false;  // absorbed by another line through Extend
  int index = 0;          // numbered by the composer

 protected:
  CGRDXRuling(CPathPoint first, CPathPoint second);
  CGRDXRuling(CPathPoint first, CPathPoint second, int lineType, const float& width, const ColorValueTD& color);
};

// A horizontal or vertical ruling; the subclasses say which coordinate is
// fixed. Lines of the other direction are refused with the internal error.
class CGRDXLine : public CGRDXRuling {
 public:
  CFuzzyFloat GetLength() const;
  void Absorb(const CGRDXLine& other);
  bool IsNear(const CGRDXLine& other) const;
  void Extend(CGRDXLine& other);
  CFuzzyFloat GetDistance(const CGRDXLine& other) const;
  CFuzzyFloat GetPosition() const { return position_; }
  CFuzzyFloat GetStart() const { return start_; }
  CFuzzyFloat GetEnd() const { return end_; }
  void SetPosition(CFuzzyFloat v);
  void SetStart(CFuzzyFloat v);
  void SetEnd(CFuzzyFloat v);
  bool CanMerge(const CGRDXLine& other) const;
  virtual void Merge(const CGRDXLine& other);
  bool IsApart(const CGRDXLine& other) const;
  bool Covers(const CGRDXLine& other) const;
  // A new line of the same class from the first end point to p along it.
  virtual CGRDXLinePtr SplitAt(const float& p) const = 0;
  void ResetStart(CFuzzyFloat v);
  bool IsBeyond(const CGRDXLine& other) const;

 protected:
  CGRDXLine(CPathPoint first, CPathPoint second, int lineType, const float& width, const ColorValueTD& color,
            bool vertical);
  CGRDXLine(float start, float end, float position);  // vertical, as given

  // Throws the internal error unless other runs the same way.
  void RequireSameKind(const CGRDXLine& other) const;
  void WriteFixed(float v);
  void WriteFirstRunning(float v);
  void WriteSecondRunning(float v);
  // SplitAt's new line keeps what the split one carries.
  void CopySplitState(CGRDXLine& part) const;

  float start_ = 0.0f;
  float end_ = 0.0f;
  float position_ = 0.0f;
};

class CGRDXHorzLine : public CGRDXLine {
 public:
  CGRDXHorzLine(CPathPoint first, CPathPoint second, int lineType, const float& width, const ColorValueTD& color);
  int GetLineKind() const override { return kRulingHorizontal; }
  CGRDXLinePtr SplitAt(const float& p) const override;
};

class CGRDXVertLine : public CGRDXLine {
 public:
  CGRDXVertLine(CPathPoint first, CPathPoint second, int lineType, const float& width, const ColorValueTD& color);
  // The composer's own lines: start, end and x stored as given.
  CGRDXVertLine(const float& start, const float& end, const float& x);
  int GetLineKind() const override { return kRulingVertical; }
  void Merge(const CGRDXLine& other) override;
  CGRDXLinePtr SplitAt(const float& p) const override;
};

// A ruling at a slant: only its end points count.
class CGRDXSlantLine : public CGRDXRuling {
 public:
  CGRDXSlantLine(CPathPoint first, CPathPoint second, int lineType, const float& width, const ColorValueTD& color);
  int GetLineKind() const override { return kRulingSlanted; }
};

// The lines of one path, in this order.
struct LineSet {
  std::vector<CGRDXLinePtr> vertical;
  std::vector<CGRDXLinePtr> horizontal;
  std::vector<CGRDXRulingPtr> other;
};
