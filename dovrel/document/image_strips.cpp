#include "document/image_strips.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "document/doc_context.h"
#include "graphics/image_files.h"
#include "pictorin/pictorin.h"

namespace {

// Every strip arrives as RGB rows, whatever its JPEG's colour space.
Status PictorinStripDecoder(const uint8_t* bytes, int32_t n, ByteBufferTD* rows) {
  if (bytes == nullptr || n <= 0) return Status::kNotApplicable;
  qvgs::RasterRequestTD request;
  request.grayTo = qvgs::RASTER_RGB;
  request.cmykTo = qvgs::RASTER_RGB;
  request.ycckTo = qvgs::RASTER_RGB;
  qvgs::RasterTD raster;
  const int rc = qvgs::DecodeRaster(bytes, static_cast<size_t>(n), request, &raster);
  if (rc == qvgs::RASTER_ERR_MEMORY) return Status::kNoMemory;
  if (rc != qvgs::RASTER_OK) return Status::kNotApplicable;
  return AppendByteBuffer(rows, raster.pixels.data(), static_cast<int32_t>(raster.pixels.size()));
}

// A test seam, set while documents on other threads may decode.
std::atomic<StripRasterDecoderFn> gRasterDecoder{PictorinStripDecoder};

enum class StripForm { Decoded, Bitmap };

constexpr int32_t kDepthByte = 28;  // biBitCount in a BMP header

// A sample count as an int: 0 unless it is a finite value in range.
int32_t SampleCount(float value) {
  if (!(value >= 1.0f && value < 2147483520.0f)) return 0;
  return static_cast<int32_t>(value);
}

float VerticalFactor(const ImgTD& image) { return image.scaleY > 0.001f ? image.scaleY : 1.0f; }

// The next record lies right below the last strip joined, as wide and as thin as a strip.
bool ContinuesDown(float x, float y, float width, const ImgTD& next) {
  const float drawn = std::fabs(next.scaleY * next.sampleHeight);
  return std::fabs(x - next.x) < 0.1f && drawn + 3.0f >= std::fabs(y - next.y) && y > next.y &&
         width == next.sampleWidth && drawn < kMaxStripDrawnHeight;
}

bool HasBytes(const ByteBufferTD& buffer, int32_t n) { return buffer.data != nullptr && buffer.length >= n; }

// The BMP of one encoded strip: decoded rows turned into a bitmap of the
// record's sample size. kOk, kNotApplicable (no rows or no layout fits
// them), kNoMemory, or the decoder's status.
Status DecodedStripBmp(const DocContextTD* ctx, const ImgTD& record, ByteBufferTD* bmp) {
  Status r = gRasterDecoder.load(std::memory_order_acquire)(record.data.data, record.data.length, bmp);
  if (!Ok(r)) return r;
  const int32_t w = SampleCount(record.sampleWidth);
  const int32_t h = SampleCount(record.sampleHeight);
  if (w <= 0 || h <= 0) return Status::kNotApplicable;
  r = EncodeRasterAsBmp(bmp, static_cast<float>(w), static_cast<float>(h), ctx != nullptr ? &ctx->colour : nullptr);
  if (!Ok(r)) return r;
  return HasBytes(*bmp, qvgs::kBmpHeaderBytes + 1) ? Status::kOk : Status::kNotApplicable;
}

// Without pixels wanted a strip's BMP comes from its JPEG header: of the
// layout the decoded rows would give it, with blank rows.
Status BlankStripBmp(const DocContextTD* ctx, const ImgTD& record, ByteBufferTD* bmp) {
  int32_t jw = 0, jh = 0, kind = 0;
  const int rc = qvgs::ReadJpegRasterHeader(record.data.data, static_cast<size_t>(record.data.length), &jw, &jh, &kind);
  if (rc == qvgs::RASTER_ERR_MEMORY) return Status::kNoMemory;
  if (rc != qvgs::RASTER_OK) return Status::kNotApplicable;
  // Every strip decodes as RGB, within the decoder's limit.
  const int64_t length = static_cast<int64_t>(jw) * jh * 3;
  if (length > qvgs::RasterRequestTD{}.outputLimit) return Status::kNoMemory;
  const int32_t w = SampleCount(record.sampleWidth);
  const int32_t h = SampleCount(record.sampleHeight);
  if (w <= 0 || h <= 0 || w >= 1000000000 || h >= 1000000000) return Status::kNotApplicable;
  // The layouts the rows are written in, told by their length as there.
  const int64_t area = static_cast<int64_t>(w) * h;
  static const uint8_t kMono[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  Status r = Status::kNotApplicable;
  if (length == area * 3)
    r = WriteBlankBmpImage(ctx != nullptr ? &ctx->colour : nullptr, w, h, 24, nullptr, 0, int64_t{w} * 3, bmp);
  else if (length == area / 8)
    r = WriteBlankBmpImage(ctx != nullptr ? &ctx->colour : nullptr, w, h, 1, kMono, 8, (w + 7) / 8, bmp);
  // A grey layout (length == area) is no strip the join takes.
  if (!Ok(r)) return r;
  return HasBytes(*bmp, qvgs::kBmpHeaderBytes + 1) ? Status::kOk : Status::kNotApplicable;
}

bool PixelsUnwanted(const DocContextTD* ctx) {
  return ctx != nullptr && (ctx->page.pageFlags & PAGEOPT_NO_IMAGE_PIXELS) != 0;
}

// A strip with a palette deeper than one bit is joined as 24-bit rows.
Status WidenedStrip(const ImgTD& record, ByteBufferTD* bmp) {
  qvgs::BmpHeaderInfoTD h;
  if (!qvgs::ReadBmpHeader(record.data.data, static_cast<size_t>(record.data.length), &h))
    return Status::kNotApplicable;
  if (!Ok(AppendByteBuffer(bmp, record.data.data, record.data.length))) return Status::kNoMemory;
  if (h.bitCount == 1 || h.bitCount == 24) return Status::kOk;
  return ExpandBmpTo24Bit(bmp, h.width, h.height, h.bitCount);
}

// Adds the rows of one record to the join. kOk, or why they cannot be had.
Status AddStripRows(const DocContextTD* ctx, StripForm form, const ImgTD& record, qvgs::BmpStripJoin* join) {
  if (!HasBytes(record.data, 1)) return Status::kNotApplicable;
  OwnedByteBuffer bmp;
  Status r = Status::kOk;
  try {
    r = form == StripForm::Bitmap ? WidenedStrip(record, bmp.get())
        : PixelsUnwanted(ctx)     ? BlankStripBmp(ctx, record, bmp.get())
                                  : DecodedStripBmp(ctx, record, bmp.get());
  } catch (const std::bad_alloc&) {
    r = Status::kNoMemory;
  }
  if (!Ok(r)) return r;
  return join->Add(bmp->data, static_cast<size_t>(bmp->length)) ? Status::kOk : Status::kNotApplicable;
}

Status MergeStrips(const DocContextTD* ctx, StripForm form, ImgTD* dst, std::vector<ImgTD>& images, int32_t index,
                   int32_t* cursor, RecordBytes bytes) {
  if (index < 0 || static_cast<size_t>(index) >= images.size()) return Status::kRead;
  ImgTD& first = images[static_cast<size_t>(index)];
  if (!HasBytes(first.data, 3)) {
    *cursor += 1;
    return Status::kOk;
  }
  if (bytes == RecordBytes::kCopy) {
    dst->data.position = dst->data.length;
    if (!Ok(AppendByteBuffer(&dst->data, first.data.data, first.data.length))) return Status::kNoMemory;
  }
  // Delivered alone: a record met once gives its bytes up rather than
  // having them copied.
  const auto giveFirstBytes = [&] {
    if (bytes != RecordBytes::kHandOver) return;
    HandOverByteBuffer(&first.data, &dst->data);
  };
  CopyImageToItem(dst, first);
  if (form == StripForm::Decoded) dst->dataForm = IMAGE_JPEG;
  if (first.sampleWidth > kMaxStripSamples && first.sampleHeight > kMaxStripSamples) {
    giveFirstBytes();
    *cursor += 1;
    return Status::kOk;
  }

  if (form == StripForm::Decoded) {
    // Only a JPEG that another strip continues is decoded; a lone one is
    // handed on as it is.
    const size_t after = static_cast<size_t>(index) + 1;
    if (after >= images.size() || images[after].dataForm != IMAGE_JPEG ||
        !ContinuesDown(first.x, first.y, first.sampleWidth, images[after])) {
      giveFirstBytes();
      *cursor += 1;
      return Status::kOk;
    }
  }

  qvgs::BmpStripJoin join;
  uint8_t depth = 0;
  if (form == StripForm::Bitmap) {
    if (first.data.length <= qvgs::kBmpHeaderBytes) {
      giveFirstBytes();
      *cursor += 1;
      return Status::kOk;
    }
    depth = first.data.data[kDepthByte];
  }
  const Status firstRows = AddStripRows(ctx, form, first, &join);
  *cursor += 1;
  if (!Ok(firstRows)) {
    giveFirstBytes();  // delivered alone, as it is
    return firstRows;
  }

  float x = first.x;
  float y = first.y;
  float width = first.sampleWidth;
  double heightSum = first.sampleHeight;
  double drawnSum = static_cast<double>(first.sampleHeight) * VerticalFactor(first);
  int32_t joined = 0;
  bool write = false;
  for (size_t n = static_cast<size_t>(index) + 1; n < images.size(); ++n) {
    const ImgTD& next = images[n];
    if (!ContinuesDown(x, y, width, next)) break;
    if (form == StripForm::Bitmap) {
      if (next.dataForm != IMAGE_BITMAP || !HasBytes(next.data, kDepthByte + 1) ||
          next.data.data[kDepthByte] != depth)
        break;
      if (next.data.length <= qvgs::kBmpHeaderBytes) {
        // A strip without pixels ends the picture.
        *cursor += 1;
        write = true;
        break;
      }
    } else if (next.dataForm != IMAGE_JPEG) {
      break;
    }
    // A strip whose rows cannot be had is left for the next call.
    if (!Ok(AddStripRows(ctx, form, next, &join))) break;
    x = next.x;
    y = next.y;
    width = next.sampleWidth;
    heightSum += next.sampleHeight;
    drawnSum += static_cast<double>(next.sampleHeight) * VerticalFactor(next);
    *cursor += 1;
    ++joined;
  }
  if (joined == 0 && !write) {
    giveFirstBytes();
    return Status::kOk;
  }

  std::vector<uint8_t> bmp;
  bool written = false;
  try {
    written = join.Write(&bmp);
  } catch (const std::bad_alloc&) {
    written = false;
  }
  if (!written) {
    giveFirstBytes();
    return Status::kNoMemory;
  }
  dst->data.length = 0;
  dst->data.position = 0;
  if (!Ok(AppendByteBuffer(&dst->data, bmp.data(), static_cast<int32_t>(bmp.size())))) {
    return Status::kNoMemory;
  }
  CopyImageToItem(dst, first);
  dst->y = std::fmin(first.y, y);
  if (heightSum > 0.0) dst->scaleY = static_cast<float>(drawnSum / heightSum);
  dst->sampleWidth = static_cast<float>(join.width());
  dst->sampleHeight = static_cast<float>(join.height());
  dst->dataForm = IMAGE_BITMAP;
  return Status::kOk;
}

}  // namespace

void SetStripRasterDecoder(StripRasterDecoderFn decoder) {
  gRasterDecoder.store(decoder != nullptr ? decoder : PictorinStripDecoder, std::memory_order_release);
}

void CopyImageToItem(ImgTD* dst, const ImgTD& src) {
  dst->id = src.id;
  dst->x = src.x;
  dst->y = src.y;
  dst->sampleWidth = src.sampleWidth;
  dst->sampleHeight = src.sampleHeight;
  dst->words[0] = src.words[0];
  dst->words[1] = src.words[1];
  dst->scaleX = src.scaleX;
  dst->scaleY = src.scaleY;
  dst->dataForm = src.dataForm;
  dst->matrix = src.matrix;
  const size_t n = strnlen(src.name, sizeof(src.name) - 1);
  std::memcpy(dst->name, src.name, n);
  dst->name[n] = '\0';
}

Status MergeImageStripsDecoded(DocContextTD* ctx, ImgTD* dst, std::vector<ImgTD>& images, int32_t index,
                               int32_t* cursor, RecordBytes bytes) {
  return MergeStrips(ctx, StripForm::Decoded, dst, images, index, cursor, bytes);
}

Status MergeImageStripsBitmap(ImgTD* dst, std::vector<ImgTD>& images, int32_t index, int32_t* cursor,
                              RecordBytes bytes) {
  return MergeStrips(nullptr, StripForm::Bitmap, dst, images, index, cursor, bytes);
}
