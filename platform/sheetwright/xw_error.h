// Results of the spreadsheet writer's calls.
#pragma once

namespace IXWCpp {

enum XWErr : int {
  XW_OK = 0,
  XW_BAD_ARGUMENT = 1,  // a null, malformed or out-of-range record or path
  XW_IO = 2,            // a file or folder could not be read, written or replaced
  XW_WRITER = 3,        // the workbook library or the package step failed
  XW_NO_MEMORY = 4,
  XW_NO_DOCUMENT = 5,   // called before createNewDocument
  XW_SCRATCH = 6,       // a scratch file under $TMPDIR could not be made, written or read
};

}  // namespace IXWCpp
