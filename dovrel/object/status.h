#pragma once
// The library's own result type. Readers answer a Status; the Pdf_ int codes
// are made from it at the exports (ToPdfResult) and read back where an older
// reader still answers an int (StatusFromPdfResult).

#include <cstdint>

enum class Status : int32_t {
  kOk = 0,
  kSyntax = 1000,      // malformed data
  kRead = 1002,        // the input failed or ended; an object that cannot be reached
  kFilter = 2000,      // a filter name outside the supported set
  kNoMemory = 5000,
  kState = 7000,       // a value of the wrong kind where a stream was needed
};

[[nodiscard]] constexpr bool Ok(Status s) { return s == Status::kOk; }

// The Pdf_ code of a status.
[[nodiscard]] constexpr int ToPdfResult(Status s) { return static_cast<int>(s); }

// The status of a Pdf_ code an older reader answered; codes this type does
// not name read as malformed data.
[[nodiscard]] Status StatusFromPdfResult(int code);
