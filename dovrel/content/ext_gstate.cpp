#include "content/ext_gstate.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <dovrel/pdf_result.h>

#include "content/content_order.h"
#include "content/graphics_state.h"
#include "document/doc_context.h"
#include "graphics/function_reader.h"
#include "object/dict_scan.h"
#include "object/object_visit.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"
#include "text/value_skip.h"

namespace {

// References to references stop here (a chain that loops never ends otherwise).
constexpr int32_t kMaxReferenceHops = 8;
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

bool IsObjectEnd(const std::string& token) { return token == "endobj" || token == "obj" || token == "stream"; }

int ReadNumber(std::istream* in, float* out) {
  std::string token;
  const int r = ReadStreamToken(in, token);
  if (r != PDF_OK) return r;
  *out = ConvertDoubleToFloat(ConvertTextToDouble(token.c_str()));
  return PDF_OK;
}

int ReadInteger(std::istream* in, int32_t* out) {
  std::string token;
  const int r = ReadStreamToken(in, token);
  if (r != PDF_OK) return r;
  *out = ConvertTextToInt(token.c_str());
  return PDF_OK;
}

// "true" 1, "false" 0, anything else leaves the field.
int ReadBoolean(std::istream* in, int32_t* out) {
  std::string token;
  const int r = ReadStreamToken(in, token);
  if (r != PDF_OK) return r;
  if (token == "true") *out = 1;
  if (token == "false") *out = 0;
  return PDF_OK;
}

// [[lengths] phase]: at most six lengths are kept.
int ReadDash(std::istream* in, ExtGStateTD* values) {
  std::string token;
  int r = ReadStreamToken(in, token);
  if (r != PDF_OK || token != "[") return r;
  r = ReadStreamToken(in, token);
  if (r != PDF_OK || token != "[") return r;
  values->dashCount = 0;
  for (;;) {
    r = ReadStreamToken(in, token);
    if (r != PDF_OK) return r;
    if (token == "]") break;
    if (!IsNumberToken(token)) return PDF_OK;  // malformed: what was read stays
    if (values->dashCount < 6) {
      values->dashLengths[values->dashCount++] = ConvertDoubleToFloat(ConvertTextToDouble(token.c_str()));
    }
  }
  return ReadNumber(in, &values->dashPhase);
}

int ReadRenderingIntent(std::istream* in, ExtGStateTD* values) {
  std::string token;
  const int r = ReadStreamToken(in, token);
  if (r != PDF_OK) return r;
  if (token == "AbsoluteColorimetric") values->renderingIntent = RI_ABSOLUTE_COLORIMETRIC;
  else if (token == "RelativeColorimetric") values->renderingIntent = RI_RELATIVE_COLORIMETRIC;
  else if (token == "Saturation") values->renderingIntent = RI_SATURATION;
  else if (token == "Perceptual") values->renderingIntent = RI_PERCEPTUAL;
  return PDF_OK;
}

// [reference size]; a value that is no array is passed over by the caller.
int ReadFontValue(std::istream* in, ExtGStateTD* values) {
  std::string token;
  int r = ReadStreamToken(in, token);
  if (r != PDF_OK || token != "[") return r;
  ObjRefTD ref{};
  values->fontObject = ReadObjectRef(in, &ref) == 0 ? ref.objectNumber : 0;
  if (values->fontObject == 0) {
    r = ReadStreamToken(in, token);
    if (r != PDF_OK) return r;
  }
  return ReadNumber(in, &values->fontSize);
}

int ReadBlendModes(std::istream* in, ExtGStateTD* values) {
  std::string token;
  int r = ReadStreamToken(in, token);
  if (r != PDF_OK) return r;
  std::vector<std::string> names;
  if (token == "[") {
    for (;;) {
      r = ReadStreamToken(in, token);
      if (r != PDF_OK) return r;
      if (token == "]" || token == ">>" || IsObjectEnd(token)) break;
      if (static_cast<int32_t>(names.size()) < kMaxBlendNames) names.push_back(token);
    }
  } else {
    names.push_back(token);
  }
  std::free(values->blendModes);
  values->blendModes = static_cast<int32_t*>(std::calloc(names.size() + 1, sizeof(int32_t)));
  values->blendModeCount = 0;
  if (values->blendModes == nullptr) return PDF_ERR_NOMEMORY;
  for (const std::string& name : names) BlendModeCode(values, name);
  return PDF_OK;
}

// One function value (BG, BG2, UCR, UCR2, or an element of TR): a reference,
// Default or Identity ({-1, 0}), or a function written in place (named by the
// key the function reader gives it). Other values leave *id as it was. A
// function that cannot be read still leaves its id.
int ReadFunctionValue(DocContextTD* ctx, ObjRefTD* id, const ObjRefTD& containing) {
  std::istream* in = ctx->reading.input;
  const int64_t start = TellStream(in);
  ObjRefTD ref{};
  if (ReadObjectRef(in, &ref) == 0 && ref.objectNumber > 0) {
    const int64_t after = TellStream(in);
    ObjRefTD key = ref;
    (void)ReadFunction(ctx, &ref, &containing, &key);
    *id = key;
    SeekStream(in, after, 0);
    return PDF_OK;
  }
  SeekStream(in, start, 0);
  std::string token;
  const int r = ReadStreamToken(in, token);
  if (r != PDF_OK) return r;
  if (token == "Default" || token == "Identity") {
    *id = ObjRefTD{-1, 0};
  } else if (token == "<<") {
    SeekStream(in, start, 0);
    const ObjRefTD here{};
    ObjRefTD key{};
    const int f = ReadFunction(ctx, &here, &containing, &key);
    if (f == PDF_OK || key.objectNumber != 0 || key.generation != 0) *id = key;
  }
  return PDF_OK;
}

// TR and TR2: one function value or an array of them, into a zero-filled
// list that grows by four entries.
int ReadTransferFunctions(DocContextTD* ctx, const ObjRefTD& containing, ObjRefTD** list) {
  std::free(*list);
  *list = static_cast<ObjRefTD*>(std::calloc(4, sizeof(ObjRefTD)));
  if (*list == nullptr) return PDF_ERR_NOMEMORY;
  std::istream* in = ctx->reading.input;
  const int64_t start = TellStream(in);
  std::string token;
  int r = ReadStreamToken(in, token);
  if (r != PDF_OK) return r;
  if (token != "[") {
    SeekStream(in, start, 0);
    return ReadFunctionValue(ctx, &(*list)[0], containing);
  }
  size_t count = 0;
  for (size_t element = 0; element < kMaxTransferFunctions; ++element) {
    const int64_t at = TellStream(in);
    r = ReadStreamToken(in, token);
    if (r != PDF_OK) return r;
    if (token == "]" || token == ">>" || IsObjectEnd(token)) return PDF_OK;
    SeekStream(in, at, 0);
    if (count > 0 && count % 4 == 0) {
      auto* grown = static_cast<ObjRefTD*>(std::realloc(*list, (count + 4) * sizeof(ObjRefTD)));
      if (grown == nullptr) return PDF_ERR_NOMEMORY;
      for (size_t k = count; k < count + 4; ++k) grown[k] = ObjRefTD{};
      *list = grown;
    }
    r = ReadFunctionValue(ctx, &(*list)[count], containing);
    if (r != PDF_OK) return r;
    ++count;
    // Whatever the element was, go on after it.
    SeekStream(in, at, 0);
    r = SkipValue(in);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
  }
  return PDF_OK;
}

// One key's value at the current position. Halftones and soft masks are
// passed over (their readers are not wired here).
int ReadKeyValue(DocContextTD* ctx, const std::string& key, ExtGStateTD* values, const ObjRefTD& containing) {
  std::istream* in = ctx->reading.input;
  int r = PDF_OK;
  uint32_t bit = 0;
  if (key == "LW") {
    bit = EXTGS_LW;
    r = ReadNumber(in, &values->lineWidth);
  } else if (key == "ML") {
    bit = EXTGS_ML;
    r = ReadNumber(in, &values->miterLimit);
  } else if (key == "LC") {
    bit = EXTGS_LC;
    r = ReadInteger(in, &values->lineCap);
  } else if (key == "LJ") {
    bit = EXTGS_LJ;
    r = ReadInteger(in, &values->lineJoin);
  } else if (key == "D") {
    bit = EXTGS_D;
    r = ReadDash(in, values);
  } else if (key == "RI") {
    bit = EXTGS_RI;
    r = ReadRenderingIntent(in, values);
  } else if (key == "OP") {
    bit = EXTGS_OP_STROKE;
    r = ReadBoolean(in, &values->strokeOverprint);
  } else if (key == "op") {
    bit = EXTGS_OP_FILL;
    r = ReadBoolean(in, &values->fillOverprint);
  } else if (key == "SA") {
    bit = EXTGS_SA;
    r = ReadBoolean(in, &values->strokeAdjust);
  } else if (key == "AIS") {
    bit = EXTGS_AIS;
    r = ReadBoolean(in, &values->alphaIsShape);
  } else if (key == "TK") {
    bit = EXTGS_TK;
    r = ReadBoolean(in, &values->textKnockout);
  } else if (key == "OPM") {
    r = ReadInteger(in, &values->overprintMode);
  } else if (key == "Font") {
    bit = EXTGS_FONT | EXTGS_FONT_SIZE;
    r = ReadFontValue(in, values);
  } else if (key == "FL") {
    bit = EXTGS_FL;
    r = ReadNumber(in, &values->flatness);
  } else if (key == "SM") {
    bit = EXTGS_SM;
    r = ReadNumber(in, &values->smoothness);
  } else if (key == "BM") {
    bit = EXTGS_BM;
    r = ReadBlendModes(in, values);
  } else if (key == "CA") {
    bit = EXTGS_CA_STROKE;
    r = ReadNumber(in, &values->strokeAlpha);
  } else if (key == "ca") {
    bit = EXTGS_CA_FILL;
    r = ReadNumber(in, &values->fillAlpha);
  } else if (key == "BG") {
    bit = EXTGS_BG;
    r = ReadFunctionValue(ctx, &values->blackGeneration, containing);
  } else if (key == "BG2") {
    bit = EXTGS_BG2;
    r = ReadFunctionValue(ctx, &values->blackGeneration2, containing);
  } else if (key == "UCR") {
    bit = EXTGS_UCR;
    r = ReadFunctionValue(ctx, &values->undercolorRemoval, containing);
  } else if (key == "UCR2") {
    bit = EXTGS_UCR2;
    r = ReadFunctionValue(ctx, &values->undercolorRemoval2, containing);
  } else if (key == "TR") {
    bit = EXTGS_TR;
    r = ReadTransferFunctions(ctx, containing, &values->transferFunctions);
  } else if (key == "TR2") {
    bit = EXTGS_TR2;
    r = ReadTransferFunctions(ctx, containing, &values->transferFunctions2);
  } else if (key == "HT") {
    values->halftoneId = -1;
  } else if (key == "SMask") {
    values->softMaskId = -1;
  }
  values->flags |= bit;
  return r;
}

// The dictionary at the current position ("<<" next, or a reference to it).
int ReadDictionaryHere(DocContextTD* ctx, ExtGStateTD* values, int32_t hops) {
  std::istream* in = ctx->reading.input;
  const int64_t start = TellStream(in);
  ObjRefTD ref{};
  if (ReadObjectRef(in, &ref) == 0) {
    if (ref.objectNumber <= 0 || hops >= kMaxReferenceHops) return PDF_OK;
    ObjectVisit visit(ctx);
    const int r = visit.Enter(ref);
    if (r != PDF_OK) return r;
    return ReadDictionaryHere(ctx, values, hops + 1);
  }
  SeekStream(in, start, 0);
  InitExtGStateRecord(values);
  // Functions written in place are named after the object holding them.
  const ObjRefTD containing = hops > 0 ? ObjRefTD{ctx->reading.objectNumber, ctx->reading.objectGeneration}
                                       : ObjRefTD{};
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(in, &scan, key);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    const int64_t value = TellStream(in);
    r = ReadKeyValue(ctx, key.substr(1), values, containing);
    if (r != PDF_OK) return r;
    // Every value is passed over from its start, whatever its reader left.
    SeekStream(in, value, 0);
    r = SkipValue(in);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
  }
}

bool SameEntry(const NamedExtGStateTD& e, const std::string& name, int32_t page, int32_t objectNumber) {
  return e.objectNumber == objectNumber && e.page == page && e.name == name;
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
  FreeExtGStateRecord(values);
  values->halftoneId = 0;
  values->softMaskId = 0;
  values->strokeAlpha = 1.0f;
  values->fillAlpha = 1.0f;
}

void FreeExtGStateRecord(ExtGStateTD* values) {
  std::free(values->transferFunctions);
  std::free(values->transferFunctions2);
  std::free(values->blendModes);
  values->transferFunctions = nullptr;
  values->transferFunctions2 = nullptr;
  values->blendModes = nullptr;
  values->blendModeCount = 0;
}

NamedExtGStateTD::NamedExtGStateTD(NamedExtGStateTD&& other) noexcept
    : name(std::move(other.name)), values(other.values), page(other.page), objectNumber(other.objectNumber) {
  other.values.transferFunctions = nullptr;
  other.values.transferFunctions2 = nullptr;
  other.values.blendModes = nullptr;
}

NamedExtGStateTD& NamedExtGStateTD::operator=(NamedExtGStateTD&& other) noexcept {
  if (this == &other) return *this;
  FreeExtGStateRecord(&values);
  name = std::move(other.name);
  values = other.values;
  page = other.page;
  objectNumber = other.objectNumber;
  other.values.transferFunctions = nullptr;
  other.values.transferFunctions2 = nullptr;
  other.values.blendModes = nullptr;
  return *this;
}

void BlendModeCode(ExtGStateTD* values, const std::string& name) {
  if (values->blendModes == nullptr) return;
  for (const BlendNameTD& mode : kBlendModes) {
    if (name == mode.name) {
      values->blendModes[values->blendModeCount++] = mode.code;
      return;
    }
  }
}

int ReadExtGState(DocContextTD* ctx, ExtGStateTD* values, const ObjRefTD* ref) {
  if (ref == nullptr || ref->objectNumber <= 0) return ReadDictionaryHere(ctx, values, 0);
  ObjectVisit visit(ctx);
  const int r = visit.Enter(*ref);
  if (r != PDF_OK) return r;
  return ReadDictionaryHere(ctx, values, 1);
}

int ReadExtGStateResources(DocContextTD* ctx) {
  std::istream* in = ctx->reading.input;
  std::vector<NamedExtGStateTD>& list = ctx->resources.extGStates;
  const int32_t page = ctx->doc.currentPage;
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(in, &scan, key);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    const int64_t value = TellStream(in);
    ObjRefTD ref{};
    const bool isRef = ReadObjectRef(in, &ref) == 0 && ref.objectNumber > 0;
    SeekStream(in, value, 0);
    const std::string name = key.substr(1);
    bool known = false;
    for (const NamedExtGStateTD& e : list) known = known || SameEntry(e, name, page, isRef ? ref.objectNumber : 0);
    if (!known && list.size() < kMaxExtGStateEntries) {
      NamedExtGStateTD entry;
      entry.name = name;
      entry.page = page;
      entry.objectNumber = isRef ? ref.objectNumber : 0;
      r = ReadExtGState(ctx, &entry.values, isRef ? &ref : nullptr);
      if (r == PDF_OK) {
        try {
          list.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
          return PDF_ERR_NOMEMORY;
        }
      }
      if (r == PDF_ERR_NOMEMORY) return r;
    }
    SeekStream(in, value, 0);
    r = SkipValue(in);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
  }
}

int ApplyExtGState(DocContextTD* ctx, const char* name) {
  if (name == nullptr) return PDF_OK;
  const int32_t page = ctx->doc.currentPage;
  for (const NamedExtGStateTD& e : ctx->resources.extGStates) {
    if (e.page != page || e.name != name) continue;
    const ExtGStateTD& v = e.values;
    GraphicsStateTD* s = CurrentGraphicsState(ctx);
    s->extFlags = v.flags;
    s->strokeOverprint = v.strokeOverprint;
    s->fillOverprint = v.fillOverprint;
    s->overprintMode = v.overprintMode;
    s->blackGeneration = v.blackGeneration;
    s->blackGeneration2 = v.blackGeneration2;
    s->undercolorRemoval = v.undercolorRemoval;
    s->undercolorRemoval2 = v.undercolorRemoval2;
    s->transferFunctions = v.transferFunctions;
    s->transferFunctions2 = v.transferFunctions2;
    s->halftoneId = v.halftoneId;
    s->smoothness = v.smoothness;
    s->strokeAdjust = v.strokeAdjust;
    s->blendModeCount = v.blendModeCount;
    s->blendModes = v.blendModes;
    s->softMaskId = v.softMaskId;
    s->alphaIsShape = v.alphaIsShape;
    s->textKnockout = v.textKnockout;
    // Inside a form the form's alpha scales what the caller set.
    if (ctx->interp.nestingDepth >= 2 && ctx->interp.replayMarker != kPatternReplayMarker) {
      s->strokeAlpha *= v.strokeAlpha;
      s->fillAlpha *= v.fillAlpha;
    } else {
      s->strokeAlpha = v.strokeAlpha;
      s->fillAlpha = v.fillAlpha;
    }
    return PDF_OK;
  }
  return PDF_OK;
}

void SetExtGStatePage(DocContextTD* ctx, int32_t page) {
  for (NamedExtGStateTD& e : ctx->resources.extGStates) e.page = page;
}
