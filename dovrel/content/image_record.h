#pragma once
// What image XObjects and inline images share around one image record: its
// set-up from the graphics state, the size check before decoding, the
// component count of its colour space and its entry in the page's list.

#include <cstdint>

#include <dovrel/pdf_content.h>  // ImgTD

struct ColorTablesTD;
struct ContentContextTD;
struct ImageWorkTD;
namespace imagecodec {
struct ImageSizeTD;
}

// The record placed by m (a b c d e f) with the current graphics state's
// halftone, blend, soft-mask and alpha values; a bitmap until decoded.
void SetupImageRecord(ContentContextTD* ctx, ImgTD* rec, const float* m);

// Whether the sizes the dictionary gives can be decoded within the codec
// output limit (a stencil mask without BitsPerComponent takes 1).
[[nodiscard]] bool ImageSizesUsable(ImageWorkTD* w);

// The image's sizes with `components` samples of `bits` a pixel, checked
// against the codec output limit; false when they do not fit.
[[nodiscard]] bool ImageSize(const ImageWorkTD& w, int64_t components, int64_t bits, imagecodec::ImageSizeTD* size);

// Whether `encodedBytes` of data, through the image's filters, can give at
// least half of its samples (always, past a step whose headers size it).
[[nodiscard]] bool ImageDataSuffices(const ImageWorkTD& w, int64_t encodedBytes);

// Components a pixel of the space holds; `index` is its place in the
// document's list (-1 for none), counted what the value itself told.
int32_t ComponentsOfSpace(const ColorTablesTD& colour, int32_t family, int32_t index, int32_t counted);

// Stamps the record with the next sequence number, its clip keys and fill
// colour and appends it to the page's images (which then own its bytes).
// cacheEntry: the XObject's object number remembers the place.
void RegisterImage(ContentContextTD* ctx, ImgTD* rec, bool cacheEntry);
