// The descendant CIDFont of a Type0 font: its dictionary, CIDSystemInfo,
// widths (W, W2) and CIDToGIDMap.

#include "text/cid_font_reader.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "object/file_context.h"
#include "object/graphics_stream_reader.h"
#include "object/object_resolver.h"
#include "object/tokenizer.h"
#include "text/font_fields.h"
#include "text/font_reader.h"
#include "text/font_stream_cache.h"
#include "text/font_types.h"
#include "text/glyph_widths.h"
#include "text/text_bounds.h"

namespace {

// BaseFont of a CID font is kept to 63 characters, a CIDSystemInfo string
// to 1,024 bytes.
constexpr size_t kMaxBaseFont = 63;
constexpr size_t kMaxSystemInfoText = 1024;

int32_t ClampToInt(float value) { return static_cast<int32_t>(std::clamp(value, -1.0e9f, 1.0e9f)); }

int32_t OrderingKind(const std::string& ordering) {
  if (ordering.compare(0, 6, "Japan1") == 0) return 1;
  if (ordering.compare(0, 6, "Japan2") == 0) return 2;
  if (ordering.compare(0, 2, "GB") == 0) return 3;
  if (ordering.compare(0, 3, "CNS") == 0) return 5;
  if (ordering.compare(0, 5, "Korea") == 0) return 4;
  return 6;
}

// The numbers of a DW2 value: up to two, the defaults kept for the rest. An
// array that cannot be reached leaves the defaults.
void ReadVerticalDefaults(const ResolvedValue& value, float* values) {
  if (value->IsNumber()) {
    values[0] = value->AsFloat();
    return;
  }
  int32_t stored = 0;
  for (size_t i = 0; i < value->size() && value->IsArray() && stored < 2; ++i) {
    const ResolvedValue number = value.At(i);
    if (number->IsNumber()) values[stored++] = number->AsFloat();
  }
}

// The dictionary of one descendant font. depth counts the arrays passed: a
// DescendantFonts array is opened once, nested arrays are not followed.
Status ReadCIDFontValue(FileContextTD* ctx, bool keepPrograms, FontTD* font, const ResolvedValue& value,
                        int32_t depth, FontStreamCacheTD* streams) {
  if (value->IsArray()) {
    if (depth > 0) return Status::kOk;
    // Only the first descendant is read; one behind a reference that leads
    // nowhere fails the font.
    const ResolvedValue first = value.At(0);
    if (first.unreached()) return first.reach();
    return ReadCIDFontValue(ctx, keepPrograms, font, first, depth + 1, streams);
  }
  font->cidFont.reset(new (std::nothrow) CidFontTD());
  if (font->cidFont == nullptr) return Status::kNoMemory;
  CidFontTD& cid = *font->cidFont;
  // The last of a repeated key stands; a value that fails the font ends the
  // read. A value that is no name (no number) leaves a name empty (a number
  // absent), in place or by reference.
  const struct {
    const char* key;
    std::string CidFontTD::*field;
  } names[] = {{"Type", &CidFontTD::type}, {"Subtype", &CidFontTD::subtype}, {"BaseFont", &CidFontTD::baseFont}};
  for (const auto& row : names) {
    if (!value.Has(row.key)) continue;
    const bool baseFont = row.field == &CidFontTD::baseFont;
    std::string name = value.GetName(row.key).value_or(std::string());
    if (baseFont) DecodeNameEscapes(name);
    if (baseFont && name.size() > kMaxBaseFont) name.resize(kMaxBaseFont);
    cid.*row.field = name;
  }
  const struct {
    const char* key;
    int32_t CidFontTD::*field;
  } numbers[] = {{"WinCharSet", &CidFontTD::winCharSet}, {"DW", &CidFontTD::defaultWidth}};
  for (const auto& row : numbers) {
    const ResolvedValue n = value.Get(row.key);
    if (n->IsNumber()) cid.*row.field = ClampToInt(n->AsFloat());
  }
  Status r = Status::kOk;
  if (value.Has("CIDSystemInfo")) r = ReadCIDSystemInfo(font, value.Get("CIDSystemInfo"));
  if (!Ok(r)) return r;
  if (value.Has("CIDToGIDMap")) r = ReadCIDToGIDMap(ctx, font, value.Get("CIDToGIDMap"), streams);
  if (!Ok(r)) return r;
  // The descendant's descriptor becomes the Type0 font's.
  if (value.Has("FontDescriptor")) r = ReadFontDescriptor(ctx, keepPrograms, font, value.Get("FontDescriptor"), streams);
  if (!Ok(r)) return r;
  if (value.Has("DW2")) {
    float values[2] = {880.0f, -1000.0f};
    ReadVerticalDefaults(value.Get("DW2"), values);
    font->description->dw2[0] = ClampToInt(values[0]);
    font->description->dw2[1] = ClampToInt(values[1]);
  }
  const struct {
    const char* key;
    std::vector<CidWidthEntryTD> CidFontTD::*list;
    int32_t valuesPerRange;
  } widths[] = {{"W", &CidFontTD::widths, 1}, {"W2", &CidFontTD::verticalWidths, 3}};
  for (const auto& row : widths) {
    if (!value.Has(row.key)) continue;
    const ResolvedValue list = value.Get(row.key);  // one to object 0 reads as null
    if (list.unreached()) return list.reach();
    r = ReadCidWidthArray(list, &(cid.*row.list), row.valuesPerRange);
    if (row.valuesPerRange == 1) IndexCidWidths(&cid);
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

}  // namespace

Status ReadCIDFontDict(FileContextTD* ctx, bool keepPrograms, FontTD* font, const ResolvedValue& entry,
                       FontStreamCacheTD* streams) {
  // An array (in place or by reference) is opened here; its first element
  // stands for the value.
  const ResolvedValue value = entry->IsArray() ? entry.At(0) : entry;
  if (value.unreached()) return Status::kOk;  // the value counts as absent
  return ReadCIDFontValue(ctx, keepPrograms, font, value, 0, streams);
}

Status ReadCIDSystemInfo(FontTD* font, const ResolvedValue& value) {
  if (value.unreached()) return Status::kOk;  // the value counts as absent
  if (font->cidFont == nullptr) {
    font->cidFont.reset(new (std::nothrow) CidFontTD());
    if (font->cidFont == nullptr) return Status::kNoMemory;
  }
  CidSystemInfoTD& info = font->cidFont->systemInfo;
  // A string that could not be decrypted is kept as read; a value that is
  // no string gives no text. The last of a repeated key stands.
  auto text = [&value](std::string_view key, std::string* field) {
    if (!value.Has(key)) return;
    const ResolvedValue v = value.Get(key);
    *field = v->IsString() ? v->Text() : std::string();
    if (field->size() > kMaxSystemInfoText) field->resize(kMaxSystemInfoText);
  };
  text("Registry", &info.registry);
  text("Ordering", &info.ordering);
  // One that is no number counts as absent.
  if (const ResolvedValue n = value.Get("Supplement"); n->IsNumber()) info.supplement = ClampToInt(n->AsFloat());
  font->orderingKind = OrderingKind(info.ordering);
  return Status::kOk;
}

Status ReadCidWidthArray(const ResolvedValue& value, std::vector<CidWidthEntryTD>* entries, int32_t valuesPerRange) {
  if (!value->IsArray()) return Status::kOk;
  const size_t size = value->size();
  size_t at = 0;
  try {
    while (at < size) {
      const ResolvedValue first = value.At(at++);
      // Elements before a first code are passed over; an array there ends.
      if (!first->IsNumber()) {
        if (value.At(at - 1)->IsArray() || value.At(at - 1)->IsDict()) return Status::kOk;
        continue;
      }
      CidWidthEntryTD entry;
      entry.firstCid = first->AsInt32();
      if (at >= size) return Status::kOk;
      const ResolvedValue second = value.At(at++);
      if (second->IsArray()) {
        // List form: widths of first, first + 1, ... A nested array or a
        // dictionary ends the whole array with what the list held.
        for (size_t k = 0; k < second->size(); ++k) {
          ResolvedValue width = second.At(k);
          if (width->IsArray() || width->IsDict()) {
            entries->push_back(std::move(entry));
            return Status::kOk;
          }
          if (width->IsNumber()) entry.values.push_back(width->AsInt32());
        }
      } else if (second->IsNumber()) {
        // Range form: last CID and the values for every CID of the range.
        entry.lastCid = second->AsInt32();
        for (int32_t k = 0; k < valuesPerRange; ++k) {
          const ResolvedValue width = at < size ? value.At(at++) : ResolvedValue();
          if (!width->IsNumber()) return Status::kOk;  // a cut entry ends the array
          entry.values.push_back(width->AsInt32());
        }
      } else {
        return Status::kOk;
      }
      entries->push_back(std::move(entry));
    }
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  return Status::kOk;
}

namespace {

}  // namespace

Status ReadCIDToGIDMap(FileContextTD* ctx, FontTD* font, const ResolvedValue& value, FontStreamCacheTD* streams) {
  if (value.unreached()) return Status::kOk;  // the value counts as absent
  // /Identity, or a dictionary in place: no map.
  if (!value->IsDict() || value.reference().objectNumber <= 0) return Status::kOk;
  const FontStreamCacheTD::Key key{value.reference().objectNumber, value.reference().generation};
  std::shared_ptr<const OwnedByteBuffer> map;
  try {
    const bool cached = streams != nullptr && streams->cidToGidMaps.count(key) != 0;
    if (cached) {
      map = streams->cidToGidMaps.at(key);
    } else {
      auto data = std::make_shared<OwnedByteBuffer>();
      StreamBodyTD walk;
      const Status r = ReadStreamBody(ctx, *value, data->get(), &walk, true, kCidToGidMapMostBytes);
      if (!Ok(r)) return r;
      // A map that cannot be read, or past the document's work, is no map;
      // the font reads on.
      if (walk.streamKey && walk.atData && Ok(walk.dataResult) && ChargeFontStreamBytes(ctx, (*data)->length)) {
        map = std::move(data);
      }
      if (streams != nullptr) {
        ++streams->decoded;
        streams->cidToGidMaps.emplace(key, map);
      }
    }
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  if (map == nullptr) return Status::kOk;
  font->cidToGid = std::move(map);
  const ByteBufferTD& bytes = *font->cidToGid->get();
  font->description->cidToGidLength = bytes.length;
  font->description->cidToGidCapacity = bytes.capacity;
  font->description->cidToGidPosition = bytes.position;
  // The exported table hands the shared bytes out as they are.
  font->description->cidToGid = bytes.data;
  return Status::kOk;
}
