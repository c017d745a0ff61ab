#pragma once
// What a decoded image becomes: its own JPEG data, samples re-encoded as
// JPEG at quality 80, a BMP with its palette, a PNG with colour keys, a
// stencil-mask PNG in the fill colour, or (for a Mask or SMask image) a PNG
// combining the image drawn just before with this mask.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_content.h>

#include "bytes/byte_buffer.h"
#include "decode/filter_list.h"

struct ContentContextTD;

constexpr int32_t kMaxImageComponents = 32;
constexpr size_t kMaxColorKeys = 256;
constexpr int32_t kMaxDecodeNumbers = 8;

// The reader's working state for one image.
struct ImageWorkTD {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerComponent = 0;
  int32_t components = 1;
  int32_t family = 1;            // COLORSPACEFAMILY of the working space (DeviceGray until read)
  int32_t colorSpaceIndex = -1;  // in the document's list; -1 for a device family
  bool colorSpaceSeen = false;
  bool imageMask = false;
  bool dctSeen = false;
  bool blackIs1 = false;
  bool pngEligible = false;
  int32_t rasterKind = 0;        // what the DCT step reported
  float decode[kMaxDecodeNumbers] = {};
  int32_t decodeCount = 0;
  std::vector<int32_t> maskArray;
  // An Indexed table given with the image itself (inline images), four
  // bytes an entry; used when the family is Indexed and no listed space is.
  std::vector<uint8_t> ownPalette;
  int32_t maskRef = 0;
  int32_t smaskRef = 0;
  FilterListTD filters;
  OwnedByteBuffer samples;
  // > 0: the samples are this many bytes that nobody reads, not held
  // (samples stays empty).
  int32_t unheldSamples = 0;
  // The image's own mask is read right after it (then the caller gives a
  // blank bitmap kept as it is its rows, FillBlankBmpRows).
  bool maskFollows = false;
  int64_t SampleBytes() const { return unheldSamples > 0 ? unheldSamples : samples->length; }
  ~ImageWorkTD();
};

enum IMAGE_OUTCOME : int {
  IMAGE_OUTCOME_KEEP = 0,      // register the record
  IMAGE_OUTCOME_DROP = 1,      // nothing to show
  IMAGE_OUTCOME_COMBINED = 2,  // merged into the newest image as its mask
};

// Whether the output stage reads the bytes of the samples the chain makes,
// asked before decoding: false only when a page without pixels wanted
// makes a blank bitmap of them, which needs their count alone.
[[nodiscard]] bool OutputReadsSamples(const ContentContextTD* ctx, const ImageWorkTD& work, bool maskOfAnother);

// Turns the decoded samples into the record's bytes and state.
[[nodiscard]] IMAGE_OUTCOME RunImageOutputStage(ContentContextTD* ctx, ImgTD* rec, ImageWorkTD* work, bool maskOfAnother);

// A default palette of {v, v, v, 0} entries for 1, 2, 4 or 8 bits; ink-like
// spaces (Separation, DeviceN, NChannel) run from white to black at 1 and 8 bits.
void DefaultImagePalette(int32_t bits, int32_t family, std::vector<uint8_t>* palette);
