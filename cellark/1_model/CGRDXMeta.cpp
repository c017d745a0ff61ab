/*
 * Implements the exception and its raiser ThrowErr, in which the base element operations and the
 * map key's bad-mode path also end, each with the internal-error code.
 */
#include "1_model/CGRDXMeta.h"

#include <utility>

namespace TABULON_NAMESPACE {

CErrException::CErrException(int code, std::string unit, int line) : code_(code), unit_(std::move(unit)), line_(line) {}
CErrException::CErrException(const CErrException& other) = default;
CErrException& CErrException::operator=(const CErrException& other) = default;
CErrException::~CErrException() = default;

}  // namespace TABULON_NAMESPACE

// A null unit becomes an empty string, as a std::string must not be built from a null pointer.
void ThrowErr(int code, const char* unit, int line) { throw CErrException(code, unit != nullptr ? unit : "", line); }

CGRDXMeta::~CGRDXMeta() = default;

int CGRDXMeta::GetIndex() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INTERNAL, "CGRDXMeta"); }

int CGRDXMeta::GetKind() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INTERNAL, "CGRDXMeta"); }

void CToleranceKey::ThrowBadMode() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INTERNAL, "CGRDXMeta"); }
