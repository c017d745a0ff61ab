// The value readers of a font dictionary's entries: descriptor and program,
// widths, matrix, bounding box, encoding and Differences. Each fills the
// last font of the document's list.

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include <dovrel/pdf_document.h>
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
#include "text/cid_font_reader.h"
#include "text/encoding_lookup.h"
#include "text/font_fields.h"
#include "text/font_reader.h"
#include "text/font_types.h"
#include "object/length_slot_guard.h"
#include "object/object_visit.h"
#include "text/value_skip.h"

namespace {

FontTD* LastFont(DocContextTD* ctx) { return ctx->text.fonts.empty() ? nullptr : ctx->text.fonts.back(); }

bool EndsObject(const std::string& token) { return token == "obj" || token == "endobj"; }

// A filter list released on every way out.
struct OwnedFilterList {
  FilterListTD list;
  ~OwnedFilterList() { ReleaseFilterList(&list); }
};

// Reads "[" and up to max numbers to the closing "]". *count receives how
// many numbers were stored. 0; 1 when the value is not an array or the
// object ends inside it; or a read failure.
int ReadNumberArray(DocContextTD* ctx, float* values, int32_t max, int32_t* count) {
  *count = 0;
  std::string token;
  int r = ReadStreamToken(ctx->reading.input, token);
  if (r != PDF_OK) return r;
  if (token != "[") return 1;
  for (;;) {
    r = ReadStreamToken(ctx->reading.input, token);
    if (r != PDF_OK) return r;
    if (token == "]") return PDF_OK;
    if (EndsObject(token) || token == ">>" || token == "<<") return 1;
    if (IsNumberToken(token) && *count < max) {
      values[(*count)++] = ConvertDoubleToFloat(ConvertTextToDouble(token.c_str()));
    }
  }
}

bool FontProgramsWanted(const DocContextTD* ctx) {
  return (ctx->doc.openOptions.optionBits & OPENOPT_NO_FONT_PROGRAMS) == 0;
}

std::string ReadNameValue(DocContextTD* ctx, int* result) {
  std::string token;
  *result = ReadStreamToken(ctx->reading.input, token);
  return token;
}

}  // namespace

void FillUnsetCodes(uint8_t* codeTable, const uint8_t* baseTable) {
  for (int code = 0; code < 256; ++code) {
    if (codeTable[code] == 0) codeTable[code] = baseTable[code];
  }
}

void SetFontKindFromSubtype(FontTD* font, const std::string& subtype) {
  struct Prefix {
    const char* name;
    int32_t kind;
  };
  static const Prefix kPrefixes[] = {
      {"Type0", FONT_KIND_TYPE0},        {"Type1", FONT_KIND_TYPE1},       {"MMType1", FONT_KIND_TYPE1},
      {"CIDFontType0", FONT_KIND_TYPE1}, {"Type3", FONT_KIND_TYPE3},       {"TrueType", FONT_KIND_TRUETYPE},
      {"CIDFontType2", FONT_KIND_TRUETYPE},
  };
  for (const Prefix& p : kPrefixes) {
    if (subtype.compare(0, std::char_traits<char>::length(p.name), p.name) == 0) {
      font->kind = p.kind;
      break;
    }
  }
  CopyFixedField(font->description->subtype, subtype);
}

int ReadFontDescriptor(DocContextTD* ctx) {
  FontTD* font = LastFont(ctx);
  if (font == nullptr) return SkipDirectValue(ctx);
  font->descriptor.reset(new (std::nothrow) FontDescriptorTD());
  if (font->descriptor == nullptr) return PDF_ERR_NOMEMORY;
  FontDescriptorTD& descriptor = *font->descriptor;
  font->description->flags = 0;

  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    float number = 0.0f;
    int32_t integer = 0;
    if (key == "/Ascent" || key == "/Descent") {
      r = ReadNumberValue(ctx->reading.input, &number, &integer, 1);
      (key == "/Ascent" ? font->description->ascent : font->description->descent) = number;
    } else if (key == "/FontWeight") {
      r = ReadNumberValue(ctx->reading.input, &number, &integer, 1);
      font->description->fontWeight = static_cast<int16_t>(static_cast<int32_t>(std::clamp(number, -32768.0f, 32767.0f)));
    } else if (key == "/ItalicAngle") {
      r = ReadNumberValue(ctx->reading.input, &number, &integer, 1);
      font->italicAngle = static_cast<int32_t>(std::clamp(number, -1.0e9f, 1.0e9f));
      font->description->italicAngle = font->italicAngle;
    } else if (key == "/Flags") {
      r = ReadNumberValue(ctx->reading.input, nullptr, &integer, 0);
      descriptor.flags = integer;
      font->description->flags = integer;
    } else if (key == "/AvgWidth" || key == "/MaxWidth" || key == "/MissingWidth") {
      r = ReadNumberValue(ctx->reading.input, &number, &integer, 1);
      const auto value = static_cast<int32_t>(std::clamp(number, -1.0e9f, 1.0e9f));
      if (key == "/AvgWidth") descriptor.avgWidth = value;
      else if (key == "/MaxWidth") descriptor.maxWidth = value;
      else descriptor.missingWidth = value;
    } else if (key == "/FontBBox") {
      // A box that cannot be read ends the descriptor; what was read stays.
      if (ReadResolvedValue(ctx, DocumentReader<ReadFontBBox>) != PDF_OK) return PDF_OK;
    } else if (key == "/FontFile" || key == "/FontFile2" || key == "/FontFile3") {
      if (key == "/FontFile3") {
        descriptor.fontFileKind = 3;
      } else {
        descriptor.embedded = 1;
        descriptor.fontFileKind = key == "/FontFile" ? 1 : 2;
      }
      (void)ReadFontFileValue(ctx);  // a program that cannot be read leaves none
    } else {
      r = SkipValue(ctx->reading.input);
      if (r == DICT_SCAN_END) return PDF_OK;
    }
    if (r != PDF_OK) return r;
  }
}

namespace {

// Reads a program's stream dictionary up to its closing ">>" (or into the
// "stream" keyword of an unbalanced one): the lengths and subtype go into the
// descriptor, the filter chain into *filters. key ends as the last token
// read; *objectEnded is set when a value ran into the end of the object.
int ReadFontProgramDictionary(DocContextTD* ctx, FontDescriptorTD& descriptor, FilterListTD* filters,
                              std::string& key, bool* objectEnded) {
  *objectEnded = false;
  DictScanTD scan;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    if (key == "/Filter" || key == "/DecodeParms" || key == "/Length") {
      r = HandleStreamDictKey(ctx, filters, key.substr(1));
      if (key == "/Length") descriptor.length = ctx->reading.streamLength;
    } else if (key == "/Subtype") {
      const std::string subtype = ReadNameValue(ctx, &r);
      if (subtype == "Type1C") descriptor.programSubtype = 1;
      if (subtype == "CIDFontType0C") descriptor.programSubtype = 2;
    } else if (key == "/Length1" || key == "/Length2" || key == "/Length3") {
      int32_t value = 0;
      r = ReadResolvedValueWith(ctx, &value, ReadIntegerCallback);
      if (r == PDF_OK) (key == "/Length1" ? descriptor.length1 : key == "/Length2" ? descriptor.length2 : descriptor.length3) = value;
      if (r == 1) r = PDF_OK;
    } else {
      r = SkipValue(ctx->reading.input);
      if (r == DICT_SCAN_END) {
        *objectEnded = true;
        return PDF_OK;
      }
    }
    if (r != PDF_OK) return r;
  }
}

// The program's dictionary alone; its data stay unread.
int ReadFontProgramWithoutData(DocContextTD* ctx) {
  FontTD* font = LastFont(ctx);
  if (font == nullptr || font->descriptor == nullptr) return SkipDirectValue(ctx);
  LengthSlotGuard lengthSlot(ctx);
  ctx->reading.streamLength = 0;
  OwnedFilterList filters;
  std::string key;
  bool objectEnded = false;
  return ReadFontProgramDictionary(ctx, *font->descriptor, &filters.list, key, &objectEnded);
}

}  // namespace

int ReadFontProgram(DocContextTD* ctx) {
  FontTD* font = LastFont(ctx);
  if (font == nullptr || font->descriptor == nullptr) return SkipDirectValue(ctx);
  FontDescriptorTD& descriptor = *font->descriptor;
  OwnedByteBuffer data;
  const int r = ReadFontProgramStream(ctx, descriptor, data.get());
  if (r != PDF_OK) return r;
  if (descriptor.program.data == nullptr && FontProgramsWanted(ctx)) {
    descriptor.program = data.Release();
  }
  return PDF_OK;
}

int ReadFontProgramStream(DocContextTD* ctx, FontDescriptorTD& descriptor, ByteBufferTD* out) {
  LengthSlotGuard lengthSlot(ctx);
  ctx->reading.streamLength = 0;
  OwnedFilterList filters;
  std::string key;
  bool objectEnded = false;
  const int scanned = ReadFontProgramDictionary(ctx, descriptor, &filters.list, key, &objectEnded);
  if (scanned != PDF_OK) return scanned;
  if (objectEnded) return PDF_OK;
  // The dictionary ends at its ">>"; the data follow "stream".
  if (key != "stream" && (ReadStreamToken(ctx->reading.input, key) != PDF_OK || key != "stream")) return PDF_OK;
  return ReadStreamData(ctx, out, &filters.list, 0, nullptr);
}

int ReadFontFileValue(DocContextTD* ctx) {
  if (FontProgramsWanted(ctx)) {
    return ReadResolvedValue(ctx, DocumentReader<ReadFontProgram>);
  }
  // Behind a reference the visit brings the reader back to the descriptor
  // whatever was read, so the data can stay unread. A stream written in place
  // (a damaged file) is still read past, not kept: the descriptor goes on
  // after its data.
  std::istream* in = ctx->reading.input;
  const int64_t start = TellStream(in);
  ObjRefTD ref{0, 0};
  ReadObjectRef(in, &ref);
  if (ref.objectNumber <= 0) {
    if (start >= 0) SeekStream(in, start, 0);
    return ReadFontProgram(ctx);
  }
  // Kept so that the program can still be read when its encoding is needed.
  if (FontTD* font = LastFont(ctx); font != nullptr && font->descriptor != nullptr) font->descriptor->programRef = ref;
  ObjectVisit visit(ctx);
  if (visit.Enter(ref) != PDF_OK) return PDF_OK;  // the value counts as absent
  return ReadFontProgramWithoutData(ctx);
}

int ReadWidthsArray(DocContextTD* ctx) {
  FontTD* font = LastFont(ctx);
  if (font == nullptr) return SkipDirectValue(ctx);
  font->widths.clear();
  font->widthByByte.clear();
  // Only a code range of a simple font sizes the array.
  if (font->firstChar < 0 || font->lastChar > 255 || font->lastChar < font->firstChar) return SkipDirectValue(ctx);
  const auto count = static_cast<size_t>(font->lastChar - font->firstChar + 1);
  try {
    font->widths.assign(count, 0);
  } catch (const std::bad_alloc&) {
    return PDF_ERR_NOMEMORY;
  }
  std::string token;
  int r = ReadStreamToken(ctx->reading.input, token);
  if (r != PDF_OK) return r;
  if (token != "[") return PDF_OK;
  size_t stored = 0;
  for (;;) {
    r = ReadStreamToken(ctx->reading.input, token);
    if (r != PDF_OK) return r;
    if (token == "]" || EndsObject(token) || token == ">>") return PDF_OK;
    if (stored < count) {
      // The integer part, kept in 16 bits.
      font->widths[stored++] = static_cast<uint16_t>(static_cast<uint32_t>(ConvertTextToInt(token.c_str())));
    }
  }
}

int ReadFontMatrix(DocContextTD* ctx) {
  FontTD* font = LastFont(ctx);
  if (font == nullptr) return SkipDirectValue(ctx);
  float values[6] = {};
  int32_t count = 0;
  const int r = ReadNumberArray(ctx, values, 6, &count);
  if (r != PDF_OK) return r;
  if (count < 6) return 1;
  font->matrix = MatrixTD{values[0], values[1], values[2], values[3], values[4], values[5]};
  return PDF_OK;
}

int ReadFontBBox(DocContextTD* ctx) {
  FontTD* font = LastFont(ctx);
  if (font == nullptr) return SkipDirectValue(ctx);
  float values[4] = {};
  int32_t count = 0;
  const int r = ReadNumberArray(ctx, values, 4, &count);
  if (r != PDF_OK) return r;
  if (count < 4) return 1;
  std::copy(values, values + 4, font->description->fontBBox);
  return PDF_OK;
}

int ReadDifferencesArray(DocContextTD* ctx) {
  FontTD* font = LastFont(ctx);
  if (font == nullptr) return SkipDirectValue(ctx);
  int64_t code = 0;
  size_t slots = 0;
  while (slots < 256 && font->description->glyphs[slots].glyphName[0] != '\0') ++slots;
  std::string token;
  for (;;) {
    const int r = ReadRawToken(ctx->reading.input, token);
    if (r != PDF_OK) return r;
    if (token == "]" || EndsObject(token) || token == ">>") return PDF_OK;
    if (token == "[") continue;
    if (IsNumberToken(token)) {
      code = ConvertTextToInt(token.c_str());
      continue;
    }
    if (token.size() < 2 || token[0] != '/') continue;
    std::string name = token.substr(1);
    DecodeNameEscapes(name);
    if (slots < 256) {
      GlyphSlotTD& slot = font->description->glyphs[slots++];
      CopyFixedField(slot.glyphName, name);
      slot.code = static_cast<int32_t>(std::clamp<int64_t>(code, INT32_MIN, INT32_MAX));
    }
    // Codes outside the table name a glyph but set no entry.
    if (code >= 0 && code < 256) {
      bool known = false;
      const uint8_t internal = GlyphCodeForName(ctx, name, &known);
      font->codeTable[code] = known ? internal : static_cast<uint8_t>('?');
    }
    ++code;
  }
}

int ReadEncodingDict(DocContextTD* ctx) {
  FontTD* font = LastFont(ctx);
  if (font == nullptr) return SkipDirectValue(ctx);
  const int64_t start = TellStream(ctx->reading.input);
  std::string token;
  int r = ReadStreamToken(ctx->reading.input, token);
  if (r != PDF_OK) return r;
  if (token != "<<") {
    font->encodingName = token;
    return PDF_OK;
  }
  SeekStream(ctx->reading.input, start, 0);

  LengthSlotGuard lengthSlot(ctx);
  ctx->reading.streamLength = 0;
  OwnedFilterList filters;
  int32_t writingMode = 0;
  bool cmapDictionary = false;
  DictScanTD scan;
  for (;;) {
    r = NextDictKey(ctx->reading.input, &scan, token);
    if (r == DICT_SCAN_END) break;
    if (r != PDF_OK) return r;
    if (token == "/Type") {
      font->encodingType = ReadNameValue(ctx, &r);
      if (font->encodingType == "CMap") cmapDictionary = true;
    } else if (token == "/BaseEncoding") {
      font->encodingName = ReadNameValue(ctx, &r);
    } else if (token == "/Differences") {
      r = ReadResolvedValue(ctx, DocumentReader<ReadDifferencesArray>);
    } else if (token == "/CMapName") {
      cmapDictionary = true;
      (void)ReadNameValue(ctx, &r);
    } else if (token == "/WMode") {
      r = ReadResolvedValueWith(ctx, &writingMode, ReadIntegerCallback);
      if (r == 1) r = PDF_OK;
    } else if (token == "/Length" || token == "/Filter" || token == "/DecodeParms") {
      r = HandleStreamDictKey(ctx, &filters.list, token.substr(1));
    } else {
      r = SkipValue(ctx->reading.input);
      if (r == DICT_SCAN_END) return PDF_OK;
    }
    if (r != PDF_OK) return r;
  }
  // An embedded CMap (a stream) stands for two-byte codes: identity until
  // its own mappings are parsed.
  const int64_t afterDictionary = TellStream(ctx->reading.input);
  const bool isStream = token == "stream" || (ReadStreamToken(ctx->reading.input, token) == PDF_OK && token == "stream");
  if (!isStream) {
    SeekStream(ctx->reading.input, afterDictionary, 0);
    if (!cmapDictionary) return PDF_OK;
  }
  if (font->kind != FONT_KIND_TYPE0 && !cmapDictionary) return PDF_OK;
  font->encodingType = "CMap";
  font->encodingName = writingMode == 1 ? "Identity-V" : "Identity-H";
  if (!isStream) return PDF_OK;
  OwnedByteBuffer data;
  if (ReadStreamData(ctx, data.get(), &filters.list, 0, nullptr) != PDF_OK) return PDF_OK;
  return ParseEmbeddedCMap(ctx, font, *data.get());
}
