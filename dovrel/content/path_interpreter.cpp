/*
 * Gathers the operators of one path object into a local GraphicGroupTD and moves it to the page's
 * path list at the painting or clipping operator. InterpretPathObject runs the token loop:
 * AddPathSegment grows the path, FinishPath stamps it with paint state and clips, and AppendPath
 * hands its arrays to the list. Until that hand-over the local path owns its malloc blocks;
 * afterwards the list does. The graphics state's current clip only borrows a listed path's
 * segments, so FreePagePaths has to reset the states along with the list.
 */
#include "content/path_interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "content/content_interpreter.h"
#include "content/content_run.h"
#include "content/content_operators.h"
#include "graphics/device_color.h"
#include "content/document_link.h"
#include "content/ext_gstate.h"
#include "state/graphics_state.h"
#include "content/colour_operators.h"
#include "graphics/shading_reader.h"
#include "content/content_context.h"

// Operators that neither paint nor clip return before the write, so *fillRule keeps the caller's
// value. Strokes, clips, kEndPath and kShading do write it, as FILL_NONE. A null fillRule is
// accepted.
int32_t PaintCodeOf(ContentOp op, int32_t* fillRule) {
  int32_t code = PAINT_NONE;
  int32_t rule = FILL_NONE;
  switch (op) {
    case ContentOp::kEndPath: code = PAINT_END; break;
    case ContentOp::kStroke: code = PAINT_STROKE; break;
    case ContentOp::kCloseStroke: code = PAINT_CLOSE_STROKE; break;
    case ContentOp::kClip: code = PAINT_CLIP; break;
    case ContentOp::kClipEvenOdd: code = PAINT_CLIP_EVENODD; break;
    case ContentOp::kFill:
    case ContentOp::kFillObsolete: code = PAINT_FILL; rule = FILL_NONZERO; break;
    case ContentOp::kFillEvenOdd: code = PAINT_FILL_EVENODD; rule = FILL_EVENODD; break;
    case ContentOp::kFillStroke: code = PAINT_FILL_STROKE; rule = FILL_NONZERO; break;
    case ContentOp::kCloseFillStroke: code = PAINT_CLOSE_FILL_STROKE; rule = FILL_NONZERO; break;
    case ContentOp::kFillStrokeEvenOdd: code = PAINT_FILL_STROKE_EVENODD; rule = FILL_EVENODD; break;
    case ContentOp::kCloseFillStrokeEvenOdd: code = PAINT_CLOSE_FILL_STROKE_EVENODD; rule = FILL_EVENODD; break;
    case ContentOp::kShading: code = PAINT_SHADING; break;
    default: return PAINT_NONE;
  }
  if (fillRule != nullptr) *fillRule = rule;
  return code;
}

// Nulling the pointers makes a second call harmless. PathRelease depends on this, since AppendPath
// and FinishPath may already have freed the same path. The paint record is left as it was.
void FreePath(GraphicGroupTD* path) {
  std::free(path->segments);
  std::free(path->clipIndices);
  path->segments = nullptr;
  path->clipIndices = nullptr;
  path->segmentCount = 0;
  path->segmentCapacity = 0;
  path->clipCount = 0;
}

namespace {

// Frees a path under construction however its walk ends, a failed
// allocation included.
class PathRelease {
 public:
  // Borrows the path, which must outlive this object, so it is declared after the path it guards.
  explicit PathRelease(GraphicGroupTD* path) : path_(path) {}
  ~PathRelease() { FreePath(path_); }
  PathRelease(const PathRelease&) = delete;
  PathRelease& operator=(const PathRelease&) = delete;

 private:
  GraphicGroupTD* path_;
};

// Room for one more segment, within the page's bound.
Status ReserveSegment(ContentRunTD& run, GraphicGroupTD* path) {
  // The page bound comes first: it refuses a segment even when this path still has spare capacity.
  if (run.page.pageSegmentCount >= kMaxPageSegments) return Status::kNoMemory;
  if (path->segmentCount < path->segmentCapacity) return Status::kOk;
  // Most paths are one or two segments (a table's rules and cell boxes):
  // the first block holds one and small ones double, so such a page's
  // segments take a quarter of the memory; long paths grow by half.
  int64_t capacity = 1;
  // Successive capacities are 1, 2, 4, 8, 12, 20, 32. From 12, half more gives 18, which is
  // rounded up to a multiple of four.
  if (path->segmentCapacity >= 8) {
    capacity = path->segmentCapacity + path->segmentCapacity / 2;
    capacity = (capacity + 3) / 4 * 4;
  } else if (path->segmentCapacity > 0) {
    capacity = 2 * path->segmentCapacity;
  }
  if (capacity > kMaxPageSegments) capacity = kMaxPageSegments;
  void* grown = std::realloc(path->segments, static_cast<size_t>(capacity) * sizeof(PathSegmentTD));
  // A failed realloc leaves the old block in place and still owned by the path, so the segments
  // are freed in the usual way.
  if (grown == nullptr) return Status::kNoMemory;
  path->segments = static_cast<PathSegmentTD*>(grown);
  // realloc leaves the added memory uninitialised, so each new slot gets a default segment.
  for (int64_t i = path->segmentCapacity; i < capacity; ++i) path->segments[i] = PathSegmentTD();
  path->segmentCapacity = static_cast<int32_t>(capacity);
  return Status::kOk;
}

// Keeps at most 15 characters and fills the rest of the field with zeros.
void CopyName16(char (&field)[16], const char* name) {
  const size_t n = std::min(std::strlen(name), sizeof(field) - 1);
  std::memset(field, 0, sizeof(field));
  std::memcpy(field, name, n);
}

// The field must hold at least 64 bytes. Bytes after the terminator keep their old contents,
// unlike in CopyName16.
void CopyName64(char* field, const char* name) {
  const size_t n = std::min(std::strlen(name), static_cast<size_t>(63));
  std::memcpy(field, name, n);
  field[n] = '\0';
}

// A colour operator met inside a path object: device colours from the
// operands (negative values taken as 0), else the name as the colour space.
void HandleColorInPath(ContentRunTD& run, OperandAreaTD* ops, bool stroke) {
  GraphicsStateTD* state = &run.State();
  ColorValueTD* target = stroke ? &state->strokeColor : &state->fillColor;
  // Operands past the eighth are ignored, which keeps the copy within values.
  const int32_t n = std::min<int32_t>(ops->count, 8);
  if (n > 0) {
    float values[8] = {};
    for (int32_t i = 0; i < n; ++i) values[i] = std::max(0.0f, ops->Float(i));
    MakeDeviceColor(run.doc->colour, target, values, n, 1);
  } else {
    CopyName64(stroke ? state->strokeColorSpace : state->fillColorSpace, ops->name);
  }
  ResolveColorSpaceName(run.doc, target, ops->name);
}

// "[" inside a path object: numbers up to "]", then the number after it.
Status ReadArrayInPath(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, OperandAreaTD* ops) {
  // Numbers read before the bracket are dropped. After "[3 2] 0" the operands are 3, 2 and 0, with
  // nothing marking where the array ended. Tokens in the array that are not numbers are skipped.
  ops->ClearNumbers();
  std::string token;
  for (;;) {
    const Status r = ReadContentToken(run, buffer, position, token);
    if (!Ok(r)) return r;
    if (token.empty() || token == "]") break;
    double value = 0.0;
    if (ReadContentNumber(token, &value)) ops->PushNumber(token, value);
  }
  if (token.empty()) return Status::kOk;
  int32_t start = *position;
  const Status r = ReadContentTokenAt(run, buffer, position, token, &start);
  if (!Ok(r)) return r;
  double value = 0.0;
  if (ReadContentNumber(token, &value)) ops->PushNumber(token, value);
  else *position = start;
  return Status::kOk;
}

// Appends the finished path; for W / W* the state then holds it as its clip.
Status AppendPath(ContentRunTD& run, GraphicGroupTD* path) {
  std::vector<GraphicGroupTD>& list = run.page.pathList;
  const bool clip = path->paintCode == PAINT_CLIP || path->paintCode == PAINT_CLIP_EVENODD;
  // Hidden content paints nothing; its clips still bound what follows.
  if (!clip && run.interp.marked.Hidden()) {
    FreePath(path);
    return Status::kOk;
  }
  // On this return the caller still owns the path, and its PathRelease frees it.
  if (list.size() >= static_cast<size_t>(kMaxPagePaths)) return Status::kNoMemory;
  // The list grows as paths come: most pages hold a few hundred, and a
  // large fixed reserve cost more than all their paths together.
  list.push_back(*path);
  *path = GraphicGroupTD();  // the list owns the arrays now
  const int32_t index = static_cast<int32_t>(list.size()) - 1;
  const GraphicGroupTD& added = list.back();
  // The state shares the segment array with the list entry. Growth of the list moves the entries
  // but not their malloc blocks, so the pointer holds until the path is freed.
  if (added.paintCode == PAINT_CLIP || added.paintCode == PAINT_CLIP_EVENODD) {
    GraphicsStateTD* state = &run.State();
    state->currentClip.kind = added.paintCode == PAINT_CLIP ? CLIP_NONZERO_LOCAL : CLIP_EVENODD_LOCAL;
    state->currentClip.segmentCount = added.segmentCount;
    state->currentClip.segmentCapacity = added.segmentCapacity;
    state->currentClip.segments = added.segments;
    // A state holding the maximum number of clips gets no further index, though currentClip
    // already names the new path.
    if (state->clipIndices.size() < static_cast<size_t>(kMaxClipsPerState)) {
      state->clipIndices.push_back(index);
    }
  }
  return Status::kOk;
}

// Paints the path with `code`, finishes it and appends it. *handled is
// false when the path is dropped.
Status FinishPath(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, GraphicGroupTD* path, int32_t code,
               int32_t fillRule, const OperandAreaTD& ops) {
  path->paint.fillRule = fillRule;
  // Leaves paint.fillRule alone, so the rule set just above survives the copy.
  CopyPaintStateToPath(run.State(), path);
  path->paintCode = code;
  const bool clip = code == PAINT_CLIP || code == PAINT_CLIP_EVENODD;
  // A painted path records the clips in force. A clip path records none here; its own index enters
  // the state's list in AppendPath.
  if (!clip) {
    const Status r = CollectClipPathIndices(run.interp.graphicsStack, &run.page.pageClipRefCount, &path->clipIndices,
                                         &path->clipCount);
    if (!Ok(r)) return r;
  } else {
    std::string token;
    int32_t start = *position;
    const Status r = ReadContentTokenAt(run, buffer, position, token, &start);
    if (!Ok(r)) return r;
    // In "W n" the n is consumed and marks the path as clip only. Any other token is put back for
    // the next reader.
    if (token == "n") path->paint.fillRule = FILL_CLIP_ONLY;
    else *position = start;
  }
  if (code == PAINT_SHADING) {
    const int32_t id = FindShadingForName(run.doc->colour, ops.name, InterpreterPageNumber(run.doc));
    // Only ids from 0 to 65534 are accepted. Otherwise the path is dropped without an error, and
    // reading goes on after the operator.
    if (id < 0 || id >= 65535) {
      FreePath(path);
      return Status::kOk;
    }
    path->paint.shadingId = id;
  }
  return AppendPath(run, path);
}

}  // namespace

// The switch gives each operator its segment type, exact operand count and number of stored
// points. A wrong count skips the operator and still returns kOk, so the path continues without
// that segment.
Status AddPathSegment(ContentRunTD& run, GraphicGroupTD* path, ContentOp op, const OperandAreaTD& operands) {
  int32_t type = 0;
  int32_t needed = 0;
  int32_t points = 0;
  switch (op) {
    case ContentOp::kRectangle: type = SEG_RECT; needed = 4; points = 2; break;
    case ContentOp::kCurveTo: type = SEG_CURVETO; needed = 6; points = 3; break;
    case ContentOp::kCurveV: type = SEG_CURVE_V; needed = 4; points = 2; break;
    case ContentOp::kCurveY: type = SEG_CURVE_Y; needed = 4; points = 2; break;
    case ContentOp::kLineTo: type = SEG_LINETO; needed = 2; points = 1; break;
    case ContentOp::kMoveTo: type = SEG_MOVETO; needed = 2; points = 1; break;
    case ContentOp::kClosePath: type = SEG_CLOSE; needed = 0; points = 0; break;
    default: return Status::kOk;
  }
  if (operands.count != needed) return Status::kOk;
  const Status r = ReserveSegment(run, path);
  if (!Ok(r)) return r;
  float v[6] = {};
  for (int32_t i = 0; i < needed; ++i) v[i] = operands.Float(i);
  // Width and height become the opposite corner: "10 20 30 40 re" stores the points (10, 20) and
  // (40, 60), before the CTM is applied.
  if (type == SEG_RECT) {
    v[2] = v[0] + v[2];
    v[3] = v[1] + v[3];
  }
  PathSegmentTD& s = path->segments[path->segmentCount];
  s = PathSegmentTD();
  s.type = type;
  s.pointCount = points;
  // Points fill the pairs from x0, y0 upwards; pairs beyond pointCount keep their defaults.
  float* xy[4][2] = {{&s.x0, &s.y0}, {&s.x1, &s.y1}, {&s.x2, &s.y2}, {&s.x3, &s.y3}};
  const MatrixTD& ctm = run.State().ctm;
  for (int32_t i = 0; i < points; ++i) {
    float x = v[2 * i];
    float y = v[2 * i + 1];
    TransformPoint(ctm, &x, &y);
    *xy[i][0] = x;
    *xy[i][1] = y;
  }
  // Both counts rise together, but dropping a path does not lower the page's count. It goes back
  // to zero in FreePagePaths.
  path->segmentCount += 1;
  run.page.pageSegmentCount += 1;
  return Status::kOk;
}

void CopyPaintStateToPath(const GraphicsStateTD& st, GraphicGroupTD* path) {
  PathPaintTD& p = path->paint;
  // Under a quarter turn a is 0 and the scale sits in b: with a = 0 and b = 2, a line width of 1.5
  // becomes 3.
  const float scale = std::fabs(st.ctm.a) > 0.01f ? st.ctm.a : st.ctm.b;
  p.lineWidth = st.lineWidth * scale;
  p.lineCap = st.lineCap;
  p.lineJoin = st.lineJoin;
  p.flatness = st.flatness;
  p.miterLimit = st.miterLimit;
  CopyName16(p.fillColorSpace, st.fillColorSpace);
  CopyName16(p.strokeColorSpace, st.strokeColorSpace);
  p.halftoneId = st.halftoneId;
  p.smoothness = st.smoothness;
  p.strokeAdjust = st.strokeAdjust;
  p.blendModeCount = st.blendModeCount;
  p.blendModes = st.blendModes;
  p.softMaskId = st.softMaskId;
  p.strokeAlpha = st.strokeAlpha;
  p.fillAlpha = st.fillAlpha;
  p.alphaIsShape = st.alphaIsShape;
  p.leading = st.leading;
  p.strokeColor = st.strokeColor;
  p.fillColor = st.fillColor;
  // The copied colours would otherwise share the state's moreComponents pointers, which FreePath
  // does not release.
  p.strokeColor.moreComponents = nullptr;
  p.fillColor.moreComponents = nullptr;
  // A count of 9 becomes 6 and a negative one 0. The copy below takes the whole destination array
  // whatever the count, so the state's array must be at least that large.
  p.dashCount = std::clamp(st.dash.count, 0, 6);
  p.dashPhase = st.dash.phase;
  std::memcpy(p.dashLengths, st.dash.lengths, sizeof(p.dashLengths));
}

// For "10 10 m 50 10 l S" the dispatcher passes m with 10 and 10 already in operands. The loop
// then adds the line and S finishes the path, leaving *position after S. Content that ends early
// returns kOk and discards the path.
Status InterpretPathObject(ContentRunTD& run, ByteBufferTD* buffer, const std::string& op, ContentOp kind,
                        int32_t* position, OperandAreaTD* operands) {
  GraphicGroupTD path;
  const PathRelease release(&path);  // nothing left when the path went to the list
  OperandAreaTD& ops = *operands;
  std::string token = op;
  // Here *position is already past op, so op itself cannot be given back. The caller must not
  // enter with one of the operators that abandon the path below.
  int32_t tokenStart = *position;
  Status result = Status::kOk;
  bool first = true;
  for (;;) {
    if (!first) {
      const Status r = ReadContentTokenAt(run, buffer, position, token, &tokenStart);
      if (!Ok(r)) {
        result = r;
        break;
      }
      if (token.empty()) break;  // content over before the path was painted
    }
    const bool atOperator = first;  // the dispatcher's operator, already classified
    first = false;

    double value = 0.0;
    if (ReadContentNumber(token, &value)) {
      ops.PushNumber(token, value);
      continue;
    }
    if (token == "[") {
      const Status r = ReadArrayInPath(run, buffer, position, &ops);
      if (!Ok(r)) {
        result = r;
        break;
      }
      continue;
    }
    if (!token.empty() && token[0] == '/') {
      // The name is cut to fit its field and stays there for the operator that follows; numbers
      // read before it are dropped.
      const size_t n = std::min(token.size() - 1, sizeof(ops.name) - 1);
      std::memcpy(ops.name, token.data() + 1, n);
      ops.name[n] = '\0';
      ops.ClearNumbers();
      continue;
    }
    const ContentOp current = atOperator ? kind : ContentOperatorOf(token);
    if (current == ContentOp::kSave || current == ContentOp::kRestore || current == ContentOp::kBeginText ||
        current == ContentOp::kEndText || current == ContentOp::kDo) {
      *position = tokenStart;  // abandoned; the dispatcher handles the operator
      break;
    }
    if (ops.Overflowed()) {
      ops.ClearNumbers();  // unusable operands: this operator is skipped
      continue;
    }
    if (current == ContentOp::kExtGState) {
      // FinishPath copies the state only at the painting operator, so a state change made between
      // segments counts for the whole path.
      ApplyExtGState(run, ops.name);
      ops.ClearNumbers();
      continue;
    }
    if (IsPathConstructionOp(current)) {
      const Status r = AddPathSegment(run, &path, current, ops);
      ops.ClearNumbers();
      if (!Ok(r)) {
        result = r;
        break;
      }
      continue;
    }
    int32_t fillRule = FILL_NONE;
    const int32_t code = PaintCodeOf(current, &fillRule);
    // With no segments, n ends the object and nothing is listed. With segments, the path is listed
    // under PAINT_END.
    if (code == PAINT_END && path.segmentCount == 0) break;
    if (code != PAINT_NONE) {
      result = FinishPath(run, buffer, position, &path, code, fillRule, ops);
      break;
    }
    // The colour goes into the graphics state, so it applies to the path being built and stays in
    // force after it.
    if (IsFillColorOp(current) || IsStrokeColorOp(current)) {
      HandleColorInPath(run, &ops, IsStrokeColorOp(current));
      ops.ClearNumbers();
      continue;
    }
    // Other operators add nothing to the path: the token replaces the stored name and its operands
    // are discarded.
    const size_t n = std::min(token.size(), sizeof(ops.name) - 1);
    std::memcpy(ops.name, token.data(), n);
    ops.name[n] = '\0';
    ops.ClearNumbers();
  }
  return result;
}

void FreePagePaths(ContentContextTD* ctx) {
  // clear() only drops the entries, so their arrays have to be freed first.
  for (GraphicGroupTD& path : ctx->page.pathList) FreePath(&path);
  ctx->page.pathList.clear();
  // The states' clip fields pointed into the freed arrays.
  for (GraphicsStateTD& state : ctx->interp.graphicsStack.states) {
    ClearClipPathRef(&state.currentClip);
    // These are positions in the list just emptied; kept, they would select unrelated paths added
    // later.
    state.clipIndices.clear();
  }
  // Both page bounds start afresh, or the next paths would be refused too early.
  ctx->page.pageSegmentCount = 0;
  ctx->page.pageClipRefCount = 0;
}
