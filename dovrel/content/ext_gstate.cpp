#include "content/ext_gstate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <dovrel/pdf_result.h>

#include "content/content_bounds.h"
#include "state/content_order.h"
#include "content/content_run.h"
#include "state/graphics_state.h"
#include "content/halftone.h"
#include "content/soft_mask.h"
#include "content/content_context.h"
#include "content/content_records.h"
#include "graphics/function_reader.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/standing_entries.h"

namespace {

// Names of one BM array that are looked at.
constexpr int32_t kMaxBlendNames = 64;

struct BlendNameTD {
  const char* name;
  int32_t code;
};

constexpr BlendNameTD kBlendModes[] = {
    {"Normal", BLEND_NORMAL},        {"Compatible", BLEND_NORMAL},     {"Multiply", BLEND_MULTIPLY},
    {"Screen", BLEND_SCREEN},        {"Overlay", BLEND_OVERLAY},       {"Darken", BLEND_DARKEN},
    {"Lighten", BLEND_LIGHTEN},      {"ColorDodge", BLEND_COLOR_DODGE}, {"ColorBurn", BLEND_COLOR_BURN},
    {"HardLight", BLEND_HARD_LIGHT}, {"SoftLight", BLEND_SOFT_LIGHT}, {"Difference", BLEND_DIFFERENCE},
    {"Exclusion", BLEND_EXCLUSION},  {"Hue", BLEND_HUE},               {"Saturation", BLEND_SATURATION},
    {"Color", BLEND_COLOR},          {"Luminosity", BLEND_LUMINOSITY},
};

// A number's value; anything else (a name among them) counts as 0.
float NumberOf(const PdfValue& v) { return v.IsNumber() ? v.AsFloat() : 0.0f; }

// [[lengths] phase]: at most six lengths are kept. A length that is no
// number ends the array with what was read and no phase.
void ReadDash(const ResolvedValue& v, ExtGStateTD* values) {
  const ResolvedValue lengths = v.At(0);
  if (!v->IsArray() || !lengths->IsArray()) return;
  values->dashCount = 0;
  auto keep = [values](float length) {
    if (values->dashCount < 6) values->dashLengths[values->dashCount++] = length;
  };
  for (size_t i = 0; i < lengths->size(); ++i) {
    const ResolvedValue length = lengths.At(i);
    if (!length->IsNumber()) return;
    keep(length->AsFloat());
  }
  const ResolvedValue phase = v.At(1);
  values->dashPhase = NumberOf(*phase);
}

void ReadRenderingIntent(const PdfValue& v, ExtGStateTD* values) {
  if (v.IsName("AbsoluteColorimetric")) values->renderingIntent = RI_ABSOLUTE_COLORIMETRIC;
  else if (v.IsName("RelativeColorimetric")) values->renderingIntent = RI_RELATIVE_COLORIMETRIC;
  else if (v.IsName("Saturation")) values->renderingIntent = RI_SATURATION;
  else if (v.IsName("Perceptual")) values->renderingIntent = RI_PERCEPTUAL;
}

// [reference size]; a value that is no array sets nothing.
void ReadFontValue(const ResolvedValue& v, ExtGStateTD* values) {
  if (!v->IsArray()) return;
  values->fontObject = (*v)[0].IsRef() ? (*v)[0].AsRef().objectNumber : 0;
  values->fontSize = NumberOf(*v.At(1));
}

Status ReadBlendModes(const PdfValue& v, ExtGStateTD* values) {
  std::vector<std::string> names;
  // Every element counts once toward the limit, whatever its kind.
  auto take = [&](const PdfValue& element) {
    if (names.size() >= static_cast<size_t>(kMaxBlendNames)) return;
    names.push_back(element.IsName() ? element.Text() : std::string());
  };
  if (v.IsArray()) {
    for (const PdfValue& element : v.Items()) {
      if (element.IsArray()) {
        // The first "]" ends the list: an inner array's names are its last.
        for (const PdfValue& inner : element.Items()) take(inner);
        break;
      }
      take(element);
    }
  } else {
    take(v);
  }
  values->blendModeCount = 0;
  values->blendModes.assign(names.size() + 1, 0);
  for (const std::string& name : names) BlendModeCode(values, name);
  return Status::kOk;
}

// Functions written in place are named after this object (none for an
// ExtGState written inside a resource dictionary).
struct DictWhereTD {
  ObjRefTD containing{};
};

// One function value (BG, BG2, UCR, UCR2, or an element of TR): a reference,
// Default or Identity ({-1, 0}), or a function written in place (named by the
// key the function reader gives it). Other values leave *id as it was. A
// function that cannot be read still leaves its id.
void ReadFunctionValue(ContentContextTD* ctx, const PdfValue& v, ObjRefTD* id, const DictWhereTD& where) {
  if (v.IsRef()) {
    ObjRefTD ref = v.AsRef();
    if (ref.objectNumber <= 0) return;
    ObjRefTD key = ref;
    (void)ReadFunction(ColorReadOf(ctx), &ref, &where.containing, &key);
    *id = key;
  } else if (v.IsName("Default") || v.IsName("Identity")) {
    *id = ObjRefTD{-1, 0};
  } else if (v.kind() == ValueKind::kDict) {
    ObjRefTD key{};
    const Status f = ReadFunctionFromValue(ColorReadOf(ctx), v, &where.containing, &key);
    if (Ok(f) || key.objectNumber != 0 || key.generation != 0) *id = key;
  }
}

// TR and TR2: one function value or an array of them, into a zero-filled
// list that grows by four entries.
Status ReadTransferFunctions(ContentContextTD* ctx, const PdfValue& v, const DictWhereTD& where, std::vector<ObjRefTD>* list) {
  list->assign(4, ObjRefTD{});
  if (!v.IsArray()) {
    ReadFunctionValue(ctx, v, &(*list)[0], where);
    return Status::kOk;
  }
  const size_t count = std::min(v.size(), kMaxTransferFunctions);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0 && i % 4 == 0) list->resize(i + 4, ObjRefTD{});
    ReadFunctionValue(ctx, v[i], &(*list)[i], where);
  }
  return Status::kOk;
}

// The object a value written in the dictionary lies in: the ExtGState
// object, else the object being read (the page or form whose Resources
// hold it).
ObjRefTD HolderOf(const ContentContextTD* ctx, const DictWhereTD& where) {
  if (where.containing.objectNumber > 0) return where.containing;
  return ObjRefTD{ctx->reading.objectNumber, ctx->reading.objectGeneration};
}

// HT and SMask: the id of the halftone or soft mask named (read now or
// before), with the key's bit; -1 and no bit for none, and for one that
// cannot be read, which spoils nothing else of the ExtGState.
Status ReadNamedRecord(ContentContextTD* ctx, const PdfValue& v, const DictWhereTD& where, bool halftone,
                    int32_t* id, uint32_t* bit) {
  const ObjRefTD holder = HolderOf(ctx, where);
  const Status r = halftone ? ReadHalftoneValue(ctx, v, holder, id) : ReadSoftMaskValue(ctx, v, holder, id);
  if (r == Status::kNoMemory) return r;
  if (!Ok(r)) *id = -1;
  *bit = *id == -1 ? 0u : halftone ? static_cast<uint32_t>(EXTGS_HT) : static_cast<uint32_t>(EXTGS_SMASK);
  return Status::kOk;
}

// What one entry's reader is handed.
struct EntryReadTD {
  ContentContextTD* ctx;
  const PdfValue& raw;  // as written: functions, halftones and soft masks are named by it
  const PdfValue& v;    // references followed
  const ResolvedValue& value;
  const DictWhereTD& where;
};

// What a key's value must be; a value of another kind leaves the key absent.
enum class Want : uint8_t { kNumber, kArray, kName, kBool, kNameOrArray, kAsWritten };

bool Fits(Want want, const PdfValue& v) {
  switch (want) {
    case Want::kNumber: return v.IsNumber();
    case Want::kArray: return v.IsArray();
    case Want::kName: return v.IsName();
    case Want::kBool: return v.kind() == ValueKind::kBool;
    case Want::kNameOrArray: return v.IsName() || v.IsArray();
    case Want::kAsWritten: return true;
  }
  return false;
}

using EntryReaderFn = Status (*)(const EntryReadTD& in, ExtGStateTD* values, uint32_t* bit);

// One key of the dictionary: its flag (set when the key is read; the
// halftone and soft-mask readers give theirs only for a record read), the
// kind its value must be, and its reader.
struct ExtGStateKeyTD {
  const char* key;
  uint32_t bit;
  Want want;
  EntryReaderFn read;
};

// Readers of a value into one field: a number, an integer, a boolean.
template <float ExtGStateTD::*Field>
Status ReadReal(const EntryReadTD& e, ExtGStateTD* values, uint32_t*) {
  values->*Field = e.v.AsFloat();
  return Status::kOk;
}

template <int32_t ExtGStateTD::*Field>
Status ReadInteger(const EntryReadTD& e, ExtGStateTD* values, uint32_t*) {
  values->*Field = e.v.AsInt32();
  return Status::kOk;
}

template <int32_t ExtGStateTD::*Field>
Status ReadFlag(const EntryReadTD& e, ExtGStateTD* values, uint32_t*) {
  values->*Field = e.v.AsBool() ? 1 : 0;
  return Status::kOk;
}

// A function value into an id, a list of them into a list.
template <ObjRefTD ExtGStateTD::*Field>
Status ReadFunctionId(const EntryReadTD& e, ExtGStateTD* values, uint32_t*) {
  ReadFunctionValue(e.ctx, e.raw, &(values->*Field), e.where);
  return Status::kOk;
}

template <std::vector<ObjRefTD> ExtGStateTD::*Field>
Status ReadFunctionList(const EntryReadTD& e, ExtGStateTD* values, uint32_t*) {
  return ReadTransferFunctions(e.ctx, e.raw, e.where, &(values->*Field));
}

constexpr ExtGStateKeyTD kExtGStateKeys[] = {
    {"LW", EXTGS_LW, Want::kNumber, ReadReal<&ExtGStateTD::lineWidth>},
    {"ML", EXTGS_ML, Want::kNumber, ReadReal<&ExtGStateTD::miterLimit>},
    {"LC", EXTGS_LC, Want::kNumber, ReadInteger<&ExtGStateTD::lineCap>},
    {"LJ", EXTGS_LJ, Want::kNumber, ReadInteger<&ExtGStateTD::lineJoin>},
    {"D", EXTGS_D, Want::kArray, [](const EntryReadTD& e, ExtGStateTD* v, uint32_t*) {
       ReadDash(e.value, v);
       return Status::kOk;
     }},
    {"RI", EXTGS_RI, Want::kName, [](const EntryReadTD& e, ExtGStateTD* v, uint32_t*) {
       ReadRenderingIntent(e.v, v);
       return Status::kOk;
     }},
    {"OP", EXTGS_OP_STROKE, Want::kBool, ReadFlag<&ExtGStateTD::strokeOverprint>},
    {"op", EXTGS_OP_FILL, Want::kBool, ReadFlag<&ExtGStateTD::fillOverprint>},
    {"SA", EXTGS_SA, Want::kBool, ReadFlag<&ExtGStateTD::strokeAdjust>},
    {"AIS", EXTGS_AIS, Want::kBool, ReadFlag<&ExtGStateTD::alphaIsShape>},
    {"TK", EXTGS_TK, Want::kBool, ReadFlag<&ExtGStateTD::textKnockout>},
    {"OPM", 0, Want::kNumber, ReadInteger<&ExtGStateTD::overprintMode>},
    {"Font", EXTGS_FONT | EXTGS_FONT_SIZE, Want::kArray, [](const EntryReadTD& e, ExtGStateTD* v, uint32_t*) {
       ReadFontValue(e.value, v);
       return Status::kOk;
     }},
    {"FL", EXTGS_FL, Want::kNumber, ReadReal<&ExtGStateTD::flatness>},
    {"SM", EXTGS_SM, Want::kNumber, ReadReal<&ExtGStateTD::smoothness>},
    {"BM", EXTGS_BM, Want::kNameOrArray,
     [](const EntryReadTD& e, ExtGStateTD* v, uint32_t*) { return ReadBlendModes(e.v, v); }},
    {"CA", EXTGS_CA_STROKE, Want::kNumber, ReadReal<&ExtGStateTD::strokeAlpha>},
    {"ca", EXTGS_CA_FILL, Want::kNumber, ReadReal<&ExtGStateTD::fillAlpha>},
    {"BG", EXTGS_BG, Want::kAsWritten, ReadFunctionId<&ExtGStateTD::blackGeneration>},
    {"BG2", EXTGS_BG2, Want::kAsWritten, ReadFunctionId<&ExtGStateTD::blackGeneration2>},
    {"UCR", EXTGS_UCR, Want::kAsWritten, ReadFunctionId<&ExtGStateTD::undercolorRemoval>},
    {"UCR2", EXTGS_UCR2, Want::kAsWritten, ReadFunctionId<&ExtGStateTD::undercolorRemoval2>},
    {"TR", EXTGS_TR, Want::kAsWritten, ReadFunctionList<&ExtGStateTD::transferFunctions>},
    {"TR2", EXTGS_TR2, Want::kAsWritten, ReadFunctionList<&ExtGStateTD::transferFunctions2>},
    {"HT", 0, Want::kAsWritten, [](const EntryReadTD& e, ExtGStateTD* v, uint32_t* bit) {
       return ReadNamedRecord(e.ctx, e.raw, e.where, true, &v->halftoneId, bit);
     }},
    {"SMask", 0, Want::kAsWritten, [](const EntryReadTD& e, ExtGStateTD* v, uint32_t* bit) {
       return ReadNamedRecord(e.ctx, e.raw, e.where, false, &v->softMaskId, bit);
     }},
};

// Each key looked up once; a repeated key counts with its last value. A
// value that is no dictionary reads as an empty one.
Status ReadDictionary(ContentContextTD* ctx, const ResolvedValue& dict, ExtGStateTD* values, const DictWhereTD& where) {
  InitExtGStateRecord(values);
  if (!dict->IsDict()) return Status::kOk;
  for (const ExtGStateKeyTD& row : kExtGStateKeys) {
    if (!dict.Has(row.key)) continue;
    const PdfValue* raw = &dict.Written(row.key);
    const bool follow = row.want != Want::kAsWritten;
    const ResolvedValue value = follow ? dict.Follow(*raw) : ResolvedValue(dict.holder(), raw, dict.object(), ctx);
    if (!Fits(row.want, *value)) continue;
    uint32_t bit = row.bit;
    const Status r = row.read(EntryReadTD{ctx, *raw, *value, value, where}, values, &bit);
    values->flags |= bit;
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

// The object ref (references followed). One that cannot be reached fails.
Status ReadExtGStateObject(ContentContextTD* ctx, const ObjRefTD& ref, ExtGStateTD* values) {
  const ResolvedValue body = ResolveReference(ctx, ref);
  if (body.unreached()) return body.reach();
  DictWhereTD where;
  where.containing = body.reference().objectNumber > 0 ? body.reference() : ref;
  return ReadDictionary(ctx, body, values, where);
}

// Enters the entry at position at of the list.
void IndexEntry(ExtGStateIndexTD& index, const NamedExtGStateTD& e, size_t at) {
  index.first.emplace(std::make_pair(e.page, e.name), at);
  index.kept.emplace(e.page, e.objectNumber, e.name);
}

// The first element of a list a graphics state points at; none when empty.
template <typename T>
T* ListData(std::vector<T>& list) {
  return list.empty() ? nullptr : list.data();
}

}  // namespace

void ExtGStateTD::Reset() {
  *this = ExtGStateTD();
  strokeAlpha = 0.0f;
  fillAlpha = 0.0f;
}

void InitExtGStateRecord(ExtGStateTD* values) {
  values->flags = 0;
  values->lineWidth = 0.0f;
  values->overprintMode = 0;
  values->blackGeneration.objectNumber = 0;
  values->blackGeneration2.generation = 0;
  values->undercolorRemoval.objectNumber = 0;
  values->undercolorRemoval2.generation = 0;
  values->transferFunctions.clear();
  values->transferFunctions2.clear();
  values->blendModes.clear();
  values->blendModeCount = 0;
  values->halftoneId = 0;
  values->softMaskId = 0;
  values->strokeAlpha = 1.0f;
  values->fillAlpha = 1.0f;
}

void BlendModeCode(ExtGStateTD* values, const std::string& name) {
  if (values->blendModeCount < 0 || static_cast<size_t>(values->blendModeCount) >= values->blendModes.size()) return;
  for (const BlendNameTD& mode : kBlendModes) {
    if (name == mode.name) {
      values->blendModes[static_cast<size_t>(values->blendModeCount++)] = mode.code;
      return;
    }
  }
}

Status ReadExtGState(ContentContextTD* ctx, ExtGStateTD* values, const ObjRefTD& ref) {
  if (ref.objectNumber <= 0) return Status::kOk;
  return ReadExtGStateObject(ctx, ref, values);
}

Status ReadExtGStateEntries(ContentContextTD* ctx, const PdfValue& dict) {
  std::vector<NamedExtGStateTD>& list = ctx->resources.extGStates;
  ExtGStateIndexTD& kept = ctx->resources.extGStateIndex;
  const int32_t page = ctx->doc.currentPage;
  // A name written twice in this dictionary stands at its last entry; one
  // met again in another dictionary is kept again when it names another
  // object (gs takes the first kept).
  const std::vector<bool> standing = StandingEntries(dict);
  size_t index = 0;
  for (const auto& [name, v] : dict.Entries()) {
    if (!standing[index++]) continue;
    // Each entry is work the file asks for, again under every scope that
    // names the dictionary.
    if (!ChargeContentItem(ctx->doc.contentBudget)) return Status::kOk;
    const bool isRef = v.IsRef() && v.AsRef().objectNumber > 0;
    const int32_t objectNumber = isRef ? v.AsRef().objectNumber : 0;
    if (list.size() >= kMaxExtGStateEntries || kept.kept.count(std::make_tuple(page, objectNumber, name)) != 0)
      continue;
    NamedExtGStateTD entry;
    entry.name = name;
    entry.page = page;
    entry.objectNumber = objectNumber;
    Status r = Status::kOk;
    if (isRef) {
      r = ReadExtGStateObject(ctx, v.AsRef(), &entry.values);
    } else if (!v.IsRef()) {
      // Written in place. A reference to no object leaves the record as
      // constructed.
      r = ReadDictionary(ctx, ResolvedValue(nullptr, &v, ObjRefTD{}, ctx), &entry.values, DictWhereTD{});
    }
    if (Ok(r)) {
      list.push_back(std::move(entry));
      IndexEntry(kept, list.back(), list.size() - 1);
    }
    if (r == Status::kNoMemory) return r;
  }
  return Status::kOk;
}

void ApplyExtGState(ContentRunTD& run, const char* name) {
  if (name == nullptr) return;
  const int32_t page = run.doc->doc.currentPage;
  ResourcesTD& resources = run.doc->resources;
  const auto found = resources.extGStateIndex.first.find(std::make_pair(page, std::string(name)));
  if (found == resources.extGStateIndex.first.end() || found->second >= resources.extGStates.size()) return;
  // The state points into the entry's lists (the exported records take
  // them as they are), so the entry is not const here.
  ExtGStateTD& v = resources.extGStates[found->second].values;
  GraphicsStateTD* s = &run.State();
  s->extFlags = v.flags;
  s->strokeOverprint = v.strokeOverprint;
  s->fillOverprint = v.fillOverprint;
  s->overprintMode = v.overprintMode;
  s->blackGeneration = v.blackGeneration;
  s->blackGeneration2 = v.blackGeneration2;
  s->undercolorRemoval = v.undercolorRemoval;
  s->undercolorRemoval2 = v.undercolorRemoval2;
  s->transferFunctions = ListData(v.transferFunctions);
  s->transferFunctions2 = ListData(v.transferFunctions2);
  s->halftoneId = v.halftoneId;
  s->smoothness = v.smoothness;
  s->strokeAdjust = v.strokeAdjust;
  s->blendModeCount = v.blendModeCount;
  s->blendModes = ListData(v.blendModes);
  s->softMaskId = v.softMaskId;
  s->alphaIsShape = v.alphaIsShape;
  s->textKnockout = v.textKnockout;
  // Inside a form the form's alpha scales what the caller set.
  if (run.interp.nestingDepth >= 2 && run.interp.replayMarker != kPatternReplayMarker) {
    s->strokeAlpha *= v.strokeAlpha;
    s->fillAlpha *= v.fillAlpha;
  } else {
    s->strokeAlpha = v.strokeAlpha;
    s->fillAlpha = v.fillAlpha;
  }
}

void SetExtGStatePage(ResourcesTD& resources, int32_t page) {
  resources.extGStateIndex = ExtGStateIndexTD{};
  for (size_t i = 0; i < resources.extGStates.size(); ++i) {
    resources.extGStates[i].page = page;
    IndexEntry(resources.extGStateIndex, resources.extGStates[i], i);
  }
}
