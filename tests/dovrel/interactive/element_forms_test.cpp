// The elements of an array that a destination, annotation or name tree is
// read from, written each behind its own reference: every such array gives
// the answer of the same array written in place. And a name tree's node
// reads every pair it can, whatever a pair before it holds.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "annotation_test_util.h"
#include "document/doc_context.h"
#include "document/name_trees.h"
#include "navigation_test_util.h"
#include "support/entry_forms.h"
#include "support/pdf_builder.h"

namespace {

using doctest::OpenedDoc;
using Objects = std::map<int, std::string>;

// Where the elements written through references lie.
constexpr int kFirstElementObject = 90;

// One array to be read in two spellings. Build makes a document with the elements either in the
// array or behind references, probe turns that document into a line of text, and the two texts are
// compared.
struct Construct {
  const char* name;
  Objects objects;  // '@' in one body marks where the array stands
  std::vector<std::string> elements;
  size_t keptAsWritten;  // leading elements that name an object (a page) and stay
  std::string (*probe)(const std::string& pdf);
  const char* shows;  // what the control's answer holds: the array was read
};

// The map is copied because ArrayText is handed it for the objects its references name. That call
// must come before the bodies are written out, or those objects would not reach the file. A
// construct without a marker is built as its objects stand.
std::string Build(const Construct& c, bool byReference) {
  Objects objects = c.objects;
  const std::string array = entryforms::ArrayText(c.elements, c.keptAsWritten, byReference, kFirstElementObject, &objects);
  for (auto& [num, body] : objects) {
    const size_t at = body.find('@');
    if (at != std::string::npos) body.replace(at, 1, array);
  }
  testkit::PdfBuilder b;
  for (const auto& [num, body] : objects) b.Object(num, body);
  b.Root(testkit::Ref{1, 0});
  return b.Build();
}

// The in-place answer must contain shows before it serves as the measure: a failing probe gives a
// text such as "no open", and two failures would otherwise compare equal.
void ExpectElementsByReferenceReadAsInPlace(const std::vector<Construct>& constructs) {
  for (const Construct& c : constructs) {
    SCOPED_TRACE(c.name);
    const std::string control = c.probe(Build(c, false));
    EXPECT_NE(control.find(c.shows), std::string::npos) << control;
    EXPECT_EQ(c.probe(Build(c, true)), control);
  }
}

// A stream prints 30.0 as "30" where std::to_string gives "30.000000"; the expected texts rely on
// the short form.
std::string Num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// The order is left, bottom, right, top, zoom, whatever order the fit type writes its numbers in.
// So [4 0 R /XYZ 30 40 2], which writes left, top and zoom, prints "30 0 0 40 z 2".
std::string DestText(const DestinationTD& d) {
  return "page " + std::to_string(d.page) + " fit " + std::to_string(d.fitType) + " " + Num(d.left) + " " +
         Num(d.bottom) + " " + Num(d.right) + " " + Num(d.top) + " z " + Num(d.zoom);
}

// Two pages (objects 3 and 4), the catalog taking extra entries.
Objects TwoPages(const std::string& catalogExtra, const Objects& more) {
  Objects objects = {{1, "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                     {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}};
  // Assignment lets an object in more replace a base object of the same number.
  for (const auto& [num, body] : more) objects[num] = body;
  return objects;
}

// The first outline item's destination and its action's.
std::string OutlineDestProbe(const std::string& pdf) {
  // The item's own destination goes before the slash and its action's after it, so a row can tell
  // whether /Dest or /A was read.
  OpenedDoc doc(pdf, OPENOPT_NAVIGATION);
  if (!doc.Opened() || doc.Begin() != PDF_OK) return "no open";
  navtest::OwnedItem item;
  if (Pdf_GetOutlineContent(doc.handle, &item.item, 41) != 0) return "no item";
  return DestText(item.item.destination) + " / " + DestText(item.item.action.destination);
}

// The catalog names object 60 even when a test has no name tree, so it becomes an empty dictionary
// unless more brings one. Objects 40 and 41 are set last and win over more.
Objects Outline(const std::string& item, const Objects& more = {}) {
  Objects objects = TwoPages("/Outlines 40 0 R /Names 60 0 R", more);
  objects[40] = "<< /First 41 0 R /Last 41 0 R >>";
  objects[41] = item;
  if (objects.count(60) == 0) objects[60] = "<< >>";
  return objects;
}

std::string AnnotProbe(const std::string& pdf) {
  OpenedDoc doc(pdf, OPENOPT_NAVIGATION);
  if (!doc.Opened() || doc.Begin() != PDF_OK) return "no open";
  int page = 1;
  if (Pdf_PageBegin(doc.handle, &page, PAGEOPT_ANNOTATIONS) != PDF_OK) return "no page";
  const std::vector<AnnotEntryTD>& list = doc.handle->page.annotations.list;
  std::string out = "none";
  if (!list.empty()) {
    const AnnotCommonTD* c = annottest::CommonOf(list.front());
    if (c == nullptr) {
      out = "no record";
    } else {
      const BorderStyleTD& b = c->border;
      out = "rect " + Num(c->rect[0]) + " " + Num(c->rect[1]) + " " + Num(c->rect[2]) + " " + Num(c->rect[3]) +
            " C " + Num(c->color.red) + " " + Num(c->color.green) + " " + Num(c->color.blue) + " border " +
            Num(b.horizontalRadius) + " " + Num(b.verticalRadius) + " " + Num(b.width) + " dash " +
            std::to_string(b.dashCount) + " " + Num(b.dash[0]) + " " + Num(b.dash[1]) + " A " +
            DestText(c->action.destination);
    }
  }
  // The text is finished before the page ends, because the list it was taken from belongs to the
  // page.
  Pdf_PageEnd(doc.handle);
  return out;
}

// Object 3 is the first kid of the page tree, which is why AnnotProbe begins page 1.
Objects AnnotPage(const std::string& annot) {
  Objects objects = TwoPages("", {{10, annot}});
  objects[3] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R] >>";
  return objects;
}

// The leading element, 4 0 R, stays as written because a destination names its page by that
// object; the elements after it go behind references. Object 4 is the second page, hence "page 2"
// in each expected text.
TEST(ElementForms, DestinationArrays) {
  ExpectElementsByReferenceReadAsInPlace({
      {"outline XYZ", Outline("<< /Title (t) /Parent 40 0 R /Dest @ >>"), {"4 0 R", "/XYZ", "30", "40", "2"}, 1,
       OutlineDestProbe, "page 2 fit 1 30 0 0 40 z 2 /"},
      {"outline FitH", Outline("<< /Title (t) /Parent 40 0 R /Dest @ >>"), {"4 0 R", "/FitH", "500"}, 1,
       OutlineDestProbe, "page 2 fit 3 0 0 0 500"},
      {"outline FitR", Outline("<< /Title (t) /Parent 40 0 R /Dest @ >>"), {"4 0 R", "/FitR", "1", "2", "3", "4"}, 1,
       OutlineDestProbe, "page 2 fit 5 1 2 3 4"},
      {"GoTo action", Outline("<< /Title (t) /Parent 40 0 R /A << /S /GoTo /D @ >> >>"),
       {"4 0 R", "/FitBV", "12"}, 1, OutlineDestProbe, "/ page 2 fit 8 12"},
      {"named in the tree", Outline("<< /Title (t) /Parent 40 0 R /Dest (n) >>", {{60, "<< /Dests 61 0 R >>"},
                                                                                 {61, "<< /Names [(n) 62 0 R] >>"},
                                                                                 {62, "@"}}),
       {"4 0 R", "/FitV", "7"}, 1, OutlineDestProbe, "page 2 fit 4 7"},
      {"named in place in the tree",
       Outline("<< /Title (t) /Parent 40 0 R /Dest (n) >>", {{60, "<< /Dests 61 0 R >>"},
                                                             {61, "<< /Names [(n) @] >>"}}),
       {"4 0 R", "/XYZ", "5", "6", "0"}, 1, OutlineDestProbe, "page 2 fit 1 5 0 0 6"},
      {"link Dest", AnnotPage("<< /Type /Annot /Subtype /Link /Rect [1 2 3 4] /Dest @ >>"),
       {"4 0 R", "/FitB"}, 1, AnnotProbe, "A page 2 fit 6"},
  });
}

// No element here names an object, so keptAsWritten is 0. Colours end as RGB: CMYK 0 1 1 0 gives 1
// 0 0, and grey 0.25 gives 0.25 three times. In the Border row the dash [4 5] moves as one
// element; in the Border dash row the marker is inside, so 4 and 5 move one by one.
TEST(ElementForms, AnnotationArrays) {
  const std::string square = "<< /Type /Annot /Subtype /Square ";
  ExpectElementsByReferenceReadAsInPlace({
      {"Rect", AnnotPage(square + "/Rect @ >>"), {"21", "22", "23", "24"}, 0, AnnotProbe, "rect 21 22 23 24"},
      {"C rgb", AnnotPage(square + "/Rect [1 2 3 4] /C @ >>"), {"1", "0", "0"}, 0, AnnotProbe, "C 1 0 0"},
      {"C cmyk", AnnotPage(square + "/Rect [1 2 3 4] /C @ >>"), {"0", "1", "1", "0"}, 0, AnnotProbe, "C 1 0 0"},
      {"C grey", AnnotPage(square + "/Rect [1 2 3 4] /C @ >>"), {"0.25"}, 0, AnnotProbe, "C 0.25 0.25 0.25"},
      {"Border", AnnotPage(square + "/Rect [1 2 3 4] /Border @ >>"), {"1", "2", "3", "[4 5]"}, 0, AnnotProbe, "border 1 2 3 dash 2 4 5"},
      {"Border dash", AnnotPage(square + "/Rect [1 2 3 4] /Border [0 0 2 @] >>"), {"4", "5"}, 0, AnnotProbe, "dash 2 4 5"},
      {"BS dash", AnnotPage(square + "/Rect [1 2 3 4] /BS << /W 2 /S /D /D @ >> >>"), {"6", "2"}, 0, AnnotProbe, "dash 2 6 2"},
  });
}

// ---- name trees ----

std::string NamesProbe(const std::string& pdf) {
  OpenedDoc doc(pdf, OPENOPT_NAVIGATION);
  if (!doc.Opened() || doc.Begin() != PDF_OK) return "no open";
  EmbeddedFileListTD files{};
  if (Pdf_GetEmbedFilesList(doc.handle, &files) != PDF_OK) return "no list";
  std::string out = "files";
  for (int32_t i = 0; i < files.count; ++i) {
    const EmbeddedFileKeyTD& key = files.keys[i];
    out += " " + (key.key == nullptr ? std::string() : navtest::Ascii(key.key, key.length));
    std::ostringstream data;
    // The "=" appears only if the stream could be read, so a listed name without readable data
    // differs from one that has them.
    if (Pdf_GetEmbedFileStream(doc.handle, &files.keys[i], data) == PDF_OK) out += "=" + data.str();
  }
  out += " dests";
  for (const char* name : {"one", "two", "three"}) {
    // The reference starts zeroed for each name and the lookup's result is not looked at, so a
    // name that yields no object prints 0.
    ObjRefTD ref{};
    LookupNamedDestination(doc.handle, name, &ref);
    out += std::string(" ") + name + ">" + std::to_string(ref.objectNumber);
  }
  return out;
}

// Files hang from object 71 and destinations from 73. Object 72 names stream 74, which TreeProbe
// adds; 80 and 81 are strings for keys written by reference.
Objects NameTrees(const std::string& files, const std::string& dests) {
  return TwoPages("/Names 70 0 R", {{70, "<< /EmbeddedFiles 71 0 R /Dests 73 0 R >>"},
                                    {71, "<< /Names [" + files + "] >>"},
                                    {72, "<< /Type /Filespec /F (a.txt) /EF << /F 74 0 R >> >>"},
                                    {73, "<< /Names [" + dests + "] >>"},
                                    {77, "[3 0 R /Fit]"},
                                    {78, "[4 0 R /Fit]"},
                                    {79, "<< /D [4 0 R /Fit] >>"},
                                    {80, "(two)"},
                                    {81, "(b.txt)"}});
}

// The files and destinations of a tree with its pairs in every way a
// file can write them; the embedded data are stream 74.
std::string TreeProbe(const Objects& objects) {
  testkit::PdfBuilder b;
  for (const auto& [num, body] : objects) b.Object(num, body);
  b.Stream("<< >>", "data", testkit::StreamOpts{.num = 74});
  b.Root(testkit::Ref{1, 0});
  return NamesProbe(b.Build());
}

// The odd pair stands second of three, so the third name shows whether reading went on past it. A
// key that is a name or an empty string costs only its own pair, as does a value such as 5 or 12.
TEST(ElementForms, NameTreePairsAreReadPastAnyPair) {
  // Each tree with the odd pair between two ordinary ones; the names
  // after it are kept.
  const std::string files = "(a.txt) 72 0 R ";
  const std::string lastFile = " (c.txt) 72 0 R";
  const std::string dests = "(one) 77 0 R ";
  const std::string lastDest = " (three) 78 0 R";
  struct Row {
    const char* name;
    std::string filePair;
    std::string destPair;
    std::string expected;
  };
  // In the row of keys by reference, 80 0 R reads as the key two, whose value is object 79. A
  // destination in place has no object number to report, so its two>0 does not mean that it is
  // lost.
  const Row rows[] = {
      {"values in place", "(b.txt) << /Type /Filespec /F (b.txt) /EF << /F 74 0 R >> >>", "(two) [4 0 R /FitH 9]",
       "files a.txt=data b.txt=data c.txt=data dests one>77 two>0 three>78"},
      {"a destination dictionary in place", "(b.txt) 72 0 R", "(two) << /D [4 0 R /Fit] >>",
       "files a.txt=data b.txt=data c.txt=data dests one>77 two>0 three>78"},
      {"keys by reference", "81 0 R 72 0 R", "80 0 R 79 0 R",
       "files a.txt=data b.txt=data c.txt=data dests one>77 two>79 three>78"},
      {"damaged pairs", "/b.txt 72 0 R", "() 79 0 R", "files a.txt=data c.txt=data dests one>77 two>0 three>78"},
      {"values that are no destination or file", "(b.txt) 5", "(two) 12", "files a.txt=data c.txt=data dests one>77 two>0 three>78"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TreeProbe(NameTrees(files + row.filePair + lastFile, dests + row.destPair + lastDest)), row.expected);
  }
}

// A destination the tree holds in place reads as the same destination
// behind a reference.
TEST(ElementForms, NamedDestinationsInPlaceReadAsByReference) {
  for (const std::string& held : {std::string("[4 0 R /FitH 9]"), std::string("<< /D [4 0 R /FitH 9] >>")}) {
    SCOPED_TRACE(held);
    // The unusable pair "() 5" comes first, so n is found only if reading goes on past it. Objects
    // 60 and 61 are set after Outline, which would otherwise leave 60 empty.
    const auto outline = [&](const std::string& value, const Objects& more) {
      Objects objects = Outline("<< /Title (t) /Parent 40 0 R /Dest (n) >>", more);
      objects[60] = "<< /Dests 61 0 R >>";
      objects[61] = "<< /Names [() 5 (n) " + value + "] >>";
      return objects;
    };
    // With no marker and no elements, Build only writes the objects out. The two documents already
    // differ in object 61, which holds either 62 0 R or the value itself.
    const Construct byReference{"", outline("62 0 R", {{62, held}}), {}, 0, OutlineDestProbe, ""};
    const Construct inPlace{"", outline(held, {}), {}, 0, OutlineDestProbe, ""};
    const std::string expected = OutlineDestProbe(Build(byReference, false));
    // FitH on page 2 must show up first, so that two items without a destination do not pass as
    // equal.
    EXPECT_NE(expected.find("page 2 fit 3"), std::string::npos) << expected;
    EXPECT_EQ(OutlineDestProbe(Build(inPlace, false)), expected);
  }
}

}  // namespace
