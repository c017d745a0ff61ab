// The value readers of a font dictionary's entries: descriptor and program,
// widths, matrix, bounding box, encoding and Differences. Each takes the
// entry's value with its references followed.

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dovrel/pdf_document.h>
#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "object/file_context.h"
#include "object/graphics_stream_reader.h"
#include "object/object_resolver.h"
#include "object/tokenizer.h"
#include "text/cid_font_reader.h"
#include "text/encoding_lookup.h"
#include "text/font_fields.h"
#include "text/font_reader.h"
#include "text/font_stream_cache.h"
#include "text/font_types.h"

namespace {

// The numbers of an array, up to max of them (references followed). A
// nested array's numbers end it. 0; 1 when the value is not an array or
// holds a dictionary.
Status ReadNumberArray(const ResolvedValue& value, float* values, int32_t max, int32_t* count) {
  *count = 0;
  if (!value->IsArray()) return Status::kNotApplicable;
  for (size_t i = 0; i < value->size(); ++i) {
    const ResolvedValue element = value.At(i);
    if (element->IsDict()) return Status::kNotApplicable;
    if (element->IsArray()) {
      for (size_t k = 0; k < element->size(); ++k) {
        const ResolvedValue number = element.At(k);
        if (number->IsNumber() && *count < max) values[(*count)++] = number->AsFloat();
      }
      return Status::kOk;
    }
    if (element->IsNumber() && *count < max) values[(*count)++] = element->AsFloat();
  }
  return Status::kOk;
}

// The entries of a program's dictionary that are no stream keys: the
// subtype and the three lengths (the last of a repeated key). 0, or the
// code of a length behind a reference that leads nowhere (one to object 0
// reads as null).
Status ReadProgramEntries(const ResolvedValue& program, FontDescriptorTD& descriptor) {
  const std::optional<std::string> subtype = program.GetName("Subtype");
  if (subtype == "Type1C") descriptor.programSubtype = 1;
  if (subtype == "CIDFontType0C") descriptor.programSubtype = 2;
  const struct {
    const char* key;
    int32_t FontDescriptorTD::*field;
  } lengths[] = {{"Length1", &FontDescriptorTD::length1},
                 {"Length2", &FontDescriptorTD::length2},
                 {"Length3", &FontDescriptorTD::length3}};
  for (const auto& row : lengths) {
    const ResolvedValue length = program.Get(row.key);
    if (length.unreached()) return length.reach();
    if (length->IsNumber()) descriptor.*row.field = length->AsInt32();
  }
  return Status::kOk;
}

// A program value: its dictionary's entries into the descriptor and, for a
// stream object, its data decoded into *out (unless body says otherwise).
Status ReadProgramValue(FileContextTD* ctx, const ResolvedValue& program, FontDescriptorTD& descriptor, ByteBufferTD* out,
                        bool readData) {
  if (!program->IsDict()) return Status::kOk;
  Status r = ReadProgramEntries(program, descriptor);
  if (!Ok(r)) return r;
  // A dictionary written in place (a damaged file) has no data of its own.
  if (program.reference().objectNumber <= 0) return Status::kOk;
  StreamBodyTD walk;
  // One byte past the program's bound tells a program that outgrows it.
  const int32_t most = readData ? FontStreamBytesLeft(ctx, kFontProgramMostBytes) : 0;
  if (readData && most <= 0) return Status::kRead;
  r = ReadStreamBody(ctx, *program, out, &walk, readData, most + 1);
  if (walk.lengthSeen) descriptor.length = walk.length;
  if (!Ok(r)) return r;
  if (!walk.atData || !readData) return Status::kOk;
  if (Ok(walk.dataResult) && out != nullptr) {
    // The decoding is counted whether or not the program is kept; one past
    // its bound, or past the document's work, reads as one that cannot be
    // read.
    const bool counted = ChargeFontStreamBytes(ctx, out->length);
    if (out->length > most || !counted) {
      FreeByteBuffer(out);
      return Status::kRead;
    }
  }
  return walk.dataResult;
}

// The program a FontFile value names, kept in the descriptor when wanted.
// A stream object is decoded once for every font naming it; its
// dictionary's entries are still read for each.
Status ReadFontProgram(FileContextTD* ctx, bool keepPrograms, const ResolvedValue& program,
                       FontDescriptorTD& descriptor, FontStreamCacheTD* streams) {
  const bool shared = streams != nullptr && program->IsDict() && program.reference().objectNumber > 0;
  if (!shared) {
    auto data = std::make_shared<OwnedByteBuffer>();
    const Status r = ReadProgramValue(ctx, program, descriptor, data->get(), true);
    if (!Ok(r)) return r;
    if (descriptor.program == nullptr && keepPrograms && (*data)->data != nullptr) descriptor.program = std::move(data);
    return Status::kOk;
  }
  const FontStreamCacheTD::Key key{program.reference().objectNumber, program.reference().generation};
  const auto found = streams->programs.find(key);
  std::shared_ptr<const OwnedByteBuffer> bytes;
  if (found != streams->programs.end()) {
    const Status r = ReadProgramValue(ctx, program, descriptor, nullptr, false);
    if (!Ok(r)) return r;
    bytes = found->second;
  } else {
    auto data = std::make_shared<OwnedByteBuffer>();
    const Status r = ReadProgramValue(ctx, program, descriptor, data->get(), true);
    // A program that cannot be read is none for every font naming it.
    if (Ok(r) && (*data)->data != nullptr) bytes = std::move(data);
    ++streams->decoded;
    streams->programs.emplace(key, bytes);
    if (!Ok(r)) return r;
  }
  if (bytes != nullptr && descriptor.program == nullptr && keepPrograms) descriptor.program = std::move(bytes);
  return Status::kOk;
}

// The value of a FontFile key: the program, or with OPENOPT_NO_FONT_PROGRAMS
// its dictionary alone (no program bytes kept). A program that cannot be
// read leaves none.
void ReadFontFileValue(FileContextTD* ctx, bool keepPrograms, const ResolvedValue& program,
                       FontDescriptorTD& descriptor, FontStreamCacheTD* streams) {
  if (keepPrograms || program.reference().objectNumber <= 0) {
    if (!program.unreached()) (void)ReadFontProgram(ctx, keepPrograms, program, descriptor, streams);
    return;
  }
  // Kept so that the program can still be read when its encoding is needed.
  descriptor.programRef = program.reference();
  if (program.unreached()) return;  // the value counts as absent
  (void)ReadProgramValue(ctx, program, descriptor, nullptr, false);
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

Status ReadFontDescriptor(FileContextTD* ctx, bool keepPrograms, FontTD* font, const ResolvedValue& value,
                          FontStreamCacheTD* streams) {
  if (value.unreached()) return Status::kOk;  // the value counts as absent
  font->descriptor.reset(new (std::nothrow) FontDescriptorTD());
  if (font->descriptor == nullptr) return Status::kNoMemory;
  FontDescriptorTD& descriptor = *font->descriptor;
  font->description->flags = 0;

  // A repeated key's last value stays; a value that is no number (in place
  // or behind a reference) leaves the key absent.
  auto number = [&](const char* key, auto&& take) {
    const ResolvedValue n = value.Get(key);
    if (n->IsNumber()) take(*n);
  };
  auto real = [](const PdfValue& n) { return n.AsFloat(); };
  number("Ascent", [&](const PdfValue& n) { font->description->ascent = real(n); });
  number("Descent", [&](const PdfValue& n) { font->description->descent = real(n); });
  number("FontWeight", [&](const PdfValue& n) {
    const float weight = std::clamp(real(n), -32768.0f, 32767.0f);
    font->description->fontWeight = static_cast<int16_t>(static_cast<int32_t>(weight));
  });
  number("ItalicAngle", [&](const PdfValue& n) {
    font->italicAngle = static_cast<int32_t>(std::clamp(real(n), -1.0e9f, 1.0e9f));
    font->description->italicAngle = font->italicAngle;
  });
  number("Flags", [&](const PdfValue& n) {
    const int32_t integer = n.AsInt32();
    descriptor.flags = integer;
    font->description->flags = integer;
  });
  const struct {
    const char* key;
    int32_t FontDescriptorTD::*field;
  } widths[] = {{"AvgWidth", &FontDescriptorTD::avgWidth},
                {"MaxWidth", &FontDescriptorTD::maxWidth},
                {"MissingWidth", &FontDescriptorTD::missingWidth}};
  for (const auto& width : widths) {
    number(width.key, [&](const PdfValue& n) {
      descriptor.*width.field = static_cast<int32_t>(std::clamp(real(n), -1.0e9f, 1.0e9f));
    });
  }
  // A box that cannot be read leaves the program unread.
  if (value.Has("FontBBox")) {
    if (!Ok(ReadFontBBox(font, value.Get("FontBBox")))) return Status::kOk;
  }
  // The first program read is kept.
  const struct {
    const char* key;
    int32_t kind;
  } programs[] = {{"FontFile", 1}, {"FontFile2", 2}, {"FontFile3", 3}};
  for (const auto& program : programs) {
    if (!value.Has(program.key)) continue;
    descriptor.fontFileKind = program.kind;
    if (program.kind != 3) descriptor.embedded = 1;
    ReadFontFileValue(ctx, keepPrograms, value.Get(program.key), descriptor, streams);
  }
  return Status::kOk;
}

Status ReadFontProgramObject(FileContextTD* ctx, const ObjRefTD& ref, FontDescriptorTD& descriptor, ByteBufferTD* out) {
  if (ref.objectNumber <= 0) return Status::kRead;
  const ResolvedValue program = ResolveReference(ctx, ref);
  if (program.unreached()) return program.reach();
  return ReadProgramValue(ctx, program, descriptor, out, true);
}

Status ReadWidthsArray(FontTD* font, const ResolvedValue& value) {
  if (value.unreached()) return Status::kOk;  // the value counts as absent
  font->widths.clear();
  font->widthByByte.clear();
  // Only a code range of a simple font sizes the array.
  if (font->firstChar < 0 || font->lastChar > 255 || font->lastChar < font->firstChar) return Status::kOk;
  const auto count = static_cast<size_t>(font->lastChar - font->firstChar + 1);
  font->widths.assign(count, 0);
  if (!value->IsArray()) return Status::kOk;
  // Every element takes a slot: one that is no number (nor a reference to
  // one) gives width 0.
  const size_t stored = std::min(count, value->size());
  for (size_t i = 0; i < stored; ++i) {
    const ResolvedValue width = value.At(i);
    // The integer part, kept in 16 bits.
    font->widths[i] = width->IsNumber() ? static_cast<uint16_t>(static_cast<uint32_t>(width->AsInt32())) : 0;
  }
  return Status::kOk;
}

namespace {

// The first n (at most 6) numbers of an array entry into out, written only
// when all n are there: kNotApplicable for fewer. An entry that cannot be
// reached counts as absent.
Status ReadWholeNumberArray(const ResolvedValue& value, int32_t n, float* out) {
  if (value.unreached()) return Status::kOk;
  float values[6] = {};
  int32_t count = 0;
  const Status r = ReadNumberArray(value, values, n, &count);
  if (!Ok(r)) return r;
  if (count < n) return Status::kNotApplicable;
  std::copy(values, values + n, out);
  return Status::kOk;
}

}  // namespace

Status ReadFontMatrix(FontTD* font, const ResolvedValue& value) {
  MatrixTD& m = font->matrix;
  float values[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
  const Status r = ReadWholeNumberArray(value, 6, values);
  m = MatrixTD{values[0], values[1], values[2], values[3], values[4], values[5]};
  return r;
}

Status ReadFontBBox(FontTD* font, const ResolvedValue& value) {
  return ReadWholeNumberArray(value, 4, font->description->fontBBox);
}

Status ReadDifferencesArray(FontTD* font, const ResolvedValue& value) {
  if (value.unreached()) return Status::kOk;  // the value counts as absent
  if (!value->IsArray()) return Status::kOk;
  int64_t code = 0;
  size_t slots = 0;
  while (slots < 256 && font->description->SlotName(slots)[0] != '\0') ++slots;
  // A number sets the code of the names after it; each name takes the next
  // code. Other elements are passed over; a nested array's elements are the
  // last read.
  auto take = [&](const PdfValue& element) {
    if (element.IsNumber()) {
      code = element.AsInt32();
      return;
    }
    if (!element.IsName() || element.Text().empty()) return;
    std::string name = element.Text();
    DecodeNameEscapes(name);
    if (slots < 256) {
      GlyphSlotTD& slot = font->description->Slot(slots++);
      CopyFixedField(slot.glyphName, name);
      slot.code = static_cast<int32_t>(std::clamp<int64_t>(code, INT32_MIN, INT32_MAX));
    }
    // Codes outside the table name a glyph but set no entry.
    if (code >= 0 && code < 256) {
      bool known = false;
      const uint8_t internal = GlyphCodeForName(name, &known);
      font->codeTable[code] = known ? internal : static_cast<uint8_t>('?');
    }
    ++code;
  };
  try {
    for (size_t i = 0; i < value->size(); ++i) {
      const ResolvedValue element = value.At(i);
      if (element->IsDict()) return Status::kOk;
      if (element->IsArray()) {
        for (size_t k = 0; k < element->size(); ++k) take(*element.At(k));
        return Status::kOk;
      }
      take(*element);
    }
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;  // a slot could not be made
  }
  return Status::kOk;
}

Status ReadEncodingDict(FileContextTD* ctx, FontTD* font, const ResolvedValue& value, FontStreamCacheTD* streams) {
  if (value.unreached()) return Status::kOk;  // the value counts as absent
  const PdfValue& encoding = *value;
  if (!encoding.IsDict()) {
    font->encodingName = encoding.IsName() ? encoding.Text() : std::string();
    return Status::kOk;
  }
  // The stream keys of an embedded CMap are read first: a Length that
  // cannot be read fails the font, as it did wherever it stood.
  const bool isStream = encoding.IsStream() && value.reference().objectNumber > 0;
  // A CMap stream several fonts name is decoded and parsed for the first.
  const FontStreamCacheTD::Key key{value.reference().objectNumber, value.reference().generation};
  const bool parsedBefore = isStream && streams != nullptr && streams->cmaps.count(key) != 0;
  OwnedByteBuffer data;
  StreamBodyTD walk;
  if (isStream && !parsedBefore) {
    // One byte past the bound tells a CMap that outgrows it.
    const int32_t most = FontStreamBytesLeft(ctx, kFontCMapMostBytes);
    const Status r = ReadStreamBody(ctx, encoding, data.get(), &walk, true, most + 1);
    if (!Ok(r)) return r;
    // Past its bound or the document's work the CMap reads as one that cannot be read.
    if (walk.atData && Ok(walk.dataResult) && (!ChargeFontStreamBytes(ctx, data->length) || data->length > most)) {
      walk.dataResult = Status::kRead;
      data.Reset();
    }
  }
  int32_t writingMode = 0;
  bool cmapDictionary = false;
  // The last Type, BaseEncoding and WMode stand; a WMode that leads nowhere
  // fails the font (one to object 0 reads as null).
  if (value.Has("Type")) {
    font->encodingType = value.GetName("Type").value_or(std::string());
    if (font->encodingType == "CMap") cmapDictionary = true;
  }
  if (value.Has("BaseEncoding")) font->encodingName = value.GetName("BaseEncoding").value_or(std::string());
  if (value.Has("CMapName")) cmapDictionary = true;
  if (value.Has("WMode")) {
    const ResolvedValue number = value.Get("WMode");
    if (number.unreached()) return number.reach();
    if (number->IsNumber()) writingMode = number->AsInt32();
  }
  const Status differences = ReadDifferencesArray(font, value.Get("Differences"));
  if (!Ok(differences)) return differences;
  // An embedded CMap (a stream) stands for two-byte codes: identity until
  // its own mappings are parsed.
  if (!isStream && !cmapDictionary) return Status::kOk;
  if (font->kind != FONT_KIND_TYPE0 && !cmapDictionary) return Status::kOk;
  font->encodingType = "CMap";
  font->encodingName = writingMode == 1 ? "Identity-V" : "Identity-H";
  if (parsedBefore) {
    if (const std::shared_ptr<const resvault::CMapTD>& cmap = streams->cmaps.at(key)) font->embeddedCMap = cmap;
    return Status::kOk;
  }
  if (isStream && streams != nullptr) {
    // What the stream gives is noted whichever way it ends.
    ++streams->decoded;
    std::shared_ptr<const resvault::CMapTD> parsed;
    if (walk.atData && Ok(walk.dataResult)) parsed = ParseEmbeddedCMap(*data.get());
    if (parsed != nullptr) font->embeddedCMap = parsed;
    try {
      streams->cmaps.emplace(key, std::move(parsed));
    } catch (const std::bad_alloc&) {
      // Not kept: the next font decodes the stream itself.
    }
    return Status::kOk;
  }
  if (!isStream || !walk.atData || !Ok(walk.dataResult)) return Status::kOk;
  ParseEmbeddedCMap(font, *data.get());
  return Status::kOk;
}
