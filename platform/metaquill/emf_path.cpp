/*
 * Turns path segments into EMF records between BEGINPATH and ENDPATH, and clip paths into such
 * brackets followed by SELECTCLIPPATH. AppendPath feeds its segments in order to one PathWalk,
 * which converts points to logical units, grows the caller's box and carries the current point and
 * the figure's start from segment to segment. AppendClips calls AppendPath once per clip and
 * narrows a common box. When either answers false the list may end inside an open path, so the
 * caller has to drop it.
 */
#include "metaquill/emf_path.h"

#include <algorithm>

namespace metaquill {
namespace {

// Points a segment type needs.
int32_t PointsNeeded(int32_t type) {
  switch (type) {
    case SEG_LINETO: return 1;
    case SEG_RECT: return 2;
    case SEG_CURVETO: return 3;
    case SEG_CURVE_V: return 2;
    case SEG_CURVE_Y: return 2;
    case SEG_MOVETO: return 1;
    case SEG_CLOSE: return 0;
    default: return -1;
  }
}

// Walks the segments keeping PDF's current point: after a close the next
// drawing segment starts again from the figure's first point.
class PathWalk {
 public:
  PathWalk(EmfRecordList& out, Box& box) : out_(out), box_(box) {}

  [[nodiscard]] bool Segment(const PathSegmentTD& s) {
    const int32_t needed = PointsNeeded(s.type);
    // Unknown types give -1 and are refused. Surplus points, up to the four a segment holds, are
    // accepted but ignored: a LINETO with pointCount 3 uses x0, y0 alone and adds only that point
    // to the box.
    if (needed < 0 || s.pointCount < needed || s.pointCount > 4) return false;
    const float xs[4] = {s.x0, s.x1, s.x2, s.x3};
    const float ys[4] = {s.y0, s.y1, s.y2, s.y3};
    PointL p[4];
    for (int32_t i = 0; i < needed; ++i) {
      if (!ToLogical(xs[i], ys[i], p[i])) return false;
      box_.Add(xs[i], ys[i]);
    }
    switch (s.type) {
      case SEG_MOVETO:
        MoveTo(p[0]);
        return true;
      case SEG_LINETO:
        if (!StartFigure(p[0])) return true;
        out_.PointRecord(EMR_LINETO, p[0]);
        current_ = p[0];
        return true;
      case SEG_RECT: {
        // Two opposite corners give four sides: (0,0) and (100,50) draw lines to (100,0), (100,50)
        // and (0,50), and CLOSEFIGURE supplies the last side.
        MoveTo(p[0]);
        out_.PointRecord(EMR_LINETO, PointL{p[1].x, p[0].y});
        out_.PointRecord(EMR_LINETO, p[1]);
        out_.PointRecord(EMR_LINETO, PointL{p[0].x, p[1].y});
        Close();
        return true;
      }
      case SEG_CURVETO:
        StartFigure(p[0]);
        Bezier(p[0], p[1], p[2]);
        return true;
      case SEG_CURVE_V:  // the current point is the first control point
        StartFigure(p[0]);
        Bezier(current_, p[0], p[1]);
        return true;
      case SEG_CURVE_Y:  // the end point is the second control point
        StartFigure(p[0]);
        Bezier(p[0], p[1], p[1]);
        return true;
      case SEG_CLOSE:
        if (hasCurrent_) Close();
        return true;
      default:
        return false;
    }
  }

  void Finish(bool close) {
    // A figure that was just closed still has pendingMove_ set, so it does not get a second
    // CLOSEFIGURE.
    if (close && hasCurrent_ && !pendingMove_) out_.Simple(EMR_CLOSEFIGURE);
  }

 private:
  void MoveTo(PointL p) {
    out_.PointRecord(EMR_MOVETOEX, p);
    start_ = current_ = p;
    hasCurrent_ = true;
    pendingMove_ = false;
  }

  // Before a drawing segment: a path without a current point starts at the
  // segment's first point (answers false then); after a close, at the
  // figure's start.
  bool StartFigure(PointL first) {
    if (!hasCurrent_) {
      MoveTo(first);
      return false;
    }
    if (pendingMove_) MoveTo(start_);
    return true;
  }

  void Bezier(PointL c1, PointL c2, PointL end) {
    out_.Begin(EMR_POLYBEZIERTO);
    // A Bezier curve stays inside the hull of its start, control and end points, so their extremes
    // bound it without solving for the curve.
    out_.Rect(RectL{std::min({c1.x, c2.x, end.x, current_.x}), std::min({c1.y, c2.y, end.y, current_.y}),
                    std::max({c1.x, c2.x, end.x, current_.x}), std::max({c1.y, c2.y, end.y, current_.y})});
    out_.U32(3);
    out_.Point(c1);
    out_.Point(c2);
    out_.Point(end);
    (void)out_.End();
    current_ = end;
  }

  void Close() {
    out_.Simple(EMR_CLOSEFIGURE);
    current_ = start_;
    // The move back to start_ is only noted here; StartFigure writes it if something is drawn
    // next, and a MOVETO cancels it.
    pendingMove_ = true;
  }

  EmfRecordList& out_;
  Box& box_;
  PointL start_{}, current_{};
  bool hasCurrent_ = false;
  bool pendingMove_ = false;
};

}  // namespace

bool AppendPath(EmfRecordList& out, const PathSegmentTD* segments, int32_t count, bool closeAtEnd, Box& box) {
  if (count < 0 || count > kMaxPathSegments || (count > 0 && segments == nullptr)) return false;
  out.Simple(EMR_BEGINPATH);
  PathWalk walk(out, box);
  for (int32_t i = 0; i < count; ++i) {
    if (!walk.Segment(segments[i])) return false;
  }
  walk.Finish(closeAtEnd);
  out.Simple(EMR_ENDPATH);
  return true;
}

bool AppendClips(EmfRecordList& out, const std::vector<ClippingPathTD*>& clips, Box& clipBox, bool& clipped) {
  clipped = false;
  if (clips.size() > kMaxClipPaths) return false;
  for (const ClippingPathTD* clip : clips) {
    if (clip == nullptr) return false;
    const bool evenOdd = (clip->kind & 3) == CLIP_EVENODD;
    // Has to precede SELECTCLIPPATH, which fills the path by the mode then in force.
    out.OneWord(EMR_SETPOLYFILLMODE, evenOdd ? ALTERNATE : WINDING);
    Box box;
    if (!AppendPath(out, clip->segments, clip->segmentCount, true, box)) return false;
    out.OneWord(EMR_SELECTCLIPPATH, RGN_AND);
    if (!clipped) {
      clipBox = box;
      clipped = true;
    } else {
      clipBox.Intersect(box);
    }
  }
  return true;
}

}  // namespace metaquill
