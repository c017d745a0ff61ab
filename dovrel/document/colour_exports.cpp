// The resource exports of colour spaces and functions, and the caller's ICC
// profiles.
#include <dovrel/pdf_colour.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "graphics/colour_space_list.h"
#include "graphics/function_reader.h"
#include "graphics/icc_colour.h"
#include "graphics/shading_colours.h"

DOVREL_API int Pdf_GetColorSpace(DocContextTD* handle, int id, int* family, ColorSpaceInfoTD* info) {
  if (family != nullptr) *family = CS_NONE;
  if (handle == nullptr) return PDF_ERR_HANDLE;
  if (id <= 0 || family == nullptr || info == nullptr) return PDF_OK;
  const ColorSpaceTD* space = FindColorSpaceById(handle, id);
  if (space == nullptr) return PDF_OK;
  *family = space->family;
  CopyColorSpaceInfo(*space, info);
  return PDF_OK;
}

DOVREL_API int Pdf_GetFunction(DocContextTD* handle, int objectNumber, int keyWord, int* type,
                               FunctionInfoTD* info) {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return GetFunctionInfo(handle, objectNumber, keyWord, type, info);
}

DOVREL_API int Pdf_GetShading(DocContextTD* handle, int id, int* type, ShadingInfoTD* info) {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return GetShadingInfo(handle, id, type, info);
}

DOVREL_API int Pdf_GetShadingColor(DocContextTD* handle, int id, int n, ColorValueTD* out) {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return ComputeShadingColors(handle, id, n, out);
}

DOVREL_API int Pdf_SetUserInputColorSpaceRGB(DocContextTD* handle, std::istream* profile) {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return SetUserColorSpace(handle, USERCS_INPUT_RGB, profile);
}

DOVREL_API int Pdf_SetUserInputColorSpaceGray(DocContextTD* handle, std::istream* profile) {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return SetUserColorSpace(handle, USERCS_INPUT_GRAY, profile);
}

DOVREL_API int Pdf_SetUserInputColorSpaceCMYK(DocContextTD* handle, std::istream* profile) {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return SetUserColorSpace(handle, USERCS_INPUT_CMYK, profile);
}

DOVREL_API int Pdf_SetUserOutputColorSpaceRGB(DocContextTD* handle, std::istream* profile) {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  return SetUserColorSpace(handle, USERCS_OUTPUT_RGB, profile);
}
