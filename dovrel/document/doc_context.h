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
#include "content/content_context.h"
#include "state/content_budget.h"
#include "state/content_order.h"
#include "state/graphics_state.h"
#include "document/page_geometry.h"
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
#include "text/text_output.h"
#include "text/text_tables.h"
#include "text/text_scratch.h"

// Embedded-file name-tree keys and the file specifications they name: a
// key's place among equal keys, and a specification's first key, are found
// without walking the others (a tree may hold one key a million times).
// A file specification a key names: its object, or the dictionary the tree
// writes in place (object then the node object that holds it).
struct EmbeddedFileSpecTD {
  ObjRefTD object{};
  std::shared_ptr<const PdfValue> inPlace;
};

struct EmbeddedFileNamesTD {
  std::map<std::string, std::vector<EmbeddedFileSpecTD>> byKey;  // equal keys in the order they were entered
  // Each specification's first entry in key order: its key and place.
  std::map<std::pair<int32_t, int32_t>, std::pair<std::string, int32_t>> firstEntry;
  void clear() {
    byKey.clear();
    firstEntry.clear();
  }
};

// Document model and page API.
// What content reads of it (the text output among it) is the base.
struct DocumentModelTD : ContentModelTD {
  std::istream* ownedStream = nullptr;  // opened by Pdf_FileOpenFilename; closed with the document
  std::unique_ptr<std::istream> sourceStream;  // the caller's stream as the readers read it (buffered)
  bool dataReleased = false;       // ReleaseDocumentData ran (Pdf_FileEnd, or Pdf_FileClose for it)
  std::map<std::string, ObjRefTD> catalogEntries;  // "Pages", "Outlines", "Names", "AcroForm", "Dests"
  std::map<int32_t, int32_t> pageObjectMap;        // page object number -> first page number
  PageWalkResumeTD pageWalkResume;                 // where the next lazy walk starts
  std::vector<PagesNodeInfoTD> pagesNodes;           // inheritable geometry of Pages nodes
  std::map<int32_t, PagesNodeInfoTD> pageGeometryCache;  // geometry of pages read by Pdf_GetPaperInfo
  PaperInfoTD paperInfo{};         // geometry of the page begun last
  EmbeddedFileNamesTD embeddedFileNames;
  std::map<std::string, ObjRefTD> namedDestinations;
  std::map<std::string, PdfValue> namedDestinationArrays;  // destinations the name tree writes in place
  EmbeddedFileListTD embeddedFiles{};
  std::string baseUri;
  bool nameTreesRead = false;      // the catalog's /Names was read (only once per document)
  std::map<std::string, OwnedByteBuffer> documentBuffers;
  FontTblTD fontTable;
  uint8_t ocrLoaded = 0;           // the OCR extension was loaded by Pdf_FileBegin
};

// The open page: what content makes of it and the page's fields and
// annotations; emptied as one at page end.
struct PageTD : PageContentTD {
  explicit PageTD(RunBufferPoolTD& runBuffers) : PageContentTD(runBuffers) {}
  // A fresh record for the next page: everything held is freed, the
  // annotations first; the run store and the run and path lists keep their
  // memory, which the next page's items reuse.
  void Reset();

  std::vector<int32_t> pageFields;  // form fields with widgets on the page
  PageAnnotationRefsTD annotationRefs;  // of the annotations, once the page's fields are collected
  PageAnnotationsTD annotations;
  bool memoryCut = false;  // memory ran out while the page was read: it holds what was read before
};

// What a context owns, made before the parts that refer to it: the
// document-wide groups (a sub-context has none) and its own page.
class DocContextStoreTD {
 protected:
  struct OwnedTD {
    DocumentModelTD doc;
    TextTablesTD text;
    ResourcesTD resources;
    ColorTablesTD colour;
    InteractiveTablesTD interactive;
  };
  DocContextStoreTD() : groups_(std::make_unique<OwnedTD>()), pageStore_(groups_->text.runBuffers) {}
  explicit DocContextStoreTD(RunBufferPoolTD& runBuffers) : pageStore_(runBuffers) {}

  std::unique_ptr<OwnedTD> groups_;  // null in a sub-context
  PageTD pageStore_;
};

// A document's context owns every group. A Type3 glyph sub-context owns
// only its interpreter and page groups: it reads through the document's
// file state and tables, so nothing of the document is copied into it or
// released with it. Content sees the part it is built on
// (content/content_context.h); doc and page here are the whole of what
// that part names by the same names.
struct DocContextTD : private DocContextStoreTD, ContentContextTD {
  DocContextTD();  // installs the document's services in the object layer's part
  explicit DocContextTD(DocContextTD& document);  // a sub-context of document (which outlives it)
  DocContextTD(const DocContextTD&) = delete;
  DocContextTD& operator=(const DocContextTD&) = delete;
  ~DocContextTD() = default;

  // True for a sub-context: the document-wide groups are another context's.
  [[nodiscard]] bool SharesDocument() const { return groups_ == nullptr; }

  DocumentModelTD& doc;
  InteractiveTablesTD& interactive;
  PageTD& page;
};

// The document's budget as its harnesses see it: bounds for the following
// pages (lower ones let tests spend them quickly), and whether the open
// page spent it.
void SetContentBudgetBounds(DocContextTD* ctx, const ContentBudgetBoundsTD& bounds);
void SetPageTextRunBound(DocContextTD* ctx, int64_t runs);
// The memory the document's fonts may hold from now on (text_bounds.h).
void SetFontMemoryBytes(DocContextTD* ctx, int64_t bytes);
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
