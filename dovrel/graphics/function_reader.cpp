#include "graphics/function_reader.h"

#include <algorithm>
#include <memory>
#include <map>
#include <set>
#include <string>

#include <dovrel/pdf_result.h>

#include "decode/filter_list.h"
#include "document/doc_context.h"
#include "object/dict_scan.h"
#include "object/filter_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_visit.h"
#include "object/resolved_value.h"
#include "object/stream_data.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"

namespace {

// Arrays of a function dictionary hold at most this many numbers; more would
// be no function we can evaluate.
constexpr size_t kMaxArrayValues = 4096;
// Sub-functions of one stitching function.
constexpr size_t kMaxSubFunctions = 256;

// What one top-level read shares with the reads it starts: the objects being
// read now (a function that names itself ends there) and the nesting depth.
struct FunctionReadTD {
  std::set<int32_t> visiting;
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

// Numbers of an array value up to "]", following a reference.
int NumberArrayReader(FileContextTD* ctx, void* arg) {
  auto* values = static_cast<std::vector<float>*>(arg);
  values->clear();
  std::string token;
  int r = ReadStreamToken(ctx->reading.input, token);
  if (r != PDF_OK) return r;
  if (token != "[") return PDF_OK;  // not an array: nothing read
  for (;;) {
    r = ReadStreamToken(ctx->reading.input, token);
    if (r != PDF_OK) return r;
    if (token == "]" || token == "endobj" || token == "obj" || token == ">>") return PDF_OK;
    if (IsNumberToken(token) && values->size() < kMaxArrayValues) {
      values->push_back(ConvertDoubleToFloat(ConvertTextToDouble(token.c_str())));
    }
  }
}

int NumberReader(FileContextTD* ctx, void* arg) {
  std::string token;
  const int r = ReadStreamToken(ctx->reading.input, token);
  if (r != PDF_OK) return r;
  if (IsNumberToken(token)) *static_cast<float*>(arg) = ConvertDoubleToFloat(ConvertTextToDouble(token.c_str()));
  return PDF_OK;
}

int ReadNumber(DocContextTD* ctx, float* value) { return ReadResolvedValueWith(ctx, value, NumberReader); }

int ReadArray(DocContextTD* ctx, std::vector<float>* values) {
  return ReadResolvedValueWith(ctx, values, NumberArrayReader);
}

bool SameKey(const FunctionTD& f, int32_t number, int32_t word) {
  return f.objectNumber == number && f.keyWord == word;
}

// The next running count of in-place functions inside an object: one above
// every key word used with that object number, so keys never collide.
int32_t NextInPlaceCount(const DocContextTD* ctx, int32_t objectNumber) {
  int32_t next = 1;
  for (const FunctionTD& f : ctx->colour.functions) {
    if (f.objectNumber == objectNumber && f.keyWord >= next && f.keyWord < INT32_MAX) next = f.keyWord + 1;
  }
  return next;
}

int ReadFunctionAt(DocContextTD* ctx, FunctionReadTD* state, const ObjRefTD* reference,
                   const ObjRefTD* containing, ObjRefTD* key);

// The Functions entry of a stitching function: a reference to one function
// or to an array, or an array of references and in-place dictionaries.
int ReadFunctionList(DocContextTD* ctx, FunctionReadTD* state, const ObjRefTD& containing,
                     std::vector<ObjRefTD>* ids);

int ReadFunctionElements(DocContextTD* ctx, FunctionReadTD* state, const ObjRefTD& containing,
                         std::vector<ObjRefTD>* ids) {
  std::istream* in = ctx->reading.input;
  std::string token;
  for (;;) {
    if (ids->size() >= kMaxSubFunctions) {
      const int r = SkipArray(in);
      return r == DICT_SCAN_END ? PDF_OK : r;
    }
    ObjRefTD ref{};
    if (ReadObjectRef(in, &ref) == 0 && ref.objectNumber > 0) {
      ObjRefTD id{};
      if (ReadFunctionAt(ctx, state, &ref, &containing, &id) == PDF_OK) ids->push_back(ref);
      continue;
    }
    const int64_t before = TellStream(in);
    const int r = ReadStreamToken(in, token);
    if (r != PDF_OK) return r;
    if (token == "<<") {
      SeekStream(in, before, 0);
      ObjRefTD id{};
      const ObjRefTD none{};
      if (ReadFunctionAt(ctx, state, &none, &containing, &id) != PDF_OK) return PDF_OK;
      ids->push_back(id);
      // The reader stops at the function's end; a stream function in place
      // cannot occur, so the next token follows the dictionary.
      continue;
    }
    return PDF_OK;  // "]" or anything that is no function
  }
}

int ReadFunctionList(DocContextTD* ctx, FunctionReadTD* state, const ObjRefTD& containing,
                     std::vector<ObjRefTD>* ids) {
  std::istream* in = ctx->reading.input;
  ObjRefTD ref{};
  if (ReadObjectRef(in, &ref) == 0 && ref.objectNumber > 0) {
    ObjectVisit visit(ctx);
    if (visit.Enter(ref) != PDF_OK) return PDF_OK;
    std::string token;
    const int64_t body = TellStream(ctx->reading.input);
    int r = ReadStreamToken(ctx->reading.input, token);
    if (r == PDF_OK && token == "[") {
      if (state->visiting.insert(ref.objectNumber).second) {
        r = ReadFunctionElements(ctx, state, ref, ids);
        state->visiting.erase(ref.objectNumber);
      }
      return r;
    }
    SeekStream(ctx->reading.input, body, 0);
    visit.Leave();
    if (r == PDF_OK && token == "<<") {
      ObjRefTD id{};
      if (ReadFunctionAt(ctx, state, &ref, &containing, &id) == PDF_OK) ids->push_back(ref);
    }
    return PDF_OK;
  }
  std::string token;
  const int r = ReadStreamToken(in, token);
  if (r != PDF_OK || token != "[") return r;
  return ReadFunctionElements(ctx, state, containing, ids);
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
      f.samples = data->Release();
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
      f.program = data->Release();
      break;
    }
    default:
      break;
  }
  return body;
}

// Reads the dictionary (and stream) at the input into *dict.
int ReadFunctionDict(DocContextTD* ctx, FunctionReadTD* state, const ObjRefTD& container, FunctionDictTD* dict,
                     ByteBufferTD* data) {
  std::istream* in = ctx->reading.input;
  ScopedFilterList filters;
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(in, &scan, key);
    if (r == DICT_SCAN_END) break;
    if (r != PDF_OK) return r;
    const std::string name = key.substr(1);
    if (name == "FunctionType") {
      float type = -1.0f;
      r = ReadNumber(ctx, &type);
      dict->type = (type == 0.0f || type == 2.0f || type == 3.0f || type == 4.0f) ? static_cast<int32_t>(type) : -2;
    } else if (name == "Domain") {
      r = ReadArray(ctx, &dict->domain);
    } else if (name == "Range") {
      r = ReadArray(ctx, &dict->range);
      dict->hasRange = true;
    } else if (name == "Size") {
      r = ReadArray(ctx, &dict->size);
    } else if (name == "Encode") {
      r = ReadArray(ctx, &dict->encode);
      dict->hasEncode = true;
    } else if (name == "Decode") {
      r = ReadArray(ctx, &dict->decode);
      dict->hasDecode = true;
    } else if (name == "C0") {
      r = ReadArray(ctx, &dict->c0);
      dict->hasC0 = true;
    } else if (name == "C1") {
      r = ReadArray(ctx, &dict->c1);
      dict->hasC1 = true;
    } else if (name == "Bounds") {
      r = ReadArray(ctx, &dict->bounds);
      dict->hasBounds = true;
    } else if (name == "N") {
      r = ReadNumber(ctx, &dict->exponent);
    } else if (name == "BitsPerSample") {
      r = ReadNumber(ctx, &dict->bitsPerSample);
    } else if (name == "Order") {
      r = ReadNumber(ctx, &dict->order);
    } else if (name == "Functions") {
      dict->hasFunctions = true;
      r = ReadFunctionList(ctx, state, container, &dict->functions);
    } else if (name == "Length" || name == "Filter" || name == "DecodeParms") {
      r = HandleStreamDictKey(ctx, filters.get(), name);
    } else {
      r = SkipDirectValue(ctx);
    }
    if (r != PDF_OK) return r;
  }
  if (dict->type != 0 && dict->type != 4) return PDF_OK;
  // The data of a sampled or calculator function follow the dictionary.
  const int64_t after = TellStream(in);
  std::string token;
  if (ReadStreamToken(in, token) != PDF_OK || token != "stream") {
    SeekStream(in, after, 0);
    return PDF_OK;
  }
  const int r = ReadStreamData(ctx, data, filters.get(), 0, nullptr);
  if (r != PDF_OK) data->length = 0;
  return PDF_OK;
}

int ReadFunctionAt(DocContextTD* ctx, FunctionReadTD* state, const ObjRefTD* reference,
                   const ObjRefTD* containing, ObjRefTD* key) {
  if (state->depth >= kMaxFunctionDepth) return 1;
  DepthScope depth(&state->depth);
  LengthSlotGuard length(ctx);
  ObjRefTD id{};
  ObjectVisit visit(ctx);
  const bool byReference = reference != nullptr && reference->objectNumber > 0;
  if (byReference) {
    id = *reference;
    if (key != nullptr) *key = id;
    if (FindFunction(ctx, id.objectNumber, id.generation) != nullptr) return PDF_OK;
    // A function that names itself (directly or through others) ends here.
    if (state->visiting.count(id.objectNumber) != 0) return 1;
    const int r = visit.Enter(id);
    if (r != PDF_OK) return r;
    state->visiting.insert(id.objectNumber);
  } else {
    int32_t number = containing != nullptr ? containing->objectNumber : 0;
    if (number < 1) number = ctx->reading.objectNumber;
    // Keys handed out in this read are not in the list yet.
    int32_t count = NextInPlaceCount(ctx, number);
    const auto last = state->lastCount.find(number);
    if (last != state->lastCount.end() && last->second >= count && last->second < INT32_MAX) count = last->second + 1;
    state->lastCount[number] = count;
    id = ObjRefTD{number, count};
    if (key != nullptr) *key = id;
  }

  FunctionDictTD dict;
  OwnedByteBuffer data;
  const int r = ReadFunctionDict(ctx, state, byReference ? id : (containing ? *containing : id), &dict, data.get());
  if (byReference) {
    state->visiting.erase(id.objectNumber);
    visit.Leave();
  }
  int result = r;
  if (r == PDF_OK && dict.type < 0) result = 1;
  if (result == PDF_OK && FindFunction(ctx, id.objectNumber, id.generation) == nullptr) {
    FunctionTD entry;
    entry.objectNumber = id.objectNumber;
    entry.keyWord = id.generation;
    entry.type = dict.type;
    entry.body = BuildBody(dict, &data);
    ctx->colour.functions.push_back(std::move(entry));
  }
  return result;
}

}  // namespace

int ReadFunction(DocContextTD* ctx, const ObjRefTD* reference, const ObjRefTD* containing, ObjRefTD* key) {
  if (ctx == nullptr || ctx->reading.input == nullptr) return PDF_ERR_HANDLE;
  FunctionReadTD state;
  return ReadFunctionAt(ctx, &state, reference, containing, key);
}

FunctionTD* FindFunction(DocContextTD* ctx, int32_t objectNumber, int32_t keyWord) {
  for (FunctionTD& f : ctx->colour.functions) {
    if (SameKey(f, objectNumber, keyWord)) return &f;
  }
  return nullptr;
}

FunctionTD* FindFunctionByNumber(DocContextTD* ctx, int32_t objectNumber) {
  for (FunctionTD& f : ctx->colour.functions) {
    if (f.objectNumber == objectNumber) return &f;
  }
  return nullptr;
}

int GetFunctionInfo(DocContextTD* ctx, int32_t objectNumber, int32_t keyWord, int* type, FunctionInfoTD* out) {
  if (ctx == nullptr || type == nullptr || out == nullptr) return 1;
  const FunctionTD* f = FindFunction(ctx, objectNumber, keyWord);
  if (f == nullptr || f->body == nullptr) return 1;
  *type = f->type;
  switch (f->type) {
    case 0: out->sampled = f->body->sampled; break;
    case 2: out->exponential = f->body->exponential; break;
    case 3: out->stitching = f->body->stitching; break;
    case 4: out->postScript = f->body->postScript; break;
    default: break;
  }
  return PDF_OK;
}
