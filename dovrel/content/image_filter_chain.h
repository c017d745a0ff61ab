#pragma once
// The filter chain of an image's data, which may stop in front of a DCT step
// to hand the JPEG bytes on undecoded.

#include <cstdint>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"

struct ContentContextTD;
struct FilterListTD;
struct ImgTD;

// The chain of an image's data: fills the parameters the image implies, and
// stops in front of a DCT step (data form 2, bytes left as JPEG) when the
// image can be handed on encoded. *dctFlag is set when a DCT step is met;
// *rasterColorSpace receives a DCT raster's colour space. On a failure data
// and work are left empty. kOk or the failing step's status.
// unheldLength (may be null) is for a caller that never reads the samples'
// bytes, only their count: on a page without pixels wanted a last Flate
// step then keeps no bytes, data is left empty and *unheldLength receives
// the length it would have had (0 when the chain ran as usual).
Status ApplyImageFilterChain(ContentContextTD* ctx, OwnedByteBuffer* data, OwnedByteBuffer* work, FilterListTD* list,
                             ImgTD* image, int32_t* dctFlag, int32_t* rasterColorSpace, int32_t components,
                             int32_t decodeCount, int32_t family, int32_t width, int32_t height,
                             int32_t bitsPerComponent, int32_t* unheldLength = nullptr);
