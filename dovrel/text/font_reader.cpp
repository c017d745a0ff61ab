// The font dictionary reader: the walk of a /Font resource dictionary, the
// registration of fonts already read, and the two passes over one font
// dictionary with its final steps.

#include "text/font_reader.h"

#include <memory>
#include <new>
#include <string>

#include <dovrel/pdf_result.h>

#include "object/dict_scan.h"
#include "object/object_visit.h"
#include "document/doc_context.h"
#include "document/page_pending.h"
#include "object/object_locator.h"
#include "object/object_visit.h"
#include "object/resolved_value.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"
#include "resvault/resvault.h"
#include "text/cid_font_reader.h"
#include "text/encoding_lookup.h"
#include "text/encoding_tables.h"
#include "text/font_fields.h"
#include "text/font_types.h"
#include "object/length_slot_guard.h"
#include "text/program_encoding.h"
#include "text/standard_fonts.h"
#include "text/value_skip.h"

namespace {

constexpr int32_t kLastInPagePage = 65535;

int32_t LastFontIndex(const DocContextTD* ctx) { return static_cast<int32_t>(ctx->text.fonts.size()) - 1; }

// Marks a font read earlier as named on the current page under key.
void RegisterKnownFont(DocContextTD* ctx, const std::string& key, int32_t index) {
  RegisterFontResource(ctx, key, ctx->doc.currentPage, index);
  ctx->text.fonts[static_cast<size_t>(index)]->page = ctx->doc.currentPage;
}

int32_t VersionFlag(const char (&version)[16]) {
  const std::string_view text = FixedFieldText(version);
  if (text == "1.4") return 2;
  if (text == "1.5") return 4;
  if (text == "1.6") return 8;
  if (text == "1.7") return 16;
  return 1;
}

// The name value of a key (one token; names come without their "/").
std::string ReadName(DocContextTD* ctx, int* result) {
  std::string token;
  *result = ReadStreamToken(ctx->reading.input, token);
  return token;
}

bool ContainsText(const std::string& text, const std::string& pattern) {
  return text.find(pattern) != std::string::npos;
}

// Whether the kind or the encoding lets text be decoded (word at offset 100).
int32_t TextDecodability(const DocContextTD* ctx, FontTD* font) {
  const bool hasToUnicode = !font->toUnicode.empty();
  const bool cidType2 = font->cidFont != nullptr && font->cidFont->subtype == "CIDFontType2";
  bool counted = false;
  if (!hasToUnicode) {
    for (size_t i = 0; i < kStandardFontCount && i < ctx->text.fonts.size(); ++i) {
      const std::string& standard = ctx->text.fonts[i]->matchName;
      if (!standard.empty() && ContainsText(font->matchName, standard)) counted = true;
    }
  }
  const std::string& encoding = font->encodingName;
  if (encoding == "WinAnsiEncoding" || encoding == "MacRomanEncoding" || encoding == "PDFDocEncoding") counted = true;

  int32_t decodability = 1;
  if (font->kind == FONT_KIND_TYPE1 || font->kind == FONT_KIND_TYPE3 || font->kind == FONT_KIND_TRUETYPE || cidType2) {
    const bool namedSlots = font->kind == FONT_KIND_TYPE1 && font->encodingType == "Encoding" &&
                            font->description->glyphs[0].glyphName[0] != '\0';
    if (!hasToUnicode && LookupPredefinedCMap(ctx, encoding, font) == 0 && !counted && !namedSlots) decodability = 2;
  }
  if (!hasToUnicode && encoding == "Identity-H" && !counted && font->cidFont != nullptr) {
    const CidSystemInfoTD& info = font->cidFont->systemInfo;
    const int32_t ordering = font->orderingKind;
    const bool otherAdobe = info.registry == "Adobe" && ordering != 1 && ordering != 3 && ordering != 4 && ordering != 5;
    if (info.ordering == "Identity" || otherAdobe) decodability = 2;
  }
  return decodability;
}

// Steps after the second pass: name, predefined CMap, flags, code table,
// decoding, decodability, map entry and description->
int FinishFont(DocContextTD* ctx, FontTD* font, bool baseTableApplied) {
  if (!ctx->text.currentResourceName.empty()) font->resourceName = ctx->text.currentResourceName;
  ctx->text.currentResourceName.clear();

  if (font->kind == FONT_KIND_TYPE0 && !font->encodingName.empty()) {
    if (font->predefinedCMap == nullptr) {
      font->predefinedCMap.reset(new (std::nothrow) PredefinedCMapTD());
      if (font->predefinedCMap == nullptr) return PDF_ERR_NOMEMORY;
    }
    const int r = Resvault_LoadCMap(font->encodingName.c_str(), VersionFlag(ctx->file.infoDic.version),
                                    font->predefinedCMap.get(), 1);
    if (r != 0) return r;
    font->vertical = font->predefinedCMap->writingMode;
    char(&registry)[68] = font->predefinedCMap->registry;
    if (FixedFieldText(registry).empty()) CopyFixedField(registry, "Adobe");
  }

  if (font->cidFont != nullptr) {
    if (font->cidFont->systemInfo.ordering == "Japan1") font->flags |= kFontFlagJapan1;
    if (font->cidFont->systemInfo.ordering == "GB1") font->flags |= kFontFlagGB1;
  }
  if (!baseTableApplied) FillUnsetCodes(font->codeTable, kDefaultCodes);

  if (font->encodingType == "Encoding" && font->toUnicode.empty()) {
    font->decoding = FONT_DECODING_CODE_TABLE;
  } else if (font->encodingName == "WinAnsiEncoding" && font->decoding == FONT_DECODING_PROGRAM) {
    font->decoding = FONT_DECODING_CODE_TABLE;
  }
  const int named = ReadGlyphNameText(ctx, font);
  if (named != PDF_OK) return named;
  font->description->decodability = TextDecodability(ctx, font);

  font->page = ctx->doc.currentPage;
  RegisterFontResource(ctx, font->resourceName, ctx->doc.currentPage, LastFontIndex(ctx));

  CopyFixedField(font->description->baseFont, font->matchName);
  CopyFixedField(font->description->encodingName, font->encodingName);
  if (font->descriptor != nullptr) {
    const FontDescriptorTD& descriptor = *font->descriptor;
    font->description->fontFileKind = descriptor.fontFileKind;
    font->description->programSubtype = descriptor.programSubtype;
    font->description->programLength = descriptor.program.length;
    font->description->programCapacity = descriptor.program.capacity;
    font->description->programPosition = descriptor.program.position;
    font->description->program = descriptor.program.data;
  }
  font->description->fontMatrix = font->matrix;
  if (ctx->doc.currentPage > kLastInPagePage) font->flags = kFontOutOfPage;
  return PDF_OK;
}

// The Encoding entry: the name or dictionary, then the base table it selects.
int ReadEncodingEntry(DocContextTD* ctx, FontTD* font, bool* baseTableApplied) {
  const int r = ReadResolvedValue(ctx, DocumentReader<ReadEncodingDict>);
  if (r != PDF_OK) return r;
  if (font->descriptor != nullptr && font->descriptor->embedded == 1 && font->decoding == FONT_DECODING_STANDARD) {
    font->decoding = FONT_DECODING_PROGRAM;
  }
  const std::string& name = font->encodingName;
  const uint8_t* base = nullptr;
  if (name == "MacRomanEncoding") {
    base = kMacRomanCodes;
  } else if (name == "MacExpertEncoding") {
    base = kMacExpertCodes;
  } else if (name == "WinAnsiEncoding" && !font->encodingType.empty() && font->encodingType != "Encoding") {
    base = kWinAnsiCodes;
  } else if (name == "PDFDocEncoding") {
    base = kPdfDocCodes;
  }
  if (base != nullptr) {
    font->decoding = FONT_DECODING_CODE_TABLE;
    font->vertical = 0;
    FillUnsetCodes(font->codeTable, base);
    *baseTableApplied = true;
  } else if (LookupPredefinedCMap(ctx, name, font) == 1 && font->toUnicode.empty()) {
    font->decoding = FONT_DECODING_CMAP;
  }
  if (name == "WinAnsiEncoding") FillUnsetCodes(font->codeTable, kWinAnsiCodes);
  if (name.empty()) font->encodingName = "encodeobj";
  return PDF_OK;
}

// DescendantFonts: only the first descendant is read.
int ReadDescendantFonts(DocContextTD* ctx) {
  const int64_t before = TellStream(ctx->reading.input);
  std::string token;
  const bool array = ReadStreamToken(ctx->reading.input, token) == PDF_OK && token == "[";
  if (!array) {
    if (before < 0) return PDF_ERR_READ;
    SeekStream(ctx->reading.input, before, 0);
    if (TellStream(ctx->reading.input) != before) return PDF_ERR_READ;
  }
  return ReadResolvedValue(ctx, DocumentReader<ReadCIDFontDict>);
}

}  // namespace

int32_t FindFontByObject(const DocContextTD* ctx, int32_t objectNumber, int32_t generation) {
  for (size_t i = 0; i < ctx->text.fonts.size(); ++i) {
    const FontTD* font = ctx->text.fonts[i];
    if (font != nullptr && font->objectNumber == objectNumber && font->generation == generation) {
      return static_cast<int32_t>(i);
    }
  }
  return 0;
}

void RegisterFontResource(DocContextTD* ctx, const std::string& name, int32_t page, int32_t index) {
  ctx->text.fontResources.emplace(FontKeyTD{name, page}, index);
}

int ReadFontDictionary(DocContextTD* ctx) {
  {
    std::unique_ptr<FontTD> fresh(new (std::nothrow) FontTD);
    if (fresh == nullptr) return PDF_ERR_NOMEMORY;
    fresh->objectNumber = ctx->reading.objectNumber;
    fresh->generation = ctx->reading.objectGeneration;
    fresh->description.reset(new (std::nothrow) FontTblDataTD());
    if (fresh->description == nullptr) return PDF_ERR_NOMEMORY;
    try {
      ctx->text.fonts.push_back(fresh.get());
    } catch (const std::bad_alloc&) {
      return PDF_ERR_NOMEMORY;
    }
    fresh.release();
  }
  FontTD* font = ctx->text.fonts.back();
  LengthSlotGuard lengthSlot(ctx);
  const int64_t start = TellStream(ctx->reading.input);
  if (start < 0) return PDF_ERR_READ;

  // First pass: the kind, which the Encoding entry depends on.
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) break;
    if (r != PDF_OK) return r;
    if (key == "/Subtype") {
      const std::string subtype = ReadName(ctx, &r);
      if (r == PDF_OK) SetFontKindFromSubtype(font, subtype);
    } else {
      r = SkipValue(ctx->reading.input);
      if (r == DICT_SCAN_END) break;
    }
    if (r != PDF_OK) return r;
  }
  font->firstChar = 0;
  font->lastChar = 255;
  font->decoding = FONT_DECODING_CODE_TABLE;
  SeekStream(ctx->reading.input, start, 0);

  // Second pass. Widths are read last, once FirstChar and LastChar are both
  // known. Values handed to a reader are passed over again from their start,
  // so a reader that stops early never puts the walk out of step.
  bool baseTableApplied = false;
  int64_t widthsPosition = -1;
  scan = DictScanTD{};
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) break;
    if (r != PDF_OK) return r;
    const int64_t value = TellStream(ctx->reading.input);
    bool readerValue = true;
    bool endPass = false;
    if (key == "/Subtype") {
      readerValue = false;
      const std::string subtype = ReadName(ctx, &r);
      if (r == PDF_OK) SetFontKindFromSubtype(font, subtype);
    } else if (key == "/Name") {
      readerValue = false;
      font->resourceName = ReadName(ctx, &r);
    } else if (key == "/BaseFont") {
      readerValue = false;
      font->matchName = ReadName(ctx, &r);
      DecodeNameEscapes(font->matchName);
    } else if (key == "/FirstChar" || key == "/LastChar") {
      readerValue = false;
      int32_t number = 0;
      r = ReadNumberValue(ctx->reading.input, nullptr, &number, 0);
      (key == "/FirstChar" ? font->firstChar : font->lastChar) = number;
    } else if (key == "/CIDSystemInfo") {
      if (font->cidFont == nullptr) {
        font->cidFont.reset(new (std::nothrow) CidFontTD());
        if (font->cidFont == nullptr) return PDF_ERR_NOMEMORY;
      }
      r = ReadResolvedValue(ctx, DocumentReader<ReadCIDSystemInfo>);
    } else if (key == "/Encoding") {
      r = ReadEncodingEntry(ctx, font, &baseTableApplied);
    } else if (key == "/ToUnicode") {
      // Only a map that gives mappings takes over decoding; otherwise the
      // font's own encoding stays in force.
      (void)ReadToUnicodeStream(ctx, font);
      if (!font->toUnicode.empty()) font->decoding = FONT_DECODING_TOUNICODE;
    } else if (key == "/CharProcs") {
      if (ctx->doc.currentPage == font->page) {
        r = ReadResolvedValueWith(ctx, font, DocumentReader<page_pending::ReadType3CharProcs>);
      } else {
        // Read when a glyph of the font is first asked for.
        font->charProcsRef = ObjRefTD{font->objectNumber, font->generation};
        font->charProcsPosition = value;
      }
    } else if (key == "/FontMatrix" || key == "/FontBBox") {
      // A broken array ends the pass; the font is still finished and registered.
      endPass = ReadResolvedValue(ctx, key == "/FontMatrix" ? DocumentReader<ReadFontMatrix> : DocumentReader<ReadFontBBox>) != PDF_OK;
    } else if (key == "/Widths") {
      widthsPosition = value;
    } else if (key == "/FontDescriptor") {
      r = ReadResolvedValue(ctx, DocumentReader<ReadFontDescriptor>);
      if (r == PDF_OK && font->descriptor != nullptr && font->descriptor->embedded == 1 &&
          font->decoding == FONT_DECODING_CODE_TABLE) {
        font->decoding = FONT_DECODING_PROGRAM;
      }
    } else if (key == "/DescendantFonts") {
      r = ReadDescendantFonts(ctx);
    }
    if (r != PDF_OK) return r;
    if (endPass) break;
    if (readerValue) {
      SeekStream(ctx->reading.input, value, 0);
      r = SkipValue(ctx->reading.input);
      if (r == DICT_SCAN_END) break;
      if (r != PDF_OK) return r;
    }
  }

  if (widthsPosition >= 0) {
    SeekStream(ctx->reading.input, widthsPosition, 0);
    const int r = ReadResolvedValue(ctx, DocumentReader<ReadWidthsArray>);
    if (r != PDF_OK) return r;
  }
  return FinishFont(ctx, font, baseTableApplied);
}

int ReadFontResources(DocContextTD* ctx) {
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    const std::string name = key.substr(1);
    ctx->text.currentResourceName = name;
    const int64_t value = TellStream(ctx->reading.input);
    ObjRefTD ref{};
    if (ReadObjectRef(ctx->reading.input, &ref) != 0) ref = ObjRefTD{};
    SeekStream(ctx->reading.input, value, 0);

    const int32_t known = ref.objectNumber > 0 ? FindFontByObject(ctx, ref.objectNumber, ref.generation) : 0;
    if (known > 0) {
      RegisterKnownFont(ctx, name, known);
      ctx->text.currentResourceName.clear();
      r = SkipValue(ctx->reading.input);
      if (r == DICT_SCAN_END) return PDF_OK;
      if (r != PDF_OK) return r;
      continue;
    }
    const size_t before = ctx->text.fonts.size();
    r = ReadResolvedValue(ctx, DocumentReader<ReadFontDictionary>);
    if (r == PDF_OK && ctx->text.fonts.size() > before) {
      ctx->text.fonts.back()->objectNumber = ref.objectNumber;
      ctx->text.fonts.back()->generation = ref.generation;
    } else if (r != PDF_OK) {
      // A font that cannot be read is dropped.
      if (ctx->text.fonts.size() > before) {
        FreeFontRecord(ctx->text.fonts.back());
        ctx->text.fonts.pop_back();
      }
      ctx->text.currentResourceName.clear();
    }
    // The walk goes on after the value, wherever the reader stopped.
    SeekStream(ctx->reading.input, value, 0);
    r = SkipValue(ctx->reading.input);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
  }
}

namespace {

// Value reader over a /Font dictionary already read: every key whose value
// is a font of the list is registered for the current page.
int RegisterPageFontEntries(DocContextTD* ctx) {
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    ObjRefTD ref{};
    if (ReadObjectRef(ctx->reading.input, &ref) == 0 && ref.objectNumber > 0) {
      const int32_t index = FindFontByObject(ctx, ref.objectNumber, ref.generation);
      if (index > 0) RegisterKnownFont(ctx, key.substr(1), index);
      continue;
    }
    r = SkipValue(ctx->reading.input);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
  }
}

}  // namespace

int ReadPageFonts(DocContextTD* ctx, const char* key, int32_t objectNumber, int32_t generation) {
  ObjectVisit visit(ctx);
  const int r = visit.Enter(ObjRefTD{objectNumber, generation});
  if (r != PDF_OK) return r;
  DictScanTD scan;
  std::string token;
  int result = 1;
  for (;;) {
    const int k = NextDictKey(ctx->reading.input, &scan, token);
    if (k != PDF_OK) break;
    if (token == key) {
      // The /Font value may stand in place or be a reference.
      result = ReadResolvedValue(ctx, DocumentReader<RegisterPageFontEntries>) == PDF_OK ? PDF_OK : 1;
      break;
    }
    if (SkipValue(ctx->reading.input) != PDF_OK) break;
  }
  return result;
}
