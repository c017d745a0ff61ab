#pragma once
// The Status of an int code from a reader of another layer that still
// answers one. Unlike StatusFromPdfResult it keeps every code as it was:
// ToPdfResult gives the same int back, also for 1 ("not of the kind asked
// for") and for codes the Status type does not name.

#include "object/status.h"

[[nodiscard]] inline Status StatusOfCode(int code) {
  const Status named = StatusFromPdfResult(code);
  return ToPdfResult(named) == code ? named : static_cast<Status>(code);
}
