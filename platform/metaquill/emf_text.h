#pragma once
// A text run as EMF text records: its font, colour, alignment and
// EXTTEXTOUTW with the advances taken from the run's glyph ends.

#include <cstdint>

#include <dovrel/pdf_content.h>

#include "metaquill/emf_geometry.h"
#include "metaquill/emf_records.h"

namespace metaquill {

// Most UTF-16 units drawn from one run.
inline constexpr int32_t kMaxTextUnits = 1 << 20;

// The run's glyph ends are absolute positions along its writing direction,
// one per UTF-16 unit. Writes the font (in the font slot), text colour,
// transparent background, alignment and the text: one EXTTEXTOUTW for a
// horizontal run, one per character, each below the last, for a vertical
// run. box receives the run's box in page points (empty for empty text).
// false when the record's counts, pointers or values are unusable.
[[nodiscard]] bool AppendTextRun(EmfRecordList& out, const TxtTD& text, Box& box, bool& drawn);

}  // namespace metaquill
