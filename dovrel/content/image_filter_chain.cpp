#include "content/image_filter_chain.h"

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "decode/codec_buffer.h"
#include "decode/codec_predictor.h"
#include "decode/filter_list.h"
#include "decode/jbig2/work_budget.h"
#include "content/content_context.h"
#include "graphics/colour_types.h"
#include "graphics/icc_colour.h"
#include "graphics/image_types.h"
#include "object/codec_result.h"
#include "object/filter_reader.h"
#include "imagecodec/image_size.h"

namespace {

// True when the caller's ICC profiles convert images of this many
// components (then a JPEG must be decoded here, not handed on).
bool UserConversionApplies(const ContentContextTD* ctx, int32_t components) {
  int32_t input;
  switch (components) {
    case 1: input = USERCS_INPUT_GRAY; break;
    case 3: input = USERCS_INPUT_RGB; break;
    case 4: input = USERCS_INPUT_CMYK; break;
    default: return false;
  }
  return UserProfileUsable(ctx->colour, input);
}

// Whether the image may stay JPEG data in front of a DCT step.
bool KeepsJpegData(const ContentContextTD* ctx, const ImgTD* image, int32_t components, int32_t decodeCount,
                   int32_t family) {
  if (image->scaleY < 0.0f && image->scaleX > 0.0f) return false;
  if (UserConversionApplies(ctx, components)) return false;
  if (decodeCount != 0 || components == 4) return false;
  if (family == CS_LAB || family == CS_ICCBASED || family == CS_SEPARATION || family == CS_DEVICEN ||
      family == CS_NCHANNEL)
    return false;
  // Drawn images keep it (a named XObject, or an inline image, which has no
  // object); the mask of another is decoded to be combined with it.
  return image->name[0] != '\0' || image->objectNumber == 0;
}

bool IsLastStep(const FilterListTD& list, size_t i) {
  for (size_t k = i + 1; k < list.entries.size(); ++k)
    if (list.entries[k].kind != FILTER_NONE) return false;
  return true;
}

bool PixelsUnwanted(const ContentContextTD* ctx) { return (ctx->page.pageFlags & PAGEOPT_NO_IMAGE_PIXELS) != 0; }

// The JBIG2 decodings of one chain work on the page's content budget: an
// image drawn again is decoded again (a failed or unheld one is kept
// nowhere), and each drawing would otherwise bring a fresh decoding budget.
// A unit of their work counts as many content bytes as it stands for of the
// output limit, so that a page's content bytes cover one decoding's whole
// budget. A decoding cut short by what was left spends the budget: the page
// ends.
class Jbig2WorkCharge {
 public:
  explicit Jbig2WorkCharge(ContentBudgetTD& budget)
      : budget_(budget), account_(ContentBytesLeft(budget) / jbig2::kLimitBytesPerWork) {}
  ~Jbig2WorkCharge() {
    const int64_t bytes = account_.Spent() * jbig2::kLimitBytesPerWork;
    (void)ChargeContentBytes(budget_, account_.Short() ? ContentBytesLeft(budget_) + 1 : bytes);
  }
  Jbig2WorkCharge(const Jbig2WorkCharge&) = delete;
  Jbig2WorkCharge& operator=(const Jbig2WorkCharge&) = delete;

 private:
  ContentBudgetTD& budget_;
  jbig2::CJbig2WorkAccount account_;
};

}  // namespace

Status ApplyImageFilterChain(ContentContextTD* ctx, OwnedByteBuffer* data, OwnedByteBuffer* work, FilterListTD* list,
                             ImgTD* image, int32_t* dctFlag, int32_t* rasterColorSpace, int32_t components,
                             int32_t decodeCount, int32_t family, int32_t width, int32_t height,
                             int32_t bitsPerComponent, int32_t* unheldLength) {
  if (unheldLength != nullptr) *unheldLength = 0;
  const Jbig2WorkCharge jbig2Work(ctx->doc.contentBudget);
  for (size_t i = 0; (*data)->length > 0 && i < list->entries.size(); ++i) {
    FilterParamsTD& entry = list->entries[i];
    if (entry.kind == FILTER_NONE) continue;
    if (entry.kind == FILTER_DCT) {
      if (dctFlag != nullptr) *dctFlag = 1;
      entry.colors = components;
      if (KeepsJpegData(ctx, image, components, decodeCount, family)) {
        image->dataForm = 2;
        return Status::kOk;
      }
      // Without pixels wanted the header decides, as for JPEG 2000 below.
      if (PixelsUnwanted(ctx)) entry.samplesUnwanted = 1;
    } else if (entry.kind == FILTER_CCITTFAX) {
      entry.columns = width;
      entry.rows = height;
      image->dataForm = 1;
      // Fax rows are the dictionary's, however damaged the data: without
      // pixels wanted they are counted, not decoded.
      if (PixelsUnwanted(ctx) && IsLastStep(*list, i)) entry.samplesUnwanted = 1;
    }
    if (entry.columns <= 1) entry.columns = width;
    if (entry.rows <= 1) entry.rows = height;
    if (entry.bitsPerComponent <= 0) entry.bitsPerComponent = bitsPerComponent;
    if (entry.kind == FILTER_FLATE || entry.kind == FILTER_LZW) {
      // Parameters that disagree with the image: let the data decide the rows.
      if (entry.bitsPerComponent != bitsPerComponent || entry.colors != components) entry.rows = 0;
      if (entry.colors <= 1) entry.colors = 1;
      // The last step's rows are the samples: without pixels wanted only
      // their size and the predictor's failures count, so its arithmetic is
      // left out. An earlier step's output feeds the next decoder whole.
      if (PixelsUnwanted(ctx) && IsLastStep(*list, i)) entry.samplesUnwanted = 1;
    }
    if (entry.kind == FILTER_JPX) {
      if (entry.colors < 1) entry.colors = components;
      entry.jpxIndexed = family == CS_INDEXED ? 1 : 0;
      // Without pixels wanted the headers decide: a tile damaged past them
      // is no longer seen, and such an image is kept where a full decode
      // would drop it.
      if (PixelsUnwanted(ctx)) entry.samplesUnwanted = 1;
    }
    // A JBIG2 page's size is in its page information: without pixels wanted
    // nothing of it is decoded.
    if (entry.kind == FILTER_JBIG2 && PixelsUnwanted(ctx) && IsLastStep(*list, i)) entry.samplesUnwanted = 1;
    const bool sizedByHeaders =
        (entry.kind == FILTER_JBIG2 || entry.kind == FILTER_JPX || entry.kind == FILTER_CCITTFAX) &&
        IsLastStep(*list, i);
    if (unheldLength != nullptr && entry.kind == FILTER_FLATE && entry.samplesUnwanted != 0) {
      // Only the samples' count is wanted: the dictionary gives it, as the
      // headers of the codecs below do, and nothing is inflated. Damage in
      // the data goes unseen; parameters the predictor refuses still drop
      // the image.
      data->Reset();
      work->Reset();
      imagecodec::ImageSizeTD size;
      if (!imagecodec::CheckedImageSize(width, height, components, bitsPerComponent, GetCodecOutputLimit(), &size))
        return Status::kNoMemory;
      int64_t length = 0;
      const int rc = WellFormedPredictedLength(entry, height, size.bytes, &length);
      if (rc != CODEC_OK) return StatusFromCodec(rc);
      if (length > GetCodecOutputLimit()) return Status::kNoMemory;
      *unheldLength = static_cast<int32_t>(length);
      return Status::kOk;
    }
    if (unheldLength != nullptr && sizedByHeaders && entry.samplesUnwanted != 0) {
      // Only the samples' count is wanted: the codec's headers give it.
      int64_t length = 0;
      const Status r = CountFilterOutput(data->get(), &entry, &length);
      data->Reset();
      if (!Ok(r)) {
        work->Reset();
        return r;
      }
      *unheldLength = static_cast<int32_t>(length);  // within the output limit
      return Status::kOk;
    }
    const Status r = ApplyFilter(data->get(), work->get(), &entry, rasterColorSpace);
    if (!Ok(r)) {
      // No caller reads a half-decoded chain.
      data->Reset();
      work->Reset();
      return r;
    }
    SwapByteBuffers(data->get(), work->get());
    (*work)->position = 0;
    (*work)->length = 0;
  }
  return Status::kOk;
}

