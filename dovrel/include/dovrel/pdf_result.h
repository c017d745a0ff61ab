#pragma once
// Result codes of the document library. Every Pdf_ export answers one of
// these ints; 0 is success. A host compares the answers of the Pdf_ calls
// with them (through <dovrel/pdf_api.h>).

enum PDF_RESULT : int {
  PDF_OK = 0,
  PDF_ERR_NOKEY = -1,       // embedded-file key without bytes or not in the document
  PDF_ERR_SYNTAX = 1000,    // syntax error; no '%' within the first 1,025 bytes
  PDF_ERR_VERSION = 1001,   // header not %PDF-1.0 .. %PDF-1.7; bad text operand count
  PDF_ERR_READ = 1002,      // input stream failed or ended; too many operands
  PDF_ERR_TEMPFILE = 1005,  // temporary file not writable
  PDF_ERR_FILTER = 2000,    // filter name outside the supported set
  PDF_ERR_DICT_TYPE = 2001, // halftone dictionary whose /Type is not Halftone
  PDF_RESTRICTED = 3100,    // plus the restriction mask
  PDF_ERR_NOMEMORY = 5000,
  PDF_ERR_HANDLE = 5001,    // null handle, null or empty argument
  PDF_ERR_PASSWORD = 5002,
  PDF_ERR_ENCRYPT_REVISION = 5003,  // a standard security handler revision above 5 (not read); an embedded file under its crypt filter
  PDF_ERR_PAGE = 6000,      // page beyond count; missing DA font; /ID element not a string
  PDF_ERR_STATE = 7000,     // malformed content or state stack; no such Type3 glyph
  PDF_ERR_NODATA = 7001,    // embedded file without data
  PDF_NONE = 0xFFFF,        // nothing there or out of range
};
