#pragma once
// An image of a page: where it stands (its edges in page points), how it is
// turned, and the picture file that shows it (the image's own bytes, a PNG
// made from a bitmap, a re-encoded JPEG, or an EMF of a clipped image).

#include <string>
#include <vector>

#include <dovrel/pdf_content.h>

#include "1_model/CGRDXMeta.h"

namespace IXWCpp {
struct CXWDrawing;
}

class CGRDXImage : public CGRDXMeta {
 public:
  // Picture types.
  static constexpr int kEmf = 1;
  static constexpr int kPng = 2;
  static constexpr int kJpeg = 3;
  static constexpr int kBmp = 6;

  // The picture type of an image's bytes: JPEG, PNG (masks included) or a
  // bitmap.
  [[nodiscard]] static int TypeOfState(int state);

  // Fills ids, geometry, type, clip keys and name from the record, then the
  // rotation (the preset rotation less the image's own angle), the position
  // and the edges.
  void LoadFromImgTD(const ImgTD& record);
  [[nodiscard]] bool IsOnPage(int width, int height) const;
  // Writes the record's bytes to the file name. False, with the file left
  // for the caller to delete, when it cannot be written whole.
  [[nodiscard]] bool WriteData(const ImgTD& record) const;
  // Kind, edges, file name and picture type of a writer drawing. False when
  // the name cannot be stored.
  bool FillSheetImage(IXWCpp::CXWDrawing& drawing) const;

  // Geometry as the record gives it.
  float sampleWidth = 0.0f;   // W
  float sampleHeight = 0.0f;  // H
  float skewB = 0.0f;         // g3
  float skewC = 0.0f;         // g4
  float scaleX = 0.0f;
  float scaleY = 0.0f;
  int imageType = kBmp;
  std::string fileName;
  int imageId = 0;
  std::vector<int> clipKeys;
  int resourceId = -1;
  int family = 1;
  std::string name;  // the XObject's name: data only, never a path
  int rotation = 0;  // degrees, 0..359
  float left = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float top = 0.0f;
};

using CGRDXImagePtr = std::shared_ptr<CGRDXImage>;
