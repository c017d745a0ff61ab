#pragma once
// Halftones named by the HT entry of ExtGStates: screens (type 1), sets of
// per-colorant halftones (type 5) and threshold arrays (types 6, 10, 16),
// kept in the document's halftone list from first use to file end.
// Described for Pdf_GetHalftone, never applied: threshold samples are not
// read.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_ext_gstate.h>

#include "bytes/status.h"
#include "content/content_bounds.h"

struct ContentContextTD;
class PdfValue;

struct HalftoneTD {
  ObjRefTD identity{};  // the halftone object, or the object holding one written in place; the id
  int32_t type = 0;     // 1, 5, 6, 10, 16; 0 for a dictionary without HalftoneType
  std::variant<std::monostate, HalftoneType1TD, HalftoneType5TD, HalftoneType6TD, HalftoneType10TD,
               HalftoneType16TD>
      block;
  std::vector<HalftoneColorantTD> colorants;  // type 5 (the block's pointer leads here)
  bool unreadable = false;  // kept so that it is not read again, but never handed out
};

// The document's halftones; entries do not move once made.
struct HalftoneListTD {
  std::vector<std::unique_ptr<HalftoneTD>> entries;
  std::map<std::pair<int32_t, int32_t>, HalftoneTD*> byIdentity;  // (object number, generation) -> entry
};

// Reads an HT value written in the object `containing` (a reference is
// followed); the colorant halftones of a type 5 halftone by reference get
// entries of their own after it. *id: the halftone's id, also for one read
// before; -1 for Default, a value that is no dictionary, or a halftone that
// cannot be read. 0; kState for an unknown HalftoneType; kDictType for a
// Type other than Halftone.
Status ReadHalftoneValue(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& containing, int32_t* id);

// The readable halftone whose id is id, or null.
const HalftoneTD* FindHalftone(const HalftoneListTD& list, int32_t id);

// SPOT_FUNCTION of a spot-function name; SPOT_NONE for other names.
int32_t SpotFunctionCode(const std::string& name);
