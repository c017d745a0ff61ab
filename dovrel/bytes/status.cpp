/*
 * Turns an integer result code back into a Status with one switch.
 */
#include "bytes/status.h"

Status StatusFromPdfResult(int code) {
  switch (code) {
    case 0: return Status::kOk;
    case -1: return Status::kNoKey;
    case 1002: return Status::kRead;
    case 1005: return Status::kTempFile;
    case 2000: return Status::kFilter;
    case 2001: return Status::kDictType;
    case 5000: return Status::kNoMemory;
    case 5001: return Status::kHandle;
    case 5002: return Status::kPassword;
    case 5003: return Status::kEncryptRevision;
    case 6000: return Status::kPage;
    case 7000: return Status::kState;
    case 7001: return Status::kNoData;
    case 0xFFFF: return Status::kNone;
    // 1 and 3 land here too, so kNotApplicable and kNeedsPassword come back as kSyntax;
    // StatusOfCode sees the mismatch and keeps the code.
    default: return Status::kSyntax;
  }
}
