// Image-file conversion through Imagent (unit CUtility).
#include "frontend/ConvertImageFile.h"

#include "frontend/CGRDXMeta.h"
#include "imagent/imagent.h"

// Converts file to file. A nonzero library result and anything the library throws both reach the
// caller as GRDX_ERR_IMAGE.
void ConvertImageFile(const std::string& source, const std::string& destination, int rotation, int sourceCode,
                      int destinationCode) {
  int result = 0;
  try {
    result = imagent::convert(source.c_str(), sourceCode, destination.c_str(), destinationCode, rotation, 0);
  } catch (...) {
    // Any nonzero value would do: the library's own error detail is dropped here.
    result = -1;
  }
  // Raised after the try block; inside it, catch (...) would swallow this exception too.
  if (result != 0) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_IMAGE, "CUtility");
}

// Takes the image from memory and no destination path; returning normally means the library
// answered 0.
void CheckImageConversion(const uint8_t* data, size_t size, int rotation, int sourceCode, int destinationCode) {
  int result = 0;
  try {
    result = imagent::check(data, size, sourceCode, destinationCode, rotation);
  } catch (...) {
    result = -1;
  }
  if (result != 0) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_IMAGE, "CUtility");
}

// Folds failures as CheckImageConversion does, but asks the library's header check instead.
void CheckImageHeaders(const uint8_t* data, size_t size, int rotation, int sourceCode, int destinationCode) {
  int result = 0;
  try {
    result = imagent::checkHeaders(data, size, sourceCode, destinationCode, rotation);
  } catch (...) {
    result = -1;
  }
  if (result != 0) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_IMAGE, "CUtility");
}
