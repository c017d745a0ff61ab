// The font dictionary reader: the walk of a /Font resource dictionary, the
// registration of fonts already read, and the two passes over one font
// dictionary with its final steps.

#include "text/font_reader.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include <dovrel/pdf_result.h>

#include "object/file_context.h"
#include "object/object_resolver.h"
#include "object/standing_entries.h"
#include "object/tokenizer.h"
#include "resvault/resvault.h"
#include "text/cid_font_reader.h"
#include "text/encoding_lookup.h"
#include "text/encoding_tables.h"
#include "text/font_fields.h"
#include "text/font_memory.h"
#include "text/font_types.h"
#include "text/program_encoding.h"
#include "text/standard_fonts.h"
#include "text/text_tables.h"

namespace {

constexpr int32_t kLastInPagePage = 65535;

int32_t LastFontIndex(const FontReadTD& read) { return static_cast<int32_t>(read.text.fonts.size()) - 1; }

// Marks a font read earlier as named on the current page under key.
void RegisterKnownFont(const FontReadTD& read, const std::string& key, int32_t index) {
  RegisterFontResource(read.text.fontResources, key, read.page, index);
  FontTD* font = read.text.fonts[static_cast<size_t>(index)];
  if (key != font->resourceName) read.text.otherFontNames[key].insert_or_assign(read.page, index);
  font->page = read.page;
}

int32_t VersionFlag(const char (&version)[16]) {
  const std::string_view text = FixedFieldText(version);
  if (text == "1.4") return 2;
  if (text == "1.5") return 4;
  if (text == "1.6") return 8;
  if (text == "1.7") return 16;
  return 1;
}

bool ContainsText(const std::string& text, const std::string& pattern) {
  return text.find(pattern) != std::string::npos;
}

// Whether the kind or the encoding lets text be decoded (word at offset 100).
int32_t TextDecodability(const FontReadTD& read, FontTD* font) {
  const bool hasToUnicode = !font->toUnicode.empty();
  const bool cidType2 = font->cidFont != nullptr && font->cidFont->subtype == "CIDFontType2";
  bool counted = false;
  if (!hasToUnicode) {
    for (size_t i = 0; i < kStandardFontCount && i < read.text.fonts.size(); ++i) {
      const std::string& standard = read.text.fonts[i]->matchName;
      if (!standard.empty() && ContainsText(font->matchName, standard)) counted = true;
    }
  }
  const std::string& encoding = font->encodingName;
  if (encoding == "WinAnsiEncoding" || encoding == "MacRomanEncoding" || encoding == "PDFDocEncoding") counted = true;

  int32_t decodability = 1;
  if (font->kind == FONT_KIND_TYPE1 || font->kind == FONT_KIND_TYPE3 || font->kind == FONT_KIND_TRUETYPE || cidType2) {
    const bool namedSlots = font->kind == FONT_KIND_TYPE1 && font->encodingType == "Encoding" &&
                            font->description->SlotName(0)[0] != '\0';
    if (!hasToUnicode && !LookupPredefinedCMap(encoding, font) && !counted && !namedSlots) decodability = 2;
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
Status FinishFont(const FontReadTD& read, FontTD* font, bool baseTableApplied) {
  if (!read.text.currentResourceName.empty()) {
    font->resourceName = read.text.currentResourceName;
    read.text.fonts.Renamed(font);
  }
  read.text.currentResourceName.clear();

  if (font->kind == FONT_KIND_TYPE0 && !font->encodingName.empty()) {
    if (font->predefinedCMap == nullptr) {
      font->predefinedCMap.reset(new (std::nothrow) PredefinedCMapTD());
      if (font->predefinedCMap == nullptr) return Status::kNoMemory;
    }
    const int r = Resvault_LoadCMap(font->encodingName.c_str(), VersionFlag(read.file->file.infoDic.version),
                                    font->predefinedCMap.get(), 1);
    if (r != 0) return StatusFromPdfResult(r);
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
  const Status named = ReadGlyphNameText(read.file, font, &read.text.fontStreams);
  if (!Ok(named)) return named;
  font->description->decodability = TextDecodability(read, font);

  font->page = read.page;
  RegisterFontResource(read.text.fontResources, font->resourceName, read.page, LastFontIndex(read));

  CopyFixedField(font->description->baseFont, font->matchName);
  CopyFixedField(font->description->encodingName, font->encodingName);
  if (font->descriptor != nullptr) {
    const FontDescriptorTD& descriptor = *font->descriptor;
    font->description->fontFileKind = descriptor.fontFileKind;
    font->description->programSubtype = descriptor.programSubtype;
    if (descriptor.program != nullptr) {
      // The exported description hands the shared bytes out as they are.
      const ByteBufferTD& bytes = *descriptor.program->get();
      font->description->programLength = bytes.length;
      font->description->programCapacity = bytes.capacity;
      font->description->programPosition = bytes.position;
      font->description->program = bytes.data;
    }
  }
  font->description->fontMatrix = font->matrix;
  if (read.page > kLastInPagePage) font->flags = kFontOutOfPage;
  return Status::kOk;
}

// The Encoding entry: the name or dictionary, then the base table it selects.
Status ReadEncodingEntry(const FontReadTD& read, FontTD* font, const ResolvedValue& entry, bool* baseTableApplied) {
  const Status r = ReadEncodingDict(read.file, font, entry, &read.text.fontStreams);
  if (!Ok(r)) return r;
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
  } else if (LookupPredefinedCMap(name, font) && font->toUnicode.empty()) {
    font->decoding = FONT_DECODING_CMAP;
  }
  if (name == "WinAnsiEncoding") FillUnsetCodes(font->codeTable, kWinAnsiCodes);
  if (name.empty()) font->encodingName = "encodeobj";
  return Status::kOk;
}

// A Type3 font's CharProcs: read now when the font is read on the page it
// serves, else when a glyph of the font is first asked for. The parsed
// dictionary is kept either way: the glyphs are read again after a page end.
Status ReadCharProcsEntry(const FontReadTD& read, FontTD* font, const PdfValue& entry, const ObjRefTD& within) {
  const bool reference = entry.IsRef() && entry.AsRef().objectNumber > 0;
  if (reference) {
    // One that cannot be reached fails the font read on its page, else the
    // glyph asked for later.
    font->charProcs = ResolveReference(read.file, entry.AsRef());
    if (font->charProcs.unreached()) {
      return read.page == font->page ? font->charProcs.reach() : Status::kOk;
    }
  } else {
    auto copy = std::make_shared<const PdfValue>(entry);
    const PdfValue* value = copy.get();
    font->charProcs = ResolvedValue(std::move(copy), value, within, read.file);
  }
  if (read.page == font->page && reference) return read.readType3Glyphs ? read.readType3Glyphs(font) : Status::kOk;
  return Status::kOk;
}

// One font dictionary (the value of a /Font entry, a reference followed)
// into a font appended to the list.
Status ReadFontValue(const FontReadTD& read, const ResolvedValue& value) {
  {
    std::unique_ptr<FontTD> fresh(new (std::nothrow) FontTD);
    if (fresh == nullptr) return Status::kNoMemory;
    fresh->objectNumber = value.object().objectNumber;
    fresh->generation = value.object().generation;
    fresh->description.reset(new (std::nothrow) FontDescriptionTD());
    if (fresh->description == nullptr) return Status::kNoMemory;
    read.text.fonts.push_back(std::move(fresh));
  }
  FontTD* font = read.text.fonts.back();
  // Each key is read by name, the last of a repeated key standing. The kind
  // comes first, as the encoding depends on it; Encoding, FontDescriptor
  // and ToUnicode then each set the decoding over what the one before set;
  // Widths come once FirstChar and LastChar are known.
  if (value.Has("Subtype")) SetFontKindFromSubtype(font, value.GetName("Subtype").value_or(std::string()));
  font->firstChar = 0;
  font->lastChar = 255;
  font->decoding = FONT_DECODING_CODE_TABLE;

  if (value.Has("Name")) {
    font->resourceName = value.GetName("Name").value_or(std::string());
    read.text.fonts.Renamed(font);
  }
  if (value.Has("BaseFont")) {
    font->matchName = value.GetName("BaseFont").value_or(std::string());
    DecodeNameEscapes(font->matchName);
    read.text.fonts.Renamed(font);
  }
  // One that is no number counts as absent.
  if (const ResolvedValue n = value.Get("FirstChar"); n->IsNumber()) font->firstChar = n->AsInt32();
  if (const ResolvedValue n = value.Get("LastChar"); n->IsNumber()) font->lastChar = n->AsInt32();
  // The descendant replaces the CID font: the font's own CIDSystemInfo is
  // read over it.
  Status r = Status::kOk;
  if (value.Has("DescendantFonts")) {
    r = ReadCIDFontDict(read.file, read.keepPrograms, font, value.Get("DescendantFonts"), &read.text.fontStreams);
  }
  if (!Ok(r)) return r;
  if (value.Has("CIDSystemInfo")) {
    if (font->cidFont == nullptr) {
      font->cidFont.reset(new (std::nothrow) CidFontTD());
      if (font->cidFont == nullptr) return Status::kNoMemory;
    }
    r = ReadCIDSystemInfo(font, value.Get("CIDSystemInfo"));
    if (!Ok(r)) return r;
  }
  bool baseTableApplied = false;
  if (value.Has("Encoding")) r = ReadEncodingEntry(read, font, value.Get("Encoding"), &baseTableApplied);
  if (!Ok(r)) return r;
  if (value.Has("FontDescriptor")) {
    r = ReadFontDescriptor(read.file, read.keepPrograms, font, value.Get("FontDescriptor"), &read.text.fontStreams);
    if (!Ok(r)) return r;
    if (font->descriptor != nullptr && font->descriptor->embedded == 1 && font->decoding == FONT_DECODING_CODE_TABLE) {
      font->decoding = FONT_DECODING_PROGRAM;
    }
  }
  if (value.Has("ToUnicode")) {
    // Only a map that gives mappings takes over decoding; otherwise the
    // font's own encoding stays in force.
    (void)ReadToUnicodeStream(read.file, font, value.Get("ToUnicode"), &read.text.fontStreams);
    if (!font->toUnicode.empty()) font->decoding = FONT_DECODING_TOUNICODE;
  }
  // As written: a dictionary in place is copied to outlive the font's, and
  // one by reference is read when its glyphs are asked for.
  if (value.Has("CharProcs")) r = ReadCharProcsEntry(read, font, value.Written("CharProcs"), value.object());
  if (!Ok(r)) return r;
  // A broken array leaves its field as it was.
  if (value.Has("FontMatrix")) (void)ReadFontMatrix(font, value.Get("FontMatrix"));
  if (value.Has("FontBBox")) (void)ReadFontBBox(font, value.Get("FontBBox"));
  if (value.Has("Widths")) {
    r = ReadWidthsArray(font, value.Get("Widths"));
    if (!Ok(r)) return r;
  }
  return FinishFont(read, font, baseTableApplied);
}

// The entries of a /Font dictionary: each font is read once per object, and
// every key is registered for the current page. Past the fonts' memory bound
// a font not yet read is registered as Helvetica, so that its text stays;
// standIns counts them.
Status ReadFontEntries(const FontReadTD& read, const PdfValue& fonts, const ObjRefTD& within,
                       int32_t* standIns) {
  const ResolvedValue dict(nullptr, &fonts, within, read.file);
  // In file order: fonts take the list's indexes as they are read. A name
  // written twice stands at its last entry.
  const std::vector<bool> standing = StandingEntries(fonts);
  size_t index = 0;
  for (const auto& entry : fonts.Entries()) {
    if (!standing[index++]) continue;
    const std::string& name = entry.key;
    const PdfValue& v = entry.value;
    read.text.currentResourceName = name;
    const ObjRefTD ref = v.IsRef() ? v.AsRef() : ObjRefTD{};
    const int32_t known = ref.objectNumber > 0 ? FindFontByObject(read.text.fonts, ref.objectNumber, ref.generation) : 0;
    if (known > 0) {
      RegisterKnownFont(read, name, known);
      read.text.currentResourceName.clear();
      continue;
    }
    const ResolvedValue font = dict.Follow(v);  // one to object 0 reads as null
    if (font.unreached()) continue;  // the value counts as absent
    if (FontMemorySpent(read.text.fontMemory) && read.text.fonts.size() > kStandardFontCount) {
      RegisterKnownFont(read, name, kHelveticaFontIndex);
      read.text.currentResourceName.clear();
      ++*standIns;
      continue;
    }
    // A font that cannot be read is dropped; one that met the end of memory
    // is answered, or the page would quietly show its text in the font
    // before it.
    FontListRollback added(read.text.fonts);
    const size_t before = read.text.fonts.size();
    const Status r = ReadFontValue(read, font);
    if (Ok(r)) {
      if (read.text.fonts.size() > before) {
        read.text.fonts.SetLastObject(ref.objectNumber, ref.generation);
        ChargeFont(read.text.fontMemory, *read.text.fonts.back());
      }
      added.Keep();
    } else {
      read.text.currentResourceName.clear();
      if (r == Status::kNoMemory) return r;
    }
  }
  return Status::kOk;
}

}  // namespace

int32_t FindFontByObject(const FontListTD& fonts, int32_t objectNumber, int32_t generation) {
  return fonts.FindByObject(objectNumber, generation);
}

void RegisterFontResource(FontResourceMapTD& resources, const std::string& name, int32_t page, int32_t index) {
  resources.emplace(FontKeyTD{name, page}, index);
}

Status ReadFontResourceValue(const FontReadTD& read, const PdfValue& fonts, const ObjRefTD& within,
                             int32_t* standIns) {
  int32_t none = 0;
  return ReadFontEntries(read, fonts, within, standIns != nullptr ? standIns : &none);
}

Status ReadPageFonts(const FontReadTD& read, const char* key, int32_t objectNumber, int32_t generation) {
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> resources = LoadObject(read.file, ObjRefTD{objectNumber, generation}, &reached);
  if (!Ok(reached)) return reached;
  if (resources == nullptr || !resources->IsDict() || key == nullptr) return Status::kNotApplicable;
  const ResolvedValue page(resources, resources.get(), ObjRefTD{objectNumber, generation}, read.file);
  // The value may stand in place or be a reference. One that leads nowhere
  // counts as absent.
  const std::string_view name = key[0] == '/' ? key + 1 : key;
  if (!page.Has(name)) return Status::kNotApplicable;
  const ResolvedValue fonts = page.Get(name);
  if (fonts.unreached()) return Status::kOk;
  // Every key whose value is a font of the list is registered for the page;
  // a name written twice stands at its last entry.
  const std::vector<bool> standing = StandingEntries(*fonts);
  size_t index = 0;
  for (const auto& entry : fonts->Entries()) {
    if (!standing[index++]) continue;
    const PdfValue& v = entry.value;
    if (!v.IsRef() || v.AsRef().objectNumber <= 0) continue;
    const int32_t index = FindFontByObject(read.text.fonts, v.AsRef().objectNumber, v.AsRef().generation);
    if (index > 0) RegisterKnownFont(read, entry.key, index);
  }
  return Status::kOk;
}
