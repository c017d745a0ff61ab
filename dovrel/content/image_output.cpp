#include "content/image_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include <dovrel/pdf_result.h>

#include "content/state_operators.h"
#include "state/graphics_state.h"
#include "decode/codec_buffer.h"
#include "content/content_context.h"
#include "graphics/colour_conversion.h"
#include "graphics/colour_types.h"
#include "graphics/icc_colour.h"
#include "graphics/image_files.h"
#include "content/image_record.h"
#include "graphics/tint_samples.h"
#include "imagecodec/blank_jpeg.h"
#include "imagecodec/image_size.h"
#include "imagecodec/png_encoder.h"
#include "object/filter_reader.h"
#include "pictorin/raster_decode.h"

ImageWorkTD::~ImageWorkTD() {
  ReleaseFilterList(&filters);
}

void DefaultImagePalette(int32_t bits, int32_t family, std::vector<uint8_t>* palette) {
  palette->clear();
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return;
  const int32_t entries = 1 << bits;
  const bool inkLike = family == CS_SEPARATION || family == CS_DEVICEN || family == CS_NCHANNEL;
  const bool reversed = inkLike && (bits == 1 || bits == 8);
  for (int32_t i = 0; i < entries; ++i) {
    const int32_t step = 255 / (entries - 1);
    const uint8_t v = static_cast<uint8_t>(reversed ? 255 - i * step : i * step);
    palette->insert(palette->end(), {v, v, v, 0});
  }
}

namespace {

bool PixelsUnwanted(const ContentContextTD* ctx) { return (ctx->page.pageFlags & PAGEOPT_NO_IMAGE_PIXELS) != 0; }

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); }

bool DecodeInverted(const ImageWorkTD& w) {
  return w.decodeCount == 2 && std::fabs(w.decode[0]) > 0.99f && std::fabs(w.decode[1]) < 0.001f;
}

void InvertBytes(ByteBufferTD* b) {
  for (int32_t i = 0; i < b->length; ++i) b->data[i] = static_cast<uint8_t>(255 - b->data[i]);
}

// The image's space is the document's own entry, so a transform it opens
// stays there for the next image.
ColorSpaceTD* WorkingSpace(ContentContextTD* ctx, const ImageWorkTD& w) {
  if (w.colorSpaceIndex < 0 || static_cast<size_t>(w.colorSpaceIndex) >= ctx->colour.colorSpaces.size()) return nullptr;
  return &ctx->colour.colorSpaces[static_cast<size_t>(w.colorSpaceIndex)];
}

void LabSampleToRgb(uint8_t* p) {
  const double l = p[0] * 0.39215687, a = p[1] - 128.0, b = p[2] - 128.0;
  const double fy = (l + 16.0) * 0.00862069;
  const double x = std::pow(fy + a * 0.002, 3) * 0.95047, y = fy * fy * fy, z = std::pow(fy - b * 0.005, 3) * 1.0883;
  float r, g, bl;
  XyzToSrgb(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), true, &r, &g, &bl);
  p[0] = ToByte(r);
  p[1] = ToByte(g);
  p[2] = ToByte(bl);
}

// The tint transform's place in the document's function list; -1 when it is
// not there (the samples then stay as they are).
int32_t TintFunctionIndex(const ContentContextTD* ctx, const ColorSpaceTD& space) {
  ObjRefTD tint{};
  if (space.separation) tint = space.separation->info.tintTransform;
  else if (space.deviceN && !space.deviceN->colorants.empty()) tint = space.deviceN->colorants.front().tintTransform;
  if (tint.objectNumber <= 0) return -1;
  // Functions written in place share their object's number: both key words
  // name one, the number alone the first of them.
  const auto& functions = ctx->colour.functions;
  for (size_t i = 0; i < functions.size(); ++i)
    if (functions[i].objectNumber == tint.objectNumber && functions[i].keyWord == tint.generation)
      return static_cast<int32_t>(i);
  for (size_t i = 0; i < functions.size(); ++i)
    if (functions[i].objectNumber == tint.objectNumber) return static_cast<int32_t>(i);
  return -1;
}

bool TintFamily(int32_t family) { return family == CS_SEPARATION || family == CS_DEVICEN || family == CS_NCHANNEL; }

// Separation and DeviceN samples through the tint transform, once per
// distinct pixel. *comps becomes what the conversion gives.
Status ConvertTintImage(ContentContextTD* ctx, ImageWorkTD* w, const ColorSpaceTD& space, int32_t* comps) {
  TintSamplesTD shape;
  imagecodec::ImageSizeTD size;
  if (!ImageSize(*w, *comps, 8, &size)) return Status::kNoMemory;
  shape.pixels = size.pixels;
  shape.bytesPerPixel = *comps;
  shape.invertTints = w->decodeCount >= 2 && w->decode[0] > w->decode[1] + 0.001f;
  shape.invertOnFailure = w->decode[0] < 0.01f;
  const int32_t fn = TintFunctionIndex(ctx, space);
  const bool separation = w->family == CS_SEPARATION;
  return ConvertTintSamples(w->samples.get(), shape,
                            [&](std::vector<float>* values) {
                              return Ok(separation ? ConvertSeparationSample(ctx->colour, space, values, fn)
                                                   : ConvertDeviceNSample(ctx->colour, space, values, fn));
                            },
                            comps);
}

// Colours prepared, then the samples encoded as JPEG at quality 80.
IMAGE_OUTCOME JpegRoute(ContentContextTD* ctx, ImgTD* rec, ImageWorkTD* w, int32_t comps) {
  imagecodec::ImageSizeTD size;
  if (!ImageSize(*w, comps, 8, &size)) return IMAGE_OUTCOME_DROP;
  const int64_t pixels = size.pixels;
  if (w->SampleBytes() < size.bytes) return IMAGE_OUTCOME_DROP;  // rows the data does not hold
  ColorSpaceTD* space = WorkingSpace(ctx, *w);
  if (TintFamily(w->family) && w->family != CS_SEPARATION && (space == nullptr || !space->deviceN)) {
    return IMAGE_OUTCOME_DROP;  // colorants unknown: the pixel size itself is
  } else if (PixelsUnwanted(ctx)) {
    // Its size and kind are all that is looked at: no colour is converted
    // and nothing encoded (Lab comes out as RGB).
    std::vector<uint8_t> blank;
    if (!imagecodec::WriteBlankJpeg(static_cast<uint32_t>(w->width), static_cast<uint32_t>(w->height),
                                    w->family == CS_LAB ? 3 : comps, &blank) ||
        blank.size() > static_cast<size_t>(INT32_MAX))
      return IMAGE_OUTCOME_DROP;
    OwnedByteBuffer jpeg;
    if (!Ok(AppendByteBuffer(jpeg.get(), blank.data(), static_cast<int32_t>(blank.size())))) return IMAGE_OUTCOME_DROP;
    ReplaceImageData(rec, &jpeg);
    rec->dataForm = IMAGE_JPEG;
    return IMAGE_OUTCOME_KEEP;
  } else if (TintFamily(w->family) && space != nullptr) {
    if (!Ok(ConvertTintImage(ctx, w, *space, &comps))) return IMAGE_OUTCOME_DROP;
  } else if (w->family == CS_LAB && comps == 3) {
    for (int64_t i = 0; i < pixels; ++i) LabSampleToRgb(w->samples->data + 3 * i);
  } else if (w->family == CS_ICCBASED && w->dctSeen && (comps == 3 || comps == 1) && space != nullptr &&
             IccSampleGroup(space) == comps) {
    // Decoded JPEG samples through the image's own profile (left as they are
    // when it cannot be used, or takes pixels of another size than the
    // JPEG's); grey ones come out as RGB.
    w->samples->length = static_cast<int32_t>(pixels * comps);
    const Status transformed = TransformIccSamples(space, w->samples.get(), 1);
    if (transformed == Status::kNoMemory) return IMAGE_OUTCOME_DROP;
    if (Ok(transformed)) comps = 3;
  } else if (comps == 4 && !w->dctSeen) {
    // Plain CMYK goes out in the inverted convention of Adobe JPEGs.
    for (int64_t i = 0; i < pixels; ++i)
      for (int k = 0; k < 4; ++k)
        if (w->decodeCount < 8 || w->decode[2 * k] < 0.01f)
          w->samples->data[4 * i + k] = static_cast<uint8_t>(255 - w->samples->data[4 * i + k]);
  } else if (comps != 4 && w->decodeCount != 8) {
    const bool inkLike = TintFamily(w->family);
    if (w->decodeCount > 0 && ((w->decode[0] > 0.99f && !inkLike) || (w->decode[0] < 0.01f && inkLike)))
      InvertBytes(w->samples.get());
  }
  // The conversion above may have changed the pixel's size.
  if (!ImageSize(*w, comps, 8, &size) || w->samples->length < size.bytes) return IMAGE_OUTCOME_DROP;
  w->samples->length = static_cast<int32_t>(size.bytes);
  if (!Ok(ConvertWithUserProfile(&ctx->colour, rec, w->samples.get(), &comps, w->width, w->height)))
    return IMAGE_OUTCOME_DROP;
  FilterParamsTD p;
  p.kind = FILTER_DCT;
  p.columns = w->width;
  p.rows = w->height;
  p.blackIs1 = 80;
  p.colors = comps;
  OwnedByteBuffer jpeg;
  if (!Ok(ApplySingleFilter(w->samples.get(), jpeg.get(), &p)) || jpeg->length <= 0) return IMAGE_OUTCOME_DROP;
  ReplaceImageData(rec, &jpeg);
  rec->dataForm = IMAGE_JPEG;
  return IMAGE_OUTCOME_KEEP;
}

// Packed samples of `bits` to one byte each (values scaled to 0..255 when
// scale is set), rows of `perRow` samples.
bool UnpackSamples(const ByteBufferTD& in, int32_t bits, int64_t perRow, int32_t rows, bool scale, ByteBufferTD* out) {
  const int64_t rowBytes = (perRow * bits + 7) / 8;
  const int64_t size = perRow * rows;
  if (!Ok(ZeroByteBuffer(out, static_cast<int32_t>(size + 1)))) return false;
  out->position = 0;
  const int32_t maxv = (1 << bits) - 1;
  for (int64_t r = 0; r < rows; ++r) {
    if ((r + 1) * rowBytes > in.length) break;
    const uint8_t* src = in.data + r * rowBytes;
    for (int64_t i = 0; i < perRow; ++i) {
      const int64_t bit = i * bits;
      const int v = (src[bit / 8] >> (8 - bits - bit % 8)) & maxv;
      out->data[r * perRow + i] = static_cast<uint8_t>(scale ? v * 255 / maxv : v);
    }
  }
  out->length = static_cast<int32_t>(size);
  return true;
}

// PNGs of a page whose pixels nobody will look at are compressed quickly:
// only their layout matters there.
int32_t PngLevel(const ContentContextTD* ctx) { return (ctx->page.pageFlags & PAGEOPT_NO_IMAGE_PIXELS) != 0 ? 1 : 9; }

PngSizeTD DrawnSize(const ContentContextTD* ctx, const ImgTD& rec, int32_t w, int32_t h) {
  return PngSizeTD{w, h, std::fabs(w * rec.scaleX), std::fabs(h * rec.scaleY), PngLevel(ctx)};
}

// The colours of a keyed PNG as the caller's RGB profile makes them.
void ThroughUserRgb(const ContentContextTD* ctx, uint8_t* rgb, size_t count, size_t step) {
  const icc::Transform* t = UserSampleTransform(&ctx->colour, USERCS_INPUT_RGB);
  if (t == nullptr) return;
  for (size_t i = 0; i + 3 <= count; i += step) {
    const uint8_t in[3] = {rgb[i], rgb[i + 1], rgb[i + 2]};
    RunSampleTransform(*t, in, rgb + i);
  }
}

// rows: the pixels as the BMP holds them (already through the caller's
// profile); the palette and keys are made to match.
IMAGE_OUTCOME WriteKeyedPng(const ContentContextTD* ctx, ImgTD* rec, ImageWorkTD* w, const uint8_t* rows, int64_t rowsLength,
                  int32_t depth, std::vector<uint8_t> palette) {
  OwnedByteBuffer png;
  Status rc = Status::kOk;
  if (PixelsUnwanted(ctx)) {
    // The same layout, blank: no palette or key goes through a profile.
    rc = WriteBlankPng(DrawnSize(ctx, *rec, w->width, w->height), depth <= 8 ? depth : 8,
                       depth <= 8 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB_ALPHA, png.get());
    if (depth <= 8) rec->family = CS_INDEXED;
  } else if (depth <= 8) {
    std::vector<int32_t> keys;
    for (int32_t v : w->maskArray) keys.push_back(v & 0xFF);
    if (const icc::Transform* t = UserSampleTransform(&ctx->colour, USERCS_INPUT_RGB)) {
      for (size_t i = 0; i + 4 <= palette.size(); i += 4) {
        const uint8_t in[3] = {palette[i + 2], palette[i + 1], palette[i]};
        uint8_t out[3];
        RunSampleTransform(*t, in, out);
        palette[i] = out[2];
        palette[i + 1] = out[1];
        palette[i + 2] = out[0];
      }
    }
    rc = WriteIndexedKeyedPng(rows, rowsLength, palette.data(), static_cast<int32_t>(palette.size()), depth,
                              DrawnSize(ctx, *rec, w->width, w->height), keys, png.get());
    rec->family = CS_INDEXED;
  } else {
    std::vector<uint8_t> records;
    for (size_t j = 0; j + 5 < w->maskArray.size(); j += 6)
      for (size_t k : {0, 2, 4, 1, 3, 5}) records.push_back(static_cast<uint8_t>(w->maskArray[j + k] & 0xFF));
    ThroughUserRgb(ctx, records.data(), records.size(), 3);
    rc = WriteColorKeyedPng(rows, rowsLength, DrawnSize(ctx, *rec, w->width, w->height), records, png.get());
  }
  if (Ok(rc) && png->length > 0) {
    ReplaceImageData(rec, &png);
    rec->dataForm = IMAGE_PNG;
  }
  return IMAGE_OUTCOME_KEEP;
}

// Unpacked CMYK bytes (four a pixel, top-down) as RGB triples.
bool CmykBytesToRgb(const ByteBufferTD& in, int64_t pixels, ByteBufferTD* out) {
  if (pixels * 3 + 1 > GetCodecOutputLimit() || !Ok(ZeroByteBuffer(out, static_cast<int32_t>(pixels * 3 + 1))))
    return false;
  out->position = 0;
  for (int64_t i = 0; i < pixels && 4 * i + 3 < in.length; ++i) {
    const uint8_t* p = in.data + 4 * i;
    const double k = p[3] / 255.0;
    for (int c = 0; c < 3; ++c)
      out->data[3 * i + c] = static_cast<uint8_t>(255.0 * (1.0 - std::min(1.0, p[c] / 255.0 * (1.0 - k) + k)));
  }
  out->length = static_cast<int32_t>(pixels * 3);
  return true;
}

// CMYK samples that stay a bitmap become 24-bit rows by the CMYK formula.
bool CmykRowsToBgr(const ImgTD* rec, const ImageWorkTD* w, ByteBufferTD* rows) {
  const int32_t bits = w->bitsPerComponent;
  const int64_t rowBytes = static_cast<int64_t>(w->width) * 2;
  if (bits == 4 && w->decodeCount == 0) {
    // Rows the data lacks are blank (no ink), not a reason to read it otherwise.
    const int64_t full = rowBytes * w->height;
    if (rows->length < full) {
      OwnedByteBuffer padded;
      if (!Ok(ZeroByteBuffer(padded.get(), static_cast<int32_t>(full)))) return false;
      padded->position = 0;
      if (rows->data != nullptr && rows->length > 0)
        std::memcpy(padded->data, rows->data, static_cast<size_t>(rows->length));
      std::swap(*rows, *padded.get());
    }
    int32_t depth = 4;
    return Ok(ConvertNibbleRowsToRgb(rows, w->width, w->height, &depth, 4, rec)) && depth == 24;
  }
  const int64_t pixels = static_cast<int64_t>(w->width) * w->height;
  OwnedByteBuffer bytes;
  OwnedByteBuffer rgb;
  if (!UnpackSamples(*rows, bits, static_cast<int64_t>(w->width) * 4, w->height, true, bytes.get())) return false;
  if (w->decodeCount == 8) {
    for (int64_t i = 0; i + 3 < bytes->length; i += 4)
      for (int k = 0; k < 4; ++k)
        if (w->decode[2 * k] > w->decode[2 * k + 1])
          bytes->data[i + k] = static_cast<uint8_t>(255 - bytes->data[i + k]);
  }
  if (!CmykBytesToRgb(*bytes.get(), pixels, rgb.get())) return false;
  std::swap(*rows, *rgb.get());
  return Ok(FlipRgbRows(rows, w->width, w->height, rec));
}

// The depth and unpadded row bytes of the bitmap the route below makes of
// the samples, and the same refusals, without making it.
bool BlankBitmapLayout(const ImageWorkTD* w, int32_t comps, int32_t* depth, int64_t* rowBytes) {
  const int32_t bits = w->bitsPerComponent;
  const int64_t width = w->width;
  if (comps == 3) {
    *depth = 24;
    *rowBytes = width * 3;
  } else if (comps == 1) {
    *depth = bits == 2 ? 8 : bits;
    *rowBytes = bits == 8 || bits == 2 ? width : bits == 4 ? (width + 1) / 2 : (width + 7) / 8;
  } else if (comps == 4) {
    if (bits == 4 && w->decodeCount == 0) {
      // As the nibble conversion reads them: short data is padded to whole
      // rows, and rows longer than two bytes a pixel are not CMYK.
      const int64_t length = std::max<int64_t>(w->SampleBytes(), width * 2 * w->height);
      const int64_t given = length / w->height;
      const int64_t srcRow = given > (width + 1) / 2 ? given : (width + 1) / 2;
      if (srcRow != 2 * width) return false;
    } else if (imagecodec::ImageSizeTD rgb; !ImageSize(*w, 3, 8, &rgb) || rgb.bytes + 1 > GetCodecOutputLimit()) {
      return false;
    }
    *depth = 24;
    *rowBytes = width * 3;
  } else {
    return false;
  }
  return true;
}

// The samples as bottom-up padded rows of *depth bits a pixel.
bool BitmapRows(ImgTD* rec, ImageWorkTD* w, int32_t comps, ByteBufferTD* rows, int32_t* depth) {
  const int32_t bits = w->bitsPerComponent;
  if (comps == 3) {
    if (bits != 8) {
      OwnedByteBuffer wide;
      if (!UnpackSamples(*rows, bits, static_cast<int64_t>(w->width) * 3, w->height, true, wide.get())) return false;
      std::swap(*rows, *wide.get());
    }
    if (w->family == CS_LAB)
      for (int64_t i = 0; i + 2 < rows->length; i += 3) LabSampleToRgb(rows->data + i);
    if (DecodeInverted(*w)) InvertBytes(rows);
    if (!Ok(FlipRgbRows(rows, w->width, w->height, rec))) return false;
    *depth = 24;
  } else if (comps == 1) {
    if (bits == 8) {
      if (!Ok(FlipGrayRows(rows, w->width, w->height, rec))) return false;
      *depth = 8;
    } else if (bits == 4) {
      if (!Ok(FlipGrayRows(rows, (w->width + 1) / 2, w->height, rec))) return false;
      *depth = 4;
    } else if (bits == 2) {
      OwnedByteBuffer wide;
      if (!UnpackSamples(*rows, 2, w->width, w->height, false, wide.get())) return false;
      std::swap(*rows, *wide.get());
      if (!Ok(FlipGrayRows(rows, w->width, w->height, rec))) return false;
      *depth = 8;
    } else {
      if (!Ok(FlipBitmapRows(rows, w->width, w->height, rec))) return false;
      *depth = 1;
    }
  } else if (comps == 4) {
    if (!CmykRowsToBgr(rec, w, rows)) return false;
    *depth = 24;
  } else {
    return false;  // other component counts have no bitmap form
  }
  return true;
}

IMAGE_OUTCOME BitmapRoute(ContentContextTD* ctx, ImgTD* rec, ImageWorkTD* w, int32_t comps, bool maskOfAnother) {
  const int32_t bits = w->bitsPerComponent;
  // Without pixels wanted only the bitmap's layout is made; its rows stay blank.
  const bool blank = PixelsUnwanted(ctx);
  OwnedByteBuffer rows;
  int32_t depth = 0;
  int64_t blankRowBytes = 0;
  if (blank) {
    if (!BlankBitmapLayout(w, comps, &depth, &blankRowBytes)) return IMAGE_OUTCOME_DROP;
    // Freed first, the samples' memory can hold the file.
    w->samples = OwnedByteBuffer();
  } else {
    std::swap(*rows.get(), *w->samples.get());
    if (!BitmapRows(rec, w, comps, rows.get(), &depth)) return IMAGE_OUTCOME_DROP;
  }

  std::vector<uint8_t> palette;
  if (depth < 24) {
    const ColorSpaceTD* space = WorkingSpace(ctx, *w);
    const bool indexed = space != nullptr && space->indexed && space->indexed->info.lookup.data != nullptr &&
                         space->indexed->info.lookup.length > 0 && w->family == CS_INDEXED;
    if (indexed) {
      const ByteBufferTD& lookup = space->indexed->info.lookup;
      palette.assign(lookup.data, lookup.data + std::min(lookup.length, 1024));
      palette.resize(static_cast<size_t>(4) << std::min(bits, 8), 0);  // missing entries black
    } else if (w->family == CS_INDEXED && space == nullptr && !w->ownPalette.empty()) {
      palette.assign(w->ownPalette.begin(), w->ownPalette.begin() + std::min<size_t>(w->ownPalette.size(), 1024));
      palette.resize(static_cast<size_t>(4) << std::min(bits, 8), 0);
    } else if (w->family == CS_INDEXED) {
      if (bits != 1) return IMAGE_OUTCOME_DROP;  // an empty table
      DefaultImagePalette(1, CS_DEVICEGRAY, &palette);
    } else {
      DefaultImagePalette(bits, w->family, &palette);
    }
    const bool inverted = DecodeInverted(*w);
    const bool jbig2 = !w->filters.entries.empty() && w->filters.entries.front().kind == FILTER_JBIG2;
    // JBIG2 pixels are 1 for black: a 1-bit JBIG2 image takes the reversed palette too.
    if ((inverted && !w->blackIs1) || (w->blackIs1 && w->decodeCount == 0) || rec->maskFlag != 0 ||
        (depth == 1 && jbig2)) {
      int32_t flag = w->blackIs1 ? 1 : 0;
      w->pngEligible = true;
      if (inverted && maskOfAnother && !w->blackIs1) {
        if (!blank) InvertBytes(rows.get());
      } else {
        OwnedByteBuffer pal;
        if (!Ok(AppendByteBuffer(pal.get(), palette.data(), static_cast<int32_t>(palette.size()))))
          return IMAGE_OUTCOME_DROP;
        ReversePaletteForDecode(*rec, bits == 2 ? 2 : depth, jbig2, pal.get(), &flag);
        palette.assign(pal->data, pal->data + pal->length);
      }
    }
  }
  const uint8_t* table = palette.empty() ? nullptr : palette.data();
  const int32_t tableBytes = static_cast<int32_t>(palette.size());
  OwnedByteBuffer file;
  if (blank) {
    // Rows come last, once the image is kept as a bitmap: a mask combined
    // with it replaces the file.
    if (!Ok(WriteBlankBmpLayout(&ctx->colour, w->width, w->height, depth, table, tableBytes, blankRowBytes,
                                file.get())))
      return IMAGE_OUTCOME_DROP;
  } else if (!Ok(WriteBmpImage(&ctx->colour, w->width, w->height, depth, table, tableBytes, rows->data,
                               rows->length, file.get()))) {
    return IMAGE_OUTCOME_DROP;
  }
  ReplaceImageData(rec, &file);
  rec->dataForm = IMAGE_BITMAP;
  if (!w->maskArray.empty() && !maskOfAnother) {
    const int32_t at = static_cast<int32_t>(GetUInt32LE(rec->data.data + 10));  // our own header
    return WriteKeyedPng(ctx, rec, w, rec->data.data + at, rec->data.length - at, depth, palette);
  }
  return IMAGE_OUTCOME_KEEP;
}

// Rows of a raster (top-down, unpadded) as bottom-up padded rows.
bool BottomUp(const qvgs::RasterTD& r, std::vector<uint8_t>* out) {
  const int64_t row = static_cast<int64_t>(r.width) * r.components;
  const int64_t padded = PaddedRow(row);
  try {
    out->assign(static_cast<size_t>(padded * r.height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int64_t y = 0; y < r.height; ++y)
    std::memcpy(out->data() + (r.height - 1 - y) * padded, r.pixels.data() + y * row, static_cast<size_t>(row));
  return true;
}

// The pixel size of an image's bytes from their header: our own BMP, or JPEG.
bool HeaderSize(const ImgTD& image, int32_t* width, int32_t* height) {
  const ByteBufferTD& d = image.data;
  if (d.data == nullptr || d.length <= 0) return false;
  if (image.dataForm == IMAGE_JPEG) {
    int32_t kind = 0;
    return qvgs::ReadJpegRasterHeader(d.data, static_cast<size_t>(d.length), width, height, &kind) ==
               qvgs::RASTER_OK &&
           *width > 0 && *height > 0;
  }
  if (d.length < 54 || d.data[0] != 'B' || d.data[1] != 'M') return false;
  *width = static_cast<int32_t>(GetUInt32LE(d.data + 18));
  const int32_t rows = static_cast<int32_t>(GetUInt32LE(d.data + 22));
  *height = rows == INT32_MIN ? 0 : std::abs(rows);
  return *width > 0 && *height > 0;
}

// Without pixels wanted the combined image is a blank PNG of the base's
// size: the headers decide, as they do for the images themselves.
IMAGE_OUTCOME CombineSizesOnly(ContentContextTD* ctx, const ImgTD& mask) {
  ImgTD& base = ctx->page.images.back();
  int32_t width = 0, height = 0, maskWidth = 0, maskHeight = 0;
  if (!HeaderSize(base, &width, &height) || !HeaderSize(mask, &maskWidth, &maskHeight)) return IMAGE_OUTCOME_DROP;
  // The decoded base, three bytes a pixel, within the decoder's limit.
  if (static_cast<int64_t>(width) * height * 3 > GetCodecOutputLimit()) return IMAGE_OUTCOME_DROP;
  OwnedByteBuffer png;
  const PngSizeTD size{width, height, std::fabs(base.sampleWidth * base.scaleX),
                       std::fabs(base.sampleHeight * base.scaleY), PngLevel(ctx)};
  if (!Ok(WriteBlankPng(size, 8, PNG_COLOR_TYPE_RGB_ALPHA, png.get())) || png->length <= 0) return IMAGE_OUTCOME_DROP;
  ReplaceImageData(&base, &png);
  base.dataForm = IMAGE_PNG;
  return IMAGE_OUTCOME_COMBINED;
}

// The newest image of the page combined with this mask: a PNG with alpha.
IMAGE_OUTCOME CombineWithNewest(ContentContextTD* ctx, const ImgTD& mask, bool stencil) {
  if (PixelsUnwanted(ctx)) return CombineSizesOnly(ctx, mask);
  ImgTD& base = ctx->page.images.back();
  qvgs::RasterRequestTD toRgb;
  toRgb.grayTo = toRgb.cmykTo = toRgb.ycckTo = qvgs::RASTER_RGB;
  toRgb.outputLimit = GetCodecOutputLimit();
  qvgs::RasterTD pixels;
  if (qvgs::DecodeRaster(base.data.data, static_cast<size_t>(base.data.length), toRgb, &pixels) != qvgs::RASTER_OK)
    return IMAGE_OUTCOME_DROP;
  // A mask of another size is resampled to the base's.
  qvgs::RasterRequestTD toGrey;
  toGrey.rgbTo = toGrey.ycbcrTo = toGrey.cmykTo = toGrey.ycckTo = qvgs::RASTER_GRAY;
  toGrey.targetWidth = pixels.width;
  toGrey.targetHeight = pixels.height;
  toGrey.outputLimit = GetCodecOutputLimit();
  qvgs::RasterTD alpha;
  if (qvgs::DecodeRaster(mask.data.data, static_cast<size_t>(mask.data.length), toGrey, &alpha) != qvgs::RASTER_OK ||
      alpha.width != pixels.width || alpha.height != pixels.height)
    return IMAGE_OUTCOME_DROP;
  if (stencil)  // painted where the mask sample is 0 (black)
    for (uint8_t& v : alpha.pixels) v = static_cast<uint8_t>(v >= 128 ? 0 : 255);
  std::vector<uint8_t> baseRows, maskRows;
  if (!BottomUp(pixels, &baseRows) || !BottomUp(alpha, &maskRows)) return IMAGE_OUTCOME_DROP;
  OwnedByteBuffer png;
  const PngSizeTD size{pixels.width, pixels.height, std::fabs(base.sampleWidth * base.scaleX),
                       std::fabs(base.sampleHeight * base.scaleY), PngLevel(ctx)};
  if (!Ok(WriteSoftMaskedPng(baseRows.data(), static_cast<int64_t>(baseRows.size()), maskRows.data(),
                             static_cast<int64_t>(maskRows.size()), size, 1, png.get())) ||
      png->length <= 0)
    return IMAGE_OUTCOME_DROP;
  ReplaceImageData(&base, &png);
  base.dataForm = IMAGE_PNG;
  return IMAGE_OUTCOME_COMBINED;
}

// A stencil mask's file of blank rows, without its samples.
IMAGE_OUTCOME BlankMask(ContentContextTD* ctx, ImgTD* rec, ImageWorkTD* w, bool maskOfAnother) {
  OwnedByteBuffer file;
  if (maskOfAnother) {
    static const uint8_t kPalette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    if (!Ok(WriteBlankBmpLayout(&ctx->colour, w->width, w->height, 1, kPalette, 8, (w->width + 7) / 8, file.get())))
      return IMAGE_OUTCOME_DROP;
    rec->dataForm = IMAGE_BITMAP;
  } else {
    if (!Ok(WriteBlankPng(DrawnSize(ctx, *rec, w->width, w->height), 1, PNG_COLOR_TYPE_PALETTE, file.get())) ||
        file->length <= 0)
      return IMAGE_OUTCOME_DROP;
    rec->dataForm = IMAGE_MASK_PNG;
  }
  ReplaceImageData(rec, &file);
  return IMAGE_OUTCOME_KEEP;
}

IMAGE_OUTCOME MaskRoute(ContentContextTD* ctx, ImgTD* rec, ImageWorkTD* w, bool maskOfAnother) {
  w->bitsPerComponent = 1;
  if (PixelsUnwanted(ctx)) return BlankMask(ctx, rec, w, maskOfAnother);
  OwnedByteBuffer rows;
  std::swap(*rows.get(), *w->samples.get());
  if (!Ok(FlipBitmapRows(rows.get(), w->width, w->height, rec))) return IMAGE_OUTCOME_DROP;
  const int32_t blackIs1 = DecodeInverted(*w) != w->blackIs1 ? 1 : 0;
  if (maskOfAnother) {
    // A stencil for the image before it: a 1-bit BMP whose white is masked.
    uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    if (blackIs1) std::swap_ranges(palette, palette + 4, palette + 4);
    OwnedByteBuffer file;
    if (!Ok(WriteBmpImage(w->width, w->height, 1, palette, 8, rows->data, rows->length, file.get())))
      return IMAGE_OUTCOME_DROP;
    ReplaceImageData(rec, &file);
    rec->dataForm = IMAGE_BITMAP;
    return IMAGE_OUTCOME_KEEP;
  }
  const ColorValueTD& fill = CurrentGraphicsState(ctx)->fillColor;
  // The fill colour went through the caller's profiles when it was set.
  OwnedByteBuffer png;
  if (!Ok(WriteMaskPng(rows->data, rows->length, DrawnSize(ctx, *rec, w->width, w->height), ToByte(fill.red),
                       ToByte(fill.green), ToByte(fill.blue), blackIs1, png.get())) ||
      png->length <= 0)
    return IMAGE_OUTCOME_DROP;
  ReplaceImageData(rec, &png);
  rec->dataForm = IMAGE_MASK_PNG;
  return IMAGE_OUTCOME_KEEP;
}

// DeviceN and NChannel samples of 1, 2 or 4 bits go through the tint
// transform as 8-bit samples (each value scaled to 0..255).
bool WidensInkSamples(const ImageWorkTD& w, bool maskOfAnother) {
  const int32_t b = w.bitsPerComponent;
  return (w.family == CS_DEVICEN || w.family == CS_NCHANNEL) && (b == 1 || b == 2 || b == 4) && !w.imageMask &&
         !maskOfAnother && !w.dctSeen && w.maskArray.empty();
}

// Steps after which the samples are the stream's bytes as the dictionary
// sizes them (no JPEG or fax data, no decoder's own layout).
bool PlainStep(int32_t kind) {
  switch (kind) {
    case FILTER_NONE:
    case FILTER_FLATE:
    case FILTER_LZW:
    case FILTER_ASCIIHEX:
    case FILTER_ASCII85:
    case FILTER_RUNLENGTH: return true;
    default: return false;
  }
}

}  // namespace

bool OutputReadsSamples(const ContentContextTD* ctx, const ImageWorkTD& w, bool maskOfAnother) {
  if (!PixelsUnwanted(ctx)) return true;
  for (size_t i = 0; i < w.filters.entries.size(); ++i) {
    const int32_t kind = w.filters.entries[i].kind;
    // A last JBIG2 or fax step leaves the 1-bit rows of a 1-bit grey image,
    // a last JPX step samples whose count alone the routes take.
    const bool last = i + 1 == w.filters.entries.size();
    const bool bilevelRows = (kind == FILTER_JBIG2 || kind == FILTER_CCITTFAX) && last && w.bitsPerComponent == 1 &&
                             w.components == 1;
    if (!PlainStep(kind) && !bilevelRows && !(kind == FILTER_JPX && last)) return true;
  }
  // Widening ink samples reads them; every other route only counts them.
  return WidensInkSamples(w, maskOfAnother);
}

IMAGE_OUTCOME RunImageOutputStage(ContentContextTD* ctx, ImgTD* rec, ImageWorkTD* w, bool maskOfAnother) {
  if (w->unheldSamples > 0 && OutputReadsSamples(ctx, *w, maskOfAnother)) {
    // Not taken while the question above is asked first; zero samples keep
    // the routes sound all the same.
    if (!Ok(ZeroByteBuffer(w->samples.get(), w->unheldSamples))) return IMAGE_OUTCOME_DROP;
    w->unheldSamples = 0;
  }
  IMAGE_OUTCOME outcome;
  if (rec->dataForm == IMAGE_JPEG) {
    // JPEG data handed on must have a header libjpeg takes.
    int32_t jw = 0, jh = 0, kind = 0;
    if (qvgs::ReadJpegRasterHeader(w->samples->data, static_cast<size_t>(w->samples->length), &jw, &jh, &kind) !=
        qvgs::RASTER_OK)
      return IMAGE_OUTCOME_DROP;
    ReplaceImageData(rec, &w->samples);
    outcome = IMAGE_OUTCOME_KEEP;
  } else {
    if (w->bitsPerComponent == 16 && !w->dctSeen) {
      if (w->unheldSamples > 0) w->unheldSamples /= 2;
      else ReduceWideSamples(w->samples.get());
      w->bitsPerComponent = 8;
    }
    int32_t comps = w->imageMask ? 1 : w->components;
    const int64_t pixels = static_cast<int64_t>(w->width) * w->height;  // bounded by ImageSizesUsable
    if (WidensInkSamples(*w, maskOfAnother)) {
      OwnedByteBuffer wide;
      imagecodec::ImageSizeTD packed, widened;
      // Rows the data does not hold drop the image, as at 8 bits.
      if (!ImageSize(*w, comps, w->bitsPerComponent, &packed) || !ImageSize(*w, comps, 8, &widened) ||
          w->samples->length < packed.bytes || widened.bytes + 1 > GetCodecOutputLimit() ||
          !UnpackSamples(*w->samples.get(), w->bitsPerComponent, static_cast<int64_t>(w->width) * comps, w->height,
                         true, wide.get()))
        return IMAGE_OUTCOME_DROP;
      std::swap(*wide.get(), *w->samples.get());
      w->bitsPerComponent = 8;
    }
    if (w->bitsPerComponent == 8 && pixels > 0 && (w->dctSeen || (!w->filters.entries.empty() &&
                                                                  w->filters.entries.front().kind == FILTER_JPX))) {
      const int64_t each = w->SampleBytes() / pixels;  // what the decoder gave
      if (each != 1 && each != 3 && each != 4) return IMAGE_OUTCOME_DROP;
      comps = static_cast<int32_t>(each);
    }
    const bool toJpeg = w->bitsPerComponent == 8 && !maskOfAnother && !w->imageMask &&
                        (comps == 4 || w->dctSeen || w->family == CS_LAB || TintFamily(w->family)) &&
                        w->maskArray.empty();
    if (w->imageMask) outcome = MaskRoute(ctx, rec, w, maskOfAnother);
    else if (toJpeg) outcome = JpegRoute(ctx, rec, w, comps);
    else outcome = BitmapRoute(ctx, rec, w, comps, maskOfAnother);
  }
  if (outcome != IMAGE_OUTCOME_KEEP) return outcome;
  if (rec->family < 1) rec->family = w->family;
  if (maskOfAnother && !ctx->page.images.empty()) {
    const ImgTD& newest = ctx->page.images.back();
    // An inline image (no object of its own) masks whichever image awaits one.
    const bool named = rec->objectNumber == 0 ? newest.maskObject > 0 : newest.maskObject == rec->objectNumber;
    if (named &&
        (newest.dataForm == IMAGE_BITMAP || newest.dataForm == IMAGE_JPEG) && rec->dataForm == IMAGE_BITMAP) {
      (void)CombineWithNewest(ctx, *rec, newest.softMaskId < 1);
      return IMAGE_OUTCOME_COMBINED;
    }
  }
  // Kept as a bitmap: its blank rows now, unless the mask still to come
  // may replace it.
  if (!w->maskFollows && !Ok(FillBlankBmpRows(&rec->data))) return IMAGE_OUTCOME_DROP;
  return IMAGE_OUTCOME_KEEP;
}
