// Image-file conversion through Imagent (unit CUtility).
#include "2_gate/ConvertImageFile.h"

#include "1_model/CGRDXMeta.h"
#include "imagent/imagent.h"

namespace {

// Runs one Imagent call; anything but success (a code or a throw) is the
// converter's image error.
template <typename Call>
void RunImagent(Call call) {
  int result = 0;
  try {
    result = call();
  } catch (...) {
    result = -1;
  }
  if (result != 0) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_IMAGE, "CUtility");
}

}  // namespace

void ConvertImageFile(const std::string& source, const std::string& destination, int rotation, int sourceCode,
                      int destinationCode) {
  RunImagent([&] {
    return imagent::convert(source.c_str(), sourceCode, destination.c_str(), destinationCode, rotation, 0);
  });
}

void CheckImageConversion(const uint8_t* data, size_t size, int rotation, int sourceCode, int destinationCode) {
  RunImagent([&] { return imagent::check(data, size, sourceCode, destinationCode, rotation); });
}

void CheckImageHeaders(const uint8_t* data, size_t size, int rotation, int sourceCode, int destinationCode) {
  RunImagent([&] { return imagent::checkHeaders(data, size, sourceCode, destinationCode, rotation); });
}
