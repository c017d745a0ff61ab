#include "content/image_record.h"

#include <algorithm>

#include "content/order_recording.h"
#include "content/state_operators.h"
#include "state/content_order.h"
#include "state/graphics_state.h"
#include "decode/codec_buffer.h"
#include "document/doc_context.h"
#include "graphics/colour_types.h"
#include "content/image_output.h"

void SetupImageRecord(DocContextTD* ctx, ImgTD* rec, const float* m) {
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

int32_t ComponentsOfSpace(const ColourTablesTD& colour, int32_t family, int32_t index, int32_t counted) {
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
  const int64_t bits = static_cast<int64_t>(w->width) * w->components * b;
  const int64_t size = (bits + 7) / 8 * w->height;
  // The largest buffer made from the samples is 4 bytes a pixel, plus rows.
  const int64_t widest = static_cast<int64_t>(w->width) * w->height * 4 + 10;
  return size <= GetCodecOutputLimit() && widest <= GetCodecOutputLimit();
}

void RegisterImage(DocContextTD* ctx, ImgTD* rec, bool cacheEntry) {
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
