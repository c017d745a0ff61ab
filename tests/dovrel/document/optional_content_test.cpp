// Images drawn in optional content: delivered when the document's default
// configuration shows their group or membership dictionary, not when it
// hides them.

#include <string>

#include <gtest/gtest.h>

#include "document/doc_context.h"
#include "page_test_util.h"
#include "support/cpu_limited_child.h"
#include "support/pdf_builder.h"
#include "support/test_paths.h"

namespace {

struct OcCase {
  const char* what;
  const char* base;  // the configuration's BaseState; "" for none
  const char* oc;    // the image's /OC: a group (A listed ON, B listed OFF, C
                     // listed nowhere) or a membership dictionary's body; S is
                     // the expression [/Not S]
  bool shown;
};

std::string Placed(std::string text, const testkit::Ref& a, const testkit::Ref& b, const testkit::Ref& c,
                   const testkit::Ref& self) {
  for (const auto& [mark, ref] : {std::pair{'A', a}, std::pair{'B', b}, std::pair{'C', c}, std::pair{'S', self}}) {
    const std::string key = std::string("{") + mark + "}";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, 3, ref.R());
  }
  return text;
}

TEST(OptionalContentTest, ImagesOfHiddenContentAreNotDelivered) {
  const OcCase cases[] = {
      {"a group listed ON", "", "{A}", true},
      {"a group listed OFF", "", "{B}", false},
      {"a group listed nowhere", "", "{C}", true},
      {"a group listed nowhere, all off at base", "/BaseState /OFF", "{C}", false},
      {"a group listed ON, all off at base", "/BaseState /OFF", "{A}", true},
      {"all off of a group that is on", "", "<< /Type /OCMD /OCGs [{A}] /P /AllOff >>", false},
      {"all off of one group by reference", "", "<< /Type /OCMD /OCGs {B} /P /AllOff >>", true},
      {"any on, the default policy", "", "<< /Type /OCMD /OCGs [{B} {A}] >>", true},
      {"all on", "", "<< /Type /OCMD /OCGs [{B} {A}] /P /AllOn >>", false},
      {"any off", "", "<< /Type /OCMD /OCGs [{B} {A}] /P /AnyOff >>", true},
      {"the last of a repeated policy", "", "<< /Type /OCMD /OCGs [{B} {A}] /P /AllOn /P /AnyOn >>", true},
      {"the last of a repeated policy hides", "", "<< /Type /OCMD /OCGs [{B} {A}] /P /AnyOn /P /AllOn >>", false},
      {"no groups", "", "<< /Type /OCMD /OCGs [] /P /AllOn >>", true},
      {"an expression over groups", "", "<< /Type /OCMD /VE [/And {A} [/Not {B}]] /OCGs [{B}] >>", true},
      {"an expression that hides", "", "<< /Type /OCMD /VE [/Or {B} [/Not {A}]] >>", false},
      // S is [/Not S]: evaluated to a bounded depth, where it counts as shown.
      {"an expression that holds itself", "", "<< /Type /OCMD /VE {S} >>", true},
  };
  for (const OcCase& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::PdfBuilder b;
    const auto a = b.Object("<< /Type /OCG /Name (A) >>");
    const auto off = b.Object("<< /Type /OCG /Name (B) >>");
    const auto none = b.Object("<< /Type /OCG /Name (C) >>");
    const auto self = b.Reserve();
    b.Object(self.num, "[/Not " + self.R() + "]");
    std::string oc = Placed(c.oc, a, off, none, self);
    if (oc.rfind("<<", 0) == 0) oc = b.Object(oc).R();
    const auto image = b.Stream("<< /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                                "/OC " + oc + " >>",
                                std::string(12, '\x80'));
    testkit::PageSpec page;
    page.resources = "<< /XObject << /Im0 " + image.R() + " >> >>";
    page.content = "q 2 0 0 2 0 0 cm /Im0 Do Q 0 0 5 5 re f";
    testkit::DocOpts opts;
    opts.catalogExtra = "/OCProperties << /OCGs [" + a.R() + " " + off.R() + " " + none.R() + "] /D << " + c.base +
                        " /ON [" + a.R() + "] /OFF [" + off.R() + "] >> >>";
    testkit::AddDocument(b, {page}, opts);
    pagetest::OpenPage p(b.Build());
    ASSERT_EQ(p.beginResult, PDF_OK);
    EXPECT_EQ(p.ctx()->page.images.size(), c.shown ? 1u : 0u);
    EXPECT_EQ(p.ctx()->page.pathList.size(), 1u);
  }
}

// An expression naming itself twice has 2^32 paths to the depth bound, and
// a page may draw its image many times: the answer (shown, as at the bound)
// comes with work by the expressions written, not by their paths or draws.
TEST(OptionalContentTest, SharedExpressionsCostTheirSizeNotTheirPaths) {
  testkit::PdfBuilder b;
  const auto self = b.Reserve();
  b.Object(self.num, "[/And " + self.R() + " " + self.R() + " [/Or " + self.R() + " " + self.R() + "]]");
  const auto oc = b.Object("<< /Type /OCMD /VE " + self.R() + " >>");
  const auto image = b.Stream("<< /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                              "/OC " + oc.R() + " >>",
                              std::string(12, '\x80'));
  testkit::PageSpec page;
  page.resources = "<< /XObject << /Im0 " + image.R() + " >> >>";
  for (int i = 0; i < 200; ++i) page.content += "q 2 0 0 2 0 0 cm /Im0 Do Q ";
  testkit::DocOpts opts;
  opts.catalogExtra = "/OCProperties << /OCGs [] /D << >> >>";
  testkit::AddDocument(b, {page}, opts);
  const std::string file = b.Build();
  EXPECT_TRUE(testkit::EndsWithinCpuSeconds(20, [&file] {
    pagetest::OpenPage p(file);
    ASSERT_EQ(p.beginResult, PDF_OK);
    EXPECT_EQ(p.ctx()->page.images.size(), 200u);
  }));
}

// Without a configuration every group is on.
TEST(OptionalContentTest, WithoutConfigurationGroupsAreShown) {
  testkit::PdfBuilder b;
  const auto group = b.Object("<< /Type /OCG /Name (A) >>");
  const auto image = b.Stream("<< /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                              "/OC " + group.R() + " >>",
                              std::string(12, '\x80'));
  testkit::PageSpec page;
  page.resources = "<< /XObject << /Im0 " + image.R() + " >> >>";
  page.content = "q 2 0 0 2 0 0 cm /Im0 Do Q";
  testkit::AddDocument(b, {page});
  pagetest::OpenPage p(b.Build());
  ASSERT_EQ(p.beginResult, PDF_OK);
  EXPECT_EQ(p.ctx()->page.images.size(), 1u);
}

}  // namespace
