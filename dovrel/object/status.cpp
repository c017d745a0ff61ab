/*
 * Translates by switch, not by cast, so an int without an enumerator never becomes a Status.
 */
#include "object/status.h"

Status StatusFromPdfResult(int code) {
  switch (code) {
    case 0: return Status::kOk;
    case 1002: return Status::kRead;
    case 2000: return Status::kFilter;
    case 5000: return Status::kNoMemory;
    case 7000: return Status::kState;
    default: return Status::kSyntax;
  }
}
