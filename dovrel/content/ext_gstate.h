#pragma once
// ExtGState resources: reading a graphics-state parameter dictionary into a
// value record, the document's list of named entries (kept from first use to
// file end, told apart by the page or form scope they were read under), and
// the gs operator that copies an entry into the current graphics state.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"
#include "content/content_bounds.h"

struct ContentContextTD;
struct ContentRunTD;
struct ResourcesTD;
class PdfValue;

enum EXTGSTATE_FLAG : uint32_t {
  EXTGS_LW = 0x1,
  EXTGS_LC = 0x2,
  EXTGS_LJ = 0x4,
  EXTGS_ML = 0x8,
  EXTGS_D = 0x10,
  EXTGS_RI = 0x20,
  EXTGS_OP_STROKE = 0x40,
  EXTGS_OP_FILL = 0x80,
  EXTGS_FONT = 0x100,
  EXTGS_FONT_SIZE = 0x200,
  EXTGS_BG = 0x400,
  EXTGS_BG2 = 0x800,
  EXTGS_UCR = 0x1000,
  EXTGS_UCR2 = 0x2000,
  EXTGS_TR = 0x4000,
  EXTGS_TR2 = 0x8000,
  EXTGS_HT = 0x10000,
  EXTGS_FL = 0x20000,
  EXTGS_SM = 0x40000,
  EXTGS_SA = 0x80000,
  EXTGS_BM = 0x100000,
  EXTGS_SMASK = 0x200000,
  EXTGS_CA_STROKE = 0x400000,
  EXTGS_CA_FILL = 0x800000,
  EXTGS_AIS = 0x1000000,
  EXTGS_TK = 0x2000000,
};

enum BLEND_MODE : int32_t {
  BLEND_NORMAL = 1,
  BLEND_MULTIPLY,
  BLEND_SCREEN,
  BLEND_OVERLAY,
  BLEND_DARKEN,
  BLEND_LIGHTEN,
  BLEND_COLOR_DODGE,
  BLEND_COLOR_BURN,
  BLEND_HARD_LIGHT,
  BLEND_SOFT_LIGHT,
  BLEND_DIFFERENCE,
  BLEND_EXCLUSION,
  BLEND_HUE,
  BLEND_SATURATION,
  BLEND_COLOR,
  BLEND_LUMINOSITY,
};

enum RENDERING_INTENT : int32_t {
  RI_ABSOLUTE_COLORIMETRIC = 1,
  RI_RELATIVE_COLORIMETRIC = 2,
  RI_SATURATION = 3,
  RI_PERCEPTUAL = 4,
};

// The values of one ExtGState dictionary. The record owns its lists; a
// graphics state that applies it points into them.
struct ExtGStateTD {
  uint32_t flags = 0;          // EXTGSTATE_FLAG of the keys read
  float lineWidth = 0.0f;
  int32_t lineCap = 0;
  int32_t lineJoin = 0;
  float miterLimit = 0.0f;
  int32_t dashCount = 0;       // 0..6
  float dashPhase = 0.0f;
  float dashLengths[6] = {};
  int32_t renderingIntent = RI_RELATIVE_COLORIMETRIC;
  int32_t strokeOverprint = 0;
  int32_t fillOverprint = 0;
  int32_t overprintMode = 0;
  int32_t fontObject = 0;
  float fontSize = 0.0f;
  ObjRefTD blackGeneration{};
  ObjRefTD blackGeneration2{-1, -1};
  ObjRefTD undercolorRemoval{};
  ObjRefTD undercolorRemoval2{-1, -1};
  std::vector<ObjRefTD> transferFunctions;   // TR ids, zero-filled 4 at a time; empty without TR
  std::vector<ObjRefTD> transferFunctions2;  // TR2 ids
  int32_t halftoneId = -1;
  float flatness = 0.0f;
  float smoothness = 0.0f;
  int32_t strokeAdjust = 0;
  int32_t blendModeCount = 0;
  std::vector<int32_t> blendModes;           // BLEND_MODE codes, room for one more; empty without BM
  int32_t softMaskId = -1;
  float strokeAlpha = 1.0f;    // CA
  float fillAlpha = 1.0f;      // ca
  int32_t alphaIsShape = 0;
  int32_t textKnockout = 0;

  // The constructor's values, but both alphas 0 (the Pattern colour-space block).
  void Reset();
};

// Prepares a record for reading: flags, lists and ids cleared, both
// alphas 1.
void InitExtGStateRecord(ExtGStateTD* values);

// One ExtGState resource of the document.
struct NamedExtGStateTD {
  std::string name;            // resource name, without the slash
  ExtGStateTD values;
  int32_t page = 0;            // page or form scope it was read under
  int32_t objectNumber = 0;    // 0 when written in place
};

// The entries by what finds them: a dictionary read again under a scope
// (each form is one) and every gs look one entry up, not the whole list.
struct ExtGStateIndexTD {
  std::map<std::pair<int32_t, std::string>, size_t> first;  // (page, name) -> the entry gs takes
  std::set<std::tuple<int32_t, int32_t, std::string>> kept;  // (page, object, name) of every entry
};

// Reads the dictionary of object ref into values, references followed by
// the one chain rule (ResolveReference). kOk (also for no object), or why
// the object cannot be reached.
Status ReadExtGState(ContentContextTD* ctx, ExtGStateTD* values, const ObjRefTD& ref);

// A Resources dictionary's /ExtGState value (its reference followed by the
// caller): one entry per key, under the current page (or form) scope.
Status ReadExtGStateEntries(ContentContextTD* ctx, const PdfValue& dict);

// gs: the entry of that name read under the current scope goes into the
// current graphics state; inside a form the alphas multiply.
void ApplyExtGState(ContentRunTD& run, const char* name);

// Appends the code of a blend-mode name at index count of the code buffer
// (which has room for it); unknown names append nothing.
void BlendModeCode(ExtGStateTD* values, const std::string& name);

// A page whose resource object was read before reuses the entries: every
// entry's page becomes this page.
void SetExtGStatePage(ResourcesTD& resources, int32_t page);
