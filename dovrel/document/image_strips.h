#pragma once
// Joining of image strips: a picture drawn as a stack of thin horizontal
// images is handed out as one image item. Content delivery gives the image
// at an index of the page's image list to one of the two merge operations
// (by its data form); the operation gives its bytes to the item's image
// part, joins every following image that continues it downwards into one
// bottom-up BMP, and advances the walk's cursor past every record it used.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_content.h>

#include "bytes/status.h"

struct DocContextTD;

// Decodes one encoded strip (JPEG data) into raw top-down rows: RGB
// triples, grey bytes or 1-bit rows, appended to *rows. kOk or a failure.
using StripRasterDecoderFn = Status (*)(const uint8_t* bytes, int32_t n, ByteBufferTD* rows);
// The default decodes through the graphics library (every strip as RGB);
// null puts the default back.
void SetStripRasterDecoder(StripRasterDecoderFn decoder);

// Copies the placement of src into an image part: id, x, y, sample width and
// height, b and c, both scales, data form, matrix and name. Clip keys,
// object number, family, bytes, alphas and fill colour are left alone.
void CopyImageToItem(ImgTD* dst, const ImgTD& src);

// How a record delivered alone gives its bytes to the item.
enum class RecordBytes {
  kHandOver,  // moved: the walk meets each record once (a page's walk)
  kCopy,      // copied: the records are walked again (a Type3 glyph's, per use)
};

// The image at index holds encoded data (IMAGE_JPEG) or a BMP file
// (IMAGE_BITMAP). dst is the item's cleared image part with its own buffer.
// Both answer kOk or the status of a failing step (which delivery does not
// pass on); the cursor stays unchanged only when the first record's bytes
// could not be copied. A joined picture is new bytes; the records joined into
// it keep theirs.
Status MergeImageStripsDecoded(DocContextTD* ctx, ImgTD* dst, std::vector<ImgTD>& images, int32_t index,
                               int32_t* cursor, RecordBytes bytes);
Status MergeImageStripsBitmap(ImgTD* dst, std::vector<ImgTD>& images, int32_t index, int32_t* cursor,
                              RecordBytes bytes);

// Strips are joined only while each is less than this high on the page ...
constexpr float kMaxStripDrawnHeight = 35.0f;
// ... and an image larger than this in both directions is never a strip.
constexpr float kMaxStripSamples = 100.0f;
