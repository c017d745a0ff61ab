#pragma once
// The library's own result type, in the lowest layer so that every layer
// answers it. Readers answer a Status; the Pdf_ int codes are made from it
// at the exports (ToPdfResult) and read back where a platform layer answers
// an int (StatusFromPdfResult).

#include <cstdint>

enum class Status : int32_t {
  kOk = 0,
  kNoKey = -1,         // an embedded-file key without bytes or not in the document
  kSyntax = 1000,      // malformed data
  kRead = 1002,        // the input failed or ended; an object that cannot be reached
  kTempFile = 1005,    // a temporary file could not be written
  kFilter = 2000,      // a filter name outside the supported set
  kDictType = 2001,    // a halftone dictionary whose /Type is not Halftone
  kNoMemory = 5000,
  kHandle = 5001,      // a reader called without its document or input
  kPassword = 5002,    // the password given opens neither the user nor the owner key
  kEncryptRevision = 5003,  // a standard security handler revision not read, or data under its crypt filter
  kPage = 6000,        // a page number beyond the count
  kState = 7000,       // a value of the wrong kind where a stream was needed
  kNoData = 7001,      // an embedded file without data
  kNone = 0xFFFF,      // nothing there, or an index out of range
  // Not a failure of the file: the value is not of the kind asked for (no
  // function of a known type, no shading type, a function naming itself).
  // Readers that answer it leave the record unread; the code stays 1.
  kNotApplicable = 1,
  // An encrypted document that the empty user password does not open, met
  // before any password was given.
  kNeedsPassword = 3,
  // Meanings that share their exported code with another; ToPdfResult
  // gives the code, so inside they stay apart.
  kNoHeader = 101000,      // no "%" within the first 1,025 bytes (exported as 1000)
  kVersion = 101001,       // a header of a version outside those read (exported as 1001)
  kOperandCount = 201001,  // a text operator with the wrong operands (exported as 1001)
  kTooManyOperands = 101002,  // more operands than an operator takes (exported as 1002)
  kNoFont = 106000,        // a default appearance naming no usable font (exported as 6000)
  kBadId = 206000,         // a trailer /ID element that is not a string (exported as 6000)
  kNoGlyph = 107000,       // a Type3 font without the glyph asked for (exported as 7000)
  // An object holding more values than a parse keeps: refused whole rather
  // than read without the values past the bound (exported as 1000).
  kTooManyValues = 301000,
};

[[nodiscard]] constexpr bool Ok(Status s) { return s == Status::kOk; }

// The Pdf_ code of a status.
[[nodiscard]] constexpr int ToPdfResult(Status s) {
  switch (s) {
    case Status::kNoHeader:
    case Status::kTooManyValues: return static_cast<int>(Status::kSyntax);
    case Status::kVersion:
    case Status::kOperandCount: return 1001;
    case Status::kTooManyOperands: return static_cast<int>(Status::kRead);
    case Status::kNoFont:
    case Status::kBadId: return static_cast<int>(Status::kPage);
    case Status::kNoGlyph: return static_cast<int>(Status::kState);
    default: return static_cast<int>(s);
  }
}

// The status of a Pdf_ code an older reader answered. A shared code reads as
// its first meaning (6000 a page, 7000 a state, 1002 a read); codes this
// type does not name, and 1001 (whose two meanings the code cannot tell
// apart), read as malformed data.
[[nodiscard]] Status StatusFromPdfResult(int code);

// The Status of an int code that comes from outside the library's own
// readers (a value such as a restriction code, an extension module's
// answer). Unlike StatusFromPdfResult it keeps every code as it was:
// ToPdfResult gives the same int back, also for 1 and for codes this type
// does not name.
[[nodiscard]] inline Status StatusOfCode(int code) {
  const Status named = StatusFromPdfResult(code);
  return ToPdfResult(named) == code ? named : static_cast<Status>(code);
}
