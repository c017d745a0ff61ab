#pragma once
// Colour spaces and functions as the resource exports describe them:
// the family blocks copied into ColorSpaceInfoTD, the function type records
// copied into FunctionInfoTD, and the caller's ICC profiles. Field order,
// widths and signedness are fixed; pointers are native and point into the
// document's own arrays, valid until Pdf_FileEnd.

#include <cstdint>
#include <iosfwd>

#include <dovrel/export.h>
#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_content.h>   // ByteBufferTD
#include <dovrel/pdf_graphics.h>  // MatrixTD, COLORSPACEFAMILY

struct DocContextTD;

struct CalGrayTD {
  int32_t reserved = 0;
  float whitePoint[3] = {0.0f, 1.0f, 0.0f};
  float blackPoint[3] = {};
  float gamma = 1.0f;
};

struct CalRGBTD {
  int32_t reserved = 0;
  float whitePoint[3] = {0.0f, 1.0f, 0.0f};
  float blackPoint[3] = {};
  float gamma[3] = {1.0f, 1.0f, 1.0f};
  float matrix[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};

struct LabTD {
  int32_t reserved = 0;
  float whitePoint[3] = {0.0f, 1.0f, 0.0f};
  float blackPoint[3] = {};
  float range[4] = {-100.0f, 100.0f, -100.0f, 100.0f};
};

struct IccBasedTD {
  int32_t n = 0;                    // number of components
  int32_t alternateFamily = 0;      // COLORSPACEFAMILY; 0 when absent or not a name
  int32_t reserved = 0;
  float range[8] = {0, 1, 0, 1, 0, 1, 0, 1};
  ByteBufferTD profile{};           // the decoded profile bytes
};

struct IndexedTD {
  int32_t baseFamily = 0;
  int32_t baseId = 0;
  int32_t hival = 0;
  ByteBufferTD lookup{};            // four bytes per entry: blue, green, red, 0
};

struct SeparationInfoTD {
  char colorantName[256] = {};
  int32_t alternateFamily = 0;
  int32_t alternateId = 0;          // object number of the alternate space
  ObjRefTD tintTransform{};         // function id
};

struct ColorantTD {
  char name[256] = {};
  int32_t alternateFamily = 0;
  int32_t alternateId = 0;
  ObjRefTD tintTransform{};
  int32_t reserved[3] = {};
};

struct DeviceNTD {
  int32_t first = 0;
  int32_t reserved[3] = {};
  void* buffer1 = nullptr;
  int32_t colorantCount = 1;
  ColorantTD* colorants = nullptr;
  void* buffer2 = nullptr;
};

// The head of a pattern: the first twelve words of a tiling pattern.
struct PatternHeadTD {
  int32_t patternType = 0;          // 0 until filled
  uint32_t flags = 0;
  int32_t paintType = 0;
  int32_t tilingType = 0;
  float bbox[4] = {};
  float xStep = 0.0f;
  float yStep = 0.0f;
  int32_t shadingId = 0;
  int32_t id = 0;                   // pattern, or the underlying colour space
};

// Output of Pdf_GetColorSpace: only the region of the space's family is
// written; the rest keeps what the caller had.
struct ColorSpaceInfoTD {
  CalGrayTD calGray;
  CalRGBTD calRgb;
  LabTD lab;
  IccBasedTD iccBased;
  IndexedTD indexed;
  SeparationInfoTD separation;
  DeviceNTD deviceN;
  PatternHeadTD pattern;
  MatrixTD patternMatrix;
};

// ---- Functions ----

struct SampledFunctionTD {
  int32_t functionType = 0;
  int32_t m = 0;                    // inputs (Domain pairs)
  int32_t n = 0;                    // outputs (Range pairs)
  float* domain = nullptr;          // 2m
  float* range = nullptr;           // 2n
  int32_t* size = nullptr;          // m
  int32_t bitsPerSample = 0;
  int32_t order = 1;
  float* encode = nullptr;          // null when absent
  float* decode = nullptr;          // null when absent
  ByteBufferTD samples{};           // decoded sample data
};

struct ExponentialFunctionTD {
  int32_t functionType = 2;
  float exponent = 0.0f;            // N
  int32_t n = 0;                    // outputs
  float domain[2] = {};
  float* range = nullptr;           // 2n, null when absent
  float* c0 = nullptr;              // n
  float* c1 = nullptr;              // n
};

struct StitchingFunctionTD {
  int32_t functionType = 3;
  int32_t n = 0;                    // Range pairs
  int32_t k = 4;                    // sub-functions
  float domain[2] = {};
  float* range = nullptr;
  ObjRefTD* functions = nullptr;    // k function ids
  float* bounds = nullptr;          // k - 1
  float* encode = nullptr;          // 2k
};

struct PostScriptFunctionTD {
  int32_t functionType = 4;
  int32_t m = 0;
  int32_t n = 0;
  float* domain = nullptr;
  float* range = nullptr;
  ByteBufferTD program{};           // the decoded program with its braces
};

// Output of Pdf_GetFunction: only the region of the function's type is written.
struct FunctionInfoTD {
  SampledFunctionTD sampled;
  ExponentialFunctionTD exponential;
  StitchingFunctionTD stitching;
  PostScriptFunctionTD postScript;
};

// ---- Shadings ----

// Bits of ShadingHeadTD::flags: the dictionary gave the entry.
enum SHADING_FLAG : int32_t {
  SHADING_HAS_BACKGROUND = 0x1,
  SHADING_HAS_ANTIALIAS = 0x2,
  SHADING_HAS_BBOX = 0x4,
};

// The words every shading record begins with.
struct ShadingHeadTD {
  int32_t shadingType = 0;
  int32_t flags = 0;                // SHADING_FLAG
  int32_t colorSpaceFamily = 0;     // COLORSPACEFAMILY
  int32_t colorSpaceId = 0;         // id of the colour-space record (Pdf_GetColorSpace)
  ColorValueTD background;          // RGB 0..1, components as read
  PdfRectTD bbox;
};

// ShadingType 1. AntiAlias true is the int 1 here.
struct FunctionShadingTD {
  ShadingHeadTD head;
  int32_t antiAlias = 0;
  float domain[4] = {0.0f, 1.0f, 0.0f, 1.0f};
  float matrix[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
  int32_t functionCount = 0;
  ObjRefTD* functions = nullptr;    // ids for Pdf_GetFunction
};

// ShadingType 2. AntiAlias true is 1.0 in this and the other records.
struct AxialShadingTD {
  ShadingHeadTD head;
  float antiAlias = 0.0f;
  float coords[4] = {};             // x0 y0 x1 y1
  float domain[2] = {0.0f, 1.0f};
  int32_t functionCount = 0;
  ObjRefTD* functions = nullptr;
  int32_t extend[2] = {};           // 1 for true
};

// ShadingType 3.
struct RadialShadingTD {
  ShadingHeadTD head;
  float antiAlias = 0.0f;
  float coords[6] = {};             // x0 y0 r0 x1 y1 r1
  float domain[2] = {0.0f, 1.0f};
  int32_t functionCount = 0;
  ObjRefTD* functions = nullptr;
  int32_t extend[2] = {};
};

// ShadingType 4 to 7: the dictionary's values; the mesh data are not read.
struct MeshShadingTD {
  ShadingHeadTD head;
  float antiAlias = 0.0f;
  int32_t bitsPerCoordinate = 0;
  int32_t bitsPerComponent = 0;
  int32_t bitsPerFlag = 0;          // VerticesPerRow in type 5
  int32_t decodeCount = 0;
  float* decode = nullptr;
  int32_t functionCount = 0;
  ObjRefTD* functions = nullptr;
};

// Output of Pdf_GetShading: only the region of the shading's type is
// written; the rest keeps what the caller had.
struct ShadingInfoTD {
  FunctionShadingTD function;       // 1
  AxialShadingTD axial;             // 2
  RadialShadingTD radial;           // 3
  MeshShadingTD freeForm;           // 4
  MeshShadingTD lattice;            // 5
  MeshShadingTD patch;              // 6 and 7
};

// *family is written 0 first; 5001 for a null handle, otherwise 0 (family 0:
// no colour space has the id).
DOVREL_API int Pdf_GetColorSpace(DocContextTD* handle, int id, int* family, ColorSpaceInfoTD* info);
// 5001 for a null handle; 0 with *type and the type's region written when the
// function {objectNumber, keyWord} is known, else 1.
DOVREL_API int Pdf_GetFunction(DocContextTD* handle, int objectNumber, int keyWord, int* type,
                               FunctionInfoTD* info);
// 5001 for a null handle; 0 with *type and the region of the shading's
// type written when a shading has the id, else 1.
DOVREL_API int Pdf_GetShading(DocContextTD* handle, int id, int* type, ShadingInfoTD* info);
// Samples an axial or radial shading's function at n evenly spaced values
// of its Domain into n colours (RGB 0..1): 0; 1 when n is below 2, the
// shading is unknown or of another type, no sample gave a colour, or out is
// null; 5001 for a null handle.
DOVREL_API int Pdf_GetShadingColor(DocContextTD* handle, int id, int n, ColorValueTD* out);
// The caller's ICC profiles (a whole profile in the stream). When the output
// profile and an input profile are both set, grey, RGB or CMYK colours are
// converted through them. 0, 5001 for a null handle or stream, or 5000.
DOVREL_API int Pdf_SetUserInputColorSpaceRGB(DocContextTD* handle, std::istream* profile);
DOVREL_API int Pdf_SetUserInputColorSpaceGray(DocContextTD* handle, std::istream* profile);
DOVREL_API int Pdf_SetUserInputColorSpaceCMYK(DocContextTD* handle, std::istream* profile);
DOVREL_API int Pdf_SetUserOutputColorSpaceRGB(DocContextTD* handle, std::istream* profile);
