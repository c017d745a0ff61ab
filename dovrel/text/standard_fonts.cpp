/*
 * Appends one Type 1 font per row of kStandardFonts in table order, so in a list that starts empty
 * a font's index is its row number.
 */
#include "text/standard_fonts.h"

#include <algorithm>
#include <new>


#include "text/font_list.h"
#include "text/font_types.h"

namespace {
constexpr size_t kFontListReserve = 16;
}

Status CreateStandardFonts(FontListTD& fonts) {
  fonts.reserve(std::max(fonts.capacity(), kFontListReserve));
  for (const StandardFontTD& row : kStandardFonts) {
    std::unique_ptr<FontTD> font(new FontTD);
    font->matchName = row.name;
    font->firstChar = 0;
    font->lastChar = 255;
    font->page = -1;
    // All 256 widths are copied, indexed directly by character code.
    font->widths.assign(row.widths, row.widths + 256);
    font->encodingType = row.builtinEncoding;
    font->decoding = FONT_DECODING_STANDARD;
    font->kind = FONT_KIND_TYPE1;
    fonts.push_back(std::move(font));
  }
  return Status::kOk;
}
