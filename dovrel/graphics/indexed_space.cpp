#include "graphics/indexed_space.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dovrel/pdf_result.h>

#include "graphics/device_color.h"
#include "graphics/colour_tables.h"
#include "graphics/colour_reading.h"
#include "graphics/colour_conversion.h"
#include "graphics/function_reader.h"
#include "graphics/colour_space_list.h"
#include "graphics/colour_space_reader.h"
#include "graphics/icc_colour.h"
#include "graphics/colour_types.h"
#include "object/graphics_stream_reader.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"

namespace {

uint8_t InkToLight(double c, double k) {
  const double v = 255.0 * (1.0 - std::min(1.0, c * (1.0 - k) + k));
  return static_cast<uint8_t>(v < 0 ? 0 : v);
}

// The components of the base; self is the Indexed record, which holds the
// profile of a base written in place.
int32_t ComponentsOfFamily(const ColorReadTD& run, int32_t family, int32_t id, const ColorSpaceTD* self) {
  switch (family) {
    case CS_DEVICEGRAY:
    case CS_CALGRAY: return 1;
    case CS_DEVICECMYK: return 4;
    case CS_DEVICEN:
    case CS_NCHANNEL: return 0;
    case CS_ICCBASED:
      for (const ColorSpaceTD& s : run.colour.colorSpaces)
        if (s.id.objectNumber == id && s.iccBased) return s.iccBased->info.n == 4 ? 4 : s.iccBased->info.n == 1 ? 1 : 3;
      if (self != nullptr && self->iccBased) return self->iccBased->info.n == 4 ? 4 : self->iccBased->info.n == 1 ? 1 : 3;
      return -1;
    default: return 3;
  }
}

// The ICCBased space an Indexed record's palette goes through: a record
// read from the base's object, else the record itself when it holds the
// profile of a base written in place.
ColorSpaceTD* IccBaseOf(const ColorReadTD& run, ColorSpaceTD* self, int32_t baseId) {
  for (ColorSpaceTD& s : run.colour.colorSpaces) {
    if (s.id.objectNumber == baseId && s.family == CS_ICCBASED && s.iccBased) return &s;
  }
  return self->iccBased ? self : nullptr;
}

// The palette through the base's profile: the table's whole entries of
// `components` bytes, missing entries black. kNotApplicable when the profile
// gives no transform for them (the palette untouched), or kNoMemory.
Status IccLookupToPalette(ColorSpaceTD* base, int32_t hival, int32_t components, const uint8_t* table,
                          int32_t tableLength, ByteBufferTD* palette) {
  if (base == nullptr || table == nullptr || components < 1 || components > 4) return Status::kNotApplicable;
  const int32_t entries = std::clamp(hival + 1, 1, kMaxPaletteEntries);
  const int32_t held = std::min(entries, std::max(tableLength, 0) / components);
  if (held <= 0) return Status::kNotApplicable;
  OwnedByteBuffer samples;
  if (!Ok(AppendByteBuffer(samples.get(), table, held * components))) return Status::kNoMemory;
  const Status s = TransformIccSamples(base, samples.get(), 0);
  if (!Ok(s)) return s;
  if (samples->length != held * 4) return Status::kNotApplicable;
  if (!Ok(AppendByteBuffer(palette, samples->data, samples->length))) return Status::kNoMemory;
  if (held == entries) return Status::kOk;
  uint8_t black[kMaxPaletteEntries * 4] = {};
  return AppendByteBuffer(palette, black, (entries - held) * 4);
}

// The palette through a DeviceN or NChannel base: each entry's N bytes are
// the tints of its tint transform, whose outputs go through the first
// colorant's alternate. kNotApplicable when the base, its function or its
// colorants are missing (the caller keeps the table), or kNoMemory.
Status DeviceNLookupToPalette(const ColorReadTD& run, int32_t baseId, int32_t hival, const uint8_t* table,
                              int32_t tableLength, ByteBufferTD* palette) {
  const ColorSpaceTD* base = baseId > 0 ? FindColorSpaceById(run.colour, baseId) : nullptr;
  if (base == nullptr || !base->deviceN || base->deviceN->colorants.empty() || table == nullptr) {
    return Status::kNotApplicable;
  }
  const ColorantTD first = base->deviceN->colorants.front();
  const size_t n = base->deviceN->colorants.size();
  const FunctionTD* function =
      FindFunction(run.colour, first.tintTransform.objectNumber, first.tintTransform.generation);
  if (function == nullptr) function = FindFunctionByNumber(run.colour, first.tintTransform.objectNumber);
  if (function == nullptr) return Status::kNotApplicable;
  const FunctionTD tint = *function;  // the list may grow while converting
  const int32_t entries = std::clamp(hival + 1, 1, kMaxPaletteEntries);
  uint8_t out[kMaxPaletteEntries * 4] = {};
  const auto byte = [](float v) {
    if (!(v > 0.0f)) return uint8_t{0};
    return v >= 1.0f ? uint8_t{255} : static_cast<uint8_t>(v * 255.0f);
  };
  for (int32_t i = 0; i < entries; ++i) {
    const int64_t at = static_cast<int64_t>(i) * static_cast<int64_t>(n);
    if (at + static_cast<int64_t>(n) > tableLength) break;  // missing entries stay black
    std::vector<float> tints(n);
    for (size_t k = 0; k < n; ++k) tints[k] = table[at + static_cast<int64_t>(k)] / 255.0f;
    std::vector<float> values;
    EvaluateFunction(run.colour, tint, tints, &values);
    if (values.empty()) continue;
    ColorValueTD colour;
    const size_t count = values.size();
    if (first.alternateId > 0 && FindColorSpaceById(run.colour, first.alternateId) != nullptr) {
      (void)ConvertColorToRgb(run.colour, nullptr, first.alternateId, run.page, "", values, &colour);
    } else if (first.alternateFamily == CS_DEVICECMYK || count == 4) {
      if (count < 4) continue;
      CmykToRgb(values[0], values[1], values[2], values[3], &colour.red, &colour.green, &colour.blue);
    } else if (first.alternateFamily == CS_DEVICEGRAY || count == 1) {
      colour.red = colour.green = colour.blue = values[0];
    } else if ((first.alternateFamily == CS_DEVICERGB || count == 3) && count >= 3) {
      colour.red = values[0];
      colour.green = values[1];
      colour.blue = values[2];
    } else {
      continue;  // black
    }
    uint8_t* p = out + 4 * i;
    p[0] = byte(colour.blue);
    p[1] = byte(colour.green);
    p[2] = byte(colour.red);
  }
  return AppendByteBuffer(palette, out, entries * 4);
}

// Whether a base by reference is a DeviceN or NChannel array: only those
// are read here, for their colorants; other bases keep the palette rules
// of a base not yet read.
bool IsDeviceNArray(const ColorReadTD& run, const PdfValue& base) {
  Status reached = Status::kOk;
  (void)LoadObject(run.file, base.AsRef(), &reached);
  if (!Ok(reached)) return false;
  const ResolvedValue value = Resolve(run.file, base);
  return value->IsArray() && ((*value)[0].IsName("DeviceN") || (*value)[0].IsName("NChannel"));
}

}  // namespace

Status LookupToPalette(int32_t hival, int32_t baseComponents, bool baseIsCmyk, const uint8_t* table,
                       int32_t tableLength, ByteBufferTD* palette) {
  if (table == nullptr || tableLength < 0) tableLength = 0;
  if (baseComponents == 0) {  // DeviceN without its tint transform: kept as read
    const int32_t n = std::min(tableLength, kMaxPaletteEntries * 4);
    if (n <= 0) return Status::kOk;
    return AppendByteBuffer(palette, table, n);
  }
  const int32_t comps = baseComponents == 1 || baseComponents == 4 ? baseComponents : 3;
  const int32_t entries = std::clamp(hival + 1, 1, kMaxPaletteEntries);
  uint8_t out[kMaxPaletteEntries * 4] = {};
  for (int32_t i = 0; i < entries; ++i) {
    const int64_t at = static_cast<int64_t>(i) * comps;
    if (at + comps > tableLength) break;  // missing entries stay black
    const uint8_t* e = table + at;
    uint8_t* p = out + 4 * i;
    if (comps == 1) {
      p[0] = p[1] = p[2] = e[0];
    } else if (comps == 3) {
      p[0] = e[2];
      p[1] = e[1];
      p[2] = e[0];
    } else {
      (void)baseIsCmyk;
      const double k = e[3] / 255.0;
      p[2] = InkToLight(e[0] / 255.0, k);
      p[1] = InkToLight(e[1] / 255.0, k);
      p[0] = InkToLight(e[2] / 255.0, k);
    }
  }
  return AppendByteBuffer(palette, out, entries * 4);
}

Status ReadIndexedSpace(const ColorReadTD& run, const PdfValue& array, size_t next, const ObjRefTD& holder) {
  // A base read here is appended after the record: it is kept by index.
  const size_t target = run.colour.colorSpaces.size() - 1;
  const auto self = [&run, target]() -> ColorSpaceTD& { return run.colour.colorSpaces[target]; };
  self().family = CS_INDEXED;
  if (!self().indexed) self().indexed = std::make_unique<IndexedBlockTD>();

  // The base: a name, an array or a reference.
  const PdfValue& base = array[next];
  int32_t family = CS_NONE;
  if (base.IsArray()) {
    // An array base is known by its first element only.
    if (const ResolvedValue first = Resolve(run.file, base[0]); first->IsName())
      GetColorSpaceFamily(&family, first->Text());
    size_t after = 1;
    if (family == CS_ICCBASED && base[1].IsRef() && base[1].AsRef().objectNumber > 0) {
      // The profile goes with the Indexed record, which stays Indexed; a
      // profile that cannot be read leaves the table to the fallback.
      (void)ReadIccBasedValue(run, base[1]);
      self().family = CS_INDEXED;
      after = 2;
    }
    if (family == CS_DEVICEN || family == CS_NCHANNEL) {
      // Its colorants and tint transform make the palette: a space of its own.
      const size_t before = run.colour.colorSpaces.size();
      (void)ReadNamedColorSpaceValue(run, "", base, holder);
      if (run.colour.colorSpaces.size() > before) {
        self().indexed->info.baseId = run.colour.colorSpaces[before].id.objectNumber;
        family = run.colour.colorSpaces[before].family;
      }
    } else if (base[after].IsRef()) {
      self().indexed->info.baseId = base[after].AsRef().objectNumber;
    }
  } else if (base.IsRef()) {
    const ObjRefTD ref = base.AsRef();
    self().indexed->info.baseId = ref.objectNumber;
    int32_t at = FindColorSpaceIndex(run.colour, ref.objectNumber, ref.generation);
    if (at < 0 && ref.objectNumber > 0 && IsDeviceNArray(run, base)) {
      const size_t before = run.colour.colorSpaces.size();
      (void)ReadNamedColorSpaceValue(run, "", base, holder);
      if (run.colour.colorSpaces.size() > before) at = static_cast<int32_t>(before);
    }
    if (at >= 0) family = run.colour.colorSpaces[static_cast<size_t>(at)].family;
  } else if (base.IsName()) {
    const std::string& name = base.Text();
    GetColorSpaceFamily(&family, name);
    // A one-letter name was never looked up among the resources.
    if (family == CS_NONE && name.size() > 1) {
      const ColorSpaceTD* named = FindColorSpaceByName(run.colour, name.c_str(), run.page);
      if (named != nullptr) {
        family = named->family;
        self().indexed->info.baseId = named->id.objectNumber;
      }
    }
  }
  self().indexed->info.baseFamily = family;

  // hival, not trusted: the table bounds the palette.
  int32_t hival = 255;
  const ResolvedValue high = Resolve(run.file, array[next + 1]);
  if (high->IsNumber()) hival = high->AsInt32();
  self().indexed->info.hival = std::clamp(hival, 0, kMaxPaletteEntries - 1);

  // The lookup: a string or a stream.
  OwnedByteBuffer table;
  const PdfValue& lookup = array[next + 2];
  // A string behind a reference is read as one in place (decrypted with
  // the key of the object that holds it).
  const ResolvedValue lookupValue = Resolve(run.file, lookup);
  Status r = Status::kOk;
  if (lookup.IsRef() && !lookupValue->IsString()) {
    if (!Ok(LoadStreamValue(run.file, lookup, table.get()))) table = OwnedByteBuffer();
  } else if (lookupValue->IsString() && !lookupValue->Text().empty()) {
    // Parsed with the key of the object holding the array, as read in place.
    const std::string& bytes = lookupValue->Text();
    r = AppendByteBuffer(table.get(), bytes.data(), static_cast<int32_t>(std::min<size_t>(bytes.size(), 4096)));
    if (!Ok(r) && r != Status::kNoMemory) r = Status::kOk;
    if (!Ok(r)) return r;
  }
  ColorSpaceTD* space = &self();
  IndexedTD& done = space->indexed->info;
  const int32_t comps = ComponentsOfFamily(run, family, done.baseId, space);
  int32_t use = comps;
  if (use < 0) {  // base components unknown: the table tells
    const int32_t n = table->length;
    use = n >= (hival + 1) * 4 ? 4 : n >= (hival + 1) * 3 ? 3 : 1;
  }
  OwnedByteBuffer palette;
  Status made = Status::kNotApplicable;
  if (family == CS_ICCBASED) {
    made = IccLookupToPalette(IccBaseOf(run, space, done.baseId), done.hival, use, table->data, table->length,
                              palette.get());
  } else if (family == CS_DEVICEN || family == CS_NCHANNEL) {
    made = DeviceNLookupToPalette(run, done.baseId, done.hival, table->data, table->length, palette.get());
  }
  if (made == Status::kNotApplicable)
    made = LookupToPalette(done.hival, use, family == CS_DEVICECMYK, table->data, table->length, palette.get());
  self().indexed->SetLookup(std::move(palette));
  return made;  // kOk or kNoMemory
}
