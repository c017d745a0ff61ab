#pragma once
// The style of a text run: font, size, colours and spacing, shared by the
// pieces split from one run.

#include <cstdint>
#include <string>

#include <dovrel/pdf_content.h>

#include "3_analysis/text_tolerance.h"


class CGRDXTextStyle {
 public:
  enum : uint8_t { kBold = 0x1, kItalic = 0x2 };

  // Rendering values of the text item kept unchanged with the style.
  struct Rendering {
    ColorValueTD decorationColor{};
    float lineWidth = 0.0f;
    uint8_t decoration = 0;
    uint8_t renderingMode = 0;
    int32_t knockout = 0;
    float strokeAlpha = 1.0f;
    float fillAlpha = 1.0f;
    int32_t lineCap = 0;
    int32_t lineJoin = 0;
    float miterLimit = 0.0f;
    int32_t textObject = 0;
  };

  // Copies the style fields of a text item.
  void LoadFromTextItem(const TextItemTD& item);
  // Whether the two items hold the same bits in every field LoadFromTextItem
  // reads, so that loading either gives the same style.
  [[nodiscard]] static bool LoadsAlike(const TextItemTD& a, const TextItemTD& b);
  // Whether two runs of these styles may not share a cell text: sizes more
  // than one point apart, other font, other style bits or other colours.
  [[nodiscard]] bool DiffersFrom(const CGRDXTextStyle& other) const;
  bool IsVertical() const { return vertical == 1; }

  std::u16string displayFontName;
  std::string cmapName;
  std::string languageName;
  std::u16string fontName;
  float size = 0.0f;
  int fontIndex = -1;          // output font index (the page reader sets it)
  int fontSlot = -1;
  ColorValueTD strokeColor{};
  ColorValueTD fillColor{};
  float charSpacing = 0.0f;    // Tc
  float wordSpacing = 0.0f;    // Tw
  float hScaling = 0.0f;       // Tz, percent
  float leading = 0.0f;        // written back into text records
  float rise = 0.0f;
  int vertical = 0;            // 1 vertical writing
  uint8_t styleBits = 0;       // kBold, kItalic
  Rendering rendering{};
  // Text turned a quarter anticlockwise, held as vertical writing from the
  // top down (CGRDXTextRun::CutVertical).
  bool readsUpward = false;
};

