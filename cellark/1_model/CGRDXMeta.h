#pragma once
// The types every unit of the converter shares: the exception and its codes,
// the tolerant float and map key, and the base class of all page elements
// with the element kinds.

#include <cellark/CErrException.h>
#include <cellark/GRDXTypes.h>

#include <memory>
#include "1_model/CFuzzyFloat.h"
#include "1_model/CToleranceKey.h"

using TABULON_NAMESPACE::CErrException;
using TABULON_NAMESPACE::GRDXErr;

// Raises CErrException(code) for the named unit ("CGRDXText", "CUtility", ...).
[[noreturn]] void ThrowErr(int code, const char* unit, int line);
#define GRDX_THROW_IN(code, unit) ThrowErr((code), (unit), __LINE__)

// What GetKind answers.
enum GRDXElementKind : int {
  GRDX_KIND_LINE = 0,       // CGRDXLine and its subclasses
  GRDX_KIND_TEXTRUN = 1,    // CGRDXTextRun
  GRDX_KIND_TEXTBLOCK = 2,  // CGRDXTextBlock
  GRDX_KIND_LINEGROUP = 3,  // CGRDXLineGroup
  GRDX_KIND_TEXTLINE = 4,   // CGRDXTextLine
};

// Base of every page element. Classes without an index or kind of their own
// (images, filled rectangles) leave both operations to the base, which
// throws CErrException 5.
class CGRDXMeta {
 public:
  CGRDXMeta() = default;
  CGRDXMeta(float x_, float y_) : x(x_), y(y_) {}
  // Virtual: the lists of filled rectangles hold std::shared_ptr<CGRDXMeta>.
  virtual ~CGRDXMeta();

  virtual int GetIndex();
  virtual int GetKind();

  float x = 0.0f;  // the element's position
  float y = 0.0f;
};
