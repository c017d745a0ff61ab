#include "object/filter_reader.h"

#include <cstdlib>
#include <cstring>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "decode/codec_buffer.h"
#include "decode/codec_dispatch.h"
#include "object/codec_result.h"
#include "object/file_context.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_locator.h"
#include "object/object_visit.h"
#include "object/resolved_value.h"
#include "object/stream_data.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"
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

// Makes an entry stand at the cursor for a parameter dictionary.
void PrepareEntryAtCursor(FilterListTD* list) {
  if (FilterParamsTD* entry = EntryAtCursor(list)) {
    SetFilterDefaults(entry);
  } else {
    AppendDefaultEntry(list);
  }
}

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

// Reads a /Filter value given as "N G R".
Status ReadIndirectFilterList(FileContextTD* ctx, FilterListTD* list, const std::string& numberToken) {
  std::istream* in = ctx->reading.input;
  const int32_t objectNumber = ConvertTextToInt(numberToken.c_str());
  int32_t generation = 0;
  const int64_t beforeGeneration = TellStream(in);
  std::string token;
  Status r = ReadStreamToken(in, token);
  if (!Ok(r)) return r;
  if (IsNumberToken(token)) {
    generation = ConvertTextToInt(token.c_str());
  } else {
    SeekStream(in, beforeGeneration, 0);  // leave a non-number for the next read
  }
  ObjectVisit visit(ctx);
  r = visit.Enter(ObjRefTD{objectNumber, generation});
  if (!Ok(r)) return r;
  r = ReadFilterList(ctx, list);
  visit.Leave();
  if (!Ok(r)) return r;
  return ReadStreamToken(ctx->reading.input, token);  // the "R"
}

// Columns / Rows: a direct or indirect integer. The stream-length slot that
// ReadLengthValue writes is borrowed and put back.
Status ReadResolvedInteger(FileContextTD* ctx, int32_t* value) {
  LengthSlotGuard lengthSlot(ctx);
  ctx->reading.streamLength = *value;  // an absent reference leaves the value as it was
  const Status r = ReadResolvedValue(ctx, ReadLengthValue);
  if (Ok(r)) *value = ctx->reading.streamLength;
  return r;
}

// The globals are a stream object named by reference.
Status ReadJbig2Globals(FileContextTD* ctx, FilterListTD* list) {
  OwnedByteBuffer globals;
  ObjRefTD ref{0, 0};
  const int64_t start = TellStream(ctx->reading.input);
  ReadObjectRef(ctx->reading.input, &ref);
  if (ref.objectNumber <= 0) {
    if (start >= 0) SeekStream(ctx->reading.input, start, 0);
    return Status::kState;
  }
  Status r;
  {
    LengthSlotGuard lengthSlot(ctx);
    r = LoadStreamValue(ctx, PdfValue::Ref(ref), globals.get());
  }
  if (!Ok(r)) return r;
  FilterParamsTD* entry = EntryAtCursor(list);
  if (entry == nullptr) return Status::kOk;
  std::free(entry->jbig2Globals);
  const ByteBufferTD held = globals.Release();  // the entry owns the block from now on
  entry->jbig2Globals = held.data;
  entry->jbig2GlobalsLength = held.length;
  return Status::kOk;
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

Status ReadFilterList(FileContextTD* ctx, FilterListTD* list) {
  std::string token;
  Status r = ReadStreamToken(ctx->reading.input, token);
  if (!Ok(r)) return r;

  if (token == "[") {
    // The first name's entry carries the defaults of every entry (EarlyChange
    // 1 above all), not zeros: a kept EarlyChange is one that parameters set.
    AppendDefaultEntry(list);
    for (;;) {
      r = ReadStreamToken(ctx->reading.input, token);
      if (!Ok(r)) return r;
      if (token == "]") break;
      const int32_t code = FilterCodeFromName(token);
      if (!IsKnownFilterCode(code)) return Status::kFilter;
      // Parameters read earlier may already have set EarlyChange here.
      const FilterParamsTD* existing = EntryAtCursor(list);
      const int32_t earlyChange = existing != nullptr ? existing->earlyChange : 0;
      PlaceFilterAtCursor(list, code, existing != nullptr ? &earlyChange : nullptr);
    }
    list->cursor = 0;
    return Status::kOk;
  }

  if (IsNumberToken(token)) return ReadIndirectFilterList(ctx, list, token);
  if (token == "null") return Status::kOk;  // the same as no /Filter: the data is unfiltered

  int32_t earlyChange = 1;
  if (FilterParamsTD* entry = EntryAtCursor(list)) {
    earlyChange = entry->earlyChange;
  } else {
    list->entries.emplace_back();
  }
  const int32_t code = FilterCodeFromName(token);
  if (!IsKnownFilterCode(code)) return Status::kFilter;
  PlaceFilterAtCursor(list, code, &earlyChange);
  list->cursor = 0;
  return Status::kOk;
}

Status ReadDecodeParms(FileContextTD* ctx, FilterListTD* list) {
  std::string token;
  std::string value;
  int depth = 0;
  bool inArray = false;
  for (;;) {
    Status r = ReadStreamToken(ctx->reading.input, token);
    if (!Ok(r)) return r;
    if (token == "[") {
      inArray = true;
      continue;
    }
    if (token == "]" || token == "obj" || token == "endobj") {
      list->cursor = 0;
      return Status::kOk;
    }
    if (token == "null" && !inArray && depth == 0) {
      // A lone null is the whole value; the enclosing dictionary goes on.
      list->cursor = 0;
      return Status::kOk;
    }
    if (token == "<<" || token == "null") {
      ++depth;
      if (token == "null") {
        AppendDefaultEntry(list);  // the array position is passed over
        ++list->cursor;
      }
      PrepareEntryAtCursor(list);
      continue;
    }
    if (token == ">>") {
      --depth;
      ++list->cursor;
      if (depth <= 0 && !inArray) {
        list->cursor = 0;
        return Status::kOk;
      }
      if (static_cast<size_t>(list->cursor) > list->entries.size()) {
        while (static_cast<size_t>(list->cursor) >= list->entries.size()) AppendDefaultEntry(list);
      }
      continue;
    }

    FilterParamsTD* entry = EntryAtCursor(list);
    if (token == "Columns" || token == "Rows") {
      int32_t scratch = 0;
      int32_t* field = entry == nullptr ? &scratch : token == "Columns" ? &entry->columns : &entry->rows;
      r = ReadResolvedInteger(ctx, field);
      if (!Ok(r)) return r;
      continue;
    }
    if (token == "JBIG2Globals") {
      r = ReadJbig2Globals(ctx, list);
      if (!Ok(r)) return r;
      continue;
    }
    const bool integerKey = token == "K" || token == "Colors" || token == "Predictor";
    const bool numberKey = token == "EarlyChange" || token == "BitsPerComponent";
    const bool flagKey =
        token == "BlackIs1" || token == "EncodedByteAlign" || token == "EndOfLine" || token == "EndOfBlock";
    if (!integerKey && !numberKey && !flagKey) continue;
    r = ReadStreamToken(ctx->reading.input, value);
    if (!Ok(r)) return r;
    if (entry == nullptr) continue;  // no entry to hold it: read and dropped
    if (integerKey) {
      const int32_t v = ConvertTextToInt(value.c_str());
      if (token == "K") entry->k = v;
      else if (token == "Colors") entry->colors = v;
      else entry->predictor = v;
    } else if (numberKey) {
      if (!IsNumberToken(value)) continue;
      const int32_t v = ConvertTextToInt(value.c_str());
      if (token == "EarlyChange") entry->earlyChange = v;
      else entry->bitsPerComponent = v;
    } else if (token == "EndOfBlock") {
      if (value == "false") entry->flags |= FILTER_ENDOFBLOCK_FALSE_BIT;
    } else if (value == "true") {
      if (token == "BlackIs1") entry->blackIs1 |= FILTER_BLACKIS1_BIT;
      else if (token == "EncodedByteAlign") entry->encodedByteAlign |= FILTER_ENCODEDBYTEALIGN_BIT;
      else entry->flags |= FILTER_ENDOFLINE_BIT;
    }
  }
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
                                   : entry->kind == FILTER_JPX ? CountJpxOutput(&in, entry, length)
                                                               : CountFlateOutput(&in, entry, length));
  FromCodec(in, input);
  return r;
}

Status ApplyFilterChain(OwnedByteBuffer* data, FilterListTD* list) {
  OwnedByteBuffer work;
  for (size_t i = 0; (*data)->length > 0 && i < list->entries.size(); ++i) {
    FilterParamsTD& entry = list->entries[i];
    if (entry.kind == FILTER_NONE) continue;
    const Status r = ApplyFilter(data->get(), work.get(), &entry, nullptr);
    if (!Ok(r)) {
      data->Reset();
      return r;
    }
    SwapByteBuffers(data->get(), work.get());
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
