#pragma once
// The document context: one record that every subsystem of the document
// library shares. Its address is the opaque handle of the Pdf_ interface.
// It is built on the object layer's part (reading, file, security: see
// object/file_context.h); the rest is grouped by lifetime and owner:
//   doc          the document model, from open to file end
//   text, colour, interactive   the subsystems' document-wide tables
//   interp       the interpreter's state that outlives a page
//   page         everything of the open page, reset as one at page end

#include <cstdint>
#include <deque>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dovrel/pdf_document.h>
#include <dovrel/pdf_embedded_file.h>
#include <dovrel/pdf_info.h>
#include <dovrel/pdf_page.h>

#include "bytes/byte_buffer.h"
#include "state/content_budget.h"
#include "state/content_order.h"
#include "content/ext_gstate.h"
#include "content/form_xobject.h"
#include "state/graphics_state.h"
#include "content/halftone.h"
#include "content/resource_types.h"
#include "content/soft_mask.h"
#include "content/text_object.h"
#include "content/tiling_pattern.h"
#include "document/optional_content.h"
#include "document/page_geometry.h"
#include "document/page_item_list.h"
#include "text/page_run_list.h"
#include "document/page_tree.h"
#include "graphics/colour_tables.h"
#include "graphics/colour_types.h"
#include "graphics/image_chain_cache.h"
#include "graphics/image_types.h"
#include "bytes/status.h"
#include "interactive/interactive_types.h"
#include "interactive/page_annotations.h"
#include "interactive/page_fields.h"
#include "object/file_context.h"
#include "object/pdf_value.h"
#include "bytes/status.h"
#include "text/font_list.h"
#include "text/font_types.h"
#include "text/run_buffer_pool.h"
#include "text/text_run_store.h"
#include "text/text_tables.h"
#include "text/text_scratch.h"

// Document model and page API.
struct DocumentModelTD {
  FileOpenOptionTD openOptions;    // the caller's options, copied whole at open
  std::string encodingName;        // output encoding of text (from the options)
  std::string languageName;
  std::istream* ownedStream = nullptr;  // opened by Pdf_FileOpenFilename; closed with the document
  std::unique_ptr<std::istream> sourceStream;  // the caller's stream as the readers read it (buffered)
  bool dataReleased = false;       // ReleaseDocumentData ran (Pdf_FileEnd, or Pdf_FileClose for it)
  std::map<std::string, ObjRefTD> catalogEntries;  // "Pages", "Outlines", "Names", "AcroForm", "Dests"
  std::map<int32_t, ObjRefTD> pageMap;             // page number (1-based) -> page object
  std::map<int32_t, int32_t> pageObjectMap;        // page object number -> first page number
  PageWalkResumeTD pageWalkResume;                 // where the next lazy walk starts
  int32_t firstFreeObjectNumber = 0;  // one above the highest object number of the table
  int32_t currentPage = 0;         // page a lazy walk looks for; the open page
  int32_t pageCount = 0;           // /Count of the Pages root
  std::vector<PagesNodeInfoTD> pagesNodes;           // inheritable geometry of Pages nodes
  std::map<int32_t, PagesNodeInfoTD> pageGeometryCache;  // geometry of pages read by Pdf_GetPaperInfo
  PaperInfoTD paperInfo{};         // geometry of the page begun last
  std::multimap<std::string, ObjRefTD> embeddedFileNames;  // name-tree keys -> file specifications
  std::map<std::string, ObjRefTD> namedDestinations;
  std::map<std::string, PdfValue> namedDestinationArrays;  // destinations the name tree holds in place
  EmbeddedFileListTD embeddedFiles{};
  std::string baseUri;
  bool nameTreesRead = false;      // the catalog's /Names was read (only once per document)
  std::map<std::string, OwnedByteBuffer> documentBuffers;
  FontTblTD fontTable;
  uint8_t ocrLoaded = 0;           // the OCR extension was loaded by Pdf_FileBegin
  OptionalContentTD optionalContent;  // the default configuration, read on first use
  ContentBudgetTD contentBudget;   // the open page's content work, Type3 glyph procedures included
};

// Resources read so far: from open to file end.
struct ResourcesTD {
  ResourceRegistryTD registry;                  // resource objects read so far
  std::vector<NamedResourceTD> namedResources;  // patterns named by Resources
  XObjectMapTD xobjectMap;                      // XObjects named on pages and in nested content
  std::vector<int32_t> walk;                    // objects whose Resources are being walked, outermost first
  std::vector<NamedExtGStateTD> extGStates;     // every ExtGState resource read, with its scope
  SoftMaskListTD softMasks;                     // soft masks named by ExtGStates
  HalftoneListTD halftones;                     // halftones named by ExtGStates
  ImageChainCacheTD imageChains;                // decoded data of images, for those drawn again
  TilingPatternListTD tilingPatterns;           // every pattern object read
};

// The content interpreter's state that outlives one page: the graphics-state
// stack (one default state from open on) and the nesting of the stream being
// interpreted.
struct InterpreterTD {
  GraphicsStateStackTD graphicsStack;
  int32_t nestingDepth = 0;        // 0 page, +2 per form level, 1 in a Type3 glyph
  int32_t type3Depth = 0;          // Type3 sub-contexts this context lies within (0 for the document)
  int32_t replayMarker = 0;        // kPatternReplayMarker while a pattern cell replays
  float glyphMetrics[6] = {};      // d0 / d1 operands
  ByteBufferTD* pageContent = nullptr;  // the page's content buffer while it is interpreted (PageContentScope)
  std::vector<int32_t> formPath;   // form objects being run, outermost first
  FormExclusionTD formExclusion;   // the caller's form exclusion and the last PieceInfo read
};

// The open page: filled from page begin, emptied as one at page end. The
// lists own what they hold (the runs' buffers go back to the pool the run
// list was given).
struct PageTD {
  explicit PageTD(RunBufferPoolTD& runBuffers) : textRuns(runBuffers) {}
  // A fresh record for the next page: everything held is freed, the
  // annotations first; the run store and the run and path lists keep their
  // memory, which the next page's items reuse.
  void Reset();

  int32_t pageFlags = 0;           // PAGEBEGIN_FLAG of the open page
  bool outsideTree = false;        // the page tree does not hold the open page: the document ends before it
  std::map<int32_t, std::pair<int32_t, int32_t>> patternReplayIndex;  // pattern id -> first, last
  int32_t replayCursor = 0;        // next sequence number of the pattern cell delivered
  int32_t replayLimit = 0;         // one past the cell's last
  int32_t type3Delivery[4] = {-1, -1, -1, 0};  // glyph index, font index, code, saved cursor
  float visiblePageWidth = 0.0f;   // page size of the text visibility test
  float visiblePageHeight = 0.0f;
  TextRunStoreTD runStore;         // owns the runs textRuns lists
  PageRunListTD textRuns;          // drawing order
  PageImageListTD images;          // drawing order
  std::map<int32_t, int32_t> imageCache;  // image object number -> index in images
  std::vector<int32_t> pageFields;  // form fields with widgets on the page
  PageAnnotationRefsTD annotationRefs;  // of the annotations, once the page's fields are collected
  PageAnnotationsTD annotations;
  OrderMapTD orderMap;             // sequence number -> item, every item of the page
  OrderMapTD nestedOrderMap;       // copies of the entries made inside form XObjects
  OrderMapTD patternOrderMap;      // used instead of both during pattern replay
  int32_t sequenceCounter = 0;     // next sequence number of the page
  int32_t textObjectCount = 0;     // BT met on the page
  TextObjectStateTD textObject;    // run chaining and cut operands between text operators
  std::vector<ObjRefTD> contentStreams;  // the page's /Contents streams
  int32_t contentStreamIndex = 0;  // next of them to load
  int32_t contentLoads = 0;        // streams loaded by the tokenizer so far
  PagePathListTD pathList;         // painted and clipping paths, drawing order
  std::vector<MatrixItemTD> matrixItems; // recording mode: cm, q, Q
  int64_t pageSegmentCount = 0;    // segments made on the page (bounded)
  int64_t pageClipRefCount = 0;    // clip indices listed on the page's items (bounded)
};

// A document's context owns every group. A Type3 glyph sub-context owns
// only its interpreter and page groups: it reads through the document's
// file state and tables, so nothing of the document is copied into it or
// released with it.
struct DocContextTD : FileContextTD {
  DocContextTD();  // installs the document's services in the object layer's part
  explicit DocContextTD(DocContextTD& document);  // a sub-context of document (which outlives it)
  DocContextTD(const DocContextTD&) = delete;
  DocContextTD& operator=(const DocContextTD&) = delete;
  ~DocContextTD() = default;

  // True for a sub-context: the document-wide groups are another context's.
  [[nodiscard]] bool SharesDocument() const { return owned_ == nullptr; }

 private:
  struct OwnedTD {
    DocumentModelTD doc;
    TextTablesTD text;
    ResourcesTD resources;
    ColorTablesTD colour;
    InteractiveTablesTD interactive;
  };
  std::unique_ptr<OwnedTD> owned_;

 public:
  DocumentModelTD& doc;
  TextTablesTD& text;
  ResourcesTD& resources;
  ColorTablesTD& colour;
  InteractiveTablesTD& interactive;
  InterpreterTD interp;
  PageTD page{text.runBuffers};
};

// The document's budget as its harnesses see it: bounds for the following
// pages (lower ones let tests spend them quickly), and whether the open
// page spent it.
void SetContentBudgetBounds(DocContextTD* ctx, const ContentBudgetBoundsTD& bounds);
bool ContentBudgetSpent(const DocContextTD* ctx);
// The same for the whole document: bounds in place of those its size gave,
// and its work so far.
void SetDocumentContentBudgetBounds(DocContextTD* ctx, const ContentBudgetBoundsTD& bounds);
ContentBudgetBoundsTD DocumentContentWork(const DocContextTD* ctx);
ContentBudgetBoundsTD DocumentContentBounds(const DocContextTD* ctx);

// The object layer calls its value readers back with its own part of the
// context; a document reader given to it is wrapped so that it receives
// the whole document again (every such call starts from a DocContextTD).

template <Status (*Reader)(DocContextTD*)>
Status DocumentReader(FileContextTD* file) {
  return Reader(static_cast<DocContextTD*>(file));
}
template <Status (*Reader)(DocContextTD*, void*)>
Status DocumentReader(FileContextTD* file, void* arg) {
  return Reader(static_cast<DocContextTD*>(file), arg);
}
