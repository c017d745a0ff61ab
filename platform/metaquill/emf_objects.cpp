#include "metaquill/emf_objects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "metaquill/emf_geometry.h"

namespace metaquill {
namespace {

uint8_t Channel(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

bool ToLogicalLength(float points, uint32_t& out) {
  if (!std::isfinite(points) || points < 0.0f || points > kMaxPointMagnitude) return false;
  out = static_cast<uint32_t>(std::lround(double(points) * kLogicalPerPoint));
  return true;
}

// The dash pattern as GDI style entries, starting at the phase. An odd
// count is doubled so dashes and gaps keep alternating; a phase inside an
// entry splits it, and a zero entry keeps the first one a dash.
bool DashEntries(const PathPaintTD& paint, std::vector<uint32_t>& out) {
  out.clear();
  if (paint.dashCount <= 0) return true;
  if (paint.dashCount > 6) return false;
  std::vector<float> lengths(paint.dashLengths, paint.dashLengths + paint.dashCount);
  float total = 0.0f;
  for (float v : lengths) {
    if (!std::isfinite(v) || v < 0.0f || v > kMaxPointMagnitude) return false;
    total += v;
  }
  if (!(total > 0.0f)) return true;  // all zero: drawn solid
  if (lengths.size() % 2 != 0) lengths.insert(lengths.end(), lengths.begin(), lengths.end());
  total *= lengths.size() == size_t(paint.dashCount) ? 1.0f : 2.0f;

  float phase = std::isfinite(paint.dashPhase) ? std::fmod(paint.dashPhase, total) : 0.0f;
  if (phase < 0.0f) phase += total;
  size_t k = 0;
  while (k < lengths.size() && phase >= lengths[k]) phase -= lengths[k++];
  if (k >= lengths.size()) k = 0, phase = 0.0f;

  std::vector<float> rotated;
  if (k % 2 != 0) rotated.push_back(0.0f);  // the pattern starts inside a gap
  rotated.push_back(lengths[k] - phase);
  for (size_t i = 1; i < lengths.size(); ++i) rotated.push_back(lengths[(k + i) % lengths.size()]);
  if (phase > 0.0f) rotated.push_back(phase);
  if (rotated.size() % 2 != 0) rotated.push_back(0.0f);  // a gap before the pattern starts again
  for (float v : rotated) {
    uint32_t logical = 0;
    if (!ToLogicalLength(v, logical)) return false;
    out.push_back(logical);
  }
  return true;
}

// The face name of a display name: up to its NUL, without a subset prefix
// of six capitals and '+', at most 31 units.
std::vector<char16_t> FaceName(const char16_t* name, size_t capacity) {
  size_t n = 0;
  while (n < capacity && name[n] != 0) ++n;
  size_t start = 0;
  if (n > 7 && name[6] == u'+') {
    bool prefix = true;
    for (size_t i = 0; i < 6; ++i) prefix = prefix && name[i] >= u'A' && name[i] <= u'Z';
    if (prefix) start = 7;
  }
  const size_t length = std::min<size_t>(n - start, 31);
  return std::vector<char16_t>(name + start, name + start + length);
}

}  // namespace

uint32_t ColorRef(const ColorValueTD& color) {
  return uint32_t{Channel(color.red)} | uint32_t{Channel(color.green)} << 8 | uint32_t{Channel(color.blue)} << 16;
}

bool AppendPen(EmfRecordList& out, const PathPaintTD& paint) {
  uint32_t width = 0;
  if (!ToLogicalLength(paint.lineWidth, width)) return false;
  width = std::max<uint32_t>(width, 1);  // width 0 is the thinnest line
  std::vector<uint32_t> dashes;
  if (!DashEntries(paint, dashes)) return false;

  uint32_t style = PS_GEOMETRIC | (dashes.empty() ? PS_SOLID : PS_USERSTYLE);
  switch (paint.lineCap) {
    case 1: style |= PS_ENDCAP_ROUND; break;
    case 2: style |= PS_ENDCAP_SQUARE; break;
    default: style |= PS_ENDCAP_FLAT; break;
  }
  switch (paint.lineJoin) {
    case 1: style |= PS_JOIN_ROUND; break;
    case 2: style |= PS_JOIN_BEVEL; break;
    default: style |= PS_JOIN_MITER; break;
  }
  out.Begin(EMR_EXTCREATEPEN);
  out.U32(kPenHandle);
  out.U32(0);  // no brush bitmap: offBmi, cbBmi, offBits, cbBits
  out.U32(0);
  out.U32(0);
  out.U32(0);
  out.U32(style);
  out.U32(width);
  out.U32(BS_SOLID);
  out.U32(ColorRef(paint.strokeColor));
  out.U32(0);  // hatch
  out.U32(uint32_t(dashes.size()));
  for (uint32_t v : dashes) out.U32(v);
  return out.End();
}

void AppendBrush(EmfRecordList& out, uint32_t handle, uint32_t colorRef) {
  out.Begin(EMR_CREATEBRUSHINDIRECT);
  out.U32(handle);
  out.U32(BS_SOLID);
  out.U32(colorRef);
  out.U32(0);
  (void)out.End();
}

bool AppendFont(EmfRecordList& out, const TextItemTD& item, int32_t escapementTenths) {
  const float size = item.fontSize;
  if (!std::isfinite(size) || size <= 0.0f || size > kMaxPointMagnitude) return false;
  std::vector<char16_t> face = FaceName(item.displayFontName, 64);
  if (face.empty()) face = FaceName(item.baseFontName, 64);

  out.Begin(EMR_EXTCREATEFONTINDIRECTW);
  out.U32(kFontHandle);
  // LOGFONTW
  out.I32(-std::max<int32_t>(1, static_cast<int32_t>(std::lround(double(size) * kLogicalPerPoint))));
  out.I32(0);  // width
  out.I32(escapementTenths);
  out.I32(escapementTenths);  // orientation
  out.I32((item.style & 0x1) != 0 ? 700 : 400);
  out.U8((item.style & 0x2) != 0 ? 1 : 0);
  out.U8(0);  // underline
  out.U8(0);  // strike-out
  out.U8(DEFAULT_CHARSET);
  out.U8(0);  // out precision
  out.U8(0);  // clip precision
  out.U8(0);  // quality
  out.U8(0);  // pitch and family
  for (size_t i = 0; i < 32; ++i) out.U16(i < face.size() ? uint16_t(face[i]) : 0);
  // The rest of the panose form: full name, style, version, style size,
  // match, reserved, vendor, culture, panose and padding, all empty.
  out.Zeros(320 - 92);
  return out.End();
}

}  // namespace metaquill
