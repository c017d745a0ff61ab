#include "3_analysis/CGRDXTextStyle.h"

#include <algorithm>
#include <cstddef>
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

// Bytes [from, to) of two items are the same: floats so compared tell -0
// from 0, and NaN is the same as itself.
bool SameSpan(const TextItemTD& a, const TextItemTD& b, size_t from, size_t to) {
  return std::memcmp(reinterpret_cast<const char*>(&a) + from, reinterpret_cast<const char*>(&b) + from, to - from) == 0;
}

ColorValueTD PlainColor(const ColorValueTD& c) {
  ColorValueTD copy = c;
  copy.moreComponents = nullptr;  // owned by the document's shading, never by a style
  return copy;
}

}  // namespace

// A field read here is also named in the list below LoadsAlike.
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

namespace {

// Four spans of an item hold every field LoadFromTextItem reads; left out
// are the placement (matrices, origin, advance) and the padding after
// clipPathIndex. Reserved bytes, whole name arrays and the colours' pointers
// are compared too: they can only make alike items differ.
struct Span {
  size_t from;
  size_t to;
};
// The text object's number first: it is what most often tells items apart.
constexpr Span kStyleSpans[] = {
    {offsetof(TextItemTD, vertical), offsetof(TextItemTD, textObject) + sizeof(int32_t)},
    {offsetof(TextItemTD, strokeColor), offsetof(TextItemTD, originX)},
    {0, offsetof(TextItemTD, clipPathIndex) + sizeof(int32_t)},
    {offsetof(TextItemTD, decorationColor), offsetof(TextItemTD, firstMatrix)},
};

constexpr bool InSpans(size_t offset, size_t size) {
  for (const Span& s : kStyleSpans)
    if (offset >= s.from && offset + size <= s.to) return true;
  return false;
}

#define STYLE_FIELD_COMPARED(field) \
  static_assert(InSpans(offsetof(TextItemTD, field), sizeof(TextItemTD::field)), #field " is not compared")
STYLE_FIELD_COMPARED(displayFontName);
STYLE_FIELD_COMPARED(baseFontName);
STYLE_FIELD_COMPARED(converterName);
STYLE_FIELD_COMPARED(languageName);
STYLE_FIELD_COMPARED(fontSize);
STYLE_FIELD_COMPARED(fontIndex);
STYLE_FIELD_COMPARED(clipPathIndex);
STYLE_FIELD_COMPARED(strokeColor);
STYLE_FIELD_COMPARED(fillColor);
STYLE_FIELD_COMPARED(charSpacing);
STYLE_FIELD_COMPARED(wordSpacing);
STYLE_FIELD_COMPARED(horizontalScaling);
STYLE_FIELD_COMPARED(leading);
STYLE_FIELD_COMPARED(rise);
STYLE_FIELD_COMPARED(vertical);
STYLE_FIELD_COMPARED(style);
STYLE_FIELD_COMPARED(decorationColor);
STYLE_FIELD_COMPARED(lineWidth);
STYLE_FIELD_COMPARED(decoration);
STYLE_FIELD_COMPARED(renderingMode);
STYLE_FIELD_COMPARED(knockout);
STYLE_FIELD_COMPARED(strokeAlpha);
STYLE_FIELD_COMPARED(fillAlpha);
STYLE_FIELD_COMPARED(lineCap);
STYLE_FIELD_COMPARED(lineJoin);
STYLE_FIELD_COMPARED(miterLimit);
STYLE_FIELD_COMPARED(textObject);
#undef STYLE_FIELD_COMPARED

}  // namespace

bool CGRDXTextStyle::LoadsAlike(const TextItemTD& a, const TextItemTD& b) {
  for (const Span& s : kStyleSpans)
    if (!SameSpan(a, b, s.from, s.to)) return false;
  return true;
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

