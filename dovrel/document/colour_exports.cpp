// The resource exports of colour spaces and functions, and the caller's ICC
// profiles.
#include <memory>

#include <dovrel/pdf_colour.h>
#include <dovrel/pdf_result.h>

#include "content/tiling_pattern.h"
#include "document/doc_context.h"
#include "document/export_guard.h"
#include "graphics/colour_space_list.h"
#include "graphics/function_reader.h"
#include "graphics/icc_colour.h"
#include "graphics/shading_colours.h"

namespace {

// Writes only the pattern head and its matrix, so the rest of *info stays as CopyColorSpaceInfo or
// the caller left it.
void CopyPatternInfo(const TilingPatternTD& pattern, ColorSpaceInfoTD* info) {
  info->pattern = PatternHead(pattern);
  info->patternMatrix = pattern.matrix;
}

// A Pattern space whose pattern part is empty takes the pattern of the same
// number, read now when it was not read before.
void FillPatternSpace(DocContextTD* ctx, ColorSpaceTD* space, ColorSpaceInfoTD* info) {
  // Patterns are matched by object number alone; the generation plays no part in the search.
  const int32_t id = space->id.objectNumber;
  const TilingPatternTD* pattern = FindTilingPattern(ctx->resources.tilingPatterns, id);
  if (pattern == nullptr) {
    const ObjRefTD ref = space->id;
    (void)ReadTilingPattern(ctx, &ref);
    // The status of the read is dropped and the last record is only a candidate: after a failed
    // read it may be some older pattern, which the test below turns down.
    const auto& records = ctx->resources.tilingPatterns.records;
    if (!records.empty()) pattern = records.back().get();
  }
  // With id 12 wanted and a last record of pattern 9, this returns and leaves both *info and the
  // space as they were. A patternType of 0 counts as not filled.
  if (pattern == nullptr || pattern->patternType == 0 || pattern->patternId != id) return;
  CopyPatternInfo(*pattern, info);
  // The pattern is kept in the space as well as in *info, so a later Pdf_GetColorSpace that finds
  // the head filled does not come here again.
  if (!space->pattern) space->pattern = std::make_unique<PatternSpaceTD>();
  space->pattern->head = info->pattern;
  space->pattern->matrix = info->patternMatrix;
}

bool IsShadingId(const DocContextTD* ctx, int32_t id) {
  for (const ShadingTD& shading : ctx->colour.shadings) {
    if (shading.id.objectNumber == id) return true;
  }
  return false;
}

}  // namespace

// The id is looked up among the colour spaces, then the tiling patterns, then the shadings, and
// the first match wins. An id found nowhere still gives PDF_OK, so the caller has to test *family
// for CS_NONE, which is written before the handle is checked.
DOVREL_API int Pdf_GetColorSpace(DocContextTD* handle, int id, int* family, ColorSpaceInfoTD* info) try {
  if (family != nullptr) *family = CS_NONE;
  if (handle == nullptr) return PDF_ERR_HANDLE;
  if (id <= 0 || family == nullptr || info == nullptr) return PDF_OK;
  if (ColorSpaceTD* space = FindColorSpaceById(handle->colour, id)) {
    *family = space->family;
    CopyColorSpaceInfo(*space, info);
    if (space->family == CS_PATTERN && (!space->pattern || space->pattern->head.patternType == 0)) {
      FillPatternSpace(handle, space, info);
    }
    return PDF_OK;
  }
  if (const TilingPatternTD* pattern = FindTilingPattern(handle->resources.tilingPatterns, id)) {
    *family = CS_PATTERN;
    CopyPatternInfo(*pattern, info);
    return PDF_OK;
  }
  // A shading named as a pattern: a shading pattern of it, untransformed.
  if (IsShadingId(handle, id)) {
    *family = CS_PATTERN;
    // The head starts from its defaults, so only the type and the two ids are set: shading 14
    // gives patternType 2 with shadingId and id both 14.
    info->pattern = PatternHeadTD{};
    info->pattern.patternType = 2;
    info->pattern.shadingId = id;
    info->pattern.id = id;
    info->patternMatrix = MatrixTD{};
  }
  return PDF_OK;
} catch (...) {
  // An exception ends here as a result code, so none crosses the exported boundary; the other
  // exports do the same.
  return CaughtExportResult();
}

DOVREL_API int Pdf_GetFunction(DocContextTD* handle, int objectNumber, int keyWord, int* type,
                               FunctionInfoTD* info) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  // type and info go on as given, so GetFunctionInfo decides what a null among them means.
  return ToPdfResult(GetFunctionInfo(handle->colour, objectNumber, keyWord, type, info));
} catch (...) {
  return CaughtExportResult();
}

DOVREL_API int Pdf_GetShading(DocContextTD* handle, int id, int* type, ShadingInfoTD* info) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return ToPdfResult(GetShadingInfo(handle->colour, id, type, info));
} catch (...) {
  return CaughtExportResult();
}

DOVREL_API int Pdf_GetShadingColor(DocContextTD* handle, int id, int n, ColorValueTD* out) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return ToPdfResult(ComputeShadingColors(handle->colour, handle->doc.currentPage, id, n, out));
} catch (...) {
  return CaughtExportResult();
}

// The four profile setters differ only in the USERCS_ slot they name; the stream is passed on
// unchecked and SetUserColorSpace gives the result.
DOVREL_API int Pdf_SetUserInputColorSpaceRGB(DocContextTD* handle, std::istream* profile) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return ToPdfResult(SetUserColorSpace(handle->colour, USERCS_INPUT_RGB, profile));
} catch (...) {
  return CaughtExportResult();
}

DOVREL_API int Pdf_SetUserInputColorSpaceGray(DocContextTD* handle, std::istream* profile) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return ToPdfResult(SetUserColorSpace(handle->colour, USERCS_INPUT_GRAY, profile));
} catch (...) {
  return CaughtExportResult();
}

DOVREL_API int Pdf_SetUserInputColorSpaceCMYK(DocContextTD* handle, std::istream* profile) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return ToPdfResult(SetUserColorSpace(handle->colour, USERCS_INPUT_CMYK, profile));
} catch (...) {
  return CaughtExportResult();
}

DOVREL_API int Pdf_SetUserOutputColorSpaceRGB(DocContextTD* handle, std::istream* profile) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return ToPdfResult(SetUserColorSpace(handle->colour, USERCS_OUTPUT_RGB, profile));
} catch (...) {
  return CaughtExportResult();
}
