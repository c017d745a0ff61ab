// The descendant CIDFont of a Type0 font: its dictionary, CIDSystemInfo,
// widths (W, W2) and CIDToGIDMap.

#include "text/cid_font_reader.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include <dovrel/pdf_result.h>

#include "object/dict_scan.h"
#include "document/doc_context.h"
#include "bytes/byte_buffer.h"
#include "decode/filter_list.h"
#include "object/filter_reader.h"
#include "object/resolved_value.h"
#include "object/stream_data.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"
#include "text/font_fields.h"
#include "text/font_reader.h"
#include "text/font_types.h"
#include "text/glyph_widths.h"
#include "object/length_slot_guard.h"
#include "text/value_skip.h"

namespace {

// BaseFont of a CID font is kept to 63 characters, a CIDSystemInfo string
// to 1,024 bytes.
constexpr size_t kMaxBaseFont = 63;
constexpr size_t kMaxSystemInfoText = 1024;

FontTD* LastFont(DocContextTD* ctx) { return ctx->text.fonts.empty() ? nullptr : ctx->text.fonts.back(); }

bool EndsValue(const std::string& token) {
  return token == "obj" || token == "endobj" || token == ">>" || token == "<<" || token == "stream";
}

int32_t ClampToInt(float value) { return static_cast<int32_t>(std::clamp(value, -1.0e9f, 1.0e9f)); }

struct OwnedFilterList {
  FilterListTD list;
  ~OwnedFilterList() { ReleaseFilterList(&list); }
};

// Arguments of the W and W2 readers passed through ReadResolvedValueWith.
struct WidthArrayArgs {
  std::vector<CidWidthEntryTD>* entries;
  int32_t valuesPerRange;
};

int ReadWidthArrayValue(DocContextTD* ctx, void* arg) {
  auto* args = static_cast<WidthArrayArgs*>(arg);
  return ReadCidWidthArray(ctx, args->entries, args->valuesPerRange);
}

std::string ReadNameToken(DocContextTD* ctx, int* result) {
  std::string token;
  *result = ReadStreamToken(ctx->reading.input, token);
  return token;
}

int32_t OrderingKind(const std::string& ordering) {
  if (ordering.compare(0, 6, "Japan1") == 0) return 1;
  if (ordering.compare(0, 6, "Japan2") == 0) return 2;
  if (ordering.compare(0, 2, "GB") == 0) return 3;
  if (ordering.compare(0, 3, "CNS") == 0) return 5;
  if (ordering.compare(0, 5, "Korea") == 0) return 4;
  return 6;
}

// The dictionary of one descendant font. depth counts the arrays passed: a
// DescendantFonts array is opened once, nested arrays are not followed.
int ReadCIDFontValue(DocContextTD* ctx, void* arg) {
  const int32_t depth = *static_cast<const int32_t*>(arg);
  FontTD* font = LastFont(ctx);
  if (font == nullptr) return SkipDirectValue(ctx);
  const int64_t start = TellStream(ctx->reading.input);
  std::string token;
  int r = ReadStreamToken(ctx->reading.input, token);
  if (r != PDF_OK) return r;
  if (token == "[") {
    if (depth > 0) return PDF_OK;
    int32_t inner = depth + 1;
    return ReadResolvedValueWith(ctx, &inner, DocumentReader<ReadCIDFontValue>);
  }
  if (start < 0 || SeekStream(ctx->reading.input, start, 0) != 0 || TellStream(ctx->reading.input) != start) return PDF_ERR_READ;

  font->cidFont.reset(new (std::nothrow) CidFontTD());
  if (font->cidFont == nullptr) return PDF_ERR_NOMEMORY;
  CidFontTD& cid = *font->cidFont;
  DictScanTD scan;
  std::string key;
  for (;;) {
    r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    const int64_t value = TellStream(ctx->reading.input);
    bool readerValue = true;
    float number = 0.0f;
    int32_t integer = 0;
    if (key == "/Type" || key == "/Subtype" || key == "/BaseFont") {
      readerValue = false;
      std::string name = ReadNameToken(ctx, &r);
      if (key == "/BaseFont") {
        DecodeNameEscapes(name);
        if (name.size() > kMaxBaseFont) name.resize(kMaxBaseFont);
      }
      (key == "/Type" ? cid.type : key == "/Subtype" ? cid.subtype : cid.baseFont) = name;
    } else if (key == "/WinCharSet" || key == "/DW") {
      readerValue = false;
      r = ReadNumberValue(ctx->reading.input, &number, &integer, 1);
      (key == "/DW" ? cid.defaultWidth : cid.winCharSet) = ClampToInt(number);
    } else if (key == "/CIDSystemInfo") {
      r = ReadResolvedValue(ctx, DocumentReader<ReadCIDSystemInfo>);
    } else if (key == "/CIDToGIDMap") {
      r = ReadResolvedValue(ctx, DocumentReader<ReadCIDToGIDMap>);
    } else if (key == "/FontDescriptor") {
      // The descendant's descriptor becomes the Type0 font's.
      r = ReadResolvedValue(ctx, DocumentReader<ReadFontDescriptor>);
    } else if (key == "/DW2") {
      float values[2] = {880.0f, -1000.0f};
      r = ReadFloatArray(ctx, values, 2);
      font->description->dw2[0] = ClampToInt(values[0]);
      font->description->dw2[1] = ClampToInt(values[1]);
    } else if (key == "/W" || key == "/W2") {
      WidthArrayArgs args{key == "/W" ? &cid.widths : &cid.verticalWidths, key == "/W" ? 1 : 3};
      r = ReadResolvedValueWith(ctx, &args, DocumentReader<ReadWidthArrayValue>);
      if (key == "/W") IndexCidWidths(&cid);
    } else {
      readerValue = false;
      r = SkipValue(ctx->reading.input);
      if (r == DICT_SCAN_END) return PDF_OK;
    }
    if (r != PDF_OK) return r;
    if (readerValue) {
      // Readers may stop inside their value; the walk goes on after it.
      SeekStream(ctx->reading.input, value, 0);
      r = SkipValue(ctx->reading.input);
      if (r == DICT_SCAN_END) return PDF_OK;
      if (r != PDF_OK) return r;
    }
  }
}

}  // namespace

int ReadCIDFontDict(DocContextTD* ctx) {
  int32_t depth = 0;
  return ReadCIDFontValue(ctx, &depth);
}

int ReadCIDSystemInfo(DocContextTD* ctx) {
  FontTD* font = LastFont(ctx);
  if (font == nullptr) return SkipDirectValue(ctx);
  if (font->cidFont == nullptr) {
    font->cidFont.reset(new (std::nothrow) CidFontTD());
    if (font->cidFont == nullptr) return PDF_ERR_NOMEMORY;
  }
  CidSystemInfoTD& info = font->cidFont->systemInfo;
  const ObjRefTD identity{ctx->reading.objectNumber, ctx->reading.objectGeneration};
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) break;
    if (r != PDF_OK) return r;
    if (key == "/Registry" || key == "/Ordering") {
      std::string text;
      r = ReadStringValue(ctx, &identity, &text);
      if (r == PDF_ERR_SYNTAX) r = PDF_OK;  // kept raw
      if (text.size() > kMaxSystemInfoText) text.resize(kMaxSystemInfoText);
      (key == "/Registry" ? info.registry : info.ordering) = text;
    } else if (key == "/Supplement") {
      float number = 0.0f;
      int32_t integer = 0;
      r = ReadNumberValue(ctx->reading.input, &number, &integer, 1);
      info.supplement = ClampToInt(number);
    } else {
      r = SkipValue(ctx->reading.input);
      if (r == DICT_SCAN_END) break;
    }
    if (r != PDF_OK) return r;
  }
  font->orderingKind = OrderingKind(info.ordering);
  return PDF_OK;
}

int ReadCidWidthArray(DocContextTD* ctx, std::vector<CidWidthEntryTD>* entries, int32_t valuesPerRange) {
  std::string token;
  int r = ReadStreamToken(ctx->reading.input, token);
  if (r != PDF_OK) return r;
  if (token != "[") return PDF_OK;
  try {
    for (;;) {
      r = ReadStreamToken(ctx->reading.input, token);
      if (r != PDF_OK) return r;
      if (token == "]" || EndsValue(token)) return PDF_OK;
      if (!IsNumberToken(token)) continue;
      CidWidthEntryTD entry;
      entry.firstCid = ConvertTextToInt(token.c_str());
      r = ReadStreamToken(ctx->reading.input, token);
      if (r != PDF_OK) return r;
      if (token == "[") {
        // List form: widths of first, first + 1, ...
        for (;;) {
          r = ReadStreamToken(ctx->reading.input, token);
          if (r != PDF_OK) return r;
          if (token == "]") break;
          if (EndsValue(token) || token == "[") {
            entries->push_back(std::move(entry));
            return PDF_OK;
          }
          if (IsNumberToken(token)) entry.values.push_back(ConvertTextToInt(token.c_str()));
        }
      } else if (IsNumberToken(token)) {
        // Range form: last CID and the values for every CID of the range.
        entry.lastCid = ConvertTextToInt(token.c_str());
        for (int32_t k = 0; k < valuesPerRange; ++k) {
          r = ReadStreamToken(ctx->reading.input, token);
          if (r != PDF_OK) return r;
          if (!IsNumberToken(token)) return PDF_OK;  // a cut entry ends the array
          entry.values.push_back(ConvertTextToInt(token.c_str()));
        }
      } else {
        return PDF_OK;
      }
      entries->push_back(std::move(entry));
    }
  } catch (const std::bad_alloc&) {
    return PDF_ERR_NOMEMORY;
  }
}

int ReadCIDToGIDMap(DocContextTD* ctx) {
  FontTD* font = LastFont(ctx);
  if (font == nullptr) return SkipDirectValue(ctx);
  const int64_t start = TellStream(ctx->reading.input);
  std::string token;
  int r = ReadStreamToken(ctx->reading.input, token);
  if (r != PDF_OK) return r;
  if (token != "<<") return PDF_OK;  // /Identity: no map
  SeekStream(ctx->reading.input, start, 0);

  LengthSlotGuard lengthSlot(ctx);
  ctx->reading.streamLength = 0;
  OwnedFilterList filters;
  bool streamKey = false;
  DictScanTD scan;
  for (;;) {
    r = NextDictKey(ctx->reading.input, &scan, token);
    if (r == DICT_SCAN_END) break;
    if (r != PDF_OK) return r;
    if (token == "/Length" || token == "/Filter" || token == "/DecodeParms") {
      streamKey = true;
      r = HandleStreamDictKey(ctx, &filters.list, token.substr(1));
    } else {
      r = SkipValue(ctx->reading.input);
      if (r == DICT_SCAN_END) break;
    }
    if (r != PDF_OK) return r;
  }
  if (!streamKey) return PDF_OK;
  if (token != "stream" && (ReadStreamToken(ctx->reading.input, token) != PDF_OK || token != "stream")) return PDF_OK;
  OwnedByteBuffer data;
  // A map that cannot be read is no map; the font reads on.
  if (ReadStreamData(ctx, data.get(), &filters.list, 0, nullptr) != PDF_OK) return PDF_OK;
  FreeByteBuffer(&font->cidToGid);
  font->cidToGid = data.Release();
  font->description->cidToGidLength = font->cidToGid.length;
  font->description->cidToGidCapacity = font->cidToGid.capacity;
  font->description->cidToGidPosition = font->cidToGid.position;
  font->description->cidToGid = font->cidToGid.data;
  return PDF_OK;
}
