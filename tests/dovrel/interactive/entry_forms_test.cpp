// One entry of a page, annotation, field, outline, action or name tree,
// written in place, through a reference, twice (the last counts) and
// before the other keys of its dictionary: every form gives the answer the
// entry written in place gives.

#include <functional>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "annotation_test_util.h"
#include "bytes/byte_buffer.h"
#include "bytes/status.h"
#include "document/doc_context.h"
#include "form_test_util.h"
#include "interactive/action_description.h"
#include "navigation_test_util.h"
#include "object/object_resolver.h"
#include "support/entry_forms.h"
#include "support/pdf_builder.h"

namespace {

using doctest::OpenedDoc;
using Objects = std::map<int, std::string>;

// Where the forms put a value written through a reference.
constexpr int kValueObject = 90;

using entryforms::Form;

// One dictionary entry and the document around it. Build writes the entry in one of four forms and
// probe turns the document into text. The decoy must differ from the value in something the probe
// prints, or the repeated form could not show which of the two was read.
struct Construct {
  const char* name;
  Objects objects;    // '@' in one body marks where the entry stands
  std::string key;
  std::string value;
  std::string decoy;  // written first when the key is repeated
  std::function<std::string(const std::string& pdf)> probe;
  Objects extra{};    // objects the value names
};

// The document with the construct's entry in the given form.
std::string Build(const Construct& c, Form form) {
  testkit::PdfBuilder b;
  Objects objects = c.objects;
  for (const auto& [num, body] : c.extra) objects[num] = body;
  // Bodies are searched in object-number order and the walk ends at the first marker, so a
  // construct has one entry under test.
  for (auto& [num, body] : objects) {
    const size_t at = body.find('@');
    if (at == std::string::npos) continue;
    body.erase(at, 1);
    const std::string entry = "/" + c.key + " " + c.value + " ";
    switch (form) {
      case Form::kInPlace: body.insert(at, entry); break;
      case Form::kByReference:
        body.insert(at, "/" + c.key + " " + std::to_string(kValueObject) + " 0 R ");
        // A std::map keeps its iterators and references valid when an object is added, and the
        // break below ends the walk before the new object is visited.
        objects[kValueObject] = c.value;
        break;
      // For Rotate this writes "/Rotate 180 /Rotate 90 ", so a reader that kept the first would
      // answer 180.
      case Form::kRepeated: body.insert(at, "/" + c.key + " " + c.decoy + " " + entry); break;
      // The first "<<" opens the outermost dictionary, so the marker has to belong to that one.
      // Markers in this test stand last in their dictionary, which is why putting the entry first
      // changes its order against the other keys.
      case Form::kReordered: body.insert(body.find("<<") + 2, " " + entry); break;
    }
    break;
  }
  for (const auto& [num, body] : objects) b.Object(num, body);
  b.Root(testkit::Ref{1, 0});
  return b.Build();
}

// The in-place document is the measure for the other three, so the rows need no expected text. The
// form's name is printed on a mismatch because the three share one trace.
void ExpectEveryFormAnswersAlike(const std::vector<Construct>& constructs) {
  for (const Construct& c : constructs) {
    SCOPED_TRACE(c.name);
    const std::string control = c.probe(Build(c, Form::kInPlace));
    EXPECT_FALSE(control.empty());
    for (const Form form : {Form::kByReference, Form::kRepeated, Form::kReordered}) {
      EXPECT_EQ(c.probe(Build(c, form)), control) << entryforms::FormName(form);
    }
  }
}

std::string Num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// ---- pages ----

const Objects kPageTree = {
    {1, "<< /Type /Catalog /Pages 2 0 R >>"},
    {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
    {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
    {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"},
};

// The map is taken by value, so kPageTree stays unchanged for the next row.
Objects With(Objects objects, int num, const std::string& body) {
  objects[num] = body;
  return objects;
}

// Page count, then each page's media box and rotation.
std::string PageProbe(const std::string& pdf) {
  // The two pages of kPageTree have different boxes, so the text shows which pages were found as
  // well as how many: reading the decoy /Kids [4 0 R] would lose the 612 by 792 page.
  OpenedDoc doc(pdf, OPENOPT_NAVIGATION);
  if (!doc.Opened() || doc.Begin() != PDF_OK) return "no open";
  std::string out = std::to_string(doc.PageCount());
  for (int page = 1; page <= doc.PageCount(); ++page) {
    PaperInfoTD info{};
    if (Pdf_GetPaperInfo(doc.handle, page, &info) != PDF_OK) return out + " no paper";
    out += " [" + Num(info.mediaBox.llx) + " " + Num(info.mediaBox.lly) + " " + Num(info.mediaBox.urx) + " " +
           Num(info.mediaBox.ury) + " r" + std::to_string(info.rotation) + "]";
  }
  return out;
}

// The marked bodies leave out the key under test, because the entry brings it; a copy left in the
// body would turn the in-place form into a repeated one.
TEST(EntryForms, Pages) {
  ExpectEveryFormAnswersAlike({
      {"Kids", With(kPageTree, 2, "<< /Type /Pages /Count 2 @ >>"), "Kids", "[3 0 R 4 0 R]", "[4 0 R]", PageProbe},
      {"MediaBox", With(kPageTree, 3, "<< /Type /Page /Parent 2 0 R @ >>"), "MediaBox", "[0 0 200 300]",
       "[0 0 10 10]", PageProbe},
      {"Rotate", With(kPageTree, 3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] @ >>"), "Rotate", "90",
       "180", PageProbe},
  });
  // Numbers of a box through references read as the numbers.
  const Construct box{"MediaBox", With(kPageTree, 3, "<< /Type /Page /Parent 2 0 R @ >>"), "MediaBox", "[0 0 200 300]",
                      "", PageProbe};
  // Only the upper right corner changes its spelling: 200 and 300 come from objects 91 and 92.
  // Just the in-place form is built, so the empty decoy is not used.
  Construct numbers = box;
  numbers.value = "[0 0 91 0 R 92 0 R]";
  numbers.extra = {{91, "200"}, {92, "300"}};
  EXPECT_EQ(PageProbe(Build(numbers, Form::kInPlace)), PageProbe(Build(box, Form::kInPlace)));
}

// ---- annotations ----

// One page listing annotation 10 (with popup 11).
Objects AnnotPage(const std::string& annot, const std::string& popup) {
  // The page lists only annotation 10; the popup is reached through that annotation's /Popup.
  // Either body may hold the marker.
  return {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
          {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R] >>"},
          {10, annot},
          {11, popup}};
}

// These are the unmarked halves: kTextAnnot goes with a marked popup and kPopup with a marked
// annotation, so that Build finds a single marker.
const std::string kTextAnnot = "<< /Type /Annot /Subtype /Text /Rect [10 10 50 50] /Popup 11 0 R >>";
const std::string kPopup = "<< /Type /Annot /Subtype /Popup /Rect [0 0 1 1] >>";

// The first annotation of page 1, read with the annotation flag.
template <typename Describe>
std::string FirstAnnotation(const std::string& pdf, Describe describe) {
  OpenedDoc doc(pdf, OPENOPT_NAVIGATION);
  if (!doc.Opened() || doc.Begin() != PDF_OK) return "no open";
  int page = 1;
  if (Pdf_PageBegin(doc.handle, &page, PAGEOPT_ANNOTATIONS) != PDF_OK) return "no page";
  const std::vector<AnnotEntryTD>& list = doc.handle->page.annotations.list;
  // The entry lives in the page's list, so describe has to run before Pdf_PageEnd; the string it
  // returns outlives the page.
  const std::string out = list.empty() ? "none" : describe(list.front());
  Pdf_PageEnd(doc.handle);
  return out;
}

// Annotation and popup go into one text because both can hold /F and /Open: if one form put a
// value on the wrong one of them, the texts would differ.
std::string TextAnnotProbe(const std::string& pdf) {
  return FirstAnnotation(pdf, [](const AnnotEntryTD& e) {
    const AnnotCommonTD* c = annottest::CommonOf(e);
    // The std::string is spelled out because a lambda without a written return type needs its
    // returns to agree.
    if (c == nullptr || !e.text) return std::string("no record");
    return "open " + std::to_string(e.text->open) + " F " + std::to_string(c->flags) + " CA " + Num(c->opacity) +
           " Rotate " + std::to_string(c->rotation) + " popup F " + std::to_string(c->popup.flags) + " Open " +
           std::to_string(c->popup.open);
  });
}

// The repeated /F is written as 2 and then 4, and the answer must be 4, neither 2 nor the two
// combined as 6.
TEST(EntryForms, Annotations) {
  const std::string annot = "<< /Type /Annot /Subtype /Text /Rect [10 10 50 50] /Popup 11 0 R @ >>";
  const std::string popup = "<< /Type /Annot /Subtype /Popup /Rect [0 0 1 1] @ >>";
  ExpectEveryFormAnswersAlike({
      {"Open", AnnotPage(annot, kPopup), "Open", "true", "false", TextAnnotProbe},
      {"F", AnnotPage(annot, kPopup), "F", "4", "2", TextAnnotProbe},
      {"CA", AnnotPage(annot, kPopup), "CA", "0.5", "0.25", TextAnnotProbe},
      {"Rotate", AnnotPage(annot, kPopup), "Rotate", "90", "180", TextAnnotProbe},
      {"popup F", AnnotPage(kTextAnnot, popup), "F", "4", "1", TextAnnotProbe},
      {"popup Open", AnnotPage(kTextAnnot, popup), "Open", "false", "true", TextAnnotProbe},
  });
}

// ---- fields ----

std::string FieldProbe(const std::string& pdf) {
  OpenedDoc doc(pdf, OPENOPT_NAVIGATION);
  if (!doc.Opened() || doc.Begin() != PDF_OK) return "no open";
  return formtest::Shape(doc.handle);
}

// The form's /Fields lists only 21, so a kid such as 22 is reached through the /Kids of 21.
Objects FormObjects(const Objects& fields) {
  Objects objects = {{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                     {20, "<< /Fields [21 0 R] >>"}};
  for (const auto& [num, body] : fields) objects[num] = body;
  return objects;
}

// In the first two rows the field is its own widget. In the inherited rows the entry stands on
// parent 21, while widget 22 has no /FT or /Ff, so the value has to come down from the parent in
// whichever form it is written.
TEST(EntryForms, Fields) {
  const std::string widget = "/Subtype /Widget /Rect [10 20 30 40]";
  const std::string kid = "<< /T (k) /Parent 21 0 R " + widget + " >>";
  ExpectEveryFormAnswersAlike({
      {"FT", FormObjects({{21, "<< /T (f) " + widget + " @ >>"}}), "FT", "/Tx", "/Ch", FieldProbe},
      {"Ff", FormObjects({{21, "<< /T (f) /FT /Btn " + widget + " @ >>"}}), "Ff", "65536", "32768", FieldProbe},
      {"inherited FT", FormObjects({{21, "<< /T (p) /Kids [22 0 R] @ >>"}, {22, kid}}), "FT", "/Tx", "/Ch",
       FieldProbe},
      {"inherited Ff", FormObjects({{21, "<< /T (p) /FT /Btn /Kids [22 0 R] @ >>"}, {22, kid}}), "Ff", "32768",
       "65536", FieldProbe},
  });
}

// ---- outlines ----

std::string OutlineProbe(const std::string& pdf) {
  OpenedDoc doc(pdf, OPENOPT_NAVIGATION);
  if (!doc.Opened() || doc.Begin() != PDF_OK) return "no open";
  int count = 0;
  if (Pdf_GetOutlineCount(doc.handle, &count) != 0 || count < 1) return "no items";
  navtest::OwnedItem item;
  // Outline items are numbered from 0 here, whereas the page calls take 1 for the first page.
  if (Pdf_GetOutline(doc.handle, &item.item, 0) != 0) return "no item";
  const OutlineItemTD& o = item.item;
  return item.Title() + " open " + std::to_string(o.open) + " C " + Num(o.colour.red) + " " + Num(o.colour.green) +
         " " + Num(o.colour.blue) + " F " + std::to_string(o.styleFlags);
}

// The Title row has its own body, since item already holds the title (t) and the in-place form
// would then carry two. The Count values differ in sign, and a negative /Count marks a closed item
// in PDF, so the open flag can tell them apart.
TEST(EntryForms, Outlines) {
  auto outline = [](const std::string& item) {
    return Objects{{1, "<< /Type /Catalog /Pages 2 0 R /Outlines 40 0 R >>"},
                   {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                   {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                   {40, "<< /First 41 0 R /Last 41 0 R >>"},
                   {41, item}};
  };
  const std::string item = "<< /Title (t) /Parent 40 0 R @ >>";
  ExpectEveryFormAnswersAlike({
      {"Count", outline(item), "Count", "2", "-1", OutlineProbe},
      {"C", outline(item), "C", "[1 0 0.5]", "[0 1 0]", OutlineProbe},
      {"F", outline(item), "F", "2", "1", OutlineProbe},
      {"Title", outline("<< /Parent 40 0 R @ >>"), "Title", "(new)", "(old)", OutlineProbe},
  });
}

// ---- links and actions ----

std::string LinkProbe(const std::string& pdf) {
  // The text is needed beside the type: value and decoy are both URI actions and differ only in
  // abc against old.
  return FirstAnnotation(pdf, [](const AnnotEntryTD& e) {
    const AnnotCommonTD* c = annottest::CommonOf(e);
    if (c == nullptr) return std::string("no record");
    return std::to_string(c->action.type) + " " + navtest::TextOf(c->action.text);
  });
}

// The actions page 1 gives, key and menu item each.
std::string PageActionsProbe(const std::string& pdf) {
  OpenedDoc doc(pdf, OPENOPT_NAVIGATION);
  if (!doc.Opened() || doc.Begin() != PDF_OK) return "no open";
  // A null result gives "none", while an empty list gives an empty text, which
  // ExpectEveryFormAnswersAlike refuses for the in-place form.
  const std::vector<PageActionTD>* actions = Pdf_GetSpecifyPageActions(doc.handle, 1);
  if (actions == nullptr) return "none";
  std::string out;
  for (const PageActionTD& a : *actions) out += a.key + ":" + navtest::TextOf(a.action.text) + " ";
  return out;
}

// The words a widget's action 30 is described by, or the failing code.
std::string DescriptionProbe(const std::string& pdf) {
  OpenedDoc doc(pdf, OPENOPT_NAVIGATION);
  if (!doc.Opened() || doc.Begin() != PDF_OK) return "no open";
  // The call gets a list that already holds one entry with its trigger set; the loop below prints
  // as many entries as there are afterwards.
  std::vector<ActionDescriptionTD> list(1);
  list.back().trigger = 1;
  // The value is null and its reference empty, but it carries the document's handle: the action is
  // passed as a bare reference, and no other argument names the document.
  const ResolvedValue within(nullptr, &NullValue(), ObjRefTD{}, doc.handle);
  const int r = ToPdfResult(DescribeAction(PdfValue::Ref(ObjRefTD{30, 0}), within, &list));
  std::string out = std::to_string(r);
  for (ActionDescriptionTD& a : list) {
    out += " [" + formtest::Bytes(a.text) + "]";
    // The bytes are already copied into out. The entry is taken by reference so that the list's
    // own buffer is the one released.
    FreeByteBuffer(&a.text);
  }
  return out;
}

TEST(EntryForms, LinksAndActions) {
  const Objects page = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}};
  // Each call works on a copy of page, so objects added for one row are not seen by the next.
  auto pageWith = [&](const std::string& body, const Objects& more = {}) {
    Objects objects = page;
    objects[3] = body;
    for (const auto& [num, b] : more) objects[num] = b;
    return objects;
  };
  const std::string next = "<< /S /Named /N /NextPage >>";
  const std::string first = "<< /S /Named /N /FirstPage >>";
  // In the "AA over A" row both keys give an action for trigger O, FirstPage under /A and NextPage
  // under /AA. In place /A is written first and reordered /AA is, yet the answer must be the same.
  // The trigger row marks object 52, where /Zz and /C stand before /O. The last two rows describe
  // action 30 directly, so their page needs no box. The escaped parentheses belong to the PDF
  // string, which reads go(); more.
  ExpectEveryFormAnswersAlike({
      {"link A",
       pageWith("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R] >>",
                {{10, "<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] @ >>"}}),
       "A", "<< /S /URI /URI (abc) >>", "<< /S /URI /URI (old) >>", LinkProbe},
      // AA stands over A whichever comes first.
      {"page AA over A", pageWith("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /A << /O " + first + " >> @ >>"),
       "AA", "<< /O " + next + " >>", "<< /C " + first + " >>", PageActionsProbe},
      // A trigger after a key of no trigger is read.
      {"page AA trigger", pageWith("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /AA 52 0 R >>",
                                   {{52, "<< /Zz 1 /C " + first + " @ >>"}}),
       "O", next, first, PageActionsProbe},
      {"Launch F", {{1, page.at(1)}, {2, page.at(2)}, {3, "<< /Type /Page /Parent 2 0 R >>"},
                    {30, "<< /Type /Action /S /Launch @ >>"}},
       "F", "<< /Type /Filespec /F (doc.pdf) >>", "<< /Type /Filespec /F (old.pdf) >>", DescriptionProbe},
      {"JavaScript JS", {{1, page.at(1)}, {2, page.at(2)}, {3, "<< /Type /Page /Parent 2 0 R >>"},
                         {30, "<< /Type /Action /S /JavaScript @ >>"}},
       "JS", "(go\\(\\); more)", "(old;)", DescriptionProbe},
  });
}

// ---- name trees ----

std::string NamesProbe(const std::string& pdf) {
  OpenedDoc doc(pdf, OPENOPT_NAVIGATION);
  if (!doc.Opened() || doc.Begin() != PDF_OK) return "no open";
  EmbeddedFileListTD files{};
  if (Pdf_GetEmbedFilesList(doc.handle, &files) != PDF_OK) return "no list";
  std::string out = "files";
  for (int32_t i = 0; i < files.count; ++i)
    out += " " + (files.keys[i].key == nullptr ? std::string() : navtest::Ascii(files.keys[i].key, files.keys[i].length));
  out += " dests";
  // Names are taken from the document's whole map and not looked up one by one, so a stray name
  // such as old would show too.
  for (const auto& [name, ref] : doc.handle->doc.namedDestinations) out += " " + name + ">" + std::to_string(ref.objectNumber);
  return out;
}

// Objects 71 and 73 start as empty dictionaries, so a row fills one tree while the other stays
// empty. In the Kids rows leaves 75 and 76 are both in the file, and only /Kids decides which is
// reached. Object 72 has no embedded data because NamesProbe prints just the keys.
TEST(EntryForms, NameTrees) {
  auto names = [](const Objects& nodes) {
    Objects objects = {{1, "<< /Type /Catalog /Pages 2 0 R /Names 70 0 R >>"},
                       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                       {70, "<< /EmbeddedFiles 71 0 R /Dests 73 0 R >>"},
                       {71, "<< >>"},
                       {72, "<< /Type /Filespec /F (a.txt) >>"},
                       {73, "<< >>"},
                       {77, "[3 0 R /Fit]"}};
    for (const auto& [num, body] : nodes) objects[num] = body;
    return objects;
  };
  ExpectEveryFormAnswersAlike({
      {"files Names", names({{71, "<< @ >>"}}), "Names", "[(a.txt) 72 0 R]", "[(old.txt) 72 0 R]", NamesProbe},
      {"files Kids", names({{71, "<< @ >>"}, {75, "<< /Names [(a.txt) 72 0 R] >>"}, {76, "<< /Names [(old.txt) 72 0 R] >>"}}),
       "Kids", "[75 0 R]", "[76 0 R]", NamesProbe},
      {"dests Names", names({{73, "<< @ >>"}}), "Names", "[(home) 77 0 R]", "[(old) 77 0 R]", NamesProbe},
      {"dests Kids", names({{73, "<< @ >>"}, {75, "<< /Names [(home) 77 0 R] >>"}, {76, "<< /Names [(old) 77 0 R] >>"}}),
       "Kids", "[75 0 R]", "[76 0 R]", NamesProbe},
  });
}

// ---- order kept ----

// A check box's appearance states are listed, and their names kept, in the
// order its /N dictionary writes them: there the order is the answer.
TEST(EntryForms, AppearanceStatesKeepTheirWrittenOrder) {
  // Both orders are tried because one alone could agree by chance: a reader that sorted the names
  // would give /A/B each time. The two states share stream 31, since only their names are
  // compared.
  for (const std::string& states : {std::string("/B 31 0 R /A 31 0 R"), std::string("/A 31 0 R /B 31 0 R")}) {
    SCOPED_TRACE(states);
    testkit::PdfBuilder b;
    for (const auto& [num, body] : FormObjects({{21, "<< /T (f) /FT /Btn /Subtype /Widget /Rect [10 20 30 40] /AP << /N << " +
                                                         states + " >> >> >>"}}))
      b.Object(num, body);
    b.Stream("<< /Subtype /Form /BBox [0 0 20 20] >>", "0 0 m 1 1 l S", testkit::StreamOpts{.num = 31});
    b.Root(testkit::Ref{1, 0});
    OpenedDoc doc(b.Build(), OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(), PDF_OK);
    // The shape is asserted first because the next line takes element 0 of the field list; a
    // failed ASSERT ends the test before that.
    ASSERT_EQ(formtest::Shape(doc.handle), "21:2");
    const CheckBoxFieldTD* box = formtest::Fields(doc.handle)[0].checkBox;
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->widgets.size(), 1u);
    // The character at index 1 is the letter after the first slash, so states that begin with "/B"
    // must give "/B/A".
    EXPECT_EQ(formtest::Bytes(box->widgets[0].stateNames), states[1] == 'B' ? "/B/A" : "/A/B");
  }
}

}  // namespace
