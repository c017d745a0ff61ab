#pragma once
// One-page documents whose /Annots list the annotation objects a test
// writes, begun with the annotation flags, and small readers of the page's
// annotation list.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>

#include "dovrel/document/page_test_util.h"
#include "dovrel/interactive/navigation_test_util.h"
#include "interactive/page_annotations.h"
#include "support/pdf_builder.h"

namespace annottest {

// Annotation objects are numbered from here in the order given.
constexpr int kFirstAnnot = 10;

struct AnnotDocSpec {
  std::vector<std::string> annots{};        // bodies of objects 10, 11, ...
  std::string annotsValue{};                // the /Annots value; "" lists every annotation object once
  std::map<int, std::string> objects{};     // further plain objects by number
  std::map<int, std::string> streams{};     // further streams by number: "dict|data"
  std::string content{};                    // page content; "" none
  std::string resources{};                  // page /Resources value; "" none
};

inline std::string AnnotDoc(const AnnotDocSpec& spec) {
  testkit::PdfBuilder b;
  std::string annots = spec.annotsValue;
  if (annots.empty()) {
    annots = "[";
    for (size_t i = 0; i < spec.annots.size(); ++i) annots += " " + std::to_string(kFirstAnnot + i) + " 0 R";
    annots += " ]";
  }
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots " + annots;
  if (!spec.resources.empty()) page += " /Resources " + spec.resources;
  if (!spec.content.empty()) page += " /Contents 4 0 R";
  b.Object(3, page + " >>");
  if (!spec.content.empty()) b.Stream("<< >>", spec.content, testkit::StreamOpts{.num = 4});
  for (size_t i = 0; i < spec.annots.size(); ++i) b.Object(kFirstAnnot + static_cast<int>(i), spec.annots[i]);
  for (const auto& [num, body] : spec.objects) b.Object(num, body);
  for (const auto& [num, text] : spec.streams) {
    const size_t bar = text.find('|');
    b.Stream(text.substr(0, bar), text.substr(bar + 1), testkit::StreamOpts{.num = num});
  }
  b.Root(testkit::Ref{1, 0});
  return b.Build();
}

inline int OrderEntries(DocContextTD* ctx, int32_t kind) {
  int n = 0;
  for (const auto& [sequence, entry] : ctx->page.orderMap) n += entry.kind == kind ? 1 : 0;
  return n;
}

// The common data of an entry's record; null for entries without one.
inline const AnnotCommonTD* CommonOf(const AnnotEntryTD& e) {
  if (e.text) return &e.text->common;
  if (e.sound) return &e.sound->common;
  if (e.freeText) return &e.freeText->common;
  if (e.stamp) return &e.stamp->common;
  if (e.fileAttachment) return &e.fileAttachment->common;
  if (e.line) return &e.line->common;
  if (e.squareCircle) return &e.squareCircle->common;
  if (e.markup) return &e.markup->common;
  if (e.movie) return &e.movie->common;
  if (e.link) return &e.link->common;
  if (e.ink) return &e.ink->common;
  if (e.trapping) return &e.trapping->common;
  if (e.watermark) return &e.watermark->common;
  if (e.threeD) return &e.threeD->common;
  if (e.printerMark) return &e.printerMark->common;
  if (e.screen) return &e.screen->common;
  if (e.caret) return &e.caret->common;
  if (e.polygon) return &e.polygon->common;
  return nullptr;
}

// The page's entries in the order they were read: page begin sorts them
// top to bottom, so tests of the reading find them again by object number
// (bare links-only entries, numbered 0, stay last in their order).
inline std::vector<AnnotEntryTD> ReadingOrder(const std::vector<AnnotEntryTD>& list) {
  std::vector<AnnotEntryTD> out = list;
  std::stable_sort(out.begin(), out.end(), [](const AnnotEntryTD& a, const AnnotEntryTD& b) {
    const int64_t ka = a.objectNumber > 0 ? a.objectNumber : INT64_MAX;
    const int64_t kb = b.objectNumber > 0 ? b.objectNumber : INT64_MAX;
    return ka < kb;
  });
  return out;
}
inline std::vector<AnnotEntryTD> ReadingOrder(const PageAnnotationsTD& annotations) {
  return ReadingOrder(annotations.list);
}

}  // namespace annottest
