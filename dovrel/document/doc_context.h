#pragma once
// The document context: one record that every subsystem of the document
// library shares. Its address is the opaque handle of the Pdf_ interface.
// Members are grouped by the subsystem that owns them; each group is added
// by that subsystem and others never touch it directly.

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include <dovrel/pdf_document.h>
#include <dovrel/pdf_embedded_file.h>
#include <dovrel/pdf_info.h>
#include <dovrel/pdf_page.h>

#include "content/content_order.h"
#include "content/graphics_state.h"
#include "content/resource_types.h"
#include "decode/security_handler.h"
#include "document/page_geometry.h"
#include "graphics/colour_types.h"
#include "graphics/image_types.h"
#include "interactive/interactive_types.h"
#include "text/font_types.h"
#include "object/xref_table.h"

class CMemoryStream;

// One entry of the input-stream stack: the stream read at that depth, and the
// memory stream that backs it when it was pushed for an object stream.
struct StreamEntryTD {
  std::istream* stream = nullptr;
  CMemoryStream* memoryStream = nullptr;
};

// Depth -> entry; the file stream lives at depth 0.
using StreamStackTD = std::map<int32_t, StreamEntryTD>;

struct DocContextTD {
  // ---- Security handler ----
  int32_t encryptState = 0;        // ENCRYPT_STATE
  EncryptInfoTD encryptInfo;       // Encrypt dictionary strings, file key, password

  // ---- Object and file layer ----
  std::istream* input = nullptr;   // current input stream; always read through this
  StreamStackTD streamStack;
  int32_t objectNumber = 0;        // object being read (selects the decryption key)
  int32_t objectGeneration = 0;
  int32_t streamLength = 0;        // /Length of the stream being read

  // ---- Cross-reference ----
  // Filled at open from the cross-reference sections and trailers (and by the
  // rebuild); searched to locate every indirect object.
  XrefTableTD xrefTable = XrefTableTD(XREF_INITIAL_GENERATIONS);  // ResetXrefTable restores this
  OffsetIndexTD offsetIndex;       // known byte offsets, to bound objects
  ObjRefTD rootRef{};              // catalog; the first valid /Root met wins
  ObjRefTD infoRef{};              // Info dictionary; number <= 0 when direct or absent
  int32_t infoPosition = 0;        // file position of the /Info value last taken; 0 outside loading
  int32_t headerOffset = 0;        // bytes before "%PDF-"; folded into the entries after loading
  std::string secondFileId;        // second element of the trailer's /ID, as read

  // ---- Cross-reference rebuild ----
  // The second reader (and its whole-file scan) runs at most once per open;
  // later requests answer "nothing to repair" without reading the file again.
  bool xrefRebuildRan = false;
  int32_t xrefRebuildResult = 0;   // what the run answered
  int32_t xrefRebuildMode = -1;    // its verdict (XREF_VERIFY_MODE), -1 when it could not run

  // ---- Document model and page API ----
  FileOpenOptionTD openOptions;    // the caller's options, copied whole at open
  std::string encodingName;        // output encoding of text (from the options)
  std::string languageName;
  std::istream* ownedStream = nullptr;  // opened by Pdf_FileOpenFilename; closed with the document
  bool dataReleased = false;       // ReleaseDocumentData ran (Pdf_FileEnd, or Pdf_FileClose for it)
  std::map<std::string, ObjRefTD> catalogEntries;  // "Pages", "Outlines", "Names", "AcroForm", "Dests"
  std::map<int32_t, ObjRefTD> pageMap;             // page number (1-based) -> page object
  std::map<int32_t, int32_t> pageObjectMap;        // page object number -> first page number
  int32_t firstFreeObjectNumber = 0;  // one above the highest object number of the table
  int32_t currentPage = 0;         // page a lazy walk looks for; the open page
  int32_t pageCount = 0;           // /Count of the Pages root
  std::vector<PagesNodeInfoTD> pagesNodes;           // inheritable geometry of Pages nodes
  std::map<int32_t, PagesNodeInfoTD> pageGeometryCache;  // geometry of pages read by Pdf_GetPaperInfo
  PaperInfoTD paperInfo{};         // the open page's geometry
  InfoDicTD infoDic;               // document information; the header check writes its version
  std::multimap<std::string, ObjRefTD> embeddedFileNames;  // name-tree keys -> file specifications
  std::map<std::string, ObjRefTD> namedDestinations;
  EmbeddedFileListTD embeddedFiles{};
  std::string baseUri;
  bool nameTreesRead = false;      // the catalog's /Names was read (only once per document)
  std::map<int64_t, bool> nameTreeNodes;  // name-tree node objects read ((number << 32) | generation)
  std::map<std::string, ByteBufferTD> documentBuffers;
  std::vector<int32_t> thumbnails;  // never filled
  FontTblTD fontTable;
  uint8_t ocrLoaded = 0;           // the OCR extension was loaded by Pdf_FileBegin

  // ---- Open page ----
  // The page's sequence counter, text-object counter and replay word are the
  // interpreter's (sequenceCounter, textObjectCount, replayMarker below).
  int32_t pageFlags = 0;           // PAGEBEGIN_FLAG of the open page
  std::map<int32_t, std::pair<int32_t, int32_t>> patternReplayIndex;  // pattern id -> first, last
  int32_t replayCursor = 0;        // next sequence number of the pattern cell delivered
  int32_t replayLimit = 0;         // one past the cell's last
  int32_t type3Delivery[4] = {-1, -1, -1, 0};  // glyph index, font index, code, saved cursor
  float visiblePageWidth = 0.0f;   // page size of the text visibility test
  float visiblePageHeight = 0.0f;

  // ---- Resources ----
  ResourceRegistryTD resourceRegistry;          // resource objects read so far
  std::vector<NamedResourceTD> namedResources;  // patterns named by Resources
  XObjectMapTD xobjectMap;                      // XObjects named on pages and in nested content
  std::vector<int32_t> resourceWalk;            // objects whose Resources are being walked, outermost first

  // ---- Text and fonts ----
  std::vector<FontTD*> fonts;      // font index -> font; the standard fonts first
  FontResourceMapTD fontResources; // (resource name, page) -> font index
  // Lookup maps over the constant tables, built at open: exact names.
  std::map<std::string, const CMapNameTD*> cmapNames;
  std::map<std::string, const EncodingLanguageTD*> encodingLanguages;
  std::map<std::string, uint8_t> glyphCodes;
  std::string currentResourceName; // key under which the font being read was named
  std::vector<TxtTD*> textRuns;    // the page's runs, drawing order
  PageTextConverterTD textConverter;

  // ---- Colour, functions, shadings and images ----
  ColorSpaceTD userColorSpaces[USERCS_COUNT];  // the caller's ICC profiles (family 1 until set)
  std::vector<ColorSpaceTD> colorSpaces;
  std::vector<FunctionTD> functions;
  std::vector<ShadingTD> shadings;
  std::vector<ImgTD> images;       // the page's images, drawing order
  std::map<int32_t, int32_t> imageCache;  // image object number -> index in images
  int32_t functionWords[4] = {};   // working words of the function reader

  // ---- Interactive features ----
  AcroFormTD acroForm;
  std::vector<int32_t> pageFields;  // form fields with widgets on the open page
  std::vector<AnnotEntryTD> annotations;  // the open page's
  std::vector<OutlineItemTD> outlines;
  std::vector<PageActionTD> openActions;
  std::map<int32_t, std::vector<PageActionTD>> pageActions;  // page number -> actions

  // ---- Content interpreter ----
  // Page-level state lives from page begin to page end; the stack for the
  // whole document (one default state from open on).
  GraphicsStateStackTD graphicsStack;
  OrderMapTD orderMap;             // sequence number -> item, every item of the page
  OrderMapTD nestedOrderMap;       // copies of the entries made inside form XObjects
  OrderMapTD patternOrderMap;      // used instead of both during pattern replay
  int32_t sequenceCounter = 0;     // next sequence number of the page
  int32_t nestingDepth = 0;        // 0 page, +2 per form level, 1 in a Type3 glyph
  int32_t replayMarker = 0;        // kPatternReplayMarker while a pattern cell replays
  int32_t textObjectCount = 0;     // BT met on the page
  float glyphMetrics[6] = {};      // d0 / d1 operands
  char currentName[256] = {};      // last name operand or unrecognised operator
  std::vector<ObjRefTD> contentStreams;  // the page's /Contents streams
  int32_t contentStreamIndex = 0;  // next of them to load
  ByteBufferTD* pageContent = nullptr;  // the page's content buffer while it is interpreted
  int32_t contentLoads = 0;        // streams loaded into it by the tokenizer so far
  std::vector<GraphicGroupTD> pathList;  // painted and clipping paths, drawing order
  std::vector<MatrixItemTD> matrixItems; // recording mode: cm, q, Q
  int64_t pageSegmentCount = 0;    // segments made on the page (bounded)
  int64_t pageClipRefCount = 0;    // clip indices listed on the page's items (bounded)
};
