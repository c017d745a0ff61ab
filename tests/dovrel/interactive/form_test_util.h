#pragma once
// Documents with an interactive form, opened with the navigation option,
// and short views of the field list they read.

#include <map>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>

#include "document/doc_context.h"
#include "navigation_test_util.h"

namespace formtest {

// Three pages (objects 3, 4, 5), the catalog's AcroForm 20 0 R, and the
// given objects by number.
inline std::string FormDocument(const std::map<int, std::string>& objects, const std::string& catalogExtra = "/AcroForm 20 0 R",
                                const std::vector<std::string>& pageExtra = {"", "", ""}) {
  testkit::PdfBuilder b;
  navtest::AddThreePages(b, catalogExtra, pageExtra);
  for (const auto& [num, body] : objects) b.Object(num, body);
  return b.Build();
}

inline const std::vector<FormFieldTD>& Fields(DocContextTD* ctx) { return ctx->interactive.acroForm.fields; }

inline std::string Bytes(const ByteBufferTD& b) {
  return b.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.length));
}

// "ref:type" of every entry, in list order.
inline std::string Shape(DocContextTD* ctx) {
  std::string out;
  for (const FormFieldTD& f : Fields(ctx))
    out += (out.empty() ? "" : " ") + std::to_string(f.ref.objectNumber) + ":" + std::to_string(f.type);
  return out;
}

// The references of an entry's widgets ("n" or "n+p" for a page reference).
inline std::string WidgetRefs(const FormFieldTD& f) {
  std::string out;
  auto add = [&out](const auto& widgets) {
    for (const auto& w : widgets)
      out += (out.empty() ? "" : " ") + std::to_string(w.ref.objectNumber) + (w.hasPage != 0 ? "+p" : "");
  };
  if (f.pushButton != nullptr) add(f.pushButton->widgets);
  if (f.checkBox != nullptr) add(f.checkBox->widgets);
  if (f.radio != nullptr) add(f.radio->widgets);
  if (f.choice != nullptr) add(f.choice->widgets);
  if (f.text != nullptr) add(f.text->widgets);
  return out;
}

}  // namespace formtest
