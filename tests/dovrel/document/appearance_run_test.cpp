// The keys of an appearance stream's dictionary: /Subtype, /BBox and
// /Matrix through references, the last of a repeated key, and a reference
// that leads nowhere.

#include <string>

#include <gtest/gtest.h>

#include <dovrel/pdf_annotation.h>

#include "dovrel/document/page_test_util.h"
#include "document/appearance_run.h"
#include "document/doc_context.h"
#include "object/pdf_value.h"
#include "support/pdf_builder.h"

namespace {

TEST(AppearanceRun, StreamKeysThroughReferences) {
  struct Case {
    const char* dict;  // the stream's dictionary, object 20
    Status result;
    size_t items;
    float bboxTop;  // bbox[3]
  };
  const Case cases[] = {
      {"<< /Subtype 40 0 R /BBox 41 0 R >>", Status::kOk, 1, 8.0f},
      {"<< /Subtype 42 0 R /BBox [0 0 1 1] >>", Status::kOk, 0, 1.0f},  // an image draws nothing
      {"<< /Subtype /Image /Subtype /Form /BBox [0 0 1 1] >>", Status::kOk, 1, 1.0f},
      {"<< /Subtype /Form /Subtype /Image /BBox [0 0 1 1] >>", Status::kOk, 0, 1.0f},
      {"<< /BBox [0 0 1 1] /Matrix 99 0 R >>", Status::kRead, 0, 1.0f},
      {"<< /BBox 99 0 R >>", Status::kRead, 0, 0.0f},
  };
  for (const Case& c : cases) {
    testkit::PdfBuilder b;
    testkit::AddDocument(b, {{.content = "0 0 m 1 1 l S"}});
    b.Stream(c.dict, "0 0 m 1 1 l S", testkit::StreamOpts{.num = 20});
    b.Object(40, "/Form");
    b.Object(41, "[0 0 7 8]");
    b.Object(42, "/Image");
    pagetest::OpenPage page(b.Build());
    APInfoTD ap{};
    const Status r = ReadAppearance(page.ctx(), PdfValue::Ref(ObjRefTD{20, 0}), AppearanceOf::kWidget, &ap);
    EXPECT_EQ(r, c.result) << c.dict;
    EXPECT_EQ(ap.items == nullptr ? 0u : ap.items->size(), c.items) << c.dict;
    EXPECT_FLOAT_EQ(ap.bbox[3], c.bboxTop) << c.dict;
    FreeAppearanceItems(ap.items);
  }
}

}  // namespace
