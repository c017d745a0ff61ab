/*
 * Fills in library records as a parsed page would, so that tests can draw without a document. The
 * records hold bare pointers and counts into vectors kept beside them in the holder, and the
 * constructors connect the two. A holder must therefore outlive the draw call, and a copy would
 * still point into the vectors of its source. Tests change fields after construction to set paint
 * or to cause damage.
 */
#pragma once
// Hand-built document-library records for the EMF writer tests: painted
// paths, clipping paths, text runs as the converter copies them (absolute
// glyph ends) and placed images. Each holder owns what its record points to.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_graphics.h>

namespace mqtest {

// Fills the points in order, so {1, 1, 2, 2} sets x0, y0, x1, y1 and a count of 2. Values past the
// eighth are not stored, though the count still includes them.
inline PathSegmentTD Seg(int32_t type, std::vector<float> xy) {
  PathSegmentTD s;
  s.type = type;
  s.pointCount = int32_t(xy.size() / 2);
  float* slots[8] = {&s.x0, &s.y0, &s.x1, &s.y1, &s.x2, &s.y2, &s.x3, &s.y3};
  for (size_t i = 0; i < xy.size() && i < 8; ++i) *slots[i] = xy[i];
  return s;
}
inline PathSegmentTD Move(float x, float y) { return Seg(SEG_MOVETO, {x, y}); }
inline PathSegmentTD Line(float x, float y) { return Seg(SEG_LINETO, {x, y}); }
inline PathSegmentTD Rect(float x0, float y0, float x1, float y1) { return Seg(SEG_RECT, {x0, y0, x1, y1}); }
inline PathSegmentTD Close() { return Seg(SEG_CLOSE, {}); }

inline ColorValueTD Rgb(float r, float g, float b) {
  ColorValueTD c;
  c.red = r;
  c.green = g;
  c.blue = b;
  c.family = CS_DEVICERGB;
  return c;
}

struct Path {
  std::vector<PathSegmentTD> segments;
  GraphicGroupTD group;

  Path(std::vector<PathSegmentTD> segs, int32_t paintCode) : segments(std::move(segs)) {
    group.paintCode = paintCode;
    group.paint.lineWidth = 1.0f;
    group.paint.miterLimit = 10.0f;
    Sync();
  }
  // Must run again after segments changes size, since the vector may have moved.
  void Sync() {
    group.segmentCount = group.segmentCapacity = int32_t(segments.size());
    group.segments = segments.data();
  }
};

struct Clip {
  std::vector<PathSegmentTD> segments;
  ClippingPathTD clip;

  Clip(std::vector<PathSegmentTD> segs, int32_t kind) : segments(std::move(segs)) {
    clip.kind = kind;
    clip.segmentCount = clip.segmentCapacity = int32_t(segments.size());
    clip.segments = segments.data();
  }
};

struct Text {
  std::vector<uint8_t> bytes;
  std::vector<float> ends;
  TxtTD run;

  // ends: absolute positions along the writing direction, one per unit.
  Text(const std::u16string& text, float x, float y, float size, std::vector<float> glyphEnds)
      : ends(std::move(glyphEnds)) {
    // UTF-16, low byte first: 0x20AC becomes AC 20.
    for (char16_t c : text) {
      bytes.push_back(uint8_t(c));
      bytes.push_back(uint8_t(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    // The length leaves out the two closing zero bytes and the capacity includes them: "abc" gives
    // 6 and 8.
    run.text.length = int32_t(text.size() * 2);
    run.text.capacity = int32_t(bytes.size());
    run.text.data = bytes.data();
    run.glyphEndCount = int32_t(ends.size());
    run.trailingBlock = ends.empty() ? nullptr : ends.data();
    run.item.fontSize = size;
    run.item.originX = x;
    run.item.originY = y;
    run.item.advance = ends.empty() ? 0.0f : ends.back() - (run.item.vertical ? y : x);
    run.item.textMatrix.e = x;
    run.item.textMatrix.f = y;
    SetFace(u"Helvetica");
  }
  void SetFace(const std::u16string& face) {
    // Writes all 64 units, so nothing of a longer earlier name remains.
    for (size_t i = 0; i < 64; ++i) run.item.displayFontName[i] = i < face.size() ? face[i] : 0;
  }
};

struct Image {
  std::vector<uint8_t> bytes;
  ImgTD image;

  // Placed by the matrix [a b c d e f]; e and f in the page frame.
  Image(std::vector<uint8_t> data, int32_t state, int width, int height, MatrixTD m) : bytes(std::move(data)) {
    image.dataForm = state;
    image.data.length = int32_t(bytes.size());
    image.data.capacity = int32_t(bytes.size());
    image.data.data = bytes.data();
    image.sampleWidth = float(width);
    image.sampleHeight = float(height);
    image.matrix = m;
    image.x = m.e;
    image.y = m.f;
    image.words[0] = m.b;
    image.words[1] = m.c;
    // Page points per pixel: 80 across 8 pixels gives 10, so width and height must not be 0.
    image.scaleX = m.a / float(width);
    image.scaleY = m.d / float(height);
  }
};

}  // namespace mqtest
