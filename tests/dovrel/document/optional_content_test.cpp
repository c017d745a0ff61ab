// Content drawn in optional content: delivered when the document's default
// configuration shows its group or membership dictionary, not when it hides
// them. Images name theirs in their dictionary; text, paths, images and forms
// lie in marked content (/OC /name BDC ... EMC) or in a form that names one.

#include <algorithm>
#include <string>
#include <vector>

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

// Hidden content as the delivery walk hands the page out: the texts of its
// runs (joined by "|"), and its paths and images counted.
struct Delivered {
  std::string texts;
  int paths = 0;
  int images = 0;
};

Delivered Deliver(pagetest::OpenPage& p) {
  Delivered d;
  for (const ContentItemTD& item : p.Walk()) {
    if (item.kind == CONTENT_PATH) ++d.paths;
    if (item.kind == CONTENT_IMAGE) ++d.images;
    if (item.kind != CONTENT_TEXT) continue;
    if (!d.texts.empty()) d.texts += "|";
    // The text comes as UTF-16, low byte first.
    for (int32_t i = 0; i < item.text.text.length; i += 2) d.texts.push_back(static_cast<char>(item.text.text.data[i]));
  }
  return d;
}

TEST(OptionalContentTest, MarkedContentOfHiddenGroupsIsNotDelivered) {
  struct Case {
    const char* what;
    std::string content;  // between a shown run "Seen" and a shown run "After"
    std::string texts;    // delivered
    int paths;            // delivered: the page's and the form's filled squares
    int images;
  };
  // /on and /off are groups the configuration shows and hides, /offAny a
  // membership dictionary over /off alone; Fm draws a run "Form" and a
  // square, FmOff is such a form that names /off itself, FmOpen opens a
  // hidden section it does not close, Im an image.
  const std::string drawn = "BT /F1 12 Tf 100 600 Td (Hidden) Tj ET 0 0 50 50 re f /Fm Do q 10 0 0 10 0 0 cm /Im Do Q";
  const Case cases[] = {
      {"a shown group", "/OC /on BDC " + drawn + " EMC", "Seen|Hidden|Form|After", 2, 1},
      {"a hidden group", "/OC /off BDC " + drawn + " EMC", "Seen|After", 0, 0},
      {"a hidden membership dictionary", "/OC /offAny BDC " + drawn + " EMC", "Seen|After", 0, 0},
      {"hidden inside shown", "/OC /on BDC /OC /off BDC " + drawn + " EMC EMC", "Seen|After", 0, 0},
      {"shown inside hidden", "/OC /off BDC /OC /on BDC " + drawn + " EMC EMC", "Seen|After", 0, 0},
      {"other sections inside hidden", "/OC /off BDC /Span << /ActualText (x) >> BDC /P BMC " + drawn +
           " EMC EMC EMC", "Seen|After", 0, 0},
      {"a section that is no optional content", "/Artifact BMC /Span << /MCID 0 >> BDC " + drawn + " EMC EMC",
       "Seen|Hidden|Form|After", 2, 1},
      {"a name the Properties do not hold", "/OC /missing BDC " + drawn + " EMC", "Seen|Hidden|Form|After", 2, 1},
      {"hidden, ended by its EMC", "/OC /off BDC " + drawn + " EMC " + drawn, "Seen|Hidden|Form|After", 2, 1},
      {"across q and Q", "q /OC /off BDC Q " + drawn + " q EMC Q", "Seen|After", 0, 0},
      {"within a text object", "BT /F1 12 Tf 100 600 Td /OC /off BDC (Hidden) Tj EMC (Shown) Tj ET",
       "Seen|Shown|After", 0, 0},
      {"a form that names a hidden group", "/FmOff Do", "Seen|After", 0, 0},
      {"a section a form leaves open ends with it", "/FmOpen Do " + drawn, "Seen|Hidden|Form|After", 2, 1},
      {"an EMC without its BMC", "EMC EMC " + drawn, "Seen|Hidden|Form|After", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::PdfBuilder b;
    const auto on = b.Object("<< /Type /OCG /Name (on) >>");
    const auto off = b.Object("<< /Type /OCG /Name (off) >>");
    const auto offAny = b.Object("<< /Type /OCMD /OCGs [" + off.R() + "] >>");
    const std::string font = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >>";
    const std::string formDict = "<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << " + font + " >>";
    const std::string formContent = "BT /F1 12 Tf 100 400 Td (Form) Tj ET 60 60 50 50 re f";
    const auto form = b.Stream(formDict + " >>", formContent);
    const auto formOff = b.Stream(formDict + " /OC " + off.R() + " >>", formContent);
    const auto formOpen = b.Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << /Properties << "
                                   "/off " + off.R() + " >> >> >>",
                                   "/OC /off BDC");
    const auto image = b.Stream("<< /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                                std::string(12, '\x80'));
    testkit::PageSpec page;
    page.resources = "<< " + font + " /XObject << /Fm " + form.R() + " /FmOff " + formOff.R() + " /FmOpen " +
                     formOpen.R() + " /Im " + image.R() + " >> /Properties << /on " + on.R() + " /off " + off.R() +
                     " /offAny " + offAny.R() + " >> >>";
    page.content = "BT /F1 12 Tf 100 700 Td (Seen) Tj ET " + c.content + " BT /F1 12 Tf 100 300 Td (After) Tj ET";
    testkit::DocOpts opts;
    opts.catalogExtra = "/OCProperties << /OCGs [" + on.R() + " " + off.R() + "] /D << /ON [" + on.R() +
                        "] /OFF [" + off.R() + "] >> >>";
    testkit::AddDocument(b, {page}, opts);
    const std::string file = b.Build();
    pagetest::OpenPage p(file);
    ASSERT_EQ(p.beginResult, PDF_OK);
    const Delivered d = Deliver(p);
    EXPECT_EQ(d.texts, c.texts);
    EXPECT_EQ(d.paths, c.paths);
    EXPECT_EQ(d.images, c.images);
    // Drawing order: hidden content makes no item there either.
    pagetest::OpenPage recorded(file, 1, 0, pagetest::kRecording);
    ASSERT_EQ(recorded.beginResult, PDF_OK);
    int texts = 0, paths = 0;
    for (const ContentItemTD& item : recorded.Walk()) {
      texts += item.kind == CONTENT_TEXT ? 1 : 0;
      paths += item.kind == CONTENT_PATH ? 1 : 0;
    }
    EXPECT_EQ(texts, static_cast<int>(std::count(c.texts.begin(), c.texts.end(), '|')) + 1);
    EXPECT_EQ(paths, c.paths);
  }
}

// Hidden text keeps its place: a run shown after it in the same text
// object stands where it stands when the hidden run is shown.
TEST(OptionalContentTest, TextAfterHiddenTextKeepsItsPlace) {
  auto shownRunX = [](const char* group) {
    testkit::PdfBuilder b;
    const auto on = b.Object("<< /Type /OCG /Name (on) >>");
    const auto off = b.Object("<< /Type /OCG /Name (off) >>");
    testkit::PageSpec page;
    page.resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> /Properties << /on " +
                     on.R() + " /off " + off.R() + " >> >>";
    page.content = std::string("BT /F1 12 Tf 100 600 Td /OC /") + group + " BDC (Hidden) Tj EMC (Shown) Tj ET";
    testkit::DocOpts opts;
    opts.catalogExtra = "/OCProperties << /OCGs [" + on.R() + " " + off.R() + "] /D << /OFF [" + off.R() + "] >> >>";
    testkit::AddDocument(b, {page}, opts);
    pagetest::OpenPage p(b.Build());
    EXPECT_EQ(p.beginResult, PDF_OK);
    const std::vector<ContentItemTD> items = p.Walk();
    const ContentItemTD& last = items.at(items.size() - 2);
    EXPECT_EQ(last.kind, CONTENT_TEXT);
    return last.text.item.originX;
  };
  EXPECT_FLOAT_EQ(shownRunX("off"), shownRunX("on"));
}

}  // namespace
