#pragma once
// Ruling lines: the straight strokes of a page that may separate table cells.
// Horizontal and vertical lines know their position (the fixed coordinate)
// and their ordered start and end along the running coordinate; slanted
// lines only keep their end points. Lines are shared through counted
// pointers and destroyed through the virtual destructor.

#include <vector>

#include <dovrel/pdf_graphics.h>

#include "3_analysis/RulingTolerance.h"

class CGRDXLine;
using CGRDXLinePtr = CCountedPtr<CGRDXLine>;

// The kinds GetLineKind answers.
enum RulingKind : int { kRulingHorizontal = 0, kRulingVertical = 1, kRulingSlanted = 2 };

class CGRDXLine : public CGRDXMeta {
 public:
  CGRDXLine(CPathPoint first, CPathPoint second);
  CGRDXLine(CPathPoint first, CPathPoint second, int lineType, const float& width, const ColorValueTD& color);
  CGRDXLine(const CGRDXLine&) = delete;
  CGRDXLine& operator=(const CGRDXLine&) = delete;
  virtual ~CGRDXLine();

  int GetIndex() override;
  int GetKind() override;

  // Everything below throws CErrException 5 unless a subclass implements it.
  virtual CFuzzyFloat GetLength() const;
  virtual void Absorb(const CGRDXLine& other);
  virtual int GetLineKind() const;
  virtual bool IsNear(const CGRDXLine& other) const;
  virtual void Extend(CGRDXLine& other);
  virtual CFuzzyFloat GetDistance(const CGRDXLine& other) const;
  virtual CFuzzyFloat GetPosition() const;
  virtual CFuzzyFloat GetStart() const;
  virtual CFuzzyFloat GetEnd() const;
  virtual void SetPosition(CFuzzyFloat v);
  virtual void SetStart(CFuzzyFloat v);
  virtual void SetEnd(CFuzzyFloat v);
  virtual bool CanMerge(const CGRDXLine& other) const;
  virtual void Merge(const CGRDXLine& other);
  virtual bool IsApart(const CGRDXLine& other) const;
  virtual bool Covers(const CGRDXLine& other) const;
  virtual CGRDXLinePtr SplitAt(const float& p) const;
  virtual void ResetStart(CFuzzyFloat v);
  virtual bool IsBeyond(const CGRDXLine& other) const;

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
  [[noreturn]] static void NotImplemented(int line);
};

// The part horizontal and vertical lines share; the subclasses say which
// coordinate is fixed.
class CGRDXAxisLine : public CGRDXLine {
 public:
  CFuzzyFloat GetLength() const override;
  void Absorb(const CGRDXLine& other) override;
  bool IsNear(const CGRDXLine& other) const override;
  void Extend(CGRDXLine& other) override;
  CFuzzyFloat GetDistance(const CGRDXLine& other) const override;
  CFuzzyFloat GetPosition() const override { return position_; }
  CFuzzyFloat GetStart() const override { return start_; }
  CFuzzyFloat GetEnd() const override { return end_; }
  void SetPosition(CFuzzyFloat v) override;
  void SetStart(CFuzzyFloat v) override;
  void SetEnd(CFuzzyFloat v) override;
  bool CanMerge(const CGRDXLine& other) const override;
  void Merge(const CGRDXLine& other) override;
  bool IsApart(const CGRDXLine& other) const override;
  bool Covers(const CGRDXLine& other) const override;
  void ResetStart(CFuzzyFloat v) override;
  bool IsBeyond(const CGRDXLine& other) const override;

 protected:
  CGRDXAxisLine(CPathPoint first, CPathPoint second, int lineType, const float& width, const ColorValueTD& color,
                bool vertical);
  CGRDXAxisLine(float start, float end, float position);  // vertical, as given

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

class CGRDXHorzLine : public CGRDXAxisLine {
 public:
  CGRDXHorzLine(CPathPoint first, CPathPoint second, int lineType, const float& width, const ColorValueTD& color);
  int GetLineKind() const override { return kRulingHorizontal; }
  CGRDXLinePtr SplitAt(const float& p) const override;
};

class CGRDXVertLine : public CGRDXAxisLine {
 public:
  CGRDXVertLine(CPathPoint first, CPathPoint second, int lineType, const float& width, const ColorValueTD& color);
  // The composer's own lines: start, end and x stored as given.
  CGRDXVertLine(const float& start, const float& end, const float& x);
  int GetLineKind() const override { return kRulingVertical; }
  void Merge(const CGRDXLine& other) override;
  CGRDXLinePtr SplitAt(const float& p) const override;
};

class CGRDXSlantLine : public CGRDXLine {
 public:
  CGRDXSlantLine(CPathPoint first, CPathPoint second, int lineType, const float& width, const ColorValueTD& color);
  void Absorb(const CGRDXLine&) override {}
  int GetLineKind() const override { return kRulingSlanted; }
};

// The lines of one path, in this order.
struct LineSetTD {
  std::vector<CGRDXLinePtr> vertical;
  std::vector<CGRDXLinePtr> horizontal;
  std::vector<CGRDXLinePtr> other;
};
