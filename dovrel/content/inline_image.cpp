#include "content/inline_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "bytes/char_class.h"
#include "content/content_bounds.h"
#include "content/state_operators.h"
#include "decode/codec_buffer.h"
#include "content/content_interpreter.h"
#include "content/content_run.h"
#include "content/content_operands.h"
#include "state/graphics_state.h"
#include "content/content_context.h"
#include "graphics/colour_space_list.h"
#include "graphics/colour_types.h"
#include "content/image_filter_chain.h"
#include "content/image_output.h"
#include "content/image_record.h"
#include "graphics/image_types.h"
#include "graphics/indexed_space.h"
#include "imagecodec/image_size.h"
#include "object/graphics_stream_reader.h"
#include "object/pdf_value.h"
#include "object/tokenizer.h"
#include "object/value_parser.h"

namespace {

// Bitmaps with fewer decoded bytes are specks, not pictures.
constexpr int64_t kMinBitmapBytes = 10;

// A device family named in full or abbreviated (Indexed too); CS_NONE else.
int32_t InlineFamily(std::string_view name) {
  if (name == "G" || name == "DeviceGray") return CS_DEVICEGRAY;
  if (name == "RGB" || name == "DeviceRGB") return CS_DEVICERGB;
  if (name == "CMYK" || name == "DeviceCMYK") return CS_DEVICECMYK;
  if (name == "I" || name == "Indexed") return CS_INDEXED;
  return CS_NONE;
}

int32_t DeviceComponents(int32_t family) {
  return family == CS_DEVICERGB ? 3 : family == CS_DEVICECMYK ? 4 : 1;
}

// A colour-space resource of the current page, or null.
const ColorSpaceTD* PageSpace(ContentContextTD* ctx, const std::string& name, int32_t* index) {
  const ColorSpaceTD* s = FindColorSpaceByName(ctx->colour, name.c_str(), ctx->doc.currentPage);
  *index = s != nullptr ? static_cast<int32_t>(s - ctx->colour.colorSpaces.data()) : -1;
  return s;
}

// Offset of the first "EI" from `from` that stands alone (white space before
// it, white space, a delimiter or the end after it); the end when none.
int32_t FindEndOfImage(const ByteBufferTD* buffer, int32_t from) {
  const uint8_t* d = buffer->data;
  const int32_t end = buffer->length;
  for (int32_t p = from < 0 ? 0 : from; p + 1 < end; ++p) {
    if (d[p] != 'E' || d[p + 1] != 'I') continue;
    if (p > 0 && !IsContentWhite(d[p - 1])) continue;
    if (p + 2 < end && !IsContentWhite(d[p + 2]) && !IsDelimiterOrSlash(d[p + 2])) continue;
    return p;
  }
  return end;
}

// Where a standalone "EI" stands after `size` data bytes from `start`
// (white space between allowed); -1 when it does not.
int32_t EndAfter(const ByteBufferTD* buffer, int32_t start, int64_t size) {
  if (size < 0 || size >= static_cast<int64_t>(buffer->length) - start) return -1;
  int32_t p = start + static_cast<int32_t>(size);
  const uint8_t* d = buffer->data;
  const int32_t end = buffer->length;
  while (p < end && IsContentWhite(d[p])) ++p;
  if (p + 1 < end && d[p] == 'E' && d[p + 1] == 'I' &&
      (p + 2 >= end || IsContentWhite(d[p + 2]) || IsDelimiterOrSlash(d[p + 2])))
    return p;
  return -1;
}

// Bytes of unfiltered samples; -1 for sizes no data can have.
int64_t UnfilteredSize(int64_t width, int64_t height, int64_t components, int64_t bits) {
  imagecodec::ImageSizeTD size;
  return imagecodec::CheckedImageSize(width, height, components, bits, INT64_MAX, &size) ? size.bytes : -1;
}

// What the scan learnt of the dictionary.
struct InlineDataShapeTD {
  int64_t width = 0;
  int64_t height = 0;
  int64_t bits = 8;
  int64_t components = 3;
  bool filtered = false;
};

// The keys the scan of a dictionary needs, in full and abbreviated.
enum ScanKey : uint8_t { kScanWidth, kScanHeight, kScanBits, kScanSpace, kScanFilter, kScanMask, kScanKeyCount };
constexpr std::string_view kScanKeys[kScanKeyCount][2] = {
    {"Width", "W"},       {"Height", "H"}, {"BitsPerComponent", "BPC"},
    {"ColorSpace", "CS"}, {"Filter", "F"}, {"ImageMask", "IM"},
};

// The value token each spelling of a scanned key was given (the last, when
// repeated); the full spelling wins over the abbreviation, as the
// dictionary's reader has it.
class ScannedKeys {
 public:
  // Where the value of key goes; null for a key the scan does not need.
  std::optional<std::string>* Slot(std::string_view key) {
    for (size_t i = 0; i < kScanKeyCount; ++i) {
      for (size_t spelling = 0; spelling < 2; ++spelling) {
        if (key == kScanKeys[i][spelling]) return &values_[i][spelling];
      }
    }
    return nullptr;
  }
  const std::string* Value(ScanKey key) const {
    for (const std::optional<std::string>& v : values_[key]) {
      if (v.has_value()) return &*v;
    }
    return nullptr;
  }

 private:
  std::optional<std::string> values_[kScanKeyCount][2];
};

// From the first data byte: the position becomes the "EI" that ends the
// data, or the end of the content. Data that run past the end of a page
// stream go on in the next one: this stream's part (from *from, without the
// line end the loader added) is appended to copy first, and *from becomes 0
// in the new buffer. Without a copy the scan stays in this buffer.
Status ScanInlineData(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, int32_t* from, ByteBufferTD* copy,
                   const InlineDataShapeTD& shape) {
  if (*position >= buffer->length) return Status::kOk;
  if (!shape.filtered && shape.bits <= 0) return Status::kOk;  // refused: no data taken
  // Unfiltered data have a known size: the "EI" right after it ends them,
  // else the one after rows of one component.
  const bool sized = !shape.filtered && shape.width > 0 && shape.height > 0 && shape.width <= 1000000 &&
                     shape.height <= 1000000 && shape.bits <= 32;
  int64_t carried = 0;  // data bytes in earlier streams
  for (;;) {
    const int32_t start = *position;  // the tokenizer took the white byte after "ID"
    if (sized) {
      for (const int64_t comps : {shape.components, int64_t{1}}) {
        const int64_t left = UnfilteredSize(shape.width, shape.height, comps, shape.bits) - carried;
        const int32_t end = left >= 0 ? EndAfter(buffer, start, left) : -1;
        if (end >= 0) {
          *position = end;
          return Status::kOk;
        }
      }
    }
    *position = FindEndOfImage(buffer, start);
    if (*position < buffer->length || copy == nullptr || !PageContentFollows(run, buffer)) return Status::kOk;
    int32_t own = buffer->length;
    if (own > *from && buffer->data[own - 1] == '\r') --own;
    if (copy->length + static_cast<int64_t>(own - *from) > GetCodecOutputLimit()) return Status::kOk;
    if (own > *from && !Ok(AppendByteBuffer(copy, buffer->data + *from, own - *from))) return Status::kNoMemory;
    carried += std::max(own - start, 0);
    bool loaded = false;
    const Status r = LoadNextPageContent(run, buffer, position, &loaded);
    *from = 0;
    if (!Ok(r) || !loaded) return r;
  }
}

}  // namespace

Status ScanInlineImage(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, ByteBufferTD* copy) {
  const int32_t begin = std::clamp(*position, 0, std::max(buffer->length, 0));
  const int32_t loadsAtEntry = run.page.contentLoads;
  // A dictionary near the end of a stream may run into the next one, which
  // replaces the buffer: this stream's rest is kept first.
  OwnedByteBuffer head;
  const int32_t rest = buffer->length - begin;
  if (copy != nullptr && rest > 0 && rest <= kMaxCarriedHead &&
      !Ok(AppendByteBuffer(head.get(), buffer->data + begin, rest)))
    return Status::kNoMemory;
  ScannedKeys scanned;
  std::string token;
  std::string value;
  for (;;) {
    int32_t tokenStart = *position;
    Status r = ReadContentTokenAt(run, buffer, position, token, &tokenStart);
    if (!Ok(r)) return r;
    if (token.empty() || token == "ID") break;
    if (token == "EI") {
      // No ID: no data; what follows the EI is content again.
      *position = tokenStart;
      return Status::kOk;
    }
    if (token.size() < 2 || token[0] != '/') continue;
    std::optional<std::string>* slot = scanned.Slot(std::string_view(token).substr(1));
    if (slot == nullptr) continue;
    r = ReadContentToken(run, buffer, position, value);
    if (!Ok(r)) return r;
    if (value.empty() || value == "ID") break;
    *slot = value;
  }
  InlineDataShapeTD shape;
  if (const std::string* width = scanned.Value(kScanWidth)) shape.width = OperandInt(width->c_str());
  if (const std::string* height = scanned.Value(kScanHeight)) shape.height = OperandInt(height->c_str());
  if (const std::string* bits = scanned.Value(kScanBits)) shape.bits = OperandInt(bits->c_str());
  shape.filtered = scanned.Value(kScanFilter) != nullptr;
  if (const std::string* space = scanned.Value(kScanSpace)) {
    if (*space == "[") {
      shape.components = 1;  // an array written in place is an Indexed space
    } else if (space->size() > 1 && (*space)[0] == '/') {
      const std::string name = space->substr(1);
      const int32_t family = InlineFamily(name);
      int32_t index = -1;
      if (family != CS_NONE) {
        shape.components = DeviceComponents(family);
      } else if (const ColorSpaceTD* s = PageSpace(run.doc, name, &index)) {
        shape.components = std::clamp(ComponentsOfSpace(run.doc->colour, s->family, index, 1), 1, kMaxImageComponents);
      }
    }
  }
  // A stencil mask has one bit of one component, whatever else is written.
  if (const std::string* mask = scanned.Value(kScanMask); mask != nullptr && *mask == "true") {
    shape.components = 1;
    shape.bits = 1;
  }
  // This buffer's part of the image begins here.
  int32_t from = begin;
  if (run.page.contentLoads != loadsAtEntry) {
    from = 0;
    if (copy != nullptr && !Ok(AppendByteBuffer(copy, head->data, head->length))) return Status::kNoMemory;
  }
  const Status r = ScanInlineData(run, buffer, position, &from, copy, shape);
  if (!Ok(r)) return r;
  if (copy != nullptr && *position > from && !Ok(AppendByteBuffer(copy, buffer->data + from, *position - from)))
    return Status::kNoMemory;
  return Status::kOk;
}

namespace {

// Owns the record until it is handed to the page's list.
struct InlineRecord {
  ImgTD rec{};
  bool kept = false;
  ~InlineRecord() {
    if (!kept) FreeImageData(&rec);
  }
};

// [/I base hival lookup]: the lookup made a palette by its base's
// components. 0 or 5000.
Status ReadInlineIndexed(ContentContextTD* ctx, const PdfValue& array, ImageWorkTD* w) {
  w->family = CS_INDEXED;
  w->components = 1;
  const PdfValue& base = array[1];
  int32_t baseComponents = 3;
  bool baseIsCmyk = false;
  if (base.IsName()) {
    const int32_t family = InlineFamily(base.Text());
    int32_t index = -1;
    if (family != CS_NONE && family != CS_INDEXED) {
      baseComponents = DeviceComponents(family);
    } else if (const ColorSpaceTD* s = PageSpace(ctx, base.Text(), &index)) {
      const bool ink = s->family == CS_DEVICEN || s->family == CS_NCHANNEL;
      baseComponents = ink ? 0 : ComponentsOfSpace(ctx->colour, s->family, index, 3);
    }
    baseIsCmyk = baseComponents == 4;
  }
  const PdfValue& lookup = array[3];
  if (!lookup.IsString()) return Status::kOk;  // no table: the output stage decides
  const std::string& table = lookup.Text();
  const int32_t length = static_cast<int32_t>(std::min<size_t>(table.size(), kMaxInlineLookup));
  OwnedByteBuffer palette;
  const Status r = LookupToPalette(array[2].AsInt32(), baseComponents, baseIsCmyk,
                                   reinterpret_cast<const uint8_t*>(table.data()), length, palette.get());
  if (!Ok(r)) return r;
  if (palette->length > 0) w->ownPalette.assign(palette->data, palette->data + palette->length);
  return Status::kOk;
}

void ReadInlineColorSpace(ContentContextTD* ctx, const PdfValue& value, ImageWorkTD* w, Status* failure) {
  w->colorSpaceSeen = true;
  w->family = CS_DEVICEGRAY;
  w->components = 1;
  w->colorSpaceIndex = -1;
  if (value.IsArray()) {
    if (value[0].IsName() && InlineFamily(value[0].Text()) == CS_INDEXED) *failure = ReadInlineIndexed(ctx, value, w);
    return;
  }
  if (!value.IsName()) return;
  const int32_t family = InlineFamily(value.Text());
  int32_t index = -1;
  if (family != CS_NONE) {
    w->family = family;
    w->components = DeviceComponents(family);
  } else if (const ColorSpaceTD* s = PageSpace(ctx, value.Text(), &index)) {
    w->colorSpaceIndex = index;
    w->family = s->family;
    w->components = std::clamp(ComponentsOfSpace(ctx->colour, s->family, index, 1), 1, kMaxImageComponents);
  }
}

// The value of a key written in full or abbreviated (the full spelling
// when both are); null when neither is. An inline image lies in no object
// of the file: a reference in it reads as null.
const PdfValue* InlineEntry(const ResolvedValue& dict, std::string_view full, std::string_view abbreviation) {
  const std::string_view key = dict.Has(full) ? full : abbreviation;
  if (!dict.Has(key)) return nullptr;
  // In place, or the shared null: valid as long as the dictionary is.
  return &dict.Get(key).get();
}

// The dictionary's entries into the work and the record. 0, kFilter
// for an unknown filter, or another failure that drops the image.
Status ReadInlineDictionary(ContentContextTD* ctx, const ResolvedValue& dict, ImageWorkTD* w, ImgTD* rec,
                            const float* m) {
  // A size that is no number drops the image.
  auto size = [&dict](std::string_view full, std::string_view abbreviation, int32_t* out) {
    const PdfValue* value = InlineEntry(dict, full, abbreviation);
    if (value == nullptr) return true;
    if (!value->IsNumber()) return false;
    *out = value->AsInt32();
    return true;
  };
  if (!size("Width", "W", &w->width) || !size("Height", "H", &w->height) ||
      !size("BitsPerComponent", "BPC", &w->bitsPerComponent)) {
    return Status::kRead;
  }
  if (InlineEntry(dict, "Width", "W") != nullptr) {
    rec->sampleWidth = static_cast<float>(w->width);
    if (w->width != 0) rec->scaleX = std::fabs(m[1]) < std::fabs(m[0]) ? m[0] / w->width : m[1] / w->width;
  }
  if (InlineEntry(dict, "Height", "H") != nullptr) {
    rec->sampleHeight = static_cast<float>(w->height);
    if (w->height != 0) rec->scaleY = std::fabs(m[2]) < std::fabs(m[3]) ? m[3] / w->height : -(m[2] / w->height);
  }
  const PdfValue* mask = InlineEntry(dict, "ImageMask", "IM");
  if (mask != nullptr && mask->kind() == ValueKind::kBool && mask->AsBool()) {
    rec->maskFlag = 1;
    w->imageMask = true;
  }
  Status r = Status::kOk;
  if (const PdfValue* space = InlineEntry(dict, "ColorSpace", "CS")) ReadInlineColorSpace(ctx, *space, w, &r);
  if (!Ok(r)) return r;
  // The chain: the filters, then their parameters.
  if (const PdfValue* filter = InlineEntry(dict, "Filter", "F")) r = AddFilterValue(ctx, *filter, &w->filters);
  if (!Ok(r)) return r;
  if (const PdfValue* parms = InlineEntry(dict, "DecodeParms", "DP")) {
    const int32_t before = w->filters.entries.empty() ? 0 : w->filters.entries.back().blackIs1;
    r = AddDecodeParmsValue(ctx, *parms, &w->filters);
    if (!Ok(r)) return r;
    if (!w->filters.entries.empty() && (w->filters.entries.back().blackIs1 & 1) != 0) {
      w->blackIs1 = true;
      w->filters.entries.back().blackIs1 = before;  // applied by the output stage, not the decoder
    }
  }
  if (const PdfValue* decode = InlineEntry(dict, "Decode", "D"); decode != nullptr && decode->IsArray()) {
    w->decodeCount = 0;
    for (const PdfValue& element : decode->Items())
      if (w->decodeCount < kMaxDecodeNumbers)
        w->decode[w->decodeCount++] = element.IsNumber() ? static_cast<float>(element.AsReal()) : 0.0f;
  }
  return Status::kOk;
}

// What the speck test weighs: the decoded bytes, or for an Indexed image
// the colours its palette gives them (three bytes a pixel), so that small
// Indexed images are not taken for specks where the same samples in
// colour would not be.
int64_t SpeckBytes(const ImageWorkTD& w) {
  if (w.family != CS_INDEXED) return w.SampleBytes();
  return static_cast<int64_t>(std::max(w.width, 0)) * std::max(w.height, 0) * 3;
}

// The newest image of the page names a Mask or SMask that did not come
// (no image was made of it): an inline image drawn next is taken as it.
bool NewestAwaitsMask(const ContentContextTD* ctx) {
  if (ctx->page.images.empty()) return false;
  const ImgTD& newest = ctx->page.images.back();
  return newest.maskObject > 0 && (newest.dataForm == IMAGE_BITMAP || newest.dataForm == IMAGE_JPEG);
}

}  // namespace

Status ReadInlineImage(ContentContextTD* ctx, ByteBufferTD* bytes, MatrixTD ctm) {
  if (ctx == nullptr || bytes == nullptr || bytes->data == nullptr || bytes->length <= 0) return Status::kOk;
  if ((ctx->page.pageFlags & PAGEOPT_NO_COLORSPACES) != 0) return Status::kOk;
  int32_t dataStart = 0;
  int found = 0;
  (void)FindKeywordInBuffer(bytes->data, &dataStart, bytes->length, "ID", &found);
  if (found == 0) return Status::kOk;  // no data
  // dataStart stands after "ID", past the white byte that ends it when one does.
  int32_t dictEnd = dataStart;
  if (dictEnd > 0 && IsTokenWhite(bytes->data[dictEnd - 1])) --dictEnd;
  dictEnd -= 2;

  std::string text = "<<";
  text.append(reinterpret_cast<const char*>(bytes->data), static_cast<size_t>(std::max(dictEnd, 0)));
  text += "\n>>";
  PdfValue dict;
  if (!Ok(ParseValueBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &dict)) || !dict.IsDict())
    return Status::kOk;

  const float m[6] = {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f};
  InlineRecord guard;
  ImgTD& rec = guard.rec;
  SetupImageRecord(ctx, &rec, m);
  ImageWorkTD work;
  // No file context: the dictionary is read in place.
  const Status read = ReadInlineDictionary(ctx, ResolvedValue(nullptr, &dict, ObjRefTD{}), &work, &rec, m);
  if (read == Status::kFilter || read == Status::kNoMemory) return read;
  if (!Ok(read) || !ImageSizesUsable(&work)) return Status::kOk;

  const int32_t available = bytes->length - dataStart;
  if (available <= 0) return Status::kOk;
  int64_t take = available;
  if (work.filters.entries.empty()) {
    // White space before "EI" is no sample.
    const int64_t comps = work.imageMask ? 1 : work.components;
    const int64_t size = UnfilteredSize(work.width, work.height, comps, work.bitsPerComponent);
    if (size > 0) take = std::min(take, size);
  }
  if (!ImageDataSuffices(work, take)) return Status::kOk;
  if (!Ok(AppendByteBuffer(work.samples.get(), bytes->data + dataStart, static_cast<int32_t>(take))))
    return Status::kNoMemory;

  rec.family = work.family;
  if (work.colorSpaceIndex >= 0)
    rec.colorSpaceId = ctx->colour.colorSpaces[static_cast<size_t>(work.colorSpaceIndex)].id.objectNumber;
  int32_t dctFlag = 0;
  int32_t rasterKind = 0;
  OwnedByteBuffer scratch;
  const Status chain = ApplyImageFilterChain(ctx, &work.samples, &scratch, &work.filters, &rec, &dctFlag,
                                             &rasterKind, work.components, work.decodeCount, work.family, work.width,
                                             work.height, work.bitsPerComponent);
  if (!Ok(chain) || work.SampleBytes() <= 0) return Status::kOk;  // a failed decode drops the image only
  if (!IsRecordingMode(ctx) && rec.dataForm == IMAGE_BITMAP && SpeckBytes(work) < kMinBitmapBytes) return Status::kOk;
  work.dctSeen = dctFlag != 0;
  work.rasterKind = rasterKind;
  if (work.dctSeen) work.bitsPerComponent = 8;
  if (RunImageOutputStage(ctx, &rec, &work, NewestAwaitsMask(ctx)) == IMAGE_OUTCOME_KEEP) {
    RegisterImage(ctx, &rec, false);
    guard.kept = true;
  }
  return Status::kOk;
}

Status InterpretInlineImage(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position) {
  OwnedByteBuffer bytes;
  // Hidden content passes over its image without keeping it.
  const bool hidden = run.interp.marked.Hidden();
  if (ScanInlineImage(run, buffer, position, hidden ? nullptr : bytes.get()) == Status::kNoMemory)
    return Status::kNoMemory;
  if (!hidden && ReadInlineImage(run.doc, bytes.get(), run.State().ctm) == Status::kNoMemory) return Status::kNoMemory;
  std::string token;
  return ReadContentToken(run, buffer, position, token);  // the "EI"
}
