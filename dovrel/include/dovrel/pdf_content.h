#pragma once
// A page as it leaves the document library: Pdf_PageBegin reads the page,
// Pdf_GetContent hands its items out one per call into the caller's
// ContentItemTD, Pdf_PageEnd frees them. The same delivery serves the cell of
// a tiling pattern (Pdf_PatternBegin / Pdf_PatternEnd) and the glyph
// procedure of a Type3 font (Pdf_Type3GlyphBegin / Pdf_Type3GlyphEnd).
//
// Order of use, per page:
//   Pdf_PageBegin(doc, &page, 0);
//   int cursor = 0;
//   do Pdf_GetContent(doc, &item, &cursor);
//   while (item.kind != CONTENT_PAGE_END && item.kind != CONTENT_LAST_PAGE_END);
//   Pdf_PageEnd(doc);
//
// One delivery walk per Pdf_PageBegin: the walk maps the points of the
// page's paths into the page frame in place (items share the page's segment
// arrays), so walking the same page a second time maps them again. Begin the
// page anew to walk it again.
//
// Records travel by copy; pointers inside an item point into the page's
// lists (valid until Pdf_PageEnd) except the image bytes of the normal walk,
// which the item owns and the next Pdf_GetContent call frees.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include <dovrel/export.h>
#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_graphics.h>
#include <dovrel/pdf_page.h>

#ifdef DOVREL_BUILD
#include "bytes/byte_buffer.h"
// Inside the library the hosts' declaration below takes another name, so
// that its layout can be checked against the library's own record.
#define DOVREL_HOST_BYTE_BUFFER HostByteBufferTD
#else
#define DOVREL_HOST_BYTE_BUFFER ByteBufferTD
#endif

// The library's growable byte buffer, as items carry it (the library's own
// header declares the same record).
struct DOVREL_HOST_BYTE_BUFFER {
  int32_t length = 0;    // valid bytes
  int32_t capacity = 0;  // bytes allocated in data
  int32_t position = 0;  // where the next append writes and the next byte is read
  uint8_t* data = nullptr;
};
#undef DOVREL_HOST_BYTE_BUFFER

#ifdef DOVREL_BUILD
// A host reads the library's buffers through its own declaration.
#define DOVREL_SAME_MEMBER(m)                                                      \
  (offsetof(HostByteBufferTD, m) == offsetof(ByteBufferTD, m) &&                   \
   std::is_same_v<decltype(HostByteBufferTD::m), decltype(ByteBufferTD::m)>)
static_assert(sizeof(HostByteBufferTD) == sizeof(ByteBufferTD) && alignof(HostByteBufferTD) == alignof(ByteBufferTD) &&
                  DOVREL_SAME_MEMBER(length) && DOVREL_SAME_MEMBER(capacity) && DOVREL_SAME_MEMBER(position) &&
                  DOVREL_SAME_MEMBER(data),
              "the hosts' ByteBufferTD differs from the library's");
#undef DOVREL_SAME_MEMBER
#endif

struct DocContextTD;
// Records of the interactive layer; items point at them.
struct AnnotEntryTD;
struct FormFieldTD;

// Flags of Pdf_PageBegin, kept for the open page.
enum PAGEBEGIN_FLAG : int32_t {
  PAGEOPT_SORT_TEXT = 0x2,         // reading order, then duplicate merge
  PAGEOPT_MERGE_TEXT = 0x8,        // merge overprinted duplicate runs
  PAGEOPT_ANNOTATIONS = 0x10,      // read /Annots; deliver annotation items
  PAGEOPT_WIDGETS = 0x20,          // read /Annots and the page's form fields; deliver widget items
  PAGEOPT_LINKS_ONLY = 0x40,       // as 0x10, keeping Link annotations only
  PAGEOPT_NO_COLORSPACES = 0x100,  // no ColorSpace resources, no images
  PAGEOPT_NO_PATHS = 0x200,        // no path items
  PAGEOPT_NO_IMAGE_PIXELS = 0x400,  // images kept and placed as usual, their pixels
                                    // need not be real (checked without a full decode)
};

// What an item holds (ContentItemTD::kind).
enum CONTENT_KIND : int32_t {
  CONTENT_NONE = 0,              // nothing here: the remaining runs or images were all filtered out
  CONTENT_TEXT = 1,
  CONTENT_IMAGE = 2,             // stacked strips joined into one
  CONTENT_ANNOTATION = 4,
  CONTENT_WIDGET = 5,            // a form field with this page's widgets first
  CONTENT_PATH = 6,
  CONTENT_CLIP = 8,              // a clipping path (W or W*)
  CONTENT_GLYPH_END = 9,         // the Type3 glyph procedure is exhausted
  CONTENT_CM = 21,               // recording walk: cm
  CONTENT_RESTORE = 22,          // recording walk: Q
  CONTENT_SAVE = 23,             // recording walk: q
  CONTENT_FORM_BEGIN = 31,       // recording walk
  CONTENT_FORM_END = 32,         // recording walk
  CONTENT_PATTERN_END = 33,      // the pattern cell is exhausted
  CONTENT_PAGE_END = 254,
  CONTENT_LAST_PAGE_END = 255,
};

// The normal walk adds this to the page part's rotation word when the last
// path goes out and when the text section ends; it never takes it off.
constexpr int32_t kContentGroupMark = 1800;

// What the bytes of an image hold (ImgTD::dataForm).
enum IMAGE_STATE : int32_t {
  IMAGE_BITMAP = 1,    // a BMP file
  IMAGE_JPEG = 2,      // JPEG data (encoded: strip joining decodes it)
  IMAGE_PNG = 3,       // a PNG file with transparency
  IMAGE_MASK_PNG = 4,  // a PNG file of a stencil mask
};

// Everything a text run carries besides its bytes.
struct TextItemTD {
  char16_t displayFontName[64] = {};  // NUL-terminated
  char16_t baseFontName[64] = {};
  int32_t clipPathIndex = -1;         // clipping path that applies (index in the page's path list), -1 none
  ColorValueTD decorationColor{};     // of an underline or strike-out annotation
  float lineWidth = 0.0f;
  uint8_t decoration = 0;             // 1 underline, 2 strike-out
  uint8_t style = 0;                  // 0x1 bold, 0x2 italic
  uint8_t reserved0[2] = {};
  MatrixTD firstMatrix{};             // delivered items: the text matrix
  ColorValueTD strokeColor{};
  ColorValueTD fillColor{};
  float leading = 0.0f;               // as the graphics state holds it (minus TL)
  uint8_t renderingMode = 0;          // Tr modulo 256
  uint8_t reserved1[3] = {};
  float rise = 0.0f;                  // Ts
  int32_t knockout = 0;
  float strokeAlpha = 1.0f;           // CA
  float fillAlpha = 1.0f;             // ca
  float horizontalScaling = 100.0f;   // Tz, percent
  int32_t lineCap = 0;
  int32_t lineJoin = 0;
  float miterLimit = 0.0f;
  char converterName[32] = {};        // of the font's encoding or CMap
  char languageName[32] = {};
  float fontSize = 0.0f;
  int32_t fontIndex = -1;             // in the document's font list, -1 none
  float charSpacing = 0.0f;           // Tc
  float wordSpacing = 0.0f;           // Tw
  float originX = 0.0f, originY = 0.0f;
  float advance = 0.0f;
  MatrixTD textMatrix{};
  uint8_t vertical = 0;               // vertical writing
  uint8_t reserved2[3] = {};
  int32_t textObject = 0;             // which text object of the page, from 1
};

// One text run.
struct TxtTD {
  int32_t sequence = 0;
  int32_t words[3] = {};              // glyph count, count of spaces (code 32), run flags (0x100: repositioned)
  TextItemTD item;
  ByteBufferTD text{};                // the run's bytes; UTF-16 once the page is begun; NUL after the length
  ByteBufferTD other{};               // the bytes as shown, kept when the run is decoded
  int32_t trailingWord = 0;           // content-text flag: 1 for runs of a text object
  int32_t glyphEndCount = 0;          // values at trailingBlock
  float* trailingBlock = nullptr;     // glyph end positions along the run (owned, malloc); null without bytes
};

// One image as placed on the page.
struct ImgTD {
  int32_t id = 0;                     // sequence number of the image
  int32_t clipKeyCount = 0;
  int32_t* clipKeys = nullptr;        // clipping paths that apply (indices in the page's path list); owned (malloc)
  int32_t objectNumber = 0;           // of the image XObject
  int32_t colorSpaceId = 0;
  int32_t family = 0;                 // COLORSPACEFAMILY as delivered
  int32_t maskFlag = 0;               // ImageMask true or a Mask array
  int32_t maskObject = 0;             // object number of the Mask or SMask image
  float x = 0.0f, y = 0.0f;           // e and f of the placement
  float sampleWidth = 0.0f, sampleHeight = 0.0f;  // /Width and /Height
  float words[2] = {};                // b and c of the placement
  float scaleX = 0.0f, scaleY = 0.0f; // drawn size per sample
  int32_t dataForm = 0;               // IMAGE_STATE
  ByteBufferTD data{};                // owned
  char name[64] = {};                 // XObject resource name
  MatrixTD matrix{};                  // placement: the CTM at Do
  int32_t halftoneId = 0;
  int32_t blendModeCount = 0;
  int32_t* blendModes = nullptr;      // the ExtGState's (not owned)
  int32_t softMaskId = 0;
  float strokeAlpha = 1.0f;           // CA
  float fillAlpha = 1.0f;             // ca
  int32_t alphaIsShape = 0;
  ColorValueTD fillColor{};
};

// One item as Pdf_GetContent fills it; only the part named by kind is meaningful.
struct ContentItemTD {
  int32_t kind = 0;                   // CONTENT_KIND
  int32_t id = 0;                     // recording walk: sequence number; normal walk: id of a plain image
  PaperInfoTD page{};                 // written when the cursor is 0; rotation word carries the group marks
  ClippingPathTD clip{};              // clip that applies to the item (kind 1 W, 2 W*)
  ImgTD image{};
  TxtTD text{};
  AnnotEntryTD* annotation = nullptr; // the page's entry
  FormFieldTD* widget = nullptr;      // the document's field
  GraphicGroupTD path{};              // kind 6; for kind 8 the clip-count word holds the clip's key
  ClippingPathTD recordedClip{};      // kind 8 in the recording walk
  MatrixTD matrix{};                  // kind 21
};

// page: 1-based page number (read only). 0; 5001 null handle; 6000 below 1
// or above the page count; 0 with an empty page for a page the page tree
// does not hold; or the failing step's code (what was read stays until
// Pdf_PageEnd). A page begun while another is open frees that one first
// (and closes a pattern cell or glyph left open). A page answering 0 may
// still have been cut short by a bound: Pdf_GetPageCut tells.
DOVREL_API int Pdf_PageBegin(DocContextTD* handle, int* page, int flags);

// Why the open page holds less than its content asks for (Pdf_GetPageCut).
enum PAGE_CUT_CAUSE : int32_t {
  PAGE_CUT_NONE = 0,           // read in full (or not begun)
  PAGE_CUT_DOCUMENT_WORK = 1,  // the document's work bound, which grows with the file's size, is spent;
                               // or, past the memory its fonts may hold, a font the page names was
                               // read as Helvetica (for a page begun with its fields: a font of the
                               // form's DR its fields' texts are read through)
  PAGE_CUT_PAGE_WORK = 2,      // the page's own work bound (operators, forms, content bytes, items)
  PAGE_CUT_TEXT_RUNS = 3,      // the page's bound on text runs
  PAGE_CUT_MEMORY = 4,         // memory ran out (Pdf_PageBegin answered 5000)
};

// *cause: whether and why the page begun last was cut, as PAGE_CUT_CAUSE;
// asked after its items were taken (a pattern cell or glyph read on demand
// counts into the page) and before Pdf_PageEnd. What was read before the
// cut is delivered as usual. 0 or 5001.
DOVREL_API int Pdf_GetPageCut(DocContextTD* handle, int* cause);
// Fills *item with the item at *cursor (0 for the first of a page) and
// advances the cursor. 0; 5001; 5000 when an image's bytes cannot be copied.
DOVREL_API int Pdf_GetContent(DocContextTD* handle, ContentItemTD* item, int* cursor);
// Frees the page's items. 0 or 5001.
DOVREL_API int Pdf_PageEnd(DocContextTD* handle);

// Interprets the cell of the tiling pattern with that id once per page and
// switches the (recording-mode) delivery to its items, which end with
// CONTENT_PATTERN_END. 0; 5001; 1002 no such pattern; or the interpreter's code.
DOVREL_API int Pdf_PatternBegin(DocContextTD* handle, int patternId);
DOVREL_API int Pdf_PatternEnd(DocContextTD* handle);

// Switches delivery to the glyph procedure of code in the Type3 font at
// fontIndex; *cursor is saved and set to the glyph's first item, and given
// back when the items end with CONTENT_GLYPH_END. width: the glyph's width;
// lowerLeft, upperRight: two values each. 0; 5001; 7000 no glyph for the
// code (or no such Type3 font); or the code of reading its glyph procedures.
DOVREL_API int Pdf_Type3GlyphBegin(DocContextTD* handle, int fontIndex, int code, int unused, int* cursor,
                                   int* width, int* lowerLeft, int* upperRight);
DOVREL_API int Pdf_Type3GlyphEnd(DocContextTD* handle);

// Form XObjects whose PieceInfo names this application, with this key and
// value in its Private data, are skipped while application and key are not
// empty. Zero-terminated UTF-16; each string is cut to 255 units; null reads
// as empty. 0 or 5001.
DOVREL_API int Pdf_SetFormXObjectExclusion(DocContextTD* handle, const char16_t* application,
                                           const char16_t* privateKey, const char16_t* privateValue);
