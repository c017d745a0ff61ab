#include "content/image_record.h"

#include <algorithm>

#include "content/order_recording.h"
#include "content/state_operators.h"
#include "state/content_order.h"
#include "state/graphics_state.h"
#include "decode/codec_buffer.h"
#include "content/content_context.h"
#include "graphics/colour_types.h"
#include "content/image_output.h"
#include "imagecodec/image_size.h"

void SetupImageRecord(ContentContextTD* ctx, ImgTD* rec, const float* m) {
  const GraphicsStateTD* gs = CurrentGraphicsState(ctx);
  rec->x = m[4];
  rec->y = m[5];
  rec->words[0] = m[1];
  rec->words[1] = m[2];
  rec->scaleX = rec->scaleY = 1.0f;
  rec->matrix = MatrixTD{m[0], m[1], m[2], m[3], m[4], m[5]};
  if (gs != nullptr) {
    rec->halftoneId = gs->halftoneId;
    rec->blendModeCount = gs->blendModeCount;
    rec->blendModes = gs->blendModes;
    rec->softMaskId = gs->softMaskId;
    rec->strokeAlpha = gs->strokeAlpha;
    rec->fillAlpha = gs->fillAlpha;
    rec->alphaIsShape = gs->alphaIsShape;
  }
  rec->dataForm = IMAGE_BITMAP;
}

int32_t ComponentsOfSpace(const ColorTablesTD& colour, int32_t family, int32_t index, int32_t counted) {
  switch (family) {
    case CS_DEVICEGRAY:
    case CS_CALGRAY:
    case CS_INDEXED:
    case CS_SEPARATION: return 1;
    case CS_DEVICERGB:
    case CS_CALRGB:
    case CS_LAB: return 3;
    case CS_DEVICECMYK: return 4;
    case CS_ICCBASED:
      if (index >= 0 && colour.colorSpaces[static_cast<size_t>(index)].iccBased)
        return colour.colorSpaces[static_cast<size_t>(index)].iccBased->info.n;
      return counted;
    case CS_DEVICEN:
    case CS_NCHANNEL:
      // A pixel holds one byte a colorant.
      if (index >= 0 && colour.colorSpaces[static_cast<size_t>(index)].deviceN)
        return static_cast<int32_t>(colour.colorSpaces[static_cast<size_t>(index)].deviceN->colorants.size());
      return counted;
    default: return counted;
  }
}

// Checks the sizes the dictionary gives before anything is decoded.
bool ImageSizesUsable(ImageWorkTD* w) {
  if (w->width <= 0 || w->height <= 0) return false;
  if (w->imageMask && w->bitsPerComponent <= 0) w->bitsPerComponent = 1;
  const bool jpx = !w->filters.entries.empty() && w->filters.entries.front().kind == FILTER_JPX;
  if (jpx && w->bitsPerComponent <= 0) w->bitsPerComponent = 8;
  const int32_t b = w->bitsPerComponent;
  if (b != 1 && b != 2 && b != 4 && b != 8 && b != 16) return false;
  if (w->imageMask) w->components = 1;
  imagecodec::ImageSizeTD size;
  if (!ImageSize(*w, w->components, b, &size)) return false;
  // The largest buffer made from the samples is 4 bytes a pixel, plus rows.
  return size.pixels <= (GetCodecOutputLimit() - 10) / 4;
}

bool ImageSize(const ImageWorkTD& w, int64_t components, int64_t bits, imagecodec::ImageSizeTD* size) {
  return imagecodec::CheckedImageSize(w.width, w.height, components, bits, GetCodecOutputLimit(), size);
}

namespace {

// The most bytes one input byte of the step can become; 0 when the step's
// own headers size its output (its decoder bounds that).
int64_t MostBytesPerByte(int32_t kind) {
  switch (kind) {
    case FILTER_NONE:
    case FILTER_ASCIIHEX: return 1;
    case FILTER_ASCII85: return 4;       // "z" is four zero bytes
    case FILTER_RUNLENGTH: return 64;    // two bytes repeat one 128 times
    case FILTER_FLATE: return 1032;      // 258 bytes from two bits
    case FILTER_LZW: return 4096;        // a code of nine or more bits names at most the whole table
    default: return 0;
  }
}

}  // namespace

bool ImageDataSuffices(const ImageWorkTD& w, int64_t encodedBytes) {
  int64_t expansion = 1;
  for (const FilterParamsTD& entry : w.filters.entries) {
    const int64_t most = MostBytesPerByte(entry.kind);
    if (most == 0) return true;
    // Past the output limit the bound says nothing more.
    expansion = std::min<int64_t>(expansion * most, GetCodecOutputLimit());
  }
  imagecodec::ImageSizeTD size;
  if (!ImageSize(w, w.imageMask ? 1 : w.components, std::max(w.bitsPerComponent, 1), &size)) return false;
  // Rows a little short are padded as before; data that cannot fill half
  // of the image describe another one.
  return imagecodec::DataCanGive(encodedBytes, expansion, (size.bytes + 1) / 2);
}

void RegisterImage(ContentContextTD* ctx, ImgTD* rec, bool cacheEntry) {
  const int32_t index = static_cast<int32_t>(ctx->page.images.size());
  if (cacheEntry) ctx->page.imageCache.emplace(rec->objectNumber, index);
  (void)RecordContentOrderIndex(ctx, ORDER_IMAGE, index);
  rec->id = ctx->page.sequenceCounter;
  ctx->page.sequenceCounter += 1;
  if (ctx->interp.graphicsStack.index >= 1) {
    (void)CollectClipPathIndices(ctx->interp.graphicsStack, &ctx->page.pageClipRefCount, &rec->clipKeys,
                                 &rec->clipKeyCount);
  }
  if (const GraphicsStateTD* gs = CurrentGraphicsState(ctx)) {
    rec->fillColor = gs->fillColor;
    rec->fillColor.moreComponents = nullptr;
  }
  ctx->page.images.push_back(*rec);
}
