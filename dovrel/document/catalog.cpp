#include "document/catalog.h"

#include <string>

#include <dovrel/pdf_document.h>
#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "document/name_trees.h"
#include "document/page_tree.h"
#include "interactive/interactive_readers.h"
#include "object/dict_scan.h"
#include "object/object_resolver.h"
#include "object/object_visit.h"
#include "object/resolved_value.h"
#include "object/stream_position_guard.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"
#include "object/xref_loader.h"

namespace {

// Keys whose value may also be a dictionary written into the catalog.
bool IsNavigationKey(const std::string& key) {
  return key == "/Outlines" || key == "/Names" || key == "/Dests" || key == "/AcroForm";
}

// Passes over an inline dictionary whose "<<" was read. Inside an inline
// /AcroForm a /Pages reference is taken when the catalog has none yet.
int SkipInlineDictionary(DocContextTD* ctx, bool watchPages) {
  if (!watchPages) return SkipDictionary(ctx->reading.input);
  int64_t depth = 1;
  std::string token;
  for (;;) {
    int r = ReadRawToken(ctx->reading.input, token);
    if (r != PDF_OK) return r;
    if (IsRawComment(token)) {
      r = SkipCommentRest(ctx->reading.input);
      if (r != PDF_OK) return r;
    } else if (token == "<<") {
      ++depth;
    } else if (token == ">>") {
      if (--depth == 0) return PDF_OK;
    } else if (token == "(") {
      r = SkipLiteralString(ctx->reading.input);
      if (r != PDF_OK) return r;
    } else if (token == "endobj" || token == "obj") {
      return DICT_SCAN_END;
    } else if (token == "/Pages") {
      ObjRefTD pages{};
      if (ReadObjectRef(ctx->reading.input, &pages) == 0 && pages.objectNumber > 0)
        ctx->doc.catalogEntries.emplace("Pages", pages);
    }
  }
}

// The catalog's keys, the catalog entered. 0, 1000 for a /Pages that is not
// a reference, or a read failure.
int ReadCatalogKeys(DocContextTD* ctx, const ObjRefTD& catalog) {
  DictScanTD scan;
  std::string token;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, token);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    if (token == "/Pages") {
      ObjRefTD pages{};
      if (ReadObjectRef(ctx->reading.input, &pages) != 0 || pages.objectNumber < 1) return PDF_ERR_SYNTAX;
      ctx->doc.catalogEntries["Pages"] = pages;
    } else if (IsNavigationKey(token)) {
      const std::string key = token.substr(1);
      ObjRefTD ref{};
      if (ReadObjectRef(ctx->reading.input, &ref) == 0 && ref.objectNumber > 0) {
        ctx->doc.catalogEntries.emplace(key, ref);
        continue;
      }
      const int64_t value = TellStream(ctx->reading.input);
      r = ReadRawToken(ctx->reading.input, token);
      if (r != PDF_OK) return r;
      if (token != "<<") {
        SeekStream(ctx->reading.input, value, 0);  // passed over by the scan
        continue;
      }
      r = SkipInlineDictionary(ctx, key == "AcroForm");
      if (r == DICT_SCAN_END) return PDF_OK;
      if (r != PDF_OK) return r;
      // The dictionary is read later from the catalog itself.
      ctx->doc.catalogEntries.emplace(key, catalog);
    } else if (token == "/Metadata") {
      ObjRefTD ref{};
      if (ReadObjectRef(ctx->reading.input, &ref) != 0 || ref.objectNumber <= 0) return PDF_OK;
    } else if (token == "/URI") {
      r = ReadUriDictionary(ctx);
      if (r != PDF_OK) return r;
    }
  }
}

// Enters the entry's object and runs reader on it; the result is dropped.
void ReadCatalogEntry(DocContextTD* ctx, const char* key, ValueReaderFn reader) {
  const ObjRefTD* entry = FindCatalogEntry(ctx, key);
  if (entry == nullptr) return;
  ObjectVisit visit(ctx);
  if (visit.Enter(*entry) != PDF_OK) return;
  reader(ctx);
  visit.Leave();
}

}  // namespace

const ObjRefTD* FindCatalogEntry(DocContextTD* ctx, const std::string& key) {
  if (ctx == nullptr) return nullptr;
  const auto found = ctx->doc.catalogEntries.find(key);
  if (found == ctx->doc.catalogEntries.end() || found->second.objectNumber <= 0) return nullptr;
  return &found->second;
}

bool FindCatalogEntry(DocContextTD* ctx, const char* key, ObjRefTD* out) {
  if (key == nullptr) return false;
  const ObjRefTD* entry = FindCatalogEntry(ctx, std::string(key));
  if (entry == nullptr) return false;
  if (out != nullptr) *out = *entry;
  return true;
}

int ReadDocumentCatalog(DocContextTD* ctx) {
  StreamPositionGuard back(ctx);
  const ObjRefTD catalog = ctx->file.rootRef;
  ObjectVisit visit(ctx);
  int r = visit.Enter(catalog);
  if (r != PDF_OK) return r;
  r = ReadCatalogKeys(ctx, catalog);
  visit.Leave();
  if (r != PDF_OK) return r;
  ctx->doc.firstFreeObjectNumber = GetMaxObjectNumber(ctx) + 1;

  const bool navigation = (ctx->doc.openOptions.optionBits & OPENOPT_NAVIGATION) != 0;
  if (const ObjRefTD* pages = FindCatalogEntry(ctx, "Pages")) {
    const ObjRefTD root = *pages;
    r = ReadPagesRootAttributes(ctx, root.objectNumber, root.generation);
    if (r != PDF_OK) return r;
    if (navigation && visit.Enter(root) == PDF_OK) {
      int32_t counter = 0;
      WalkPageTreeNode(ctx, &counter);  // the pages found before a damaged node stay mapped
      visit.Leave();
    }
  }
  back.Restore();

  if (navigation) {
    if (const ObjRefTD* outlines = FindCatalogEntry(ctx, "Outlines"))
      ReadOutlinesRoot(ctx, outlines->objectNumber, outlines->generation);
    ReadCatalogEntry(ctx, "AcroForm", DocumentReader<ReadAcroForm>);
    ReadCatalogEntry(ctx, "Names", DocumentReader<ReadNameTrees>);
  }
  ReadCatalogEntry(ctx, "Dests", DocumentReader<ReadDestsDictionary>);
  ctx->text.fonts.shrink_to_fit();
  return PDF_OK;
}

int ReadOutlinesRoot(DocContextTD* ctx, int32_t objectNumber, int32_t generation) {
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> outlines = LoadObject(ctx, ObjRefTD{objectNumber, generation}, &reached);
  if (!Ok(reached)) return ToPdfResult(reached);
  if (outlines == nullptr || !outlines->IsDict()) return PDF_OK;  // a "null" body: no outlines
  // The keys in file order, a later /First or /Last over an earlier one; a
  // value that is no reference ends the reading there.
  ObjRefTD first{};
  ObjRefTD last{};
  for (size_t i = 0; i < outlines->size(); ++i) {
    const std::string& key = outlines->KeyAt(i);
    if (key != "First" && key != "Last") continue;
    const PdfValue& value = (*outlines)[i];
    if (!value.IsRef() || value.AsRef().objectNumber <= 0) break;
    (key == "First" ? first : last) = value.AsRef();
  }

  OutlineItemTD root;
  root.itemId = objectNumber;
  root.link = -1;
  ctx->interactive.outlines.push_back(std::move(root));
  OutlineVisitListTD visited{{static_cast<int32_t>(ctx->interactive.outlines.size() - 1), objectNumber}};
  int32_t counter = 0;
  if (first.objectNumber > 0) ReadOutlineTree(ctx, first.objectNumber, first.generation, &visited, &counter);
  if (last.objectNumber > 0) ReadOutlineTree(ctx, last.objectNumber, last.generation, &visited, &counter);
  return PDF_OK;
}
