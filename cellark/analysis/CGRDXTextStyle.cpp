#include "analysis/CGRDXTextStyle.h"

#include <algorithm>
#include <cstring>


namespace {

// A name up to its terminator, or the whole array when it fills it. Every
// run loads four names; the library's searches (an unrolled std::find,
// strnlen) take about half the time of a unit-by-unit loop.
template <size_t N>
std::u16string WideName(const char16_t (&name)[N]) {
  return std::u16string(name, std::find(name, name + N, u'\0'));
}

template <size_t N>
std::string NarrowName(const char (&name)[N]) {
  return std::string(name, strnlen(name, N));
}

ColorValueTD PlainColor(const ColorValueTD& c) {
  ColorValueTD copy = c;
  copy.moreComponents = nullptr;  // owned by the document's shading, never by a style
  return copy;
}

}  // namespace

void CGRDXTextStyle::LoadFromTextItem(const TextItemTD& item) {
  displayFontName = WideName(item.displayFontName);
  fontName = WideName(item.baseFontName);
  cmapName = NarrowName(item.converterName);
  languageName = NarrowName(item.languageName);
  size = item.fontSize;
  fontIndex = item.fontIndex;
  fontSlot = item.clipPathIndex;
  strokeColor = PlainColor(item.strokeColor);
  fillColor = PlainColor(item.fillColor);
  charSpacing = item.charSpacing;
  wordSpacing = item.wordSpacing;
  hScaling = item.horizontalScaling;
  leading = item.leading;
  rise = item.rise;
  vertical = item.vertical != 0 ? 1 : 0;
  styleBits = item.style;
  rendering.decorationColor = PlainColor(item.decorationColor);
  rendering.lineWidth = item.lineWidth;
  rendering.decoration = item.decoration;
  rendering.renderingMode = item.renderingMode;
  rendering.knockout = item.knockout;
  rendering.strokeAlpha = item.strokeAlpha;
  rendering.fillAlpha = item.fillAlpha;
  rendering.lineCap = item.lineCap;
  rendering.lineJoin = item.lineJoin;
  rendering.miterLimit = item.miterLimit;
  rendering.textObject = item.textObject;
}

bool CGRDXTextStyle::DiffersFrom(const CGRDXTextStyle& other) const {
  if (FGt(size, other.size + 1.0f)) return true;
  if (FLt(size, other.size - 1.0f)) return true;
  if (fontIndex != other.fontIndex) return true;
  if (styleBits != other.styleBits) return true;
  return strokeColor.red != other.strokeColor.red || strokeColor.green != other.strokeColor.green ||
         strokeColor.blue != other.strokeColor.blue || fillColor.red != other.fillColor.red ||
         fillColor.green != other.fillColor.green || fillColor.blue != other.fillColor.blue;
}

