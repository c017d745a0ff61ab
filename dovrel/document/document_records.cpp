/*
 * Lets the interactive readers call functions of the document and content layers through a table
 * of function pointers. InteractiveReadOf bundles the context, its tables, the open page's lists
 * and that table into one record. Each service receives the context as a FileContextTD, casts it
 * back to DocContextTD and passes the call on, adding the document's own state where the target
 * needs it. The cast is unchecked, so a service must be given only a file context that is part of
 * a DocContextTD.
 */
#include "document/document_records.h"

#include <string>
#include <utility>

#include "content/content_interpreter.h"
#include "content/content_run.h"
#include "content/order_recording.h"
#include "content/resource_registry.h"
#include "document/annotation_attachment.h"
#include "document/annotation_icons.h"
#include "document/appearance_run.h"
#include "document/destination_reader.h"
#include "document/doc_context.h"
#include "document/embedded_files.h"
#include "text/font_reader.h"
#include "text/text_run_decode.h"
#include "text/text_strings.h"

namespace {

// Every file an interactive record names is a document's.
DocContextTD* DocumentOf(FileContextTD* file) { return static_cast<DocContextTD*>(file); }

Status ReadAppearanceService(FileContextTD* file, const PdfValue& value, AppearanceOf kind, APInfoTD* out) {
  return ReadAppearance(DocumentOf(file), value, kind, out);
}

Status ReadIconService(FileContextTD* file, const ObjRefTD& ref, ImgTD* icon) {
  return ReadIconXObject(DocumentOf(file), ref, icon);
}

Status ReadDestinationService(FileContextTD* file, const PdfValue& value, const ResolvedValue& within,
                              DestinationTD* dest) {
  return ReadDestValue(DocumentOf(file), value, within, dest);
}

Status ReadAttachedFileService(FileContextTD* file, const PdfValue* fileSpec, std::string contentsKey,
                               FileAttachmentAnnotTD* record) {
  return ReadAttachedFile(DocumentOf(file), fileSpec, std::move(contentsKey), record);
}

// An empty name gives kOk and leaves out as it was; otherwise the converted bytes are appended to
// it. The name "A" becomes the bytes 41 00, or 00 41 when the open options ask for big-endian
// output.
Status ConvertFileNameService(FileContextTD* file, const std::string& name, ByteBufferTD* out) {
  return ConvertFileNameToUtf16(DocumentOf(file), name, out);
}

Status ReadFontsService(FileContextTD* file, const PdfValue& fonts, const ObjRefTD& within, int32_t* standIns) {
  return ReadFontResourceValue(FontReadOf(DocumentOf(file)), fonts, within, standIns);
}

Status ReadContentTokenService(FileContextTD* file, ByteBufferTD* buffer, int32_t* position, std::string& token) {
  // The run is made anew for each token and dropped on return, so the place in the buffer carries
  // over to the next call only through position.
  ContentRunTD run(DocumentOf(file));
  return ReadContentToken(run, buffer, position, token);
}

// The search is made for the page that is current at the time of the call, so the same name can
// give another font once a different page is open.
Status FindFontService(FileContextTD* file, const char* name, FontTD** font, int32_t* index) {
  DocContextTD* ctx = DocumentOf(file);
  return FindFontResource(ctx, name, ctx->doc.currentPage, font, index);
}

Status DecodeTextRunService(FileContextTD* file, PageRunTD* run) { return DecodeTextRun(TextDecodeOf(DocumentOf(file)), run); }

Status RecordOrderService(FileContextTD* file, int32_t kind, int32_t index) {
  return RecordContentOrderIndex(DocumentOf(file), kind, index);
}

Status ConvertBufferWithFontService(FileContextTD* file, ByteBufferTD* buffer, const FontTD* font,
                                    LineFeeds lineFeeds) {
  return ConvertBufferWithFont(DocumentOf(file)->doc, buffer, font, lineFeeds);
}

Status ConvertStringWithFontService(FileContextTD* file, char* buffer, int32_t* length, const FontTD* font) {
  return ConvertStringWithFont(DocumentOf(file)->doc, buffer, length, font);
}

// The capacity counts char16_t units, not bytes: a field of 64 bytes is passed as 32. No status
// comes back to the caller.
void ConvertFontNameService(FileContextTD* file, char16_t* destination, size_t capacityUnits, const char* source) {
  DocContextTD* ctx = DocumentOf(file);
  ConvertNameToUtf16Field(ctx->doc, ctx->text, destination, capacityUnits, source);
}

// False, with ref left untouched, when the page map has no entry for the current page, as after
// the document's data were released. Looking it up with find keeps a missing page from being added
// to the map.
bool OpenPageObjectService(FileContextTD* file, ObjRefTD* ref) {
  const DocumentModelTD& doc = DocumentOf(file)->doc;
  const auto page = doc.pageMap.find(doc.currentPage);
  if (page == doc.pageMap.end()) return false;
  *ref = page->second;
  return true;
}

// Filled by position, so the order here must follow the members of InteractiveServicesTD. The
// table holds no state of its own; the context comes with each call.
constexpr InteractiveServicesTD kInteractiveServices{
    ReadAppearanceService,        ReadIconService,
    ReadDestinationService,       ReadAttachedFileService,
    ConvertFileNameService,       ReadFontsService,
    ReadContentTokenService,      FindFontService,
    DecodeTextRunService,         RecordOrderService,
    ConvertBufferWithFontService, ConvertStringWithFontService,
    ConvertFontNameService,       OpenPageObjectService,
};

}  // namespace

// The context must not be null, as its members are reached at once. The page is bound by
// reference, so the lists handed on are those of the context and not of a local copy.
InteractiveReadTD InteractiveReadOf(DocContextTD* ctx) {
  PageTD& page = ctx->page;
  return InteractiveReadTD{
      ctx,
      ctx->doc.contentBudget,
      ctx->text,
      ctx->interactive,
      InteractivePageTD{page.annotations, page.annotationRefs, page.pageFields, page.runStore, page.sequenceCounter,
                        page.pageFlags},
      kInteractiveServices,
  };
}
