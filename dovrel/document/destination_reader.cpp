#include "document/destination_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <dovrel/pdf_result.h>

#include "document/catalog.h"
#include "document/doc_context.h"
#include "document/name_trees.h"
#include "document/page_tree.h"
#include "interactive/form_value_readers.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"
#include "object/string_unescape.h"

namespace {

struct FitRow {
  const char* name;
  int32_t fitType;  // 0: XYZ keeps the default
  float DestinationTD::*fields[4];
};

const FitRow kFits[] = {
    {"XYZ", 0, {&DestinationTD::left, &DestinationTD::top, &DestinationTD::zoom, nullptr}},
    {"Fit", 2, {nullptr, nullptr, nullptr, nullptr}},
    {"FitH", 3, {&DestinationTD::top, nullptr, nullptr, nullptr}},
    {"FitV", 4, {&DestinationTD::left, nullptr, nullptr, nullptr}},
    {"FitR", 5, {&DestinationTD::left, &DestinationTD::bottom, &DestinationTD::right, &DestinationTD::top}},
    {"FitB", 6, {nullptr, nullptr, nullptr, nullptr}},
    {"FitBH", 7, {&DestinationTD::top, nullptr, nullptr, nullptr}},
    {"FitBV", 8, {&DestinationTD::left, nullptr, nullptr, nullptr}},
};

// *page becomes the page number of page object ref when the page tree holds
// it. A page not yet mapped makes the page tree be walked, once per
// document.
void ResolveDestPage(DocContextTD* ctx, int32_t* page, const ObjRefTD& ref) {
  auto& objects = ctx->doc.pageObjectMap;
  auto it = objects.find(ref.objectNumber);
  if (it == objects.end() && !ctx->interactive.destinationPagesWalked &&
      static_cast<int64_t>(ctx->doc.pageMap.size()) < ctx->doc.pageCount) {
    // One walk per document: a page the walk does not find is not there.
    ctx->interactive.destinationPagesWalked = true;
    ObjRefTD root{};
    if (FindCatalogEntry(ctx->doc, "Pages", &root)) {
      int32_t counter = 0;
      WalkPageTree(ctx, root, &counter);
      it = objects.find(ref.objectNumber);
    }
  }
  if (it != objects.end()) *page = it->second;
}

// [page /Fit ...]: the page when the first element is a page reference the
// document knows, the fit type and its numbers (null or a non-number leaves
// the field). A first element that is no reference sets nothing. The first
// element names the page object and is taken as written; the others are
// values, taken resolved.
void ReadExplicitDest(DocContextTD* ctx, const ResolvedValue& array, DestinationTD* dest) {
  if (!array->IsArray() || array->size() == 0) return;
  const PdfValue& page = (*array)[0];
  // A remote destination names its page by number: no page and no fit here.
  if (!page.IsRef()) return;
  if (page.AsRef().objectNumber > 0) ResolveDestPage(ctx, &dest->page, page.AsRef());
  const ResolvedValue fit = array.At(1);
  if (!fit->IsName()) return;
  for (const FitRow& row : kFits) {
    if (fit->Text() != row.name) continue;
    if (row.fitType != 0) dest->fitType = row.fitType;
    for (size_t i = 0; i < 4 && row.fields[i] != nullptr; ++i) {
      const ResolvedValue number = array.At(2 + i);
      if (number->IsNumber()) dest->*row.fields[i] = FiniteFloat(*number);
    }
    break;
  }
}

// The destination a value holds once resolved: an array, or a dictionary's /D.
Status ReadHeldDestination(DocContextTD* ctx, const ResolvedValue& held, DestinationTD* dest) {
  const ResolvedValue array = held->IsArray() ? held : held.GetArray("D");
  if (array.unreached()) return array.reach();
  ReadExplicitDest(ctx, array, dest);
  return Status::kOk;
}

// The destination held by object ref. kOk or the status of reaching it.
Status ReadDestObject(DocContextTD* ctx, const ObjRefTD& ref, DestinationTD* dest) {
  const ResolvedValue held = ResolveReference(ctx, ref);
  if (held.unreached()) return held.reach();
  return ReadHeldDestination(ctx, held, dest);
}

}  // namespace

Status ReadDestValue(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, DestinationTD* dest) {
  const ResolvedValue held = within.Follow(value);
  if (held.unreached()) return held.reach();
  if (held->IsString()) {
    // The name trees keep their keys as string values with the UTF-16
    // backslash forms undone; the lookup takes the name the same way.
    std::string name = held->Text();
    int32_t n = static_cast<int32_t>(std::min<size_t>(name.size(), INT32_MAX));
    UnescapeUtf16String(&name, &n);
    name.resize(static_cast<size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(name.size()))));
    if (name.empty() || std::memchr(name.data(), 0, name.size()) != nullptr) return Status::kOk;
    ObjRefTD target{};
    LookupNamedDestination(ctx, name.c_str(), &target);
    if (target.objectNumber > 0) (void)ReadDestObject(ctx, target, dest);
    else if (const PdfValue* inPlace = LookupNamedDestinationArray(ctx->doc, name.c_str()))
      (void)ReadHeldDestination(ctx, ResolvedValue(nullptr, inPlace, ObjRefTD{}, ctx), dest);
    return Status::kOk;
  }
  return ReadHeldDestination(ctx, held, dest);
}

