#include "decode/codec_predictor.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsPngPredictor(int32_t predictor) { return predictor >= 10 && predictor <= 15; }

inline uint8_t SourceByte(const uint8_t* source, int32_t length, int64_t index) {
  return index < length ? source[index] : 0;  // missing bytes of a short last row read as 0
}

inline uint8_t Paeth(int left, int above, int upperLeft) {
  const int p = left + above - upperLeft;
  const int pa = std::abs(p - left);
  const int pb = std::abs(p - above);
  const int pc = std::abs(p - upperLeft);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(left);
  if (pb <= pc) return static_cast<uint8_t>(above);
  return static_cast<uint8_t>(upperLeft);
}

int PredictPngRows(const uint8_t* source, int32_t length, uint8_t* target,
                   const PredictorLayoutTD& layout) {
  const int64_t rb = layout.rowBytes;
  const int64_t bpp = layout.bytesPerPixel;
  for (int64_t r = 0; r < layout.rows; ++r) {
    const int64_t in = r * (rb + 1);
    const uint8_t tag = SourceByte(source, length, in);
    if (tag > 4) return CODEC_ERR_PREDICTOR;
    uint8_t* row = target + r * rb;
    const uint8_t* above = r > 0 ? row - rb : nullptr;
    for (int64_t j = 0; j < rb; ++j) {
      const int raw = SourceByte(source, length, in + 1 + j);
      const int left = j >= bpp ? row[j - bpp] : 0;
      const int up = above != nullptr ? above[j] : 0;
      const int upLeft = (above != nullptr && j >= bpp) ? above[j - bpp] : 0;
      int value = raw;
      switch (tag) {
        case 1: value = raw + left; break;
        case 2: value = raw + up; break;
        case 3: value = raw + (left + up) / 2; break;
        case 4: value = raw + Paeth(left, up, upLeft); break;
        default: break;
      }
      row[j] = static_cast<uint8_t>(value & 0xFF);
    }
  }
  return CODEC_OK;
}

// Sample sizes the TIFF form undoes: whole bytes, or packed samples of one colour.
bool TiffSamplesSupported(const FilterParamsTD& p) {
  const int32_t bits = p.bitsPerComponent;
  const bool packed = (bits == 1 || bits == 2 || bits == 4) && p.colors == 1;
  return packed || bits == 8 || bits == 16;
}

int PredictTiffRows(const uint8_t* source, int32_t length, uint8_t* target,
                    const PredictorLayoutTD& layout, const FilterParamsTD& p) {
  const int32_t bits = p.bitsPerComponent;
  const int32_t colors = p.colors;
  if (!TiffSamplesSupported(p)) return CODEC_ERR_PREDICTOR;

  const int64_t rb = layout.rowBytes;
  const int64_t total = static_cast<int64_t>(layout.rows) * rb;
  const int64_t copy = total < length ? total : length;
  std::memcpy(target, source, static_cast<size_t>(copy));

  for (int64_t r = 0; r < layout.rows; ++r) {
    uint8_t* row = target + r * rb;
    if (bits == 8) {
      for (int64_t j = colors; j < rb; ++j) row[j] = static_cast<uint8_t>(row[j] + row[j - colors]);
    } else if (bits == 16) {
      const int64_t step = 2LL * colors;
      for (int64_t j = step; j + 1 < rb; j += 2) {
        const unsigned sum = ((static_cast<unsigned>(row[j]) << 8) | row[j + 1]) +
                             ((static_cast<unsigned>(row[j - step]) << 8) | row[j - step + 1]);
        row[j] = static_cast<uint8_t>((sum >> 8) & 0xFF);
        row[j + 1] = static_cast<uint8_t>(sum & 0xFF);
      }
    } else {
      const unsigned mask = (1u << bits) - 1u;
      const int64_t samples = p.columns;
      unsigned previous = 0;
      for (int64_t s = 0; s < samples; ++s) {
        const int64_t bit = s * bits;
        const int64_t byte = bit / 8;
        const int shift = 8 - bits - static_cast<int>(bit % 8);
        const unsigned raw = (row[byte] >> shift) & mask;
        const unsigned value = s == 0 ? raw : ((raw + previous) & mask);
        row[byte] = static_cast<uint8_t>((row[byte] & ~(mask << shift)) | (value << shift));
        previous = value;
      }
    }
  }
  return CODEC_OK;
}

// The size and the failures of the full undoing without its arithmetic, for
// a caller that keeps sizes only: the rows become zero bytes. A PNG row tag
// above 4 fails as it would there; the TIFF form cannot fail once its layout
// passed.
int BlankPredictedRows(CodecBufferTD* data, const PredictorLayoutTD& layout, bool png) {
  const int64_t rb = layout.rowBytes;
  const int64_t total = static_cast<int64_t>(layout.rows) * rb;
  if (png) {
    for (int64_t r = 0; r < layout.rows; ++r) {
      if (SourceByte(data->data, data->length, r * (rb + 1)) > 4) {
        RewindCodecBuffer(data, 1);
        return CODEC_ERR_PREDICTOR;
      }
    }
  }
  if (total > data->capacity && ResizeCodecBlock(data, static_cast<int32_t>(total)) != CODEC_OK) {
    RewindCodecBuffer(data, 1);
    return CODEC_ERR_MEMORY;
  }
  std::memset(data->data, 0, static_cast<size_t>(total));
  data->position = data->length = static_cast<int32_t>(total);
  return CODEC_OK;
}

}  // namespace

int PredictRows(const uint8_t* source, int32_t length, uint8_t* target,
                const PredictorLayoutTD& layout, const CodecSpecTD* spec) {
  if (IsPngPredictor(spec->params.predictor)) return PredictPngRows(source, length, target, layout);
  return PredictTiffRows(source, length, target, layout, spec->params);
}

namespace {

enum class Plan { kNone, kRows, kFailed };

// The rows the predictor makes of `length` decoded bytes, or why it cannot.
Plan PlanPredictor(int64_t length, const FilterParamsTD& p, PredictorLayoutTD* layout, bool* png) {
  if (length <= 0) return Plan::kNone;
  if (p.predictor != 2 && !IsPngPredictor(p.predictor)) return Plan::kNone;
  if (p.columns <= 0 || p.bitsPerComponent <= 0 || p.colors <= 0) return Plan::kFailed;

  // Every product in 64 bits: the three words are each below 2^31, so
  // bits x colors fits, and columns is bounded before it is multiplied.
  const int64_t limit = GetCodecOutputLimit();
  const int64_t pixelBits = static_cast<int64_t>(p.bitsPerComponent) * p.colors;
  if (pixelBits > limit * 8 || p.columns > limit * 8 / pixelBits) return Plan::kFailed;
  const int64_t rowBytes = (static_cast<int64_t>(p.columns) * pixelBits + 7) / 8;  // <= limit
  *png = IsPngPredictor(p.predictor);
  // Rows the data can hold (a last partial row counts); a larger /Rows stops
  // at the data.
  const int64_t available = *png ? (length + rowBytes) / (rowBytes + 1) : (length + rowBytes - 1) / rowBytes;
  int64_t rows = p.rows;
  if (rows <= 0 || rows > available) rows = available;
  if (rows * rowBytes > limit) return Plan::kFailed;

  layout->rowBytes = static_cast<int32_t>(rowBytes);
  layout->rows = static_cast<int32_t>(rows);
  layout->bytesPerPixel = static_cast<int32_t>((pixelBits + 7) / 8);
  // A caller keeping sizes only still meets the refusal of the TIFF form.
  if (p.samplesUnwanted != 0 && !*png && !TiffSamplesSupported(p)) return Plan::kFailed;
  return Plan::kRows;
}

}  // namespace

int ApplyPredictor(CodecBufferTD* data, const CodecSpecTD* spec) {
  const FilterParamsTD& p = spec->params;
  if (data->data == nullptr) return CODEC_OK;
  PredictorLayoutTD layout;
  bool png = false;
  const Plan plan = PlanPredictor(data->length, p, &layout, &png);
  if (plan == Plan::kNone) return CODEC_OK;
  if (plan == Plan::kFailed) {
    RewindCodecBuffer(data, 1);
    return CODEC_ERR_PREDICTOR;
  }
  const int64_t total = static_cast<int64_t>(layout.rows) * layout.rowBytes;

  if (p.samplesUnwanted != 0) return BlankPredictedRows(data, layout, png);

  uint8_t* block = nullptr;
  if (AllocCodecBlock(&block, static_cast<int32_t>(total)) != CODEC_OK) {
    RewindCodecBuffer(data, 1);
    return CODEC_ERR_MEMORY;
  }
  const int rc = PredictRows(data->data, data->length, block, layout, spec);
  if (rc != CODEC_OK) {
    FreeAndNull(&block);
    RewindCodecBuffer(data, 1);
    return rc;
  }
  // The rows become the buffer's block: no second copy of them.
  ReleaseCodecBuffer(data);
  data->data = block;
  data->capacity = total > 0 ? static_cast<int32_t>(total) : 1;
  data->position = data->length = static_cast<int32_t>(total);
  return CODEC_OK;
}

int WellFormedPredictedLength(const FilterParamsTD& params, int64_t rows, int64_t plain, int64_t* result) {
  FilterParamsTD p = params;
  p.samplesUnwanted = 1;
  PredictorLayoutTD layout;
  bool png = false;
  // The row layout, which one byte of data is enough to plan.
  const Plan plan = PlanPredictor(1, p, &layout, &png);
  if (plan == Plan::kNone) {
    *result = plain;
    return CODEC_OK;
  }
  *result = 0;
  if (plan == Plan::kFailed || rows <= 0) return CODEC_ERR_PREDICTOR;
  // Both below 2^31: the product fits.
  const int64_t decoded = rows * (static_cast<int64_t>(layout.rowBytes) + (png ? 1 : 0));
  if (PlanPredictor(decoded, p, &layout, &png) != Plan::kRows) return CODEC_ERR_PREDICTOR;
  *result = static_cast<int64_t>(layout.rows) * layout.rowBytes;
  return CODEC_OK;
}

int64_t PredictorInputMost(const FilterParamsTD& params, int64_t most) {
  PredictorLayoutTD layout;
  bool png = false;
  FilterParamsTD p = params;
  p.samplesUnwanted = 0;
  p.rows = 0;
  // The row layout, which one byte of data is enough to plan.
  const Plan plan = PlanPredictor(1, p, &layout, &png);
  if (plan == Plan::kNone) return most;
  if (plan == Plan::kFailed) return 0;
  const int64_t rowBytes = layout.rowBytes;
  const int64_t rows = (most + rowBytes - 1) / rowBytes;
  return rows * (rowBytes + (png ? 1 : 0));
}
