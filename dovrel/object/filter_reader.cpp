#include "object/filter_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "decode/codec_buffer.h"
#include "decode/codec_dispatch.h"
#include "object/codec_result.h"
#include "pictorin/raster_decode.h"

namespace {

struct FilterNameTD {
  const char* name;
  int32_t code;
};

constexpr FilterNameTD kFilterNames[] = {
    {"FlateDecode", FILTER_FLATE},       {"Fl", FILTER_FLATE},
    {"LZWDecode", FILTER_LZW},           {"LZW", FILTER_LZW},
    {"ASCIIHexDecode", FILTER_ASCIIHEX}, {"AHx", FILTER_ASCIIHEX},
    {"ASCII85Decode", FILTER_ASCII85},   {"A85", FILTER_ASCII85},
    {"RunLengthDecode", FILTER_RUNLENGTH}, {"RL", FILTER_RUNLENGTH},
    {"CCITTFaxDecode", FILTER_CCITTFAX}, {"CCF", FILTER_CCITTFAX},
    {"DCTDecode", FILTER_DCT},           {"DCT", FILTER_DCT},
    {"JBIG2Decode", FILTER_JBIG2},       {"JPXDecode", FILTER_JPX},
};

// The ByteBufferTD and CodecBufferTD records describe the same block; the
// four values move across, the bytes stay where they are.
CodecBufferTD ToCodec(const ByteBufferTD& b) {
  CodecBufferTD c;
  c.capacity = b.capacity;
  c.position = b.position;
  c.length = b.length;
  c.data = b.data;
  return c;
}

void FromCodec(const CodecBufferTD& c, ByteBufferTD* b) {
  b->capacity = c.capacity;
  b->position = c.position;
  b->length = c.length;
  b->data = c.data;
}

}  // namespace

int32_t FilterCodeFromName(const std::string& name) {
  for (const FilterNameTD& f : kFilterNames)
    if (name == f.name) return f.code;
  return FILTER_OTHER;
}

bool IsKnownFilterCode(int32_t code) { return code >= FILTER_FLATE && code <= FILTER_JPX; }

FilterParamsTD* SetFilterDefaults(FilterParamsTD* entry) {
  if (entry == nullptr) return entry;
  switch (entry->kind) {
    case FILTER_FLATE:
    case FILTER_LZW:
      if (entry->predictor <= 0) entry->predictor = 1;
      if (entry->colors <= 0) entry->colors = 1;
      if (entry->columns <= 0) entry->columns = 1;
      if (entry->bitsPerComponent <= 0) entry->bitsPerComponent = 8;
      if (entry->kind == FILTER_LZW) entry->earlyChange = 1;
      break;
    case FILTER_ASCIIHEX:
    case FILTER_ASCII85:
    case FILTER_RUNLENGTH:
    case FILTER_CCITTFAX:
    case FILTER_DCT:
    case FILTER_JBIG2:
    case FILTER_JPX:
      break;
    default:
      entry->earlyChange = 1;
      break;
  }
  return entry;
}

Status AddFilter(FilterListTD* list, int32_t code) {
  if (FilterParamsTD* entry = EntryAtCursor(list)) {
    entry->kind = code;
  } else {
    list->entries.emplace_back();
    list->entries.back().kind = code;
    SetFilterDefaults(&list->entries.back());
  }
  ++list->cursor;
  return Status::kOk;
}

namespace {

// A JPEG step through the graphics library: YCCK becomes CMYK, YCbCr RGB.
// A CODEC_RESULT, mapped by the caller like every other codec's.
int DecodeDctStep(ByteBufferTD* input, ByteBufferTD* output, const FilterParamsTD* entry, int32_t* colorSpace) {
  qvgs::RasterRequestTD request;
  request.ycckTo = qvgs::RASTER_CMYK;
  request.ycbcrTo = qvgs::RASTER_RGB;
  request.outputLimit = GetCodecOutputLimit();
  request.samplesUnwanted = entry->samplesUnwanted;
  qvgs::RasterTD raster;
  const int rc = qvgs::DecodeRaster(input->data, static_cast<size_t>(input->length), request, &raster);
  if (rc == qvgs::RASTER_ERR_MEMORY || rc == qvgs::RASTER_ERR_LIMIT) return CODEC_ERR_MEMORY;
  if (rc != qvgs::RASTER_OK) return CODEC_ERR_DCT;
  // A picture with fewer rows than the image needs gives nothing.
  if (raster.height < entry->rows) return CODEC_OK;
  if (colorSpace != nullptr) *colorSpace = raster.sourceKind;
  CodecBufferTD out = ToCodec(*output);
  const int appended = AppendCodecData(&out, raster.pixels.data(), static_cast<int32_t>(raster.pixels.size()));
  FromCodec(out, output);
  if (appended != CODEC_OK) {
    output->length = 0;
    output->position = 0;
  }
  return appended;
}

}  // namespace

Status ApplyFilter(ByteBufferTD* input, ByteBufferTD* output, FilterParamsTD* entry, int32_t* colorSpace) {
  RewindByteBuffer(input, 0);
  RewindByteBuffer(output, 1);
  if (entry->predictor == 0) entry->predictor = 1;
  if (entry->kind == FILTER_DCT) return StatusFromCodec(DecodeDctStep(input, output, entry, colorSpace));
  CodecBufferTD in = ToCodec(*input);
  CodecBufferTD out = ToCodec(*output);
  const Status r = StatusFromCodec(DecodeFilterData(&in, &out, entry));
  FromCodec(in, input);
  FromCodec(out, output);
  if (!Ok(r)) {
    output->length = 0;
    output->position = 0;
  }
  return r;
}

Status CountFilterOutput(ByteBufferTD* input, FilterParamsTD* entry, int64_t* length) {
  RewindByteBuffer(input, 0);
  if (entry->predictor == 0) entry->predictor = 1;
  CodecBufferTD in = ToCodec(*input);
  const Status r = StatusFromCodec(entry->kind == FILTER_JBIG2 ? CountJbig2Output(&in, entry, length)
                                   : entry->kind == FILTER_JPX  ? CountJpxOutput(&in, entry, length)
                                                                : CountCcittOutput(&in, entry, length));
  FromCodec(in, input);
  return r;
}

namespace {

// A step before the last, when only a prefix is wanted, first gives this
// much past twice the prefix: the next step's input for the prefix is rarely
// larger (RunLength's one-byte stretches double their bytes; Flate and LZW
// shrink them). Its bound doubles until the prefix is out.
constexpr int64_t kInnerStepSlack = 64 * 1024;

// One run of the chain. Steps before `last` stop at `inner` bytes (0: whole);
// *innerCut tells whether one did.
Status RunChainOnce(OwnedByteBuffer* data, FilterListTD* list, size_t last, int32_t inner, bool* innerCut) {
  *innerCut = false;
  OwnedByteBuffer work;
  for (size_t i = 0; (*data)->length > 0 && i < list->entries.size(); ++i) {
    FilterParamsTD& entry = list->entries[i];
    if (entry.kind == FILTER_NONE) continue;
    entry.outputMost = i + 1 == last ? list->mostOutput : inner;
    const Status r = ApplyFilter(data->get(), work.get(), &entry, nullptr);
    if (!Ok(r)) return r;
    if (i + 1 < last && inner > 0 && work->length >= inner) *innerCut = true;
    SwapByteBuffers(data->get(), work.get());
  }
  return Status::kOk;
}

}  // namespace

Status ApplyFilterChain(OwnedByteBuffer* data, FilterListTD* list) {
  // Only the last step's output is the caller's.
  size_t last = list->entries.size();
  while (last > 0 && list->entries[last - 1].kind == FILTER_NONE) --last;
  size_t steps = 0;
  for (size_t i = 0; i < last; ++i) steps += list->entries[i].kind != FILTER_NONE ? 1 : 0;
  const int64_t most = list->mostOutput;
  bool innerCut = false;
  Status r = Status::kOk;
  if (most <= 0 || steps < 2) {
    r = RunChainOnce(data, list, last, 0, &innerCut);
  } else {
    // The steps before the last are bounded too, each run from the encoded
    // bytes with twice the room of the one before, until the prefix is out
    // or no step was cut: the work stays within twice that of the last run.
    const int64_t limit = GetCodecOutputLimit();
    const std::vector<uint8_t> encoded((*data)->data, (*data)->data + std::max((*data)->length, 0));
    int64_t inner = std::min(2 * most + kInnerStepSlack, limit);
    for (;;) {
      r = RunChainOnce(data, list, last, static_cast<int32_t>(inner), &innerCut);
      const bool prefixOut = Ok(r) && (*data)->length >= most;
      // A cut input may end a later step early or fail it (ASCII85 without
      // its end): more of it is tried before either counts.
      if (prefixOut || (!innerCut && Ok(r)) || inner >= limit) break;
      if (!Ok(r) && !innerCut) break;
      inner = std::min(2 * inner, limit);
      if (!Ok(ResetByteBuffer(data->get(), static_cast<int32_t>(encoded.size()) + 1))) {
        r = Status::kNoMemory;
        break;
      }
      if (!encoded.empty()) std::memcpy((*data)->data, encoded.data(), encoded.size());
      (*data)->length = static_cast<int32_t>(encoded.size());
    }
  }
  if (!Ok(r)) {
    data->Reset();
    return r;
  }
  if (most > 0 && (*data)->length > most) {
    (*data)->length = list->mostOutput;
    (*data)->position = std::min((*data)->position, list->mostOutput);
  }
  return Status::kOk;
}

Status ApplySingleFilter(ByteBufferTD* input, ByteBufferTD* output, FilterParamsTD* entry) {
  RewindByteBuffer(input, 0);
  RewindByteBuffer(output, 1);
  CodecBufferTD in = ToCodec(*input);
  CodecBufferTD out = ToCodec(*output);
  const Status r = StatusFromCodec(EncodeFilterData(&in, &out, entry, 0));
  FromCodec(in, input);
  FromCodec(out, output);
  if (!Ok(r)) {
    output->length = 0;
    output->position = 0;
  }
  return r;
}

void ReleaseFilterList(FilterListTD* list) {
  if (list == nullptr) return;
  for (FilterParamsTD& entry : list->entries) {
    std::free(entry.jbig2Globals);
    entry.jbig2Globals = nullptr;
    entry.jbig2GlobalsLength = 0;
  }
  ClearFilterList(list);
}

FilterParamsTD* EntryAtCursor(FilterListTD* list) {
  if (list->cursor < 0 || static_cast<size_t>(list->cursor) >= list->entries.size()) return nullptr;
  return &list->entries[static_cast<size_t>(list->cursor)];
}

void AppendDefaultEntry(FilterListTD* list) {
  list->entries.emplace_back();
  SetFilterDefaults(&list->entries.back());
}

// The entry that AddFilter filled for a cursor of `placed`: the one there,
// or the one it appended.
static FilterParamsTD& ReceivedEntry(FilterListTD* list, int32_t placed) {
  if (placed >= 0 && static_cast<size_t>(placed) < list->entries.size())
    return list->entries[static_cast<size_t>(placed)];
  return list->entries.back();
}

void PlaceFilterAtCursor(FilterListTD* list, int32_t code, const int32_t* earlyChange) {
  const int32_t placed = list->cursor;
  AddFilter(list, code);
  FilterParamsTD& entry = ReceivedEntry(list, placed);
  SetFilterDefaults(&entry);
  if (earlyChange != nullptr) entry.earlyChange = *earlyChange;
}
