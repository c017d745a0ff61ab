#include "text/program_encoding.h"

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "object/file_context.h"
#include "text/cff_encoding.h"
#include "text/encoding_lookup.h"
#include "text/font_program_names.h"
#include "text/font_reader.h"
#include "text/font_stream_cache.h"
#include "text/font_types.h"
#include "text/glyph_text.h"
#include "text/truetype_encoding.h"
#include "text/type1_encoding.h"

namespace {

// Subtypes a program's dictionary may name (none, Type1C, CIDFontType0C).
constexpr int32_t kProgramSubtypes = 3;

// A simple font whose codes go through its program, without a map or CMap
// that would say more. A FontFile3 program does not count as embedded for
// the decoding kind, so one without any Encoding entry decodes through the
// default code table: its own encoding is read for it too.
bool DecodesThroughProgram(const FontTD& font) {
  if ((font.kind != FONT_KIND_TYPE1 && font.kind != FONT_KIND_TRUETYPE) || font.cidFont != nullptr ||
      font.descriptor == nullptr || !font.toUnicode.empty()) {
    return false;
  }
  if (font.decoding == FONT_DECODING_PROGRAM) return font.encodingName.find("Identity") == std::string::npos;
  return font.decoding == FONT_DECODING_CODE_TABLE && font.descriptor->fontFileKind == 3 &&
         font.encodingName.empty() && font.encodingType.empty();
}

bool NamesFromProgram(const FontDescriptorTD& descriptor, const uint8_t* data, size_t size, GlyphNamesTD* names) {
  switch (descriptor.fontFileKind) {
    case 1: return ReadType1Encoding(data, size, names);
    case 2: return ReadTrueTypeEncoding(data, size, names);
    case 3: return descriptor.programSubtype == 1 && ReadCffEncoding(data, size, names);
    default: return false;
  }
}

// The program's own encoding; the bytes are read again from the file when
// they were not kept.
bool ReadProgramNames(FileContextTD* ctx, const FontTD& font, GlyphNamesTD* names, FontStreamCacheTD* streams) {
  const FontDescriptorTD& descriptor = *font.descriptor;
  if (font.encodingName == "StandardEncoding") {
    for (int code = 0; code < 256; ++code) {
      (*names)[code] = kStandardEncodingNames[code] != nullptr ? kStandardEncodingNames[code] : "";
    }
    return true;
  }
  if (descriptor.program != nullptr) {
    const ByteBufferTD& kept = *descriptor.program->get();
    if (kept.data != nullptr && kept.length > 0) {
      return NamesFromProgram(descriptor, kept.data, static_cast<size_t>(kept.length), names);
    }
  }
  if (descriptor.programRef.objectNumber <= 0) return false;
  // Read once for every font naming the program, under any key.
  const std::pair<FontStreamCacheTD::Key, int32_t> key{
      {descriptor.programRef.objectNumber, descriptor.programRef.generation},
      descriptor.fontFileKind * kProgramSubtypes + descriptor.programSubtype};
  const bool cached = streams != nullptr;
  if (cached) {
    const auto found = streams->programNames.find(key);
    if (found != streams->programNames.end()) {
      if (found->second == nullptr) return false;
      *names = *found->second;
      return true;
    }
  }
  FontDescriptorTD scratch;
  OwnedByteBuffer bytes;
  const bool read = Ok(ReadFontProgramObject(ctx, descriptor.programRef, scratch, bytes.get())) &&
                    bytes->data != nullptr && bytes->length > 0 &&
                    NamesFromProgram(descriptor, bytes->data, static_cast<size_t>(bytes->length), names);
  if (cached) {
    std::shared_ptr<const GlyphNamesTD> kept;
    if (read) kept = std::make_shared<const GlyphNamesTD>(*names);
    streams->programNames.emplace(key, std::move(kept));
  }
  return read;
}

}  // namespace

Status ReadGlyphNameText(FileContextTD* ctx, FontTD* font, FontStreamCacheTD* streams) {
  font->codeText.clear();
  const bool throughProgram = DecodesThroughProgram(*font);
  auto slots = [font]() -> bool {
    if (!font->codeText.empty()) return true;
    try {
      font->codeText.resize(256);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  };
  if (throughProgram) {
    GlyphNamesTD names;
    if (ReadProgramNames(ctx, *font, &names, streams)) {
      if (!slots()) return Status::kNoMemory;
      for (int code = 0; code < 256; ++code) {
        if (!names[code].empty()) font->codeText[code] = GlyphTextForName(names[code]);
      }
    }
  }
  // Differences over the program's encoding; under a code table only the
  // names it could not hold: unknown ones (they set '?'), those the glyph
  // list leaves unset (ff, ffi, ffl), and those whose internal code stands
  // for another character (Scaron, minus).
  if (font->description == nullptr) return Status::kOk;
  for (const GlyphSlotTD& slot : font->description->glyphs) {
    const std::string_view name(slot.glyphName, strnlen(slot.glyphName, sizeof(slot.glyphName)));
    if (name.empty()) break;
    if (slot.code < 0 || slot.code > 255) continue;
    bool known = false;
    const bool wanted = !font->codeText.empty() || GlyphCodeForName(std::string(name), &known) == 0 ||
                        GlyphListOverridesCode(name);
    if (!wanted) continue;
    const GlyphTextTD text = GlyphTextForName(name);
    if (text.count == 0 && font->codeText.empty()) continue;
    if (!slots()) return Status::kNoMemory;
    font->codeText[static_cast<size_t>(slot.code)] = text;
  }
  return Status::kOk;
}
