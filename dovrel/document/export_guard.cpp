/*
 * Rethrows the exception being handled so that its type picks the status and result code.
 */
#include "document/export_guard.h"

#include <new>

Status CaughtExportStatus() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  } catch (...) {
    return kUnexpectedFailure;
  }
}

int CaughtExportResult() noexcept { return ToPdfResult(CaughtExportStatus()); }
