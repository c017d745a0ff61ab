/*
 * Copies a picture's file name and page edges into a writer drawing, setting edges close to zero
 * to exactly zero.
 */
#include "5_compose/CGRDXPicture.h"

#include <cmath>

#include "2_gate/CUtility.h"
#include "sheetwright/writer_records.h"

namespace {

double Snapped(CFuzzyFloat v) {
  const double d = v.Value();
  return std::fabs(d) < 0.01 ? 0.0 : d;
}

}  // namespace

bool CGRDXPicture::FillWriterPicture(IXWCpp::CXWDrawing& drawing) const {
  const std::u16string wide = ToWideString(fileName);
  drawing.pictureType = 0;  // EMF
  drawing.left = Snapped(left);
  drawing.top = Snapped(top);
  drawing.right = Snapped(right);
  drawing.bottom = Snapped(bottom);
  // The edges are already written when this fails.
  return IXWCpp::SetFieldText(drawing.fileName, wide.c_str(), wide.size());
}
