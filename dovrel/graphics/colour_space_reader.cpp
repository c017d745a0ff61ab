#include "graphics/colour_space_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <dovrel/pdf_result.h>

#include "decode/filter_list.h"
#include "graphics/colour_tables.h"
#include "graphics/colour_reading.h"
#include "graphics/colour_space_list.h"
#include "graphics/devicen_space.h"
#include "graphics/function_reader.h"
#include "graphics/graphics_bounds.h"
#include "graphics/indexed_space.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_resolver.h"
#include "object/standing_entries.h"
#include "object/tokenizer.h"
#include "object/value_parser.h"

namespace {

ColorSpaceTD& Last(const ColorReadTD& run) { return run.colour.colorSpaces.back(); }

ObjRefTD CurrentObject(const FileContextTD* file) {
  return ObjRefTD{file->reading.objectNumber, file->reading.objectGeneration};
}

// A number above every object of the file, the object the space is written
// in and every id handed out so far.
int32_t NextSyntheticId(const ColorReadTD& run, const ObjRefTD& holder) {
  int64_t next = std::max<int64_t>(run.firstFreeObjectNumber, 1);
  next = std::max<int64_t>(next, static_cast<int64_t>(holder.objectNumber) + 1);
  for (const ColorSpaceTD& space : run.colour.colorSpaces) {
    next = std::max<int64_t>(next, static_cast<int64_t>(space.id.objectNumber) + 1);
  }
  return static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
}

// Whether a value given by reference leads to an object.
bool Reachable(FileContextTD* file, const PdfValue& value) {
  if (!value.IsRef()) return true;
  Status reached = Status::kOk;
  (void)LoadObject(file, value.AsRef(), &reached);
  return Ok(reached);
}

// Up to `count` numbers of a number or array, references followed: the
// numbers in order, a nested container's numbers ending the read (its
// closing bracket did). Other values leave values as they are.
int32_t CollectFloats(const ResolvedValue& array, float* values, int32_t count, int32_t stored, bool* closed,
                      int32_t depth) {
  for (size_t i = 0; i < array->size(); ++i) {
    if (stored >= count) return stored;
    const ResolvedValue element = array.At(i);
    if (element->IsNumber()) {
      values[stored++] = element->AsFloat();
    } else if (element->IsArray() && depth < kMaxSpaceNesting) {
      stored = CollectFloats(element, values, count, stored, closed, depth + 1);
      *closed = true;
    }
    if (*closed) return stored;
  }
  return stored;
}

void ReadFloats(const ResolvedValue& v, float* values, int32_t count) {
  if (count <= 0) return;
  if (v->IsNumber()) {
    values[0] = v->AsFloat();
  } else if (v->IsArray()) {
    bool closed = false;
    (void)CollectFloats(v, values, count, 0, &closed, 0);
  }
}

// CalGray, CalRGB and Lab dictionaries: the keys of each family, a repeated
// key's values taken in turn.
void ReadCieDict(const ColorReadTD& run, int32_t family, const PdfValue& value) {
  ColorSpaceTD& space = Last(run);
  space.family = family;
  float* whitePoint = nullptr;
  float* blackPoint = nullptr;
  switch (family) {
    case CS_CALGRAY:
      space.familyName = "CalGray";
      if (!space.calGray) space.calGray = std::make_unique<CalGrayTD>();
      whitePoint = space.calGray->whitePoint;
      blackPoint = space.calGray->blackPoint;
      break;
    case CS_CALRGB:
      if (!space.calRgb) space.calRgb = std::make_unique<CalRGBTD>();
      whitePoint = space.calRgb->whitePoint;
      blackPoint = space.calRgb->blackPoint;
      break;
    default:
      if (!space.lab) space.lab = std::make_unique<LabTD>();
      whitePoint = space.lab->whitePoint;
      blackPoint = space.lab->blackPoint;
      break;
  }
  const ResolvedValue dict = Resolve(run.file, value);
  const auto floats = [&run, &dict](std::string_view key, float* values, int32_t count) {
    if (dict.Has(key)) ReadFloats(dict.Get(key), values, count);
  };
  const bool sawWhitePoint = dict.Has("WhitePoint");
  floats("WhitePoint", whitePoint, 3);
  floats("BlackPoint", blackPoint, 3);
  if (family == CS_CALGRAY) floats("Gamma", &space.calGray->gamma, 1);
  if (family == CS_CALRGB) {
    floats("Gamma", space.calRgb->gamma, 3);
    floats("Matrix", space.calRgb->matrix, 9);
  }
  if (family == CS_LAB) floats("Range", space.lab->range, 4);
  // WhitePoint is required but missing in the wild: D65 keeps greys grey.
  if (!sawWhitePoint && family != CS_LAB) {
    whitePoint[0] = 0.9505f;
    whitePoint[1] = 1.0f;
    whitePoint[2] = 1.089f;
  }
}

}  // namespace

Status ReadIccBasedValue(const ColorReadTD& run, const PdfValue& value) {
  if (!Reachable(run.file, value)) return Status::kOk;  // counts as absent: the record is left alone
  ColorSpaceTD& space = Last(run);
  space.family = CS_ICCBASED;
  if (!space.iccBased) space.iccBased = std::make_unique<IccBasedBlockTD>();
  space.icc.cache = &run.colour.iccTransforms;
  const ResolvedValue stream = Resolve(run.file, value);
  if (!stream->IsDict()) return Status::kOk;
  IccBasedTD& info = space.iccBased->info;
  ScopedFilterList filters;
  // The last of a repeated key stands. An N that is no count (in place or
  // by reference) spoils the stream; Range takes as many pairs as N counts.
  if (stream.Has("N")) {
    const ResolvedValue n = stream.Get("N");
    if (!n->IsNumber()) return Status::kRead;
    info.n = n->AsInt32();
  }
  // Alternate counts only as a name (a reference followed).
  if (const std::optional<std::string> alternate = stream.GetName("Alternate")) {
    GetColorSpaceFamily(&info.alternateFamily, *alternate);
  }
  if (info.n > 0) ReadFloats(stream.Get("Range"), info.range, std::min(2 * info.n, 8));
  const Status s = ReadStreamDictEntries(run.file, *stream, filters.get());
  if (!Ok(s)) return s;
  if (!stream->IsStream()) return Status::kOk;
  OwnedByteBuffer data;
  Status r = ReadStreamValueData(run.file, *stream, data.get(), filters.get(), nullptr);
  if (Ok(r)) {
    OwnedByteBuffer profile;
    r = ResetByteBuffer(profile.get(), 0);
    if (Ok(r)) r = AppendByteBuffer(profile.get(), data->data, data->length);
    Last(run).iccBased->SetProfile(std::move(profile));
  }
  return r;
}

namespace {

Status ReadSpaceAt(const ColorReadTD& run, const ObjRefTD& ref);
Status ReadSpaceValue(const ColorReadTD& run, const PdfValue& value, const ObjRefTD& holder);

// [/Separation name alternate tintTransform]: the elements after the family
// name, from `next`.
void ReadSeparationSpace(const ColorReadTD& run, const PdfValue& array, size_t next, const ObjRefTD& holder) {
  const size_t target = run.colour.colorSpaces.size() - 1;
  const auto separation = [&run, target]() -> SeparationTD& { return *run.colour.colorSpaces[target].separation; };
  const ResolvedValue colorant = Resolve(run.file, array[next]);
  if (separation().info.colorantName[0] == '\0') {
    std::string name = colorant->IsName() ? colorant->Text() : std::string();
    DecodeNameEscapes(name);
    const size_t n = std::min(name.size(), sizeof(separation().info.colorantName) - 1);
    std::memcpy(separation().info.colorantName, name.data(), n);
    separation().info.colorantName[n] = '\0';
  }

  // The alternate space.
  const PdfValue& alternate = array[next + 1];
  if (alternate.IsRef() && alternate.AsRef().objectNumber > 0) {
    const ObjRefTD ref = alternate.AsRef();
    separation().info.alternateId = ref.objectNumber;
    int32_t index = FindColorSpaceIndex(run.colour, ref.objectNumber, ref.generation);
    if (index < 0) {
      (void)ReadNamedColorSpaceValue(run, "", alternate, holder);
      index = static_cast<int32_t>(run.colour.colorSpaces.size()) - 1;
    }
    separation().info.alternateFamily = run.colour.colorSpaces[static_cast<size_t>(index)].family;
  } else if (alternate.IsArray()) {
    (void)ReadNamedColorSpaceValue(run, "", alternate, holder);
    const ColorSpaceTD& read = run.colour.colorSpaces.back();
    separation().info.alternateFamily = read.family;
    separation().info.alternateId = read.id.objectNumber;
  } else if (alternate.IsName()) {
    separation().alternateName = alternate.Text();
  }

  // The tint transform.
  const PdfValue& tint = array[next + 2];
  if (tint.IsRef() && tint.AsRef().objectNumber > 0) {
    const ObjRefTD function = tint.AsRef();
    ObjRefTD key{};
    (void)ReadFunctionFromValue(run, tint, &function, &key);
    separation().info.tintTransform = function;
  } else if (tint.IsDict()) {
    ObjRefTD key{};
    (void)ReadFunctionFromValue(run, tint, &holder, &key);
    separation().info.tintTransform = key;
  } else if (tint.IsName()) {
    separation().tintName = tint.Text();
  }
}

// [/Pattern base]: the underlying space by reference is read; the rest of
// the array is passed over.
void ReadPatternSpace(const ColorReadTD& run, const PdfValue& array, size_t next, const ObjRefTD& holder) {
  Last(run).family = CS_PATTERN;
  const PdfValue& base = array[next];
  if (!base.IsRef() || base.AsRef().objectNumber <= 0) return;
  const ObjRefTD ref = base.AsRef();
  Last(run).pattern->head.id = ref.objectNumber;
  if (FindColorSpaceIndex(run.colour, ref.objectNumber, ref.generation) < 0) {
    (void)ReadNamedColorSpaceValue(run, "", base, holder);
  }
}

// The walk over one colour-space value finds family names in the order
// they are written (a name alone, the first element of an array, or
// further in); a family read from the elements after it lets the walk go
// on behind them, the device, Indexed, DeviceN and NChannel families end it.
class SpaceWalk {
 public:
  SpaceWalk(const ColorReadTD& run, const ObjRefTD& holder) : run_(run), holder_(holder) {}

  Status Run(const PdfValue& value) {
    Visit(value, 0);
    return result_;
  }

 private:
  // One family name met; `array` holds it (null when it stands alone or in
  // a dictionary) with its operands from `next`. Answers how many elements
  // the family took.
  size_t Family(int32_t family, const std::string& token, const PdfValue* array, size_t next) {
    const PdfValue& none = NullValue();
    const PdfValue& operand = array != nullptr ? (*array)[next] : none;
    ColorSpaceTD& space = Last(run_);
    space.familyName = token;
    switch (family) {
      case CS_DEVICEGRAY:
      case CS_DEVICERGB:
      case CS_DEVICECMYK:
        space.family = family;
        space.deviceBlock = true;
        done_ = true;
        return 0;
      case CS_CALGRAY:
      case CS_CALRGB:
      case CS_LAB:
        // A reference that leads nowhere counts as no operand at all.
        if (Reachable(run_.file, operand)) ReadCieDict(run_, family, operand);
        return 1;
      case CS_ICCBASED:
        (void)ReadIccBasedValue(run_, operand);
        return 1;
      case CS_SEPARATION:
        space.family = CS_SEPARATION;
        if (!space.separation) space.separation = std::make_unique<SeparationTD>();
        if (array != nullptr) ReadSeparationSpace(run_, *array, next, holder_);
        return 3;
      case CS_PATTERN:
        if (!space.pattern) space.pattern = std::make_unique<PatternSpaceTD>();
        if (array != nullptr) ReadPatternSpace(run_, *array, next, holder_);
        else space.family = CS_PATTERN;
        return array != nullptr ? array->size() : 0;
      case CS_INDEXED:
        result_ = array != nullptr ? ReadIndexedSpace(run_, *array, next, holder_)
                                   : ReadIndexedSpace(run_, none, 0, holder_);
        done_ = true;
        return 0;
      default:  // DeviceN, NChannel: the space ends the walk
        // Its failures leave the record as far as read; the walk goes on.
        (void)ReadDeviceNSpace(run_, array != nullptr ? *array : none, array != nullptr ? next : 0, holder_);
        done_ = true;
        return 0;
    }
  }

  // A name token: a family when it is one.
  bool Name(const std::string& text, const PdfValue* array, size_t next, size_t* took) {
    int32_t family = CS_NONE;
    GetColorSpaceFamily(&family, text);
    if (family == CS_NONE) return false;
    *took = Family(family, text, array, next);
    return true;
  }

  void Visit(const PdfValue& value, int32_t depth) {
    if (done_) return;
    size_t took = 0;
    if (value.IsName()) {
      (void)Name(value.Text(), nullptr, 0, &took);
    } else if (value.IsArray() && depth < kMaxSpaceNesting) {
      for (size_t i = 0; i < value.size() && !done_; ++i) {
        const PdfValue& element = value[i];
        if (element.IsName()) {
          if (Name(element.Text(), &value, i + 1, &took)) i += took;
        } else {
          Visit(element, depth + 1);
        }
      }
    } else if (value.IsDict() && depth < kMaxSpaceNesting) {
      // Keys are names too, met in file order.
      for (const auto& entry : value.Entries()) {
        if (done_) break;
        if (Name(entry.key, nullptr, 0, &took) && done_) return;
        Visit(entry.value, depth + 1);
      }
    }
  }

  const ColorReadTD& run_;
  ObjRefTD holder_;
  Status result_ = Status::kOk;
  bool done_ = false;
};

thread_local int32_t nestedSpaces = 0;

Status ReadSpaceValue(const ColorReadTD& run, const PdfValue& value, const ObjRefTD& holder) {
  // Deeper than the bound, the record stays without a family.
  if (nestedSpaces >= kMaxNestedSpaces) return Status::kOk;
  struct Level {
    Level() { ++nestedSpaces; }
    ~Level() { --nestedSpaces; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
  } level;
  SpaceWalk walk(run, holder);
  return walk.Run(value);
}

// The space that is object ref (its body; an object that cannot be reached
// is the reader's failure).
Status ReadSpaceAt(const ColorReadTD& run, const ObjRefTD& ref) {
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> body = LoadObject(run.file, ref, &reached);
  if (!Ok(reached)) return reached;
  return ReadSpaceValue(run, body != nullptr ? *body : NullValue(), ref);
}

// Appends the record of a space named `name` (may be empty), by id or
// written in place inside holder.
void PushSpace(const ColorReadTD& run, const std::string& name, const ObjRefTD& id, const ObjRefTD& holder) {
  ColorSpaceTD space;
  space.id = id;
  space.origin = holder;
  space.originName = name;
  RegisterColorSpaceName(&space, name, run.page);
  run.colour.colorSpaces.push_back(std::move(space));
}

}  // namespace

Status ReadNamedColorSpaceValue(const ColorReadTD& run, const std::string& name, const PdfValue& value,
                                const ObjRefTD& holder) {
  if (value.IsRef() && value.AsRef().objectNumber > 0) {
    PushSpace(run, name, value.AsRef(), holder);
    LengthSlotGuard length(run.file);
    return ReadSpaceAt(run, value.AsRef());
  }
  if (!name.empty()) {
    // The same in-place space met again (another page, the walk repeated).
    for (ColorSpaceTD& space : run.colour.colorSpaces) {
      if (space.id.objectNumber > 0 && space.origin.objectNumber == holder.objectNumber &&
          space.origin.generation == holder.generation && space.originName == name) {
        RegisterColorSpaceName(&space, name, run.page);
        return Status::kOk;
      }
    }
  }
  PushSpace(run, name, ObjRefTD{NextSyntheticId(run, holder), 0}, holder);
  LengthSlotGuard length(run.file);
  return ReadSpaceValue(run, value, holder);
}

Status ReadColorSpaceByRef(const ColorReadTD& run, ObjRefTD ref, bool atCurrentPosition, int32_t* index) {
  int32_t found = FindColorSpaceIndex(run.colour, ref.objectNumber, ref.generation);
  if (found < 0 && ref.objectNumber > 0) {
    ColorSpaceTD space;
    space.id = ref;
    run.colour.colorSpaces.push_back(std::move(space));
    LengthSlotGuard length(run.file);
    Status r = Status::kOk;
    if (atCurrentPosition) {
      PdfValue value;
      const Status parsed = ParseObjectBody(run.file, CurrentObject(run.file), &value);
      r = Ok(parsed) ? ReadSpaceValue(run, value, CurrentObject(run.file)) : parsed;
    } else {
      r = ReadSpaceAt(run, ref);
    }
    if (!Ok(r)) return r;
    found = static_cast<int32_t>(run.colour.colorSpaces.size()) - 1;
  }
  if (index != nullptr) *index = found;
  return Status::kOk;
}

Status ReadColorSpaceResourceDict(const ColorReadTD& run, const PdfValue& dict, const ObjRefTD& holder) {
  // Every entry in file order: the list keeps that order. A name written
  // twice stands at its last entry.
  if (!dict.IsDict()) return Status::kOk;
  const std::vector<bool> standing = StandingEntries(dict);
  size_t index = 0;
  for (const auto& entry : dict.Entries()) {
    if (!standing[index++]) continue;
    const std::string& name = entry.key;
    const PdfValue& value = entry.value;
    if (value.IsRef() && value.AsRef().objectNumber > 0) {
      if (FindColorSpaceByRef(run.colour, value.AsRef(), name, run.page) < 0)
        (void)ReadNamedColorSpaceValue(run, name, value, holder);
      continue;
    }
    const Status r = ReadNamedColorSpaceValue(run, name, value, holder);
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

namespace {

// The component count the first family name met tells; DeviceGray in an
// array lets the walk go on.
class ComponentWalk {
 public:
  explicit ComponentWalk(FileContextTD* file) : file_(file) {}

  Status Run(const PdfValue& value, int32_t* count) {
    count_ = count;
    Visit(value, 0);
    return result_;
  }

 private:
  void Family(const std::string& name, const PdfValue& operand, int32_t depth) {
    if (name == "DeviceGray") {
      if (depth == 0) done_ = true;
    } else if (name == "DeviceRGB" || name == "CalRGB" || name == "Lab") {
      *count_ = 3;
      done_ = true;
    } else if (name == "DeviceCMYK") {
      *count_ = 4;
      done_ = true;
    } else if (name == "DeviceN" || name == "CalGray" || name == "Separation" || name == "Indexed") {
      done_ = true;
    } else if (name == "ICCBased") {
      done_ = true;
      if (!Reachable(file_, operand)) {
        result_ = Status::kRead;
        return;
      }
      const ResolvedValue profile = Resolve(file_, operand);
      if (!profile.Has("N")) return;
      const ResolvedValue n = profile.Get("N");
      if (!n->IsNumber()) {
        result_ = Status::kRead;
        return;
      }
      *count_ = n->AsInt32();
    }
  }

  void Visit(const PdfValue& value, int32_t depth) {
    if (done_) return;
    if (value.IsName()) {
      Family(value.Text(), NullValue(), depth);
    } else if (value.IsArray() && depth < kMaxSpaceNesting) {
      for (size_t i = 0; i < value.size() && !done_; ++i) {
        if (value[i].IsName()) Family(value[i].Text(), value[i + 1], depth + 1);
        else Visit(value[i], depth + 1);
      }
    } else if (value.IsDict() && depth < kMaxSpaceNesting) {
      // File order: the first family name met, keys included, answers.
      for (const auto& entry : value.Entries()) {
        if (done_) break;
        Family(entry.key, NullValue(), depth + 1);
        Visit(entry.value, depth + 1);
      }
    }
  }

  FileContextTD* file_;
  int32_t* count_ = nullptr;
  Status result_ = Status::kOk;
  bool done_ = false;
};

}  // namespace

Status CountImageColorComponents(FileContextTD* file, const PdfValue& value, int32_t* count) {
  *count = 1;
  if (!Reachable(file, value)) return Status::kRead;
  const ResolvedValue space = Resolve(file, value);
  ComponentWalk walk(file);
  return walk.Run(*space, count);
}
