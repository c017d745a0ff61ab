#pragma once
// A placed image as EMF records: its bytes turned into a device-independent
// bitmap and stretched onto the parallelogram its placement matrix gives.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_content.h>

#include "metaquill/emf_geometry.h"
#include "metaquill/emf_records.h"

namespace metaquill {

// A bitmap as EMR_STRETCHDIBITS carries it.
struct DibPicture {
  std::vector<uint8_t> info;  // BITMAPINFOHEADER and palette
  std::vector<uint8_t> bits;  // rows bottom-up, padded to 4 bytes (empty in a layout)
  uint64_t bitsBytes = 0;     // the rows' size
  uint32_t width = 0;
  uint32_t height = 0;
  bool stencil = false;       // 1-bit mask of the pixels to paint in the fill colour
};

// The image's bytes by their state: a BMP file keeps its depth and palette;
// JPEG becomes 24 bits; a PNG 32 bits over white; a stencil-mask PNG a 1-bit
// mask of its opaque pixels. false for damaged data, above the pixel cap, or
// a bitmap whose sizes would not fit their 32-bit fields.
[[nodiscard]] bool BuildDib(const ImgTD& image, DibPicture& out);
// The same picture without its rows, for a picture that is only measured: a
// BMP's or JPEG's headers give the layout (a JPEG damaged past them passes);
// other states are built whole.
[[nodiscard]] bool BuildDibLayout(const ImgTD& image, DibPicture& out);

// Writes the image: a bitmap through EMR_STRETCHDIBITS, a stencil mask as a
// path of its set pixels filled in the fill colour. The
// placement matrix maps the unit square as PDF does: its a, b, c, d are in
// PDF's upward y, its e, f in the page frame. box receives the placed
// parallelogram's box. false when the bytes or placement cannot be drawn.
// With measureOnly the rows are taken from BuildDibLayout and written blank.
[[nodiscard]] bool AppendImage(EmfRecordList& out, const ImgTD& image, Box& box, bool measureOnly);

}  // namespace metaquill
