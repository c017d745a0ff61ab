/*
 * Turns one text run into EMF font, state and EXTTEXTOUTW records. AppendTextRun checks the run,
 * decodes its UTF-16 bytes, derives the turn from the text matrix and asks Advances for the width
 * of each unit in points. The run's box is built from those widths before the records are written,
 * because the text records carry it as their bounds. AppendTextOut then writes the whole
 * horizontal run at once, or one unit per call for a vertical run.
 */
#include "metaquill/emf_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "metaquill/emf_objects.h"

namespace metaquill {
namespace {

// 0.01 mm per logical unit, for the text records' scale fields.
constexpr float kHundredthMmPerLogical = 2540.0f / (72.0f * kLogicalPerPoint);

// Advances of each unit along the writing direction, in points: successive
// differences of the glyph ends, the first from the origin. Ends missing
// from a short array share what is left of the run's advance.
std::vector<float> Advances(const TxtTD& text, size_t units, float originAlong, float advance) {
  std::vector<float> out(units, 0.0f);
  const size_t ends = std::min(units, size_t(std::max<int32_t>(text.glyphEndCount, 0)));
  float previous = originAlong;
  float used = 0.0f;
  for (size_t i = 0; i < ends; ++i) {
    const float end = text.trailingBlock[i];
    // A non-finite end gives a zero step and leaves previous alone, so the next finite end covers
    // the gap. With the origin at 100 and ends 110, NaN, 125 the steps are 10, 0 and 15.
    const float step = std::isfinite(end) ? std::fabs(end - previous) : 0.0f;
    out[i] = step;
    used += step;
    if (std::isfinite(end)) previous = end;
  }
  if (ends < units) {
    // With three units and two ends that use 25 of an advance of 40, the third unit gets 15. When
    // the ends already use more than the advance, the missing units get 0.
    const float rest = std::max(0.0f, std::fabs(advance) - used) / float(units - ends);
    for (size_t i = ends; i < units; ++i) out[i] = rest;
  }
  return out;
}

bool AppendTextOut(EmfRecordList& out, PointL reference, const char16_t* units, size_t count,
                   const float* advances, const RectL& bounds) {
  std::vector<uint32_t> dx(count);
  for (size_t i = 0; i < count; ++i) {
    if (!std::isfinite(advances[i]) || advances[i] > kMaxPointMagnitude) return false;
    dx[i] = static_cast<uint32_t>(std::lround(double(advances[i]) * kLogicalPerPoint));
  }
  // Offset of the string: the fields written below, from the type word to offDx, add up to 76
  // bytes, so adding or removing one changes this value.
  constexpr uint32_t kFixedBytes = 76;
  // The string is padded to 4 bytes so that the dx array starts aligned: 3 units take 6 bytes,
  // stringBytes is 8 and offDx is 84.
  const uint32_t stringBytes = uint32_t((count * 2 + 3) / 4 * 4);
  out.Begin(EMR_EXTTEXTOUTW);
  out.Rect(bounds);
  out.U32(GM_COMPATIBLE);
  out.F32(kHundredthMmPerLogical);
  out.F32(kHundredthMmPerLogical);
  out.Point(reference);
  out.U32(uint32_t(count));
  out.U32(kFixedBytes);  // offString
  out.U32(0);            // options
  out.Rect(RectL{0, 0, -1, -1});
  out.U32(kFixedBytes + stringBytes);  // offDx
  for (size_t i = 0; i < count; ++i) out.U16(uint16_t(units[i]));
  out.Zeros(stringBytes - count * 2);
  for (uint32_t v : dx) out.U32(v);
  return out.End();
}

}  // namespace

bool AppendTextRun(EmfRecordList& out, const TxtTD& text, Box& box, bool& drawn) {
  drawn = false;
  box = Box{};
  const TextItemTD& item = text.item;
  if (text.text.length < 0 || text.text.length % 2 != 0 || text.text.length / 2 > kMaxTextUnits) return false;
  if (text.glyphEndCount < 0 || (text.glyphEndCount > 0 && text.trailingBlock == nullptr)) return false;
  const size_t units = size_t(text.text.length / 2);
  if (units == 0) return true;
  if (text.text.data == nullptr) return false;
  std::vector<char16_t> chars(units);
  for (size_t i = 0; i < units; ++i) {
    // The low byte comes first: 41 00 becomes 0x0041.
    chars[i] = char16_t(text.text.data[2 * i] | text.text.data[2 * i + 1] << 8);
  }
  const float size = item.fontSize;
  const float x = item.originX, y = item.originY;
  PointL origin;
  if (!ToLogical(x, y, origin) || !std::isfinite(size) || size <= 0.0f || size > kMaxPointMagnitude) return false;
  if (!std::isfinite(item.advance)) return false;

  const bool vertical = item.vertical != 0;
  const MatrixTD& m = item.textMatrix;
  double angle = 0.0;
  if (!vertical && std::isfinite(m.a) && std::isfinite(m.b) && (m.a != 0.0f || m.b != 0.0f)) {
    angle = std::atan2(double(m.b), double(m.a));
  }
  const double cosA = std::cos(angle), sinA = std::sin(angle);
  // The font takes tenths of a degree: a = 0, b = 1 gives an angle of pi/2 and an escapement of
  // 900.
  const int32_t escapement = static_cast<int32_t>(std::lround(angle * 1800.0 / std::numbers::pi));

  // Positions along the writing direction use the axis it mostly follows.
  const bool alongY = vertical || std::fabs(sinA) > std::fabs(cosA);
  const std::vector<float> advances = Advances(text, units, alongY ? y : x, item.advance);
  float total = 0.0f;
  for (float v : advances) total += v;
  const float length = std::max(std::fabs(item.advance), total);

  if (vertical) {
    box.Add(x, y);
    box.Add(x + size, y + length);
  } else {
    // In the page frame y runs down: the direction is (cos, -sin) and the
    // glyphs stand on the side (-sin, -cos) of the baseline.
    const double ux = cosA, uy = -sinA, upx = -sinA, upy = -cosA;
    // Bit 0 of corner moves along the baseline, bit 1 up by the font size. Unturned text spans x
    // to x + length and y - size to y.
    for (int corner = 0; corner < 4; ++corner) {
      const double along = (corner & 1) ? length : 0.0;
      const double up = (corner & 2) ? size : 0.0;
      box.Add(float(x + along * ux + up * upx), float(y + along * uy + up * upy));
    }
  }
  PointL corner;
  // Only the range test counts here; the converted corners are not used.
  if (!ToLogical(box.left, box.top, corner) || !ToLogical(box.right, box.bottom, corner)) return false;

  if (!AppendFont(out, item, vertical ? 0 : escapement)) return false;
  out.OneWord(EMR_SELECTOBJECT, kFontHandle);
  out.OneWord(EMR_SETTEXTCOLOR, ColorRef(item.fillColor));
  out.OneWord(EMR_SETBKMODE, TRANSPARENT_BK);
  out.OneWord(EMR_SETTEXTALIGN, vertical ? TA_TOP_LEFT : TA_BASELINE_LEFT);
  const RectL bounds = box.DeviceBounds();
  if (!vertical) {
    if (!AppendTextOut(out, origin, chars.data(), units, advances.data(), bounds)) return false;
  } else {
    // The units are stacked downwards: with y at 50 and a first advance of 12, the second unit's
    // top is at 62.
    float top = y;
    for (size_t i = 0; i < units; ++i) {
      PointL at;
      if (!ToLogical(x, top, at)) return false;
      if (!AppendTextOut(out, at, &chars[i], 1, &advances[i], bounds)) return false;
      top += advances[i];
    }
  }
  drawn = true;
  return true;
}

}  // namespace metaquill
