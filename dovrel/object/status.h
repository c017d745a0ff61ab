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
  kHandle = 5001,      // a reader called without its document or input
  kState = 7000,       // a value of the wrong kind where a stream was needed
  // Not a failure of the file: the value is not of the kind asked for (no
  // function of a known type, no shading type, a function naming itself).
  // Readers that answer it leave the record unread; the code stays 1.
  kNotApplicable = 1,
  // Meanings that share their exported code with another; ToPdfResult
  // gives the code, so inside they stay apart.
  kNoHeader = 101000,      // no "%" within the first 1,025 bytes (exported as 1000)
  kVersion = 101001,       // a header of a version outside those read (exported as 1001)
  kOperandCount = 201001,  // a text operator with the wrong operands (exported as 1001)
};

[[nodiscard]] constexpr bool Ok(Status s) { return s == Status::kOk; }

// The Pdf_ code of a status.
[[nodiscard]] constexpr int ToPdfResult(Status s) {
  switch (s) {
    case Status::kNoHeader: return static_cast<int>(Status::kSyntax);
    case Status::kVersion:
    case Status::kOperandCount: return 1001;
    default: return static_cast<int>(s);
  }
}

// The status of a Pdf_ code an older reader answered; codes this type does
// not name, and 1001 (whose two meanings the code cannot tell apart), read
// as malformed data.
[[nodiscard]] Status StatusFromPdfResult(int code);
