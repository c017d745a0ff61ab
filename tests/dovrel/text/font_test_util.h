#pragma once
// Documents whose pages name fonts, opened and begun through the exports;
// the font list and lookups are checked through the fonts' records.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "../document/page_test_util.h"
#include "content/resource_registry.h"
#include "document/doc_context.h"
#include "support/pdf_builder.h"
#include "text/font_types.h"

namespace fonttest {

constexpr size_t kStandard = 14;

// The font a Tf operand names on a page; null when none.
inline const FontTD* Lookup(DocContextTD* ctx, const char* name, int page) {
  FontTD* font = nullptr;
  int32_t index = -1;
  EXPECT_EQ(FindFontResource(ctx, name, page, &font, &index), Status::kOk);
  return font;
}

inline int32_t LookupIndex(DocContextTD* ctx, const char* name, int page) {
  int32_t index = -1;
  EXPECT_EQ(FindFontResource(ctx, name, page, nullptr, &index), Status::kOk);
  return index;
}

// The fonts read beyond the standard fourteen.
inline std::vector<const FontTD*> ReadFonts(DocContextTD* ctx) {
  std::vector<const FontTD*> fonts;
  for (size_t i = kStandard; i < ctx->text.fonts.size(); ++i) fonts.push_back(ctx->text.fonts[i]);
  return fonts;
}

// A one-page document whose /Font dictionary maps F1.. to the given font
// dictionaries (objects written after the page); `extra` objects may be
// referenced as "@1", "@2", ... inside the font texts (their numbers are
// substituted).
inline std::string OneFontPage(const std::vector<std::string>& fonts, const std::vector<std::string>& extra = {},
                               const std::string& content = "BT /F1 12 Tf (A) Tj ET") {
  testkit::PdfBuilder b;
  const testkit::Ref catalog = b.Reserve();
  const testkit::Ref pages = b.Reserve();
  const testkit::Ref page = b.Reserve();
  const testkit::Ref contents = b.Reserve();
  std::vector<testkit::Ref> fontRefs, extraRefs;
  for (size_t i = 0; i < fonts.size(); ++i) fontRefs.push_back(b.Reserve());
  for (size_t i = 0; i < extra.size(); ++i) extraRefs.push_back(b.Reserve());
  auto substitute = [&](std::string text) {
    for (size_t i = extraRefs.size(); i-- > 0;) {
      const std::string mark = "@" + std::to_string(i + 1);
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), std::to_string(extraRefs[i].num));
      }
    }
    return text;
  };
  std::string fontDict;
  for (size_t i = 0; i < fonts.size(); ++i) fontDict += " /F" + std::to_string(i + 1) + " " + fontRefs[i].R();
  b.Object(catalog.num, "<< /Type /Catalog /Pages " + pages.R() + " >>");
  b.Object(pages.num, "<< /Type /Pages /Kids [" + page.R() + "] /Count 1 >>");
  b.Object(page.num, "<< /Type /Page /Parent " + pages.R() + " /MediaBox [0 0 612 792] /Resources << /Font <<" +
                         fontDict + " >> >> /Contents " + contents.R() + " >>");
  b.Stream("<< >>", content, testkit::StreamOpts{.num = contents.num});
  for (size_t i = 0; i < fonts.size(); ++i) b.Object(fontRefs[i].num, substitute(fonts[i]));
  for (size_t i = 0; i < extra.size(); ++i) {
    const std::string& text = extra[i];
    // "stream:<dict>|<data>" writes a stream object.
    if (text.rfind("stream:", 0) == 0) {
      const size_t bar = text.find('|');
      b.Stream(substitute(text.substr(7, bar - 7)), text.substr(bar + 1),
               testkit::StreamOpts{.encoding = testkit::Flate, .num = extraRefs[i].num});
    } else {
      b.Object(extraRefs[i].num, substitute(text));
    }
  }
  b.Root(catalog);
  return b.Build();
}

}  // namespace fonttest
