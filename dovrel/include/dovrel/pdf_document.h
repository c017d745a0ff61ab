#pragma once
// Records and codes of the document life cycle: the open options given to
// Pdf_FileOpen, the encryption state it reports and the restriction mask that
// it adds to 3100 for a document with restricted permissions.

#include <cstdint>

// Bits of FileOpenOptionTD::optionBits.
enum FILEOPEN_OPTION : uint32_t {
  OPENOPT_NAVIGATION = 0x1,       // Pdf_FileBegin also walks the page tree, outlines, form, name trees
  OPENOPT_OCR = 0x40000,          // Pdf_FileBegin loads the OCR extension
  // Embedded font programs (FontFile, FontFile2, FontFile3 data) are not read:
  // fonts keep all else, and Pdf_MakeFontTblData hands out no program bytes.
  OPENOPT_NO_FONT_PROGRAMS = 0x100000,
  OPENOPT_RECORDING = 0xF0000000, // any of these bits: recording mode
};

// Given to Pdf_FileOpen and copied whole into the document.
struct FileOpenOptionTD {
  uint32_t optionBits = 0;        // FILEOPEN_OPTION
  char encodingName[256] = {};    // output encoding of all text, e.g. "UTF-16"
  char languageName[256] = {};    // e.g. "Japanese"
  int32_t converterWord1 = 0;     // handed unchanged to the character-set converter
  int32_t converterWord2 = 0;
  int32_t converterWord3 = 0;     // bit 0x40 is passed to the converter as a separate switch
  int32_t converterWord4 = 0;
  int16_t converterShort = 0;
};

// Written by Pdf_FileOpen for an encrypted document; the library keeps the
// same value in the document.
enum ENCRYPT_STATE : int32_t {
  ENCRYPT_NONE = 0,            // no /Encrypt in the trailer
  ENCRYPT_NEEDS_PASSWORD = 1,  // the empty password was refused: Pdf_FileBegin needs one
  ENCRYPT_OPEN = 2,            // readable with the password held (or nothing is encrypted)
};

// Answer of Pdf_SetSourcePassword: what the password is to the document.
enum PASSWORD_CLASS : int32_t {
  PWCLASS_NOT_APPLICABLE = 1,        // not encrypted, or malformed Encrypt strings
  PWCLASS_OWNER_EMPTY_USER = 2,      // owner password; the user password is empty
  PWCLASS_OWNER = 3,                 // owner password only
  PWCLASS_USER = 4,                  // user password only
  PWCLASS_NEITHER = 5,
  PWCLASS_NOT_OWNER_EMPTY_USER = 6,  // not the owner password; user password empty
  PWCLASS_BOTH = 7,                  // both owner and user password
};

// Added to 3100 by Pdf_FileOpen: a bit is set when the permission bit of the
// same value is clear in the document's P. 3100 alone: only the high
// permission bits (0x100..0x800) are missing.
enum RESTRICT_MASK : int32_t {
  RESTRICT_PRINT = 0x4,
  RESTRICT_MODIFY = 0x8,
  RESTRICT_COPY = 0x10,
  RESTRICT_ANNOTATE = 0x20,
};

// Pdf_FileOpen results from PDF_RESTRICTED to this one are successes.
constexpr int PDF_RESTRICTED_LAST = 3199;
