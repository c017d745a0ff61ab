#pragma once
// One-page documents whose page Resources name ExtGStates, for the readers
// of the values ExtGStates point to (soft masks, halftones).

#include <string>
#include <vector>

#include "support/pdf_builder.h"

namespace gstatetest {

// The catalog is object 1, the page tree 2, the page 100 (content 101).
// objects are numbered from 5 on: "stream:<dict>|<data>" a stream,
// "bad:<dict>|<data>" a stream whose data does not decode (Flate over plain
// bytes), anything else a plain object.
inline std::string Doc(const std::string& pageResources, const std::vector<std::string>& objects,
                       const std::string& content = "0 0 1 1 re f") {
  testkit::PdfBuilder b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [100 0 R] /Count 1 >>");
  for (size_t i = 0; i < objects.size(); ++i) {
    const std::string& text = objects[i];
    const int num = static_cast<int>(5 + i);
    const size_t bar = text.find('|');
    if (text.rfind("stream:", 0) == 0) {
      b.Stream(text.substr(7, bar - 7), text.substr(bar + 1), testkit::StreamOpts{.num = num});
    } else if (text.rfind("bad:", 0) == 0) {
      b.Stream(text.substr(4, bar - 4), text.substr(bar + 1),
               testkit::StreamOpts{.filter = "/FlateDecode", .num = num});
    } else {
      b.Object(num, text);
    }
  }
  b.Object(100, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + pageResources +
                    " /Contents 101 0 R >>");
  b.Stream("<< >>", content, testkit::StreamOpts{.num = 101});
  b.Root(testkit::Ref{1, 0});
  return b.Build();
}

}  // namespace gstatetest
