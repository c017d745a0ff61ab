#include "graphics/shading_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <dovrel/pdf_result.h>

#include "graphics/colour_tables.h"
#include "graphics/colour_reading.h"
#include "graphics/colour_space_list.h"
#include "graphics/colour_space_reader.h"
#include "graphics/function_reader.h"
#include "graphics/graphics_bounds.h"
#include "graphics/shading_colours.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/standing_entries.h"

namespace {

// Background components (a DeviceN space has at most 32 colorants).
constexpr size_t kMaxBackgroundValues = 32;
// Decode values of a mesh: two per coordinate and per colour component.
constexpr size_t kMaxDecodeValues = 2 * (2 + 32);

// The ShadingType of a dictionary: 1 to 7, else 0.
int32_t ShadingTypeOf(const ResolvedValue& dict) {
  const std::optional<double> v = dict.GetNumber("ShadingType");
  if (!v || *v != std::floor(*v) || *v < 1.0 || *v > 7.0) return 0;
  return static_cast<int32_t>(*v);
}

// The numbers of an array value (through its elements' references), at
// most `limit`; anything that is no number is passed over.
std::vector<float> ReadNumbers(const ResolvedValue& array, size_t limit) {
  std::vector<float> numbers;
  if (!array->IsArray()) return numbers;
  for (size_t i = 0; i < array->size() && numbers.size() < limit; ++i) {
    const ResolvedValue number = array.At(i);
    if (number->IsNumber()) numbers.push_back(number->AsFloat());
  }
  return numbers;
}

// Up to n numbers of an array into out; the rest of out keeps its defaults.
void ReadFloatArray(const ResolvedValue& array, float* out, size_t n) {
  const std::vector<float> numbers = ReadNumbers(array, n);
  std::copy(numbers.begin(), numbers.end(), out);
}

// Up to n booleans of an array: true stores 1, anything else leaves the
// element as it was.
void ReadBoolArray(const ResolvedValue& array, int32_t* out, size_t n) {
  if (!array->IsArray()) return;
  for (size_t i = 0; i < n && i < array->size(); ++i) {
    const ResolvedValue element = array.At(i);
    if (element->kind() == ValueKind::kBool && element->AsBool()) out[i] = 1;
  }
}

int32_t ReadInt(const ResolvedValue& number) { return number->IsNumber() ? number->AsInt32() : 0; }

// What one shading dictionary holds, before it becomes a type record.
struct ShadingReadTD {
  ObjRefTD id{};                // the shading's own id
  ObjRefTD holder{};            // the object its values lie in (their strings' key)
  int32_t type = 0;
  int32_t flags = 0;
  int32_t family = CS_NONE;
  int32_t colorSpaceId = 0;
  std::vector<float> background;
  PdfRectTD bbox{};
  bool antiAlias = false;
  float domain[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  float matrix[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  float coords[6] = {};
  int32_t extend[2] = {};
  int32_t bitsPerCoordinate = 0;
  int32_t bitsPerComponent = 0;
  int32_t bitsPerFlag = 0;      // VerticesPerRow in type 5
  std::vector<float> decode;
  std::vector<ObjRefTD> functions;
};

// The ColorSpace entry: a reference is found in (or read into) the
// document's colour-space list; an array is read into a record of its own;
// a family name needs no record and takes the shading's id.
Status ReadShadingColorSpace(const ColorReadTD& run, const PdfValue& value, ShadingReadTD* read) {
  if (value.IsRef() && value.AsRef().objectNumber > 0) {
    int32_t index = -1;
    const Status r = ReadColorSpaceByRef(run, value.AsRef(), false, &index);
    if (!Ok(r)) return r;
    read->colorSpaceId = value.AsRef().objectNumber;
    if (index >= 0 && static_cast<size_t>(index) < run.colour.colorSpaces.size())
      read->family = run.colour.colorSpaces[static_cast<size_t>(index)].family;
    return Status::kOk;
  }
  if (value.IsName()) {
    GetColorSpaceFamily(&read->family, value.Text());
    read->colorSpaceId = read->id.objectNumber;
    return Status::kOk;
  }
  if (!value.IsArray()) return Status::kOk;
  const size_t before = run.colour.colorSpaces.size();
  const Status r = ReadNamedColorSpaceValue(run, "", value, read->holder);
  if (run.colour.colorSpaces.size() > before) {
    const ColorSpaceTD& space = run.colour.colorSpaces[before];
    read->family = space.family;
    read->colorSpaceId = space.id.objectNumber;
  }
  return r;
}

// One element of a Function entry: a function by reference, or one written
// in place inside the shading. Its id is kept when it was read.
void ReadOneFunction(const ColorReadTD& run, const PdfValue& value, ShadingReadTD* read) {
  if (read->functions.size() >= kMaxShadingFunctions) return;
  if (!value.IsDict() && !(value.IsRef() && value.AsRef().objectNumber > 0)) return;
  ObjRefTD key{};
  if (!Ok(ReadFunctionFromValue(run, value, &read->id, &key))) return;
  // Room for four ids at a time.
  if (read->functions.size() == read->functions.capacity()) read->functions.reserve(read->functions.size() + 4);
  read->functions.push_back(key);
}

// The Function entry: one function, or an array of one per colour
// component (given in place or by reference).
void ReadShadingFunctions(const ColorReadTD& run, const PdfValue& value, ShadingReadTD* read) {
  read->functions.clear();
  read->functions.reserve(4);
  const PdfValue* entry = &value;
  ResolvedValue held;
  if (value.IsRef() && value.AsRef().objectNumber > 0) {
    held = ResolveReference(run.file, value.AsRef());
    if (held->IsNull()) return;
    if (!held->IsArray()) {
      // A function object: read through its reference, so its id is that.
      ReadOneFunction(run, PdfValue::Ref(held.reference()), read);
      return;
    }
    entry = &held.get();
  }
  if (!entry->IsArray()) {
    ReadOneFunction(run, *entry, read);
    return;
  }
  for (const PdfValue& element : entry->Items()) ReadOneFunction(run, element, read);
}

// Reads the keys of a shading dictionary, a repeated key's last value
// standing. A colour space that cannot be read ends the read first. The
// record starts empty, so a key absent reads as its default.
Status ReadShadingEntries(const ColorReadTD& run, const ResolvedValue& dict, ShadingReadTD* read) {
  const int32_t type = read->type;
  const bool mesh = type >= 4;
  // ColorSpace and Function are taken as written: a reference is what keys
  // a space of the list and a function's id.
  if (dict.Has("ColorSpace")) {
    const Status r = ReadShadingColorSpace(run, dict.Written("ColorSpace"), read);
    if (!Ok(r)) return r;
  }
  if (dict.Has("Function")) ReadShadingFunctions(run, dict.Written("Function"), read);
  if (dict.Has("Background")) {
    read->background = ReadNumbers(dict.Get("Background"), kMaxBackgroundValues);
    read->flags |= SHADING_HAS_BACKGROUND;
  }
  if (dict.Has("BBox")) {
    float box[4] = {};
    ReadFloatArray(dict.Get("BBox"), box, 4);
    read->bbox = PdfRectTD{box[0], box[1], box[2], box[3]};
    read->flags |= SHADING_HAS_BBOX;
  }
  if (dict.Has("AntiAlias")) {
    if (const std::optional<bool> flag = dict.GetBool("AntiAlias")) read->antiAlias = *flag;
    read->flags |= SHADING_HAS_ANTIALIAS;
  }
  if (type <= 3) ReadFloatArray(dict.Get("Domain"), read->domain, type == 1 ? 4 : 2);
  if (type == 1) ReadFloatArray(dict.Get("Matrix"), read->matrix, 6);
  if (type == 2 || type == 3) {
    ReadFloatArray(dict.Get("Coords"), read->coords, type == 2 ? 4 : 6);
    ReadBoolArray(dict.Get("Extend"), read->extend, 2);
  }
  if (mesh) {
    read->bitsPerCoordinate = ReadInt(dict.Get("BitsPerCoordinate"));
    read->bitsPerComponent = ReadInt(dict.Get("BitsPerComponent"));
    read->bitsPerFlag = ReadInt(dict.Get(type == 5 ? "VerticesPerRow" : "BitsPerFlag"));
    read->decode = ReadNumbers(dict.Get("Decode"), kMaxDecodeValues);
  }
  return Status::kOk;
}

// The Background as a colour of the shading's space: its values as read,
// its RGB converted through the space.
void MakeBackground(const ColorReadTD& run, const ShadingReadTD& read, ShadingBodyTD* body, ColorValueTD* out) {
  out->family = read.family;
  out->colorSpaceId = read.colorSpaceId;
  const size_t n = read.background.size();
  out->componentCount = static_cast<int32_t>(n);
  if (n <= 4) {
    std::copy(read.background.begin(), read.background.end(), out->components);
  } else {
    body->moreBackground = read.background;
    out->moreComponents = body->moreBackground.data();
  }
  (void)ConvertShadingValues(run.colour, run.page, read.family, read.colorSpaceId, read.background, out);
}

void FillHead(const ColorReadTD& run, const ShadingReadTD& read, ShadingBodyTD* body, ShadingHeadTD* head) {
  head->shadingType = read.type;
  head->flags = read.flags;
  head->colorSpaceFamily = read.family;
  head->colorSpaceId = read.colorSpaceId;
  if ((read.flags & SHADING_HAS_BACKGROUND) != 0) MakeBackground(run, read, body, &head->background);
  head->bbox = read.bbox;
}

// Axial and radial records differ only in how many coordinates they hold.
template <typename Record>
void FillTwoPointShading(const ColorReadTD& run, const ShadingReadTD& read, ShadingBodyTD* body, float antiAlias,
                         int32_t count, ObjRefTD* ids, Record* r) {
  static_assert(sizeof(r->coords) <= sizeof(read.coords));
  FillHead(run, read, body, &r->head);
  r->antiAlias = antiAlias;
  std::memcpy(r->coords, read.coords, sizeof(r->coords));
  std::memcpy(r->domain, read.domain, sizeof(r->domain));
  r->functionCount = count;
  r->functions = ids;
  std::memcpy(r->extend, read.extend, sizeof(r->extend));
}

std::shared_ptr<ShadingBodyTD> BuildBody(const ColorReadTD& run, const ShadingReadTD& read) {
  auto body = std::make_shared<ShadingBodyTD>();
  body->functionIds = read.functions;
  ObjRefTD* ids = body->functionIds.empty() ? nullptr : body->functionIds.data();
  const int32_t count = static_cast<int32_t>(body->functionIds.size());
  const float antiAlias = read.antiAlias ? 1.0f : 0.0f;
  switch (read.type) {
    case 1: {
      FunctionShadingTD& r = body->function;
      FillHead(run, read, body.get(), &r.head);
      r.antiAlias = read.antiAlias ? 1 : 0;
      std::memcpy(r.domain, read.domain, sizeof(r.domain));
      std::memcpy(r.matrix, read.matrix, sizeof(r.matrix));
      r.functionCount = count;
      r.functions = ids;
      break;
    }
    case 2:
      FillTwoPointShading(run, read, body.get(), antiAlias, count, ids, &body->axial);
      break;
    case 3:
      FillTwoPointShading(run, read, body.get(), antiAlias, count, ids, &body->radial);
      break;
    default: {
      MeshShadingTD& r = body->mesh;
      FillHead(run, read, body.get(), &r.head);
      r.antiAlias = antiAlias;
      r.bitsPerCoordinate = read.bitsPerCoordinate;
      r.bitsPerComponent = read.bitsPerComponent;
      r.bitsPerFlag = read.bitsPerFlag;
      body->decode = read.decode;
      r.decodeCount = static_cast<int32_t>(body->decode.size());
      r.decode = body->decode.empty() ? nullptr : body->decode.data();
      r.functionCount = count;
      r.functions = ids;
      break;
    }
  }
  return body;
}

// The key a shading read under a name is found again by: in place, the
// object it lies in; otherwise its id.
std::tuple<std::string, int32_t, bool, int32_t, int32_t> ReadKey(const std::string& name, int32_t type,
                                                                  const ObjRefTD& id, const ObjRefTD* origin) {
  const ObjRefTD& by = origin != nullptr ? *origin : id;
  return {name, type, origin != nullptr, by.objectNumber, by.generation};
}

// The entry of the shading read before under this name: its page becomes
// the current one. In-place shadings are matched by the object they lie in.
ShadingTD* FindReadShading(const ColorReadTD& run, const ObjRefTD& id, const ObjRefTD* origin, int32_t type,
                           const std::string& name) {
  ColourIndexTD& index = run.colour.index;
  const auto found = index.shadingsRead.find(ReadKey(name, type, id, origin));
  if (found == index.shadingsRead.end()) return nullptr;
  const size_t at = found->second;
  ShadingTD& s = run.colour.shadings[at];
  if (s.page != run.page) {
    const auto on = index.shadingsOnPage.find({s.name, s.page});
    if (on != index.shadingsOnPage.end()) {
      on->second.erase(at);
      if (on->second.empty()) index.shadingsOnPage.erase(on);
    }
    index.shadingsOnPage[{s.name, run.page}].insert(at);
    s.page = run.page;
  }
  return &s;
}

// Appends entry (read under the key) to the list and its index, or, when
// memory fails, leaves both as they were (no index entry past the list).
void AddShading(const ColorReadTD& run, ShadingTD entry, const ObjRefTD* origin) {
  const size_t at = run.colour.shadings.size();
  if (at == run.colour.shadings.capacity()) run.colour.shadings.reserve(at < 8 ? 8 : 2 * at);  // growth stays geometric
  ColourIndexTD& index = run.colour.index;
  const auto [byKey, added] = index.shadingsRead.try_emplace(ReadKey(entry.name, entry.type, entry.id, origin), at);
  try {
    index.shadingsOnPage[{entry.name, entry.page}].insert(at);
  } catch (...) {
    if (added) index.shadingsRead.erase(byKey);
    throw;
  }
  run.colour.shadings.push_back(std::move(entry));  // room reserved: no reallocation
}

}  // namespace

Status ReadShading(const ColorReadTD& run, const PdfValue& shading, int32_t directId, const ObjRefTD& parent,
                   const char* name) {
  if (run.file == nullptr) return Status::kHandle;
  const std::string resourceName = name != nullptr ? name : "";
  ShadingReadTD read;
  const bool byReference = shading.IsRef() && shading.AsRef().objectNumber > 0;
  // A reference to object 0 or below is no shading: it is not followed.
  const ResolvedValue dict = byReference ? ResolveReference(run.file, shading.AsRef())
                                         : ResolvedValue(nullptr, &shading, parent, run.file);
  if (byReference) {
    if (dict.unreached()) return dict.reach();
    if (dict->IsNull()) return Status::kNotApplicable;
    read.id = dict.reference();
    read.holder = read.id;
  } else {
    read.holder = parent;
  }
  if (!dict->IsDict()) return Status::kNotApplicable;
  read.type = ShadingTypeOf(dict);
  if (read.type == 0) return Status::kNotApplicable;

  // A shading written in place without an id of its own is matched by
  // where it lies and the name it was read under.
  const bool anonymous = !byReference && directId <= 0;
  if (!byReference && directId > 0) read.id = ObjRefTD{directId, 0};
  const ObjRefTD* origin = anonymous && parent.objectNumber > 0 && !resourceName.empty() ? &parent : nullptr;
  if ((!anonymous || origin != nullptr) && FindReadShading(run, read.id, origin, read.type, resourceName) != nullptr)
    return Status::kOk;
  if (anonymous) {
    // Taken before the entries are read, so that functions and colour
    // spaces written inside it are keyed by it.
    const int32_t next = std::max(run.firstFreeObjectNumber, 1);
    read.id = ObjRefTD{next, 0};
    if (next < INT32_MAX) run.firstFreeObjectNumber = next + 1;
  }

  const Status r = ReadShadingEntries(run, dict, &read);
  if (!Ok(r)) return r;
  ShadingTD entry;
  entry.id = read.id;
  entry.page = run.page;
  entry.name = resourceName;
  if (origin != nullptr) entry.origin = *origin;
  entry.type = read.type;
  entry.body = BuildBody(run, read);
  AddShading(run, std::move(entry), origin);
  return Status::kOk;
}

Status ReadShadingResources(const ColorReadTD& run, const PdfValue& shadings, const ObjRefTD& holder) {
  if (run.file == nullptr) return Status::kHandle;
  // Every entry, in file order (the order of the list); a name written
  // twice stands at its last entry.
  const std::vector<bool> standing = StandingEntries(shadings);
  size_t index = 0;
  for (const auto& entry : shadings.Entries()) {
    if (!standing[index++]) continue;
    // One shading that cannot be read leaves the others to be read.
    (void)ReadShading(run, entry.value, 0, holder, entry.key.c_str());
  }
  return Status::kOk;
}

int32_t FindShadingForName(ColorTablesTD& colour, const char* name, int32_t page) {
  if (name == nullptr) return -1;
  const auto on = colour.index.shadingsOnPage.find({name, page});
  if (on == colour.index.shadingsOnPage.end() || on->second.empty()) return -1;
  return colour.shadings[*on->second.begin()].id.objectNumber;
}
