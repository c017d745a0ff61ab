#include "1_model/CGRDXMeta.h"

#include <cmath>
#include <utility>

namespace TABULON_NAMESPACE {

CErrException::CErrException(int code, std::string unit, int line) : code_(code), unit_(std::move(unit)), line_(line) {}
CErrException::CErrException(const CErrException& other) = default;
CErrException& CErrException::operator=(const CErrException& other) = default;
CErrException::~CErrException() = default;

}  // namespace TABULON_NAMESPACE

void ThrowErr(int code, const char* unit, int line) { throw CErrException(code, unit != nullptr ? unit : "", line); }

CGRDXMeta::~CGRDXMeta() = default;

int CGRDXMeta::GetIndex() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INTERNAL, "CGRDXMeta"); }

int CGRDXMeta::GetKind() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INTERNAL, "CGRDXMeta"); }

namespace {

// e lies within the tolerance below or at 0: the coordinate matches.
bool WithinTolerance(float e) { return CFuzzyFloat(e) < 0.0f || CFuzzyFloat(e) == 0.0f; }

}  // namespace

bool CToleranceKey::operator<(const CToleranceKey& b) const {
  if (mode != kXYZ && mode != kXY) GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INTERNAL, "CGRDXMeta");
  if (CFuzzyFloat(x) < b.x - tx) return true;
  if (!WithinTolerance(std::fabs(x - b.x) - tx)) return false;
  if (mode == kXY) return CFuzzyFloat(y) < b.y - ty;
  if (CFuzzyFloat(y) < b.y - ty) return true;
  if (!WithinTolerance(std::fabs(y - b.y) - ty)) return false;
  return CFuzzyFloat(z) < b.z - tz;
}
