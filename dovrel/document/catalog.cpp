#include "document/catalog.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <dovrel/pdf_document.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "document/doc_release.h"
#include "document/document_records.h"
#include "document/name_trees.h"
#include "document/page_tree.h"
#include "interactive/form_fields.h"
#include "interactive/interactive_readers.h"
#include "object/object_resolver.h"
#include "object/object_visit.h"
#include "object/resolved_value.h"
#include "object/pdf_value.h"
#include "object/stream_position_guard.h"
#include "object/string_unescape.h"
#include "object/xref_loader.h"

namespace {

// Enters the Outlines root, reads /First and /Last, appends the root
// placeholder item to the outline list and starts the outline tree reader.
// kOk, or the failure of reaching the root.
Status ReadOutlinesRoot(DocContextTD* ctx, int32_t objectNumber, int32_t generation);

// Keys whose value may also be a dictionary written into the catalog.
constexpr const char* kNavigationKeys[] = {"Outlines", "Names", "Dests", "AcroForm"};

// /Pages references anywhere inside an /AcroForm dictionary written into the
// catalog, depth first in file order: each is taken when the catalog has
// none yet. The value tree is bounded in depth by its parser.
void TakeNestedPages(DocContextTD* ctx, const PdfValue& value) {
  if (value.IsArray()) {
    for (const PdfValue& item : value.Items()) TakeNestedPages(ctx, item);
    return;
  }
  for (const auto& entry : value.Entries()) {
    if (entry.key == "Pages" && entry.value.IsRef() && entry.value.AsRef().objectNumber > 0)
      ctx->doc.catalogEntries.emplace("Pages", entry.value.AsRef());
    TakeNestedPages(ctx, entry.value);
  }
}

// The /URI value (null when absent): its /Base string becomes the base URI
// (a /Base that is no string empties it).
void ReadUriBase(DocContextTD* ctx, const ResolvedValue& uri) {
  // The first /Base met in the value, nested dictionaries included.
  const PdfValue* base = FindNestedEntry(*uri, {"Base"});
  if (base == nullptr) return;
  std::string text = base->IsString() ? base->Text() : std::string();
  int32_t n = static_cast<int32_t>(text.size() < static_cast<size_t>(INT32_MAX) ? text.size() : INT32_MAX);
  UnescapeUtf16String(&text, &n);
  text.resize(static_cast<size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(text.size()))));
  ctx->doc.baseUri = std::move(text);
}

// The catalog's keys. kOk,
// kSyntax for a /Pages that is not a reference, or the failure of reaching
// the catalog.
Status ReadCatalogKeys(DocContextTD* ctx, const ObjRefTD& catalogRef) {
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> catalog = LoadObject(ctx, catalogRef, &reached);
  if (!Ok(reached)) return reached;
  if (catalog == nullptr || !catalog->IsDict()) return Status::kOk;  // a body that is no dictionary has no keys
  const ResolvedValue within(catalog, catalog.get(), catalogRef, ctx);
  // As written, here and below: the catalog records the objects its
  // entries name, which are read later.
  if (within.Has("Pages")) {
    const PdfValue* pages = &within.Written("Pages");
    if (!pages->IsRef() || pages->AsRef().objectNumber < 1) return Status::kSyntax;
    ctx->doc.catalogEntries["Pages"] = pages->AsRef();
  }
  for (const char* key : kNavigationKeys) {
    if (!within.Has(key)) continue;
    const PdfValue* value = &within.Written(key);
    if (value->IsRef()) {
      if (value->AsRef().objectNumber > 0) ctx->doc.catalogEntries.emplace(key, value->AsRef());
      continue;
    }
    if (!value->IsDict()) continue;
    // Only while the catalog names no page tree of its own.
    if (std::string_view(key) == "AcroForm") TakeNestedPages(ctx, *value);
    // The dictionary is read later from the catalog itself.
    ctx->doc.catalogEntries.emplace(key, catalogRef);
  }
  ReadUriBase(ctx, within.Get("URI"));
  return Status::kOk;
}

// Enters the entry's object and runs reader on it; the result is dropped.
void ReadCatalogEntry(DocContextTD* ctx, const char* key, ValueReaderFn reader) {
  const ObjRefTD* entry = FindCatalogEntry(ctx->doc, key);
  if (entry == nullptr) return;
  ObjectVisit visit(ctx);
  if (!Ok(visit.Enter(*entry))) return;
  reader(ctx);
  visit.Leave();
}

// The AcroForm as the catalog holds it: a reference, or (the entry names
// the catalog itself) the dictionary written in place.
// Damage leaves the form as far as it was read; running out of memory is
// answered (kNoMemory), not a form without its fonts or fields.
Status ReadCatalogAcroFormEntry(DocContextTD* ctx) {
  const ObjRefTD* entry = FindCatalogEntry(ctx->doc, "AcroForm");
  if (entry == nullptr) return Status::kOk;
  const ObjRefTD root = ctx->file.rootRef;
  const InteractiveReadTD reading = InteractiveReadOf(ctx);
  auto memoryOnly = [](Status r) { return r == Status::kNoMemory ? r : Status::kOk; };
  if (entry->objectNumber != root.objectNumber || entry->generation != root.generation)
    return memoryOnly(ReadAcroForm(&reading, PdfValue::Ref(*entry)));
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> catalog = LoadObject(ctx, *entry, &reached);
  if (!Ok(reached) || catalog == nullptr || !catalog->IsDict()) return memoryOnly(reached);
  // The /AcroForm dictionary ReadCatalogKeys took, as written (in place).
  const PdfValue& form = ResolvedValue(catalog, catalog.get(), *entry, ctx).Written("AcroForm");
  if (!form.IsDict()) return Status::kOk;
  return memoryOnly(ReadAcroForm(&reading, form));
}

// A form read in part keeps none of the fonts it added: a begin made again
// would find them read and leave them out of the form's fonts.
Status ReadCatalogAcroForm(DocContextTD* ctx) {
  FontListRollback added(ctx->text.fonts);
  AcroFormTD& form = ctx->interactive.acroForm;
  const int32_t firstDrFont = form.firstDrFont;
  const int32_t endDrFonts = form.endDrFonts;
  const Status r = ReadCatalogAcroFormEntry(ctx);
  if (Ok(r)) {
    added.Keep();
  } else {
    form.firstDrFont = firstDrFont;
    form.endDrFonts = endDrFonts;
  }
  return r;
}

}  // namespace

const ObjRefTD* FindCatalogEntry(const DocumentModelTD& doc, const std::string& key) {
  const auto found = doc.catalogEntries.find(key);
  if (found == doc.catalogEntries.end() || found->second.objectNumber <= 0) return nullptr;
  return &found->second;
}

bool FindCatalogEntry(const DocumentModelTD& doc, const char* key, ObjRefTD* out) {
  if (key == nullptr) return false;
  const ObjRefTD* entry = FindCatalogEntry(doc, std::string(key));
  if (entry == nullptr) return false;
  if (out != nullptr) *out = *entry;
  return true;
}

Status ReadDocumentCatalog(DocContextTD* ctx) {
  StreamPositionGuard back(ctx);
  const ObjRefTD catalog = ctx->file.rootRef;
  ObjectVisit visit(ctx);
  Status r = visit.Enter(catalog);  // answers as the catalog's object can be reached
  visit.Leave();
  if (!Ok(r)) return r;
  r = ReadCatalogKeys(ctx, catalog);
  if (!Ok(r)) return r;
  ctx->doc.firstFreeObjectNumber = static_cast<int32_t>(std::min<int64_t>(int64_t{GetMaxObjectNumber(ctx)} + 1, INT32_MAX));

  const bool navigation = (ctx->doc.openOptions.optionBits & OPENOPT_NAVIGATION) != 0;
  if (const ObjRefTD* pages = FindCatalogEntry(ctx->doc, "Pages")) {
    const ObjRefTD root = *pages;
    r = ReadPagesRootAttributes(ctx, root.objectNumber, root.generation);
    if (!Ok(r)) return r;
    if (navigation) {
      int32_t counter = 0;
      (void)WalkPageTree(ctx, root, &counter);  // the pages found before a damaged node stay mapped
    }
  }
  back.Restore();

  if (navigation) {
    if (const ObjRefTD* outlines = FindCatalogEntry(ctx->doc, "Outlines"))
      // Damage drops items; running out of memory is answered, not a
      // shorter outline.
      if (ReadOutlinesRoot(ctx, outlines->objectNumber, outlines->generation) == Status::kNoMemory)
        return Status::kNoMemory;
    if (ReadCatalogAcroForm(ctx) == Status::kNoMemory) return Status::kNoMemory;
    ReadCatalogEntry(ctx, "Names", DocumentReader<ReadNameTrees>);
  }
  ReadCatalogEntry(ctx, "Dests", DocumentReader<ReadDestsDictionary>);
  ctx->text.fonts.shrink_to_fit();
  return Status::kOk;
}

namespace {

Status ReadOutlinesRoot(DocContextTD* ctx, int32_t objectNumber, int32_t generation) {
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> outlines = LoadObject(ctx, ObjRefTD{objectNumber, generation}, &reached);
  if (!Ok(reached)) return reached;
  if (outlines == nullptr || !outlines->IsDict()) return Status::kOk;  // a "null" body: no outlines
  // A /First or /Last that is no reference is none; as written, each names
  // an item object.
  const ResolvedValue within(outlines, outlines.get(), ObjRefTD{objectNumber, generation}, ctx);
  auto child = [&within](const char* key) {
    const PdfValue& value = within.Written(key);
    return value.IsRef() && value.AsRef().objectNumber > 0 ? value.AsRef() : ObjRefTD{};
  };
  const ObjRefTD first = child("First");
  const ObjRefTD last = child("Last");

  // A begin made again after a failed one reads the outline afresh.
  ReleaseOutlines(ctx);
  OutlineItemTD root;
  root.id = objectNumber;
  root.parent = -1;
  ctx->interactive.outlines.push_back(std::move(root));
  OutlineVisitListTD visited{{static_cast<int32_t>(ctx->interactive.outlines.size() - 1), objectNumber}};
  int32_t counter = 0;
  const InteractiveReadTD reading = InteractiveReadOf(ctx);
  if (first.objectNumber > 0) {
    const Status r = ReadOutlineTree(&reading, first.objectNumber, first.generation, &visited, &counter);
    if (r == Status::kNoMemory) return r;
  }
  if (last.objectNumber > 0) return ReadOutlineTree(&reading, last.objectNumber, last.generation, &visited, &counter);
  return Status::kOk;
}

}  // namespace
