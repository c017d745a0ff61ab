#include "graphics/function_reader.h"

#include <algorithm>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <dovrel/pdf_result.h>

#include "decode/filter_list.h"
#include "graphics/colour_tables.h"
#include "graphics/colour_reading.h"
#include "graphics/graphics_bounds.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_resolver.h"
#include "object/value_parser.h"

namespace {

// What one top-level read shares with the reads it starts: the objects being
// read now (a function that names itself ends there) and the nesting depth.
struct FunctionReadTD {
  std::set<int32_t> visiting;
  // Objects whose read failed: a stitching tree that names one many times
  // over (256 times at each of eight levels) reads it once.
  std::set<std::pair<int32_t, int32_t>> failed;
  int32_t depth = 0;
  std::map<int32_t, int32_t> lastCount;  // in-place keys handed out, per object
};

class DepthScope {
 public:
  explicit DepthScope(int32_t* depth) : depth_(depth) { ++*depth_; }
  ~DepthScope() { --*depth_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  int32_t* depth_;
};

// The numbers of an array value, each element resolved: a container met
// inside gives its numbers and ends the read.
bool CollectNumbers(const ResolvedValue& value, std::vector<float>* values, int32_t depth) {
  for (const PdfValue& written : value->Items()) {
    const ResolvedValue element = value.Follow(written);
    if (element->IsNumber()) {
      if (values->size() < kMaxArrayValues) values->push_back(element->AsFloat());
      continue;
    }
    if ((element->IsArray() || element->IsDict()) && depth < kMaxFunctionDepth) {
      CollectNumbers(element, values, depth + 1);
      return false;
    }
  }
  return true;
}

// Whether a reference leads to an object: one that does not ends the read
// of the whole function, as a failed seek did.
bool Reachable(FileContextTD* file, const PdfValue& value) {
  if (!value.IsRef()) return true;
  Status reached = Status::kOk;
  (void)LoadObject(file, value.AsRef(), &reached);
  return Ok(reached);
}

// An array value (through a reference); anything else leaves it empty.
Status ReadArray(FileContextTD* file, const PdfValue& value, std::vector<float>* values) {
  if (!Reachable(file, value)) return Status::kRead;
  values->clear();
  const ResolvedValue array = Resolve(file, value);
  if (array->IsArray()) (void)CollectNumbers(array, values, 0);
  return Status::kOk;
}

// A number value (through a reference); anything else leaves *out.
Status ReadNumber(FileContextTD* file, const PdfValue& value, float* out) {
  if (!Reachable(file, value)) return Status::kRead;
  const ResolvedValue number = Resolve(file, value);
  if (number->IsNumber()) *out = number->AsFloat();
  return Status::kOk;
}

// The next running count of in-place functions inside an object: one above
// every key word used with that object number, so keys never collide.
int32_t NextInPlaceCount(const ColorReadTD& run, int32_t objectNumber) {
  const auto& next = run.colour.index.nextInPlaceCount;
  const auto found = next.find(objectNumber);
  return found != next.end() ? found->second : 1;
}

// Appends entry to the list and its index, or, when memory fails, leaves
// both as they were: an index entry past the list's end would be read later.
void AddFunction(ColorTablesTD& colour, FunctionTD entry) {
  const size_t at = colour.functions.size();
  if (at == colour.functions.capacity()) colour.functions.reserve(at < 8 ? 8 : 2 * at);  // growth stays geometric
  ColourIndexTD& index = colour.index;
  int32_t& next = index.nextInPlaceCount.try_emplace(entry.objectNumber, 1).first->second;
  if (entry.keyWord >= next && entry.keyWord < INT32_MAX) next = entry.keyWord + 1;
  const auto [byKey, added] = index.functions.try_emplace({entry.objectNumber, entry.keyWord}, at);
  try {
    index.firstFunctionOf.try_emplace(entry.objectNumber, at);
  } catch (...) {
    if (added) index.functions.erase(byKey);
    throw;
  }
  colour.functions.push_back(std::move(entry));  // room reserved: no reallocation
}

Status ReadFunctionAt(const ColorReadTD& run, FunctionReadTD* state, const ObjRefTD* reference, const PdfValue* inPlace,
                      const ObjRefTD* containing, ObjRefTD* key);

// The elements of a Functions array: references and dictionaries in place.
// Anything else, or an in-place function that cannot be read, ends the list;
// so does the end of the first kMaxSubFunctions elements, read or not.
void ReadFunctionElements(const ColorReadTD& run, FunctionReadTD* state, const ObjRefTD& containing,
                          const PdfValue& array, std::vector<ObjRefTD>* ids) {
  size_t examined = 0;
  for (const PdfValue& element : array.Items()) {
    if (ids->size() >= kMaxSubFunctions || examined++ >= kMaxSubFunctions) return;
    if (element.IsRef()) {
      const ObjRefTD ref = element.AsRef();
      if (ref.objectNumber <= 0) continue;
      ObjRefTD id{};
      if (Ok(ReadFunctionAt(run, state, &ref, nullptr, &containing, &id))) ids->push_back(ref);
      continue;
    }
    if (!element.IsDict()) return;
    ObjRefTD id{};
    if (!Ok(ReadFunctionAt(run, state, nullptr, &element, &containing, &id))) return;
    ids->push_back(id);
  }
}

// The Functions entry of a stitching function: a reference to one function
// or to an array, or an array of references and in-place dictionaries.
void ReadFunctionList(const ColorReadTD& run, FunctionReadTD* state, const ObjRefTD& containing, const PdfValue& value,
                      std::vector<ObjRefTD>* ids) {
  if (value.IsArray()) {
    ReadFunctionElements(run, state, containing, value, ids);
    return;
  }
  if (!value.IsRef() || value.AsRef().objectNumber <= 0) return;
  const ObjRefTD ref = value.AsRef();
  const std::shared_ptr<const PdfValue> body = LoadObject(run.file, ref);
  if (body == nullptr) return;
  if (body->IsArray()) {
    if (state->visiting.insert(ref.objectNumber).second) {
      ReadFunctionElements(run, state, ref, *body, ids);
      state->visiting.erase(ref.objectNumber);
    }
    return;
  }
  if (body->IsDict()) {
    ObjRefTD id{};
    if (Ok(ReadFunctionAt(run, state, &ref, nullptr, &containing, &id))) ids->push_back(ref);
  }
}

struct FunctionDictTD {
  int32_t type = -1;
  std::vector<float> domain, range, encode, decode, c0, c1, bounds, size;
  bool hasC0 = false, hasC1 = false, hasBounds = false, hasEncode = false, hasDecode = false;
  bool hasRange = false;
  float exponent = 1.0f;
  float bitsPerSample = 0.0f;
  float order = 1.0f;
  std::vector<ObjRefTD> functions;
  bool hasFunctions = false;
};

int ToCount(float value) {
  if (!(value >= 0.0f) || value > 1.0e6f) return 0;
  return static_cast<int32_t>(value);
}

// Builds the body of a read dictionary; its arrays stay with the body.
std::shared_ptr<FunctionBodyTD> BuildBody(FunctionDictTD& dict, OwnedByteBuffer* data) {
  auto body = std::make_shared<FunctionBodyTD>();
  body->domain = std::move(dict.domain);
  body->range = std::move(dict.range);
  body->encode = std::move(dict.encode);
  body->decode = std::move(dict.decode);
  body->c0 = std::move(dict.c0);
  body->c1 = std::move(dict.c1);
  body->bounds = std::move(dict.bounds);
  body->functions = std::move(dict.functions);
  for (float s : dict.size) body->size.push_back(ToCount(s));
  const auto ptr = [](std::vector<float>& v) { return v.empty() ? nullptr : v.data(); };
  const int32_t m = static_cast<int32_t>(body->domain.size() / 2);
  const int32_t n = static_cast<int32_t>(body->range.size() / 2);
  switch (dict.type) {
    case 0: {
      SampledFunctionTD& f = body->sampled;
      f.functionType = 0;
      f.m = m;
      f.n = n;
      f.domain = ptr(body->domain);
      f.range = ptr(body->range);
      f.size = body->size.empty() ? nullptr : body->size.data();
      f.bitsPerSample = ToCount(dict.bitsPerSample);
      f.order = dict.order == 3.0f ? 3 : 1;
      f.encode = dict.hasEncode ? ptr(body->encode) : nullptr;
      f.decode = dict.hasDecode ? ptr(body->decode) : nullptr;
      body->bytes = std::move(*data);
      f.samples = *body->bytes.get();
      break;
    }
    case 2: {
      ExponentialFunctionTD& f = body->exponential;
      f.functionType = 2;
      f.exponent = dict.exponent;
      // The outputs: Range pairs, else the longer of C0 and C1, at least 1.
      size_t count = body->range.size() / 2;
      if (count == 0) count = std::max(body->c0.size(), body->c1.size());
      count = std::clamp<size_t>(count, 1, kMaxFunctionOutputs);
      f.n = static_cast<int32_t>(count);
      if (body->domain.size() >= 2) {
        f.domain[0] = body->domain[0];
        f.domain[1] = body->domain[1];
      }
      // Shorter C0 and C1 take the defaults 0 and 1 for what they lack.
      body->c0.resize(count, 0.0f);
      body->c1.resize(count, 1.0f);
      f.range = ptr(body->range);
      f.c0 = body->c0.data();
      f.c1 = body->c1.data();
      break;
    }
    case 3: {
      StitchingFunctionTD& f = body->stitching;
      f.functionType = 3;
      f.n = n;
      if (body->domain.size() >= 2) {
        f.domain[0] = body->domain[0];
        f.domain[1] = body->domain[1];
      }
      if (!dict.hasBounds) body->bounds.assign(1, f.domain[1]);
      f.k = static_cast<int32_t>(body->functions.size());
      f.range = ptr(body->range);
      f.functions = body->functions.empty() ? nullptr : body->functions.data();
      f.bounds = ptr(body->bounds);
      f.encode = ptr(body->encode);
      break;
    }
    case 4: {
      PostScriptFunctionTD& f = body->postScript;
      f.functionType = 4;
      f.m = m;
      f.n = n;
      f.domain = ptr(body->domain);
      f.range = ptr(body->range);
      body->bytes = std::move(*data);
      f.program = *body->bytes.get();
      body->calculatorParsed =
          Ok(CalculatorProgram::Parse(f.program.data, f.program.length, &body->calculator));
      break;
    }
    default:
      break;
  }
  return body;
}

// Reads a function dictionary (or stream) into *dict. Each key is taken
// as met, so a repeated key's last value stands.
Status ReadFunctionDict(const ColorReadTD& run, FunctionReadTD* state, const ObjRefTD& container, const PdfValue& value,
                        FunctionDictTD* dict, ByteBufferTD* data) {
  ScopedFilterList filters;
  // File order: an entry that cannot be read ends the read, and the
  // functions of a Functions entry before it are in the list by then.
  for (const auto& [name, entry] : value.Entries()) {
    Status r = Status::kOk;
    if (name == "FunctionType") {
      float type = -1.0f;
      r = ReadNumber(run.file, entry, &type);
      dict->type = (type == 0.0f || type == 2.0f || type == 3.0f || type == 4.0f) ? static_cast<int32_t>(type) : -2;
    } else if (name == "Domain") {
      r = ReadArray(run.file, entry, &dict->domain);
    } else if (name == "Range") {
      r = ReadArray(run.file, entry, &dict->range);
      dict->hasRange = true;
    } else if (name == "Size") {
      r = ReadArray(run.file, entry, &dict->size);
    } else if (name == "Encode") {
      r = ReadArray(run.file, entry, &dict->encode);
      dict->hasEncode = true;
    } else if (name == "Decode") {
      r = ReadArray(run.file, entry, &dict->decode);
      dict->hasDecode = true;
    } else if (name == "C0") {
      r = ReadArray(run.file, entry, &dict->c0);
      dict->hasC0 = true;
    } else if (name == "C1") {
      r = ReadArray(run.file, entry, &dict->c1);
      dict->hasC1 = true;
    } else if (name == "Bounds") {
      r = ReadArray(run.file, entry, &dict->bounds);
      dict->hasBounds = true;
    } else if (name == "N") {
      r = ReadNumber(run.file, entry, &dict->exponent);
    } else if (name == "BitsPerSample") {
      r = ReadNumber(run.file, entry, &dict->bitsPerSample);
    } else if (name == "Order") {
      r = ReadNumber(run.file, entry, &dict->order);
    } else if (name == "Functions") {
      dict->hasFunctions = true;
      ReadFunctionList(run, state, container, entry, &dict->functions);
    }
    if (!Ok(r)) return r;
  }
  const Status s = ReadStreamDictEntries(run.file, value, filters.get());
  if (!Ok(s)) return s;
  // The data of a sampled or calculator function follow the dictionary.
  if ((dict->type != 0 && dict->type != 4) || !value.IsStream()) return Status::kOk;
  if (!Ok(ReadStreamValueData(run.file, value, data, filters.get(), nullptr))) data->length = 0;
  return Status::kOk;
}

// A function by reference, or the dictionary inPlace written inside the
// object *containing.
Status ReadFunctionAt(const ColorReadTD& run, FunctionReadTD* state, const ObjRefTD* reference, const PdfValue* inPlace,
                      const ObjRefTD* containing, ObjRefTD* key) {
  if (state->depth >= kMaxFunctionDepth) return Status::kNotApplicable;
  DepthScope depth(&state->depth);
  LengthSlotGuard length(run.file);
  ObjRefTD id{};
  const bool byReference = reference != nullptr && reference->objectNumber > 0;
  std::shared_ptr<const PdfValue> object;
  if (byReference) {
    id = *reference;
    if (key != nullptr) *key = id;
    if (FindFunction(run.colour, id.objectNumber, id.generation) != nullptr) return Status::kOk;
    // A function that names itself (directly or through others) ends here.
    if (state->visiting.count(id.objectNumber) != 0) return Status::kNotApplicable;
    if (state->failed.count({id.objectNumber, id.generation}) != 0) return Status::kNotApplicable;
    Status reached = Status::kOk;
    object = LoadObject(run.file, id, &reached);
    if (!Ok(reached)) {
      state->failed.insert({id.objectNumber, id.generation});
      return reached;
    }
    inPlace = object != nullptr ? object.get() : &NullValue();
    state->visiting.insert(id.objectNumber);
  } else {
    if (inPlace == nullptr) return Status::kNotApplicable;
    int32_t number = containing != nullptr ? containing->objectNumber : 0;
    if (number < 1) number = run.file->reading.objectNumber;
    // Keys handed out in this read are not in the list yet.
    int32_t count = NextInPlaceCount(run, number);
    const auto last = state->lastCount.find(number);
    if (last != state->lastCount.end() && last->second >= count && last->second < INT32_MAX) count = last->second + 1;
    state->lastCount[number] = count;
    id = ObjRefTD{number, count};
    if (key != nullptr) *key = id;
  }

  FunctionDictTD dict;
  OwnedByteBuffer data;
  const Status r =
      ReadFunctionDict(run, state, byReference ? id : (containing ? *containing : id), *inPlace, &dict, data.get());
  if (byReference) state->visiting.erase(id.objectNumber);
  Status result = r;
  if (Ok(r) && dict.type < 0) result = Status::kNotApplicable;
  if (byReference && !Ok(result)) state->failed.insert({id.objectNumber, id.generation});
  if (Ok(result) && FindFunction(run.colour, id.objectNumber, id.generation) == nullptr) {
    FunctionTD entry;
    entry.objectNumber = id.objectNumber;
    entry.keyWord = id.generation;
    entry.type = dict.type;
    entry.body = BuildBody(dict, &data);
    AddFunction(run.colour, std::move(entry));
  }
  return result;
}

}  // namespace

Status ReadFunction(const ColorReadTD& run, const ObjRefTD* reference, const ObjRefTD* containing, ObjRefTD* key) {
  if (run.file == nullptr || run.file->reading.input == nullptr) return Status::kHandle;
  FunctionReadTD state;
  if (reference != nullptr && reference->objectNumber > 0)
    return ReadFunctionAt(run, &state, reference, nullptr, containing, key);
  // In place: the value at the input, read once; the input is left after it.
  PdfValue value;
  const Status parsed =
      ParseObjectBody(run.file, ObjRefTD{run.file->reading.objectNumber, run.file->reading.objectGeneration}, &value);
  if (!Ok(parsed)) return parsed;
  return ReadFunctionAt(run, &state, nullptr, &value, containing, key);
}

Status ReadFunctionFromValue(const ColorReadTD& run, const PdfValue& value, const ObjRefTD* containing, ObjRefTD* key) {
  if (run.file == nullptr) return Status::kHandle;
  FunctionReadTD state;
  if (value.IsRef()) {
    const ObjRefTD ref = value.AsRef();
    if (ref.objectNumber > 0) return ReadFunctionAt(run, &state, &ref, nullptr, containing, key);
  }
  return ReadFunctionAt(run, &state, nullptr, &value, containing, key);
}

FunctionTD* FindFunction(ColorTablesTD& colour, int32_t objectNumber, int32_t keyWord) {
  const auto found = colour.index.functions.find({objectNumber, keyWord});
  return found != colour.index.functions.end() ? &colour.functions[found->second] : nullptr;
}

FunctionTD* FindFunctionByNumber(ColorTablesTD& colour, int32_t objectNumber) {
  const auto found = colour.index.firstFunctionOf.find(objectNumber);
  return found != colour.index.firstFunctionOf.end() ? &colour.functions[found->second] : nullptr;
}

Status GetFunctionInfo(ColorTablesTD& colour, int32_t objectNumber, int32_t keyWord, int* type, FunctionInfoTD* out) {
  if (type == nullptr || out == nullptr) return Status::kNotApplicable;
  const FunctionTD* f = FindFunction(colour, objectNumber, keyWord);
  if (f == nullptr || f->body == nullptr) return Status::kNotApplicable;
  *type = f->type;
  switch (f->type) {
    case 0: out->sampled = f->body->sampled; break;
    case 2: out->exponential = f->body->exponential; break;
    case 3: out->stitching = f->body->stitching; break;
    case 4: out->postScript = f->body->postScript; break;
    default: break;
  }
  return Status::kOk;
}
