#pragma once
// Result codes, enums, option bits and the records a host passes to the
// converter. A host gets them through <cellark/CGRDXConverter.h>.

#include <cstddef>
#include <cstdint>

#include <cellark/export.h>

namespace TABULON_NAMESPACE {

// Result of every exported method that answers a code, and the code of every
// CErrException. 3 and 7 are not used.
enum GRDXErr : int32_t {
  GRDX_OK = 0,
  GRDX_ERR_INPUT = 1,       // no output path, or a settings file that cannot be read
  GRDX_ERR_LIBRARY = 2,     // the document library failed, or no temporary file could be made
  GRDX_ERR_UNEXPECTED = 4,  // anything thrown that is not a CErrException
  GRDX_ERR_INTERNAL = 5,    // an operation not available in this state or class
  GRDX_ERR_WRITER = 6,      // the spreadsheet writer failed
  GRDX_ERR_IMAGE = 8,       // converting an image file failed
  GRDX_ERR_ROTATION = 9,    // a rotation that is not a multiple of 90 degrees
  GRDX_ERR_ENCRYPTION = 10, // an encryption the document library does not read (revision 6)
  GRDX_ERR_OUTPUT = 11,     // the workbook could not be written at the output path
  GRDX_ERR_SCRATCH = 12,    // a scratch file under $TMPDIR could not be written
};

enum GRDXBOOLTYPE : int32_t {
  GRDX_FALSE = 0,
  GRDX_TRUE = 1,
};

// What the document needs at open.
enum PWDTYPE : int32_t {
  PWD_NONE = 0,      // not encrypted
  PWD_REQUIRED = 1,  // a password must be given (GRDX_SetPDFPassword)
  PWD_OPEN = 2,      // encrypted, readable without a password
};

// Page selection of GRDX_SetConvertPage.
enum OPTMODE : int32_t {
  OPT_ALL_PAGES = 0,
  OPT_PAGE_RANGE = 1,  // first and last page number
  OPT_PAGE_LIST = 2,   // page numbers
};

// Option bits of GRDX_ConvertToExcel, or'ed together; other bits have no
// effect. tabulon's default is GRDX_OPT_CONTINUE_TABLES alone.
inline constexpr int GRDX_OPT_CONTINUE_TABLES = 0x2;  // a table that goes on over the next page continues its sheet
inline constexpr int GRDX_OPT_ALL_PATHS = 0x4;        // keep the thin rectangles and painted areas dropped by default
inline constexpr int GRDX_OPT_PAGE_BREAKS = 0x10;     // page breaks where pages join a sheet; the writer's other row and column layout
inline constexpr int GRDX_OPT_CELL_LAYOUT = 0x20;     // the composer's cell layout
inline constexpr int GRDX_OPT_TEXT_BOXES = 0x100;     // text outside tables as text boxes

// Why a page of the last conversion was not read in full (GRDX_GetCutPages).
// Its sheet holds what was read before the cut.
enum GRDXCUT : int32_t {
  GRDX_CUT_DOCUMENT_WORK = 1,  // the document's work bound, which grows with the file's size, was spent
  GRDX_CUT_PAGE_WORK = 2,      // the page asked for more work than one page may take
  GRDX_CUT_TEXT_RUNS = 3,      // the page showed more text runs than one page may hold
  GRDX_CUT_MEMORY = 4,         // memory ran out while the page was read
  GRDX_CUT_REFUSED = 5,        // the page could not be read: damaged, or a value larger than one value may be
};

struct GRDXPageCut {
  int32_t page = 0;
  GRDXCUT cause = GRDX_CUT_DOCUMENT_WORK;
};

// Progress: pages done, pages selected.
typedef void (*GRDXCALLBACK)(int done, int selected);

}  // namespace TABULON_NAMESPACE

// One font substitution entry (2,052 bytes). Names are UTF-16, at most 256
// units, ended by a 0 unit (a name that fills its field is cut there).
#pragma pack(push, 1)
struct LOGFONT_EX {
  uint8_t flag1;
  uint8_t unused1;
  char16_t name1[256];     // byte 2: the document font name to match
  uint8_t flag2;
  uint8_t unused2;
  char16_t name2[256];     // byte 516: a full face name to match
  char16_t outName[256];   // byte 1028: the spreadsheet font name
  char16_t altName[256];   // byte 1540: an alternative exact name
};
#pragma pack(pop)
static_assert(sizeof(LOGFONT_EX) == 2052, "LOGFONT_EX layout");
static_assert(offsetof(LOGFONT_EX, name1) == 2 && offsetof(LOGFONT_EX, flag2) == 514 &&
                  offsetof(LOGFONT_EX, name2) == 516 && offsetof(LOGFONT_EX, outName) == 1028 &&
                  offsetof(LOGFONT_EX, altName) == 1540,
              "LOGFONT_EX layout");

// Search rectangle of GRDX_GetTableHeaderString, in twips.
struct QORPDF_RANGE {
  int32_t flag;    // 0: the call answers 0 at once
  int32_t top;     // band of rows whose texts are collected: from top ...
  int32_t bottom;  // ... to bottom
  int32_t left;    // not used
  int32_t right;   // not used
};
static_assert(sizeof(QORPDF_RANGE) == 20, "QORPDF_RANGE layout");
