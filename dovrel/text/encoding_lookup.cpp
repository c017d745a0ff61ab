#include "text/encoding_lookup.h"

#include <cctype>

#include <dovrel/pdf_content.h>

#include "document/doc_context.h"
#include "text/encoding_tables.h"
#include "text/font_fields.h"
#include "text/font_types.h"

namespace {

const CMapNameTD* FindCMap(const DocContextTD* ctx, const std::string& name) {
  if (name.empty()) return nullptr;
  const auto it = ctx->text.cmapNames.find(name);
  return it != ctx->text.cmapNames.end() ? it->second : nullptr;
}

}  // namespace

void LoadFontLookupTables(DocContextTD* ctx) {
  ctx->text.glyphCodes.clear();
  ctx->text.cmapNames.clear();
  ctx->text.encodingLanguages.clear();
  for (const GlyphNameTD& row : kGlyphNames) ctx->text.glyphCodes.emplace(row.glyphName, row.code);
  for (const CMapNameTD& row : kCMapNames) ctx->text.cmapNames.emplace(row.name, &row);
  for (const EncodingLanguageTD& row : kEncodingLanguages) {
    ctx->text.encodingLanguages.emplace(std::string(FixedFieldText(row.name)), &row);
  }
}

uint8_t GlyphCodeForName(const DocContextTD* ctx, const std::string& name, bool* known) {
  const auto it = ctx->text.glyphCodes.find(name);
  if (known != nullptr) *known = it != ctx->text.glyphCodes.end();
  return it != ctx->text.glyphCodes.end() ? it->second : 0;
}

int LookupPredefinedCMap(const DocContextTD* ctx, const std::string& name, FontTD* font) {
  const CMapNameTD* row = FindCMap(ctx, name);
  if (row == nullptr) return 0;
  if (font != nullptr) font->vertical = (row->flags & kCMapVertical) != 0 ? 1 : 0;
  return 1;
}

int GetCMapConverterName(const DocContextTD* ctx, char (&out)[32], const std::string& name, FontTD* font) {
  if (const CMapNameTD* row = FindCMap(ctx, name)) {
    if (font != nullptr) font->vertical = (row->flags & kCMapVertical) != 0 ? 1 : 0;
    CopyFixedField(out, row->converterName);
    return 1;
  }
  if (name == "encodeobj") CopyFixedField(out, "encodeobj");
  return 0;
}

void SetTextLanguage(const DocContextTD* ctx, TextItemTD* item) {
  if (item->fontIndex < 0 || static_cast<size_t>(item->fontIndex) >= ctx->text.fonts.size()) return;
  const FontTD* font = ctx->text.fonts[static_cast<size_t>(item->fontIndex)];
  if (font == nullptr) return;
  item->vertical = static_cast<uint8_t>(font->vertical);
  if (font->encodingName.empty()) return;
  const auto it = ctx->text.encodingLanguages.find(font->encodingName);
  if (it == ctx->text.encodingLanguages.end()) return;
  CopyFixedField(item->languageName, FixedFieldText(it->second->language));
  item->vertical = it->second->vertical;
}

void NormalizeLanguageName(std::string* language) {
  static const char* const kWords[] = {"English", "Japanese", "Chinese", "Korean"};
  if (language->size() < 3) return;
  for (const char* word : kWords) {
    bool same = true;
    for (size_t i = 0; i < 3; ++i) {
      const auto a = static_cast<unsigned char>((*language)[i]);
      const auto b = static_cast<unsigned char>(word[i]);
      if (std::tolower(a) != std::tolower(b)) same = false;
    }
    if (same) {
      *language = word;
      return;
    }
  }
}

std::string GetOrderingRegistryName(int32_t orderingKind, const std::string& language) {
  switch (orderingKind) {
    case 1: return "ADOBE-JAPAN-1";
    case 2: return "ADOBE-JAPAN-2";
    case 3: return "ADOBE-GB-1";
    case 4: return "ADOBE-KS-1";
    case 5: return "ADOBE-CNS-1";
    default: break;
  }
  if (language == "Chinese") return "ADOBE-GB-1";
  if (language == "ChineseT") return "ADOBE-CNS-1";
  if (language == "Korean") return "ADOBE-KS-1";
  return "ADOBE-JAPAN-1";
}

std::string GetDefaultCMapForLanguage(const DocContextTD* ctx, FontTD* font, const std::string& language) {
  std::string name = "90MS-RKSJ-H";
  if (language == "Chinese") {
    name = "GBK-EUC-H";
  } else if (language == "ChineseT") {
    name = "ETen-B5-H";
  } else if (language == "Korean") {
    name = "KSC-EUC-H";
  } else if (language == "English") {
    name = "WinAnsiEncoding";
  }
  (void)LookupPredefinedCMap(ctx, name, font);
  return name;
}
