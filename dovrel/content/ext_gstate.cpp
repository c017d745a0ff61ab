#include "content/ext_gstate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <dovrel/pdf_result.h>

#include "state/content_order.h"
#include "content/content_run.h"
#include "state/graphics_state.h"
#include "content/halftone.h"
#include "content/soft_mask.h"
#include "document/doc_context.h"
#include "document/document_records.h"
#include "graphics/function_reader.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/tokenizer.h"

namespace {

// Names of one BM array that are looked at.
constexpr int32_t kMaxBlendNames = 64;
// Elements of one TR array that are read.
constexpr size_t kMaxTransferFunctions = 64;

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

// The values below are read as the walk over the dictionary's tokens read
// them: a name holding a number gives that number and "true" written as a
// name counts as true. References have been followed before (PlainValue).

float NumberOf(const PdfValue& v) {
  if (v.IsNumber()) return v.AsFloat();
  if (v.IsName()) return ConvertDoubleToFloat(ConvertTextToDouble(v.Text().c_str()));
  return 0.0f;
}

int32_t IntegerOf(const PdfValue& v) {
  if (v.IsNumber()) return v.AsInt32();
  if (v.IsName()) return ConvertTextToInt(v.Text().c_str());
  return 0;
}

// true and false (also as names); anything else leaves the field.
void ReadBoolean(const PdfValue& v, int32_t* out) {
  if (v.kind() == ValueKind::kBool) *out = v.AsBool() ? 1 : 0;
  else if (v.IsName("true")) *out = 1;
  else if (v.IsName("false")) *out = 0;
}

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

// Tokens a value occupies, as the blend-mode list counts its names.
size_t TokenCount(const PdfValue& v) { return v.IsRef() ? 3 : 1; }

Status ReadBlendModes(const PdfValue& v, ExtGStateTD* values) {
  std::vector<std::string> names;
  size_t tokens = 0;
  auto take = [&](const PdfValue& element) {
    if (tokens >= static_cast<size_t>(kMaxBlendNames)) return;
    tokens += TokenCount(element);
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
  try {
    values->blendModes.assign(names.size() + 1, 0);
  } catch (const std::bad_alloc&) {
    values->blendModes.clear();
    return Status::kNoMemory;
  }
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
void ReadFunctionValue(DocContextTD* ctx, const PdfValue& v, ObjRefTD* id, const DictWhereTD& where) {
  if (v.IsRef()) {
    ObjRefTD ref = v.AsRef();
    if (ref.objectNumber <= 0) return;
    ObjRefTD key = ref;
    (void)ReadFunction(ColourReadOf(ctx), &ref, &where.containing, &key);
    *id = key;
  } else if (v.IsName("Default") || v.IsName("Identity")) {
    *id = ObjRefTD{-1, 0};
  } else if (v.kind() == ValueKind::kDict) {
    ObjRefTD key{};
    const Status f = ReadFunctionFromValue(ColourReadOf(ctx), v, &where.containing, &key);
    if (Ok(f) || key.objectNumber != 0 || key.generation != 0) *id = key;
  }
}

// TR and TR2: one function value or an array of them, into a zero-filled
// list that grows by four entries.
Status ReadTransferFunctions(DocContextTD* ctx, const PdfValue& v, const DictWhereTD& where, std::vector<ObjRefTD>* list) {
  try {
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
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  return Status::kOk;
}

// The object a value written in the dictionary lies in: the ExtGState
// object, else the object being read (the page or form whose Resources
// hold it).
ObjRefTD HolderOf(const DocContextTD* ctx, const DictWhereTD& where) {
  if (where.containing.objectNumber > 0) return where.containing;
  return ObjRefTD{ctx->reading.objectNumber, ctx->reading.objectGeneration};
}

// HT and SMask: the id of the halftone or soft mask named (read now or
// before), with the key's bit; -1 and no bit for none, and for one that
// cannot be read, which spoils nothing else of the ExtGState.
Status ReadNamedRecord(DocContextTD* ctx, const PdfValue& v, const DictWhereTD& where, bool halftone,
                    int32_t* id, uint32_t* bit) {
  const ObjRefTD holder = HolderOf(ctx, where);
  const Status r = halftone ? ReadHalftoneValue(ctx, v, holder, id) : ReadSoftMaskValue(ctx, v, holder, id);
  if (r == Status::kNoMemory) return r;
  if (!Ok(r)) *id = -1;
  *bit = *id == -1 ? 0u : halftone ? static_cast<uint32_t>(EXTGS_HT) : static_cast<uint32_t>(EXTGS_SMASK);
  return Status::kOk;
}

// One entry's value.
Status ReadKeyValue(DocContextTD* ctx, const std::string& key, const PdfValue& raw, const ResolvedValue& value,
                 ExtGStateTD* values, const DictWhereTD& where) {
  Status r = Status::kOk;
  uint32_t bit = 0;
  // Functions, halftones and soft masks take the value as written (a
  // reference names them); the other keys read what a reference leads to.
  const PdfValue& v = *value;
  if (key == "LW") {
    bit = EXTGS_LW;
    values->lineWidth = NumberOf(v);
  } else if (key == "ML") {
    bit = EXTGS_ML;
    values->miterLimit = NumberOf(v);
  } else if (key == "LC") {
    bit = EXTGS_LC;
    values->lineCap = IntegerOf(v);
  } else if (key == "LJ") {
    bit = EXTGS_LJ;
    values->lineJoin = IntegerOf(v);
  } else if (key == "D") {
    bit = EXTGS_D;
    ReadDash(value, values);
  } else if (key == "RI") {
    bit = EXTGS_RI;
    ReadRenderingIntent(v, values);
  } else if (key == "OP") {
    bit = EXTGS_OP_STROKE;
    ReadBoolean(v, &values->strokeOverprint);
  } else if (key == "op") {
    bit = EXTGS_OP_FILL;
    ReadBoolean(v, &values->fillOverprint);
  } else if (key == "SA") {
    bit = EXTGS_SA;
    ReadBoolean(v, &values->strokeAdjust);
  } else if (key == "AIS") {
    bit = EXTGS_AIS;
    ReadBoolean(v, &values->alphaIsShape);
  } else if (key == "TK") {
    bit = EXTGS_TK;
    ReadBoolean(v, &values->textKnockout);
  } else if (key == "OPM") {
    values->overprintMode = IntegerOf(v);
  } else if (key == "Font") {
    bit = EXTGS_FONT | EXTGS_FONT_SIZE;
    ReadFontValue(value, values);
  } else if (key == "FL") {
    bit = EXTGS_FL;
    values->flatness = NumberOf(v);
  } else if (key == "SM") {
    bit = EXTGS_SM;
    values->smoothness = NumberOf(v);
  } else if (key == "BM") {
    bit = EXTGS_BM;
    r = ReadBlendModes(v, values);
  } else if (key == "CA") {
    bit = EXTGS_CA_STROKE;
    values->strokeAlpha = NumberOf(v);
  } else if (key == "ca") {
    bit = EXTGS_CA_FILL;
    values->fillAlpha = NumberOf(v);
  } else if (key == "BG") {
    bit = EXTGS_BG;
    ReadFunctionValue(ctx, raw, &values->blackGeneration, where);
  } else if (key == "BG2") {
    bit = EXTGS_BG2;
    ReadFunctionValue(ctx, raw, &values->blackGeneration2, where);
  } else if (key == "UCR") {
    bit = EXTGS_UCR;
    ReadFunctionValue(ctx, raw, &values->undercolorRemoval, where);
  } else if (key == "UCR2") {
    bit = EXTGS_UCR2;
    ReadFunctionValue(ctx, raw, &values->undercolorRemoval2, where);
  } else if (key == "TR") {
    bit = EXTGS_TR;
    r = ReadTransferFunctions(ctx, raw, where, &values->transferFunctions);
  } else if (key == "TR2") {
    bit = EXTGS_TR2;
    r = ReadTransferFunctions(ctx, raw, where, &values->transferFunctions2);
  } else if (key == "HT") {
    r = ReadNamedRecord(ctx, raw, where, true, &values->halftoneId, &bit);
  } else if (key == "SMask") {
    r = ReadNamedRecord(ctx, raw, where, false, &values->softMaskId, &bit);
  }
  values->flags |= bit;
  return r;
}

// Whether a value a reference led to can stand for the key: one of
// another kind leaves the key absent.
bool FitsKey(const std::string& key, const PdfValue& v) {
  static const char* const kNumbers[] = {"LW", "ML", "LC", "LJ", "OPM", "FL", "SM", "CA", "ca"};
  for (const char* name : kNumbers) {
    if (key == name) return v.IsNumber();
  }
  if (key == "D" || key == "Font") return v.IsArray();
  if (key == "RI") return v.IsName();
  if (key == "OP" || key == "op" || key == "SA" || key == "AIS" || key == "TK") return v.kind() == ValueKind::kBool;
  if (key == "BM") return v.IsName() || v.IsArray();
  return true;
}

// Keys whose value names an object of its own rather than holding a value.
bool NamesObject(const std::string& key) {
  return key == "BG" || key == "BG2" || key == "UCR" || key == "UCR2" || key == "TR" || key == "TR2" ||
         key == "HT" || key == "SMask";
}

// Every entry in file order: a repeated key is read again over the earlier.
// A value that is no dictionary reads as an empty one.
Status ReadDictionary(DocContextTD* ctx, const ResolvedValue& dict, ExtGStateTD* values, const DictWhereTD& where) {
  InitExtGStateRecord(values);
  for (size_t i = 0; dict->IsDict() && i < dict->size(); ++i) {
    const std::string& key = dict->KeyAt(i);
    const PdfValue& raw = (*dict)[i];
    ResolvedValue value(dict.holder(), &raw, dict.object(), ctx);
    if (raw.IsRef() && !NamesObject(key)) {
      value = dict.Follow(raw);
      if (!FitsKey(key, *value)) continue;
    }
    const Status r = ReadKeyValue(ctx, key, raw, value, values, where);
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

// The object ref (references followed). One that cannot be reached fails.
Status ReadExtGStateObject(DocContextTD* ctx, const ObjRefTD& ref, ExtGStateTD* values) {
  const ResolvedValue body = ResolveReference(ctx, ref);
  if (body.unreached()) return body.reach();
  DictWhereTD where;
  where.containing = body.reference().objectNumber > 0 ? body.reference() : ref;
  return ReadDictionary(ctx, body, values, where);
}

bool SameEntry(const NamedExtGStateTD& e, const std::string& name, int32_t page, int32_t objectNumber) {
  return e.objectNumber == objectNumber && e.page == page && e.name == name;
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

Status ReadExtGState(DocContextTD* ctx, ExtGStateTD* values, const ObjRefTD& ref) {
  if (ref.objectNumber <= 0) return Status::kOk;
  return ReadExtGStateObject(ctx, ref, values);
}

Status ReadExtGStateEntries(DocContextTD* ctx, const PdfValue& dict) {
  std::vector<NamedExtGStateTD>& list = ctx->resources.extGStates;
  const int32_t page = ctx->doc.currentPage;
  // File order: gs takes the first entry of a name, and a repeated name is
  // kept again when it names another object.
  for (const auto& [name, v] : dict.Entries()) {
    const bool isRef = v.IsRef() && v.AsRef().objectNumber > 0;
    const int32_t objectNumber = isRef ? v.AsRef().objectNumber : 0;
    bool known = false;
    for (const NamedExtGStateTD& e : list) known = known || SameEntry(e, name, page, objectNumber);
    if (known || list.size() >= kMaxExtGStateEntries) continue;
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
      try {
        list.push_back(std::move(entry));
      } catch (const std::bad_alloc&) {
        return Status::kNoMemory;
      }
    }
    if (r == Status::kNoMemory) return r;
  }
  return Status::kOk;
}

void ApplyExtGState(ContentRunTD& run, const char* name) {
  if (name == nullptr) return;
  const int32_t page = run.doc->doc.currentPage;
  // The state points into the entry's lists (the exported records take
  // them as they are), so the entries are not const here.
  for (NamedExtGStateTD& e : run.doc->resources.extGStates) {
    if (e.page != page || e.name != name) continue;
    ExtGStateTD& v = e.values;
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
    return;
  }
}

void SetExtGStatePage(std::vector<NamedExtGStateTD>& entries, int32_t page) {
  for (NamedExtGStateTD& e : entries) e.page = page;
}
