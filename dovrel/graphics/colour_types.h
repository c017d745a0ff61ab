#pragma once
// Records of the colour, function, shading and image subsystem that the
// document context holds: colour spaces with their family blocks and ICC
// state, functions with the arrays their exported records point into.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_colour.h>
#include <dovrel/pdf_graphics.h>

#include "bytes/byte_buffer.h"
#include "lcms/icc_engine.h"

struct ColorTablesTD;

// A few colours lately converted by one transform, input words to output
// words: text and fills take turns among a handful of colours.
struct RecentIccColorsTD {
  static constexpr int kSize = 4;
  struct Entry {
    bool filled = false;
    uint16_t in[4] = {};
    uint16_t rgb[3] = {};
  };
  Entry entries[kSize];
  int next = 0;  // the entry replaced next
};

// The document's transforms to sRGB by profile and intent: the colour
// spaces of every page that name one profile share one transform, built
// once (building one costs far more than converting with it).
struct IccTransformCacheTD {
  // Key: the intent's byte, then the profile's bytes.
  std::map<std::string, std::shared_ptr<const icc::Transform>> transforms;
};

// The Little CMS side of an ICC-based colour space: opened on first use.
struct IccTransformTD {
  bool profileOpened = false;
  icc::Profile source;                  // from the profile bytes (a user slot: the caller's)
  icc::Profile output;                  // built-in sRGB
  uint32_t sourceSignature = icc::kSigRgb;
  uint32_t outputSignature = icc::kSigRgb;
  std::shared_ptr<const icc::Transform> transform;  // null until made
  IccTransformCacheTD* cache = nullptr;  // the document's, when the space is one of its own
  RecentIccColorsTD recent;            // of transform, for single colours

  bool Usable() const { return transform != nullptr && transform->valid(); }
};

// An ICCBased block: info.profile views the bytes the block owns.
struct IccBasedBlockTD {
  IccBasedTD info;
  // Takes the profile's bytes (any earlier ones are freed).
  void SetProfile(OwnedByteBuffer bytes) {
    profile_ = std::move(bytes);
    info.profile = *profile_.get();
  }

 private:
  OwnedByteBuffer profile_;
};

// An Indexed block: info.lookup views the palette the block owns.
struct IndexedBlockTD {
  IndexedTD info;
  // Takes the palette's bytes (any earlier ones are freed).
  void SetLookup(OwnedByteBuffer bytes) {
    lookup_ = std::move(bytes);
    info.lookup = *lookup_.get();
  }

 private:
  OwnedByteBuffer lookup_;
};

struct SeparationTD {
  SeparationInfoTD info;
  std::string alternateName;            // the alternate token when it is neither a reference nor an array
  std::string tintName;                 // the tint token when it is neither a reference nor a dictionary
};

struct DeviceNBlockTD {
  DeviceNTD info;
  std::vector<ColorantTD> colorants;    // info.colorants points here
};

struct PatternSpaceTD {
  PatternHeadTD head;
  MatrixTD matrix;
};

// One colour space of the document. The list's record owns its blocks.
struct ColorSpaceTD {
  int32_t family = CS_DEVICEGRAY;       // COLORSPACEFAMILY
  std::map<std::string, std::set<int32_t>> resourceNames;  // name -> pages where it denotes this space
  std::string familyName;               // the family token as it stood
  ObjRefTD id{};                        // where it was read from, or a synthetic number
  ObjRefTD lookupRef{};                 // Indexed only
  ObjRefTD origin{};                    // the object it was written in (in-place spaces)
  std::string originName;               // the resource name it was read under
  bool deviceBlock = false;             // a device family was named
  std::unique_ptr<CalGrayTD> calGray;
  std::unique_ptr<CalRGBTD> calRgb;
  std::unique_ptr<LabTD> lab;
  std::unique_ptr<IccBasedBlockTD> iccBased;
  std::unique_ptr<IndexedBlockTD> indexed;
  std::unique_ptr<SeparationTD> separation;
  std::unique_ptr<DeviceNBlockTD> deviceN;
  std::unique_ptr<PatternSpaceTD> pattern;
  IccTransformTD icc;
};

// Indices of the caller's colour-space records in the context.
enum USER_COLORSPACE : int32_t {
  USERCS_INPUT_GRAY = 0,
  USERCS_INPUT_CMYK = 1,
  USERCS_INPUT_RGB = 2,
  USERCS_OUTPUT_RGB = 3,
  USERCS_COUNT = 4,
};

struct FunctionBodyTD;

// One function of the document, named by {objectNumber, keyWord}.
struct FunctionTD {
  int32_t objectNumber = 0;
  int32_t keyWord = 0;                  // generation, or the running count of an in-place function
  int32_t type = 0;                     // 0, 2, 3, 4
  std::shared_ptr<FunctionBodyTD> body; // the type record and its arrays
};

// A shading's type record and the arrays its pointers lead into. Held
// through a shared pointer so the pointers stay put while the list grows.
struct ShadingBodyTD {
  FunctionShadingTD function;           // type 1
  AxialShadingTD axial;                 // type 2
  RadialShadingTD radial;               // type 3
  MeshShadingTD mesh;                   // types 4 to 7
  std::vector<ObjRefTD> functionIds;
  std::vector<float> decode;
  std::vector<float> moreBackground;    // a Background of more than four components

  ShadingBodyTD() = default;
  ShadingBodyTD(const ShadingBodyTD&) = delete;
  ShadingBodyTD& operator=(const ShadingBodyTD&) = delete;
};

// One shading of the document, once per (object, resource name).
struct ShadingTD {
  ObjRefTD id{};
  int32_t page = 0;                     // the page it was last read for
  std::string name;                     // resource name; empty when read otherwise
  ObjRefTD origin{};                    // the object a shading written in place lies in
  int32_t type = 0;                     // 1 to 7
  std::shared_ptr<ShadingBodyTD> body;
};

// Frees what a colour space owns; the record itself stays (empty).
void FreeColorSpaceData(ColorSpaceTD* space);
// Releases the caller's four colour-space records (file end).
void ReleaseUserColorSpaces(ColorTablesTD& colour);
void FreeShadings(ColorTablesTD& colour);
void FreeFunctions(ColorTablesTD& colour);
