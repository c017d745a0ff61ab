#pragma once
// The one place where an exception ends: every Pdf_ export is a
// function-try-block whose handler answers CaughtExportResult(), so nothing
// thrown inside the library reaches the host. Readers below let a failed
// allocation unwind to here instead of translating it call by call.

#include "bytes/status.h"

// The status of the exception being handled; call it only inside a
// handler. std::bad_alloc (and its kin) is kNoMemory, anything else
// kUnexpectedFailure.
[[nodiscard]] Status CaughtExportStatus() noexcept;

// The Pdf_ code of CaughtExportStatus().
[[nodiscard]] int CaughtExportResult() noexcept;

// Any other exception: the code opening a document has answered when its
// input stream threw.
inline constexpr Status kUnexpectedFailure = Status::kRead;
