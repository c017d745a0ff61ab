#pragma once
// An EMF picture the composer drew for a cluster of drawings or a user
// table region: its temporary file and where it stands on the page.

#include <string>

#include "1_model/CGRDXMeta.h"

namespace IXWCpp {
struct CXWDrawing;
}

class CGRDXPicture {
 public:
  // Writes the file name and the four edges (left, top, right, bottom) of
  // a writer drawing; nothing else of it. False when the name cannot be
  // stored.
  bool FillWriterPicture(IXWCpp::CXWDrawing& drawing) const;

  std::string fileName;
  CFuzzyFloat left;
  CFuzzyFloat right;
  CFuzzyFloat top;
  CFuzzyFloat bottom;
};

using CGRDXPicturePtr = std::shared_ptr<CGRDXPicture>;
