// The catalog's keys: of a repeated /AcroForm the last counts, whether it
// is written in place or named by reference.

#include <string>

#include <gtest/gtest.h>

#include "dovrel/interactive/form_test_util.h"

namespace {

using doctest::OpenedDoc;

TEST(CatalogAcroForm, LastOfARepeatedKeyIsTheForm) {
  struct Case {
    const char* catalog;
    int32_t sigFlags;
  };
  const Case cases[] = {
      {"/AcroForm << /SigFlags 1 >> /AcroForm 20 0 R", 3},
      {"/AcroForm << /SigFlags 1 >> /AcroForm << /SigFlags 2 >>", 2},
      {"/AcroForm 20 0 R /AcroForm << /SigFlags 1 >>", 1},
  };
  for (const Case& c : cases) {
    OpenedDoc doc(formtest::FormDocument({{20, "<< /SigFlags 3 >>"}}, c.catalog), OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(), 0) << c.catalog;
    EXPECT_EQ(doc.handle->interactive.acroForm.sigFlags, c.sigFlags) << c.catalog;
  }
}

}  // namespace
