#pragma once
// GDI objects as EMF records: the geometric pen of a path's paint state, a
// solid brush, and the font of a text run.

#include <cstdint>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_graphics.h>

#include "metaquill/emf_records.h"

namespace metaquill {

// COLORREF of a converted colour (components 0..1, clamped).
uint32_t ColorRef(const ColorValueTD& color);

// EXTCREATEPEN in the pen slot: geometric width, cap, join and the dash
// pattern (count, phase, lengths). false for a width or dash that cannot be
// written.
[[nodiscard]] bool AppendPen(EmfRecordList& out, const PathPaintTD& paint);
void AppendBrush(EmfRecordList& out, uint32_t handle, uint32_t colorRef);
// EXTCREATEFONTINDIRECTW in the font slot for the run's size, turn and style.
[[nodiscard]] bool AppendFont(EmfRecordList& out, const TextItemTD& item, int32_t escapementTenths);

}  // namespace metaquill
