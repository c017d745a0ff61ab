#pragma once
// Soft masks named by the SMask entry of ExtGStates: the mask dictionary
// with its transparency group form (geometry, decoded content, resources,
// group attributes), kept in the document's soft-mask list from first use
// to file end. Described for Pdf_GetSoftMask, never rendered.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_ext_gstate.h>  // SoftMaskInfoTD
#include <dovrel/pdf_graphics.h>    // MatrixTD

#include "bytes/status.h"

#include "bytes/byte_buffer.h"
#include "content/content_bounds.h"

struct ContentContextTD;
class PdfValue;

// The group form G of a soft mask.
struct SoftMaskGroupFormTD {
  OwnedByteBuffer content;  // decoded content stream
  float bbox[4] = {};
  MatrixTD matrix;         // identity until read
  int32_t reserved[2] = {};
  std::string name;        // stays empty
};

// The form's Group dictionary.
struct GroupAttributesTD {
  ObjRefTD identity{};     // the object the Group dictionary lies in
  std::string subtype;     // S
  std::string colorSpace;  // CS: a name's text, "[" for an array, the object number for a reference
  int32_t reserved[2] = {};
  int32_t isolated = 0;    // I
  int32_t knockout = 0;    // K
};

struct SoftMaskTD {
  SoftMaskInfoTD info;     // what Pdf_GetSoftMask hands out
  int32_t reserved = 0;
  ObjRefTD identity{};     // the mask object, or the object holding a mask written in place; the id
  SoftMaskGroupFormTD group;
  GroupAttributesTD attributes;
  std::vector<float> backdrop;  // BC beyond four components (info.backdropMore points here)
  bool unreadable = false;      // kept so that it is not read again, but never handed out

  SoftMaskTD() = default;
  SoftMaskTD(const SoftMaskTD&) = delete;
  SoftMaskTD& operator=(const SoftMaskTD&) = delete;
};

// The document's soft masks; records do not move once made, so a reader
// keeps filling its own record while nested masks are appended.
struct SoftMaskListTD {
  std::vector<std::unique_ptr<SoftMaskTD>> records;
  std::map<std::pair<int32_t, int32_t>, SoftMaskTD*> byIdentity;  // (object number, generation) -> record
  std::vector<int32_t> openGroupForms;  // group forms being read: a mask whose group leads back stops
  int64_t keptContentBytes = 0;         // decoded group content held by the records
};

// Reads an SMask value written in the object `containing` (a reference is
// followed). *id: the mask's id, also for a mask read before; -1 for None,
// a value that is no dictionary, or a mask that cannot be read. 0, or the
// failure that made the mask unreadable.
Status ReadSoftMaskValue(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& containing, int32_t* id);

// The readable soft mask whose id is id, or null.
const SoftMaskTD* FindSoftMask(const SoftMaskListTD& list, int32_t id);
