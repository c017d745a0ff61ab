#pragma once
// What content reads and writes of a document: the file (the object
// layer's part it is built on), what content needs of the document model,
// the text, colour and resource tables, the interpreter's state and the
// open page's items. The document context (document/doc_context.h) is
// built on it, so content units take this part only and never see the
// page tree, the names, the interactive tables or the page's annotations.

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dovrel/pdf_basic_types.h>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"
#include "content/ext_gstate.h"
#include "content/form_xobject.h"
#include "content/halftone.h"
#include "content/marked_content.h"
#include "content/optional_content.h"
#include "content/page_item_list.h"
#include "content/resource_types.h"
#include "content/soft_mask.h"
#include "content/text_object.h"
#include "content/tiling_pattern.h"
#include "graphics/colour_tables.h"
#include "graphics/colour_types.h"
#include "graphics/image_chain_cache.h"
#include "graphics/image_types.h"
#include "object/file_context.h"
#include "object/object_resolver.h"
#include "state/content_budget.h"
#include "state/content_order.h"
#include "state/graphics_state.h"
#include "text/font_list.h"
#include "text/font_types.h"
#include "text/page_run_list.h"
#include "text/text_output.h"
#include "text/text_run_store.h"
#include "text/text_tables.h"

// What content reads of the document model: the output options, the page
// the names in force belong to, the page tree's numbers, the numbers that
// objects written in place take, the work budget and optional content.
struct ContentModelTD : TextOutputTD {
  std::map<int32_t, ObjRefTD> pageMap;             // page number (1-based) -> page object
  int32_t firstFreeObjectNumber = 0;  // one above the highest object number of the table
  int32_t currentPage = 0;         // page a lazy walk looks for; the open page
  int32_t pageCount = 0;           // /Count of the Pages root
  OptionalContentTD optionalContent;  // the default configuration, read on first use
  ContentBudgetTD contentBudget;   // the open page's content work, Type3 glyph procedures included
};

// A form's XObjects as its Resources named them, kept for the page once it
// was drawn: a form drawn many times walks its Resources once.
struct FormXObjectsTD {
  XObjectMapTD map;
  bool ready = false;  // map holds them (not while the form runs, nor after a failed walk)
};

// Resources read so far: from open to file end.
struct ResourcesTD {
  ResourceRegistryTD registry;                  // resource objects read so far
  std::vector<NamedResourceTD> namedResources;  // patterns named by Resources
  NamedResourceIndexTD namedResourceIndex;      // namedResources by what finds them
  XObjectMapTD xobjectMap;                      // XObjects named on pages and in nested content
  std::vector<int32_t> walk;                    // objects whose Resources are being walked, outermost first
  std::vector<NamedExtGStateTD> extGStates;     // every ExtGState resource read, with its scope
  ExtGStateIndexTD extGStateIndex;              // extGStates by scope and name
  SoftMaskListTD softMasks;                     // soft masks named by ExtGStates
  HalftoneListTD halftones;                     // halftones named by ExtGStates
  ImageChainCacheTD imageChains;                // decoded data of images, for those drawn again
  TilingPatternListTD tilingPatterns;           // every pattern object read
  std::map<std::pair<int32_t, int32_t>, FormXObjectsTD> formXObjects;  // the open page's forms, by object
};

// The content interpreter's state that outlives one page: the graphics-state
// stack (one default state from open on) and the nesting of the stream being
// interpreted.
struct InterpreterTD {
  GraphicsStateStackTD graphicsStack;
  SpareStateListsTD spareStateLists;  // of the forms' stacks, for the next form
  int32_t nestingDepth = 0;        // 0 page, +2 per form level, 1 in a Type3 glyph
  int32_t type3Depth = 0;          // Type3 sub-contexts this context lies within (0 for the document)
  int32_t replayMarker = 0;        // kPatternReplayMarker while a pattern cell replays
  float glyphMetrics[6] = {};      // d0 / d1 operands
  ByteBufferTD* pageContent = nullptr;  // the page's content buffer while it is interpreted (PageContentScope)
  std::vector<int32_t> formPath;   // form objects being run, outermost first
  FormExclusionTD formExclusion;   // the caller's form exclusion and the last PieceInfo read
  MarkedContentTD marked;          // the running stream's marked content; whether it is hidden now
  ResolvedValue resources;         // the Resources in force: the page's, or the running form's own
};

// What content makes of the open page: filled from page begin, emptied
// with the page. The lists own what they hold (the runs' buffers go back
// to the pool the run list was given).
struct PageContentTD {
  explicit PageContentTD(RunBufferPoolTD& runBuffers) : textRuns(runBuffers) {}

  int32_t pageFlags = 0;           // PAGEBEGIN_FLAG of the open page
  bool outsideTree = false;        // the page tree does not hold the open page: the document ends before it
  bool textRunsCut = false;        // the page's text-run bound refused runs its content went on to show
  bool fontsCut = false;           // past the fonts' memory bound, fonts the page names were read as Helvetica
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
  OrderMapTD orderMap;             // sequence number -> item, every item of the page
  OrderMapTD nestedOrderMap;       // copies of the entries made inside form XObjects
  OrderMapTD patternOrderMap;      // used instead of both during pattern replay
  int32_t sequenceCounter = 0;     // next sequence number of the page
  int32_t textObjectCount = 0;     // BT met on the page
  TextObjectStateTD textObject;    // run chaining and cut operands between text operators
  std::vector<ObjRefTD> contentStreams;  // the page's /Contents streams
  int32_t contentStreamIndex = 0;  // next of them to load
  int32_t contentLoads = 0;        // streams loaded by the tokenizer so far
  // Listed streams read so far (small ones), by object: a stream listed
  // again is served from here, not looked up and read again.
  std::unordered_map<uint64_t, std::vector<uint8_t>> listedStreams;
  size_t listedStreamBytes = 0;
  PagePathListTD pathList;         // painted and clipping paths, drawing order
  std::vector<MatrixItemTD> matrixItems; // recording mode: cm, q, Q
  int64_t pageSegmentCount = 0;    // segments made on the page (bounded)
  int64_t pageClipRefCount = 0;    // clip indices listed on the page's items (bounded)
};

// The groups are references, as the object layer's are: a context either
// owns them (the document's) or reads through another's (a Type3 glyph
// sub-context). The interpreter's state is each context's own.
struct ContentContextTD : FileContextTD {
  // A Type3 font's glyph procedures, read in a sub-context: the document
  // layer makes sub-contexts and installs the reader.
  using Type3ReaderTD = Status (*)(ContentContextTD* ctx, FontTD* font);

  ContentContextTD(ContentModelTD& model, TextTablesTD& textTables, ResourcesTD& resourceTables,
                   ColorTablesTD& colourTables, PageContentTD& openPage)
      : doc(model), text(textTables), resources(resourceTables), colour(colourTables), page(openPage) {}
  // Shares the file of `reader`, which must outlive this context.
  ContentContextTD(FileContextTD& reader, ContentModelTD& model, TextTablesTD& textTables,
                   ResourcesTD& resourceTables, ColorTablesTD& colourTables, PageContentTD& openPage)
      : FileContextTD(reader), doc(model), text(textTables), resources(resourceTables), colour(colourTables),
        page(openPage) {}
  ContentContextTD(const ContentContextTD&) = delete;
  ContentContextTD& operator=(const ContentContextTD&) = delete;
  ~ContentContextTD() = default;

  ContentModelTD& doc;
  TextTablesTD& text;
  ResourcesTD& resources;
  ColorTablesTD& colour;
  InterpreterTD interp;
  PageContentTD& page;
  Type3ReaderTD readType3Glyphs = nullptr;
};
