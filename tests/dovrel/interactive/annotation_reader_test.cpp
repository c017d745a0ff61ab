// A page's annotations read into their records at page begin: subtype
// codes, the links-only flag, order entries, the keys of every subtype, DA
// strings, lists, popups, and what one odd annotation costs.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "annotation_test_util.h"
#include "state/content_order.h"
#include "interactive/annotation_reader.h"
#include "object/object_visit.h"

namespace {

using annottest::AnnotDoc;
using annottest::AnnotDocSpec;
using annottest::CommonOf;
using annottest::OrderEntries;
using navtest::TextOf;

// Small PDFs are built from literal annotation dictionaries, one page is begun, and the records
// and order entries found in the page context are checked. Most key tests are tables:
// RunRecordCases opens a fresh document for each row and hands the single entry to that row's
// check. Tests with several annotations sort the list with ReadingOrder first and then index it in
// the order of the dictionaries. Failures are provoked on purpose in some of them, to show how far
// the damage of one annotation reaches.
const std::string kLink = "<< /Type /Annot /Subtype /Link /Rect [10 20 30 40] /A << /S /URI /URI (http://a.test/) >> >>";
const std::string kText = "<< /Type /Annot /Subtype /Text /Rect [50 60 70 80] /Contents (note) >>";
const std::string kWidget = "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] /FT /Btn >>";

TEST(AnnotationReader, LinkTextWidgetEntriesAndOrder) {
  const std::string doc = AnnotDoc({.annots = {kLink, kText, kWidget}});
  {
    pagetest::OpenPage page(doc, 1, PAGEOPT_ANNOTATIONS);
    ASSERT_EQ(page.beginResult, PDF_OK);
    const std::vector<AnnotEntryTD> list = annottest::ReadingOrder(page.ctx()->page.annotations);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].subtype, ANNOT_LINK);
    EXPECT_EQ(list[1].subtype, ANNOT_TEXT);
    EXPECT_EQ(list[2].subtype, ANNOT_WIDGET);
    // The annotation dictionaries become consecutive objects from kFirstAnnot on, so position in
    // the spec and object number correspond.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[static_cast<size_t>(i)].objectNumber, annottest::kFirstAnnot + i);
    ASSERT_NE(list[0].link, nullptr);
    EXPECT_EQ(list[0].link->common.action.type, ACTION_URI);
    EXPECT_EQ(TextOf(list[0].link->common.action.text), "http://a.test/");
    ASSERT_NE(list[1].text, nullptr);
    EXPECT_EQ(TextOf(list[1].text->common.contents), "note");
    EXPECT_EQ(CommonOf(list[2]), nullptr);
    // Link and Text take an order entry each; the Widget is in the annotation list but takes none.
    EXPECT_EQ(OrderEntries(page.ctx(), ORDER_ANNOTATION), 2);
    EXPECT_EQ(page.ctx()->page.sequenceCounter, 2);
  }
  {
    pagetest::OpenPage page(doc, 1, PAGEOPT_LINKS_ONLY);
    ASSERT_EQ(page.beginResult, PDF_OK);
    const std::vector<AnnotEntryTD> list = annottest::ReadingOrder(page.ctx()->page.annotations);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].objectNumber, annottest::kFirstAnnot);
    EXPECT_NE(list[0].link, nullptr);
    // With the links-only flag the other two stay in the list as bare entries: the subtype is
    // known, but the object number is 0 and there is no record.
    for (size_t i : {1u, 2u}) {
      EXPECT_EQ(list[i].objectNumber, 0) << i;
      EXPECT_EQ(CommonOf(list[i]), nullptr) << i;
    }
    // Bare entries sort after the Link, among themselves in any order.
    EXPECT_EQ(std::min(list[1].subtype, list[2].subtype), ANNOT_TEXT);
    EXPECT_EQ(std::max(list[1].subtype, list[2].subtype), ANNOT_WIDGET);
    EXPECT_EQ(OrderEntries(page.ctx(), ORDER_ANNOTATION), 1);
  }
  {
    // Without the annotation flags /Annots is not read.
    pagetest::OpenPage page(doc, 1, 0);
    EXPECT_TRUE(page.ctx()->page.annotations.empty());
  }
}

TEST(AnnotationReader, SubtypeCodes) {
  struct Case {
    const char* name;
    int32_t code;
  };
  // Movie and RichMedia share code 4, and Redact stands for a name without a code of its own,
  // which gives 0.
  const Case cases[] = {{"Popup", 1},      {"Sound", 2},    {"3D", 3},          {"Movie", 4},   {"RichMedia", 4},
                        {"Text", 5},       {"FreeText", 6}, {"Stamp", 7},       {"FileAttachment", 8},
                        {"Line", 9},       {"Square", 10},  {"Circle", 11},     {"StrikeOut", 12},
                        {"Highlight", 13}, {"Underline", 14}, {"Squiggly", 15}, {"Link", 16},   {"Polygon", 17},
                        {"PolyLine", 18},  {"Caret", 19},   {"Screen", 20},     {"PrinterMark", 21},
                        {"TrapNet", 22},   {"Watermark", 23}, {"Ink", 24},      {"Trapping", 25}, {"Widget", 26},
                        {"Redact", 0}};
  AnnotDocSpec spec;
  for (const Case& c : cases) spec.annots.push_back(std::string("<< /Subtype /") + c.name + " /Rect [1 2 3 4] >>");
  // An annotation without Subtype must still get an entry, with ANNOT_NONE.
  spec.annots.push_back("<< /Rect [1 2 3 4] >>");
  pagetest::OpenPage page(AnnotDoc(spec), 1, PAGEOPT_ANNOTATIONS);
  const std::vector<AnnotEntryTD> list = annottest::ReadingOrder(page.ctx()->page.annotations);
  ASSERT_EQ(list.size(), std::size(cases) + 1);
  int withRecord = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(list[i].subtype, cases[i].code) << cases[i].name;
    const AnnotCommonTD* common = CommonOf(list[i]);
    // Codes 0, 1, 22 and 26 are listed without a record. The other kinds get one even from a
    // dictionary that has just Subtype and Rect, such as a FileAttachment without FS.
    const bool none = cases[i].code == 0 || cases[i].code == 1 || cases[i].code == 22 || cases[i].code == 26;
    EXPECT_EQ(common == nullptr, none) << cases[i].name;
    if (common != nullptr) {
      ++withRecord;
      EXPECT_FLOAT_EQ(common->rect[2], 3.0f) << cases[i].name;
    }
  }
  EXPECT_EQ(list.back().subtype, ANNOT_NONE);
  // Of the 28 names, Redact, Popup, TrapNet and Widget have no record, which leaves 24.
  EXPECT_EQ(withRecord, 24);
  // Every code but 0, 1 and 26 has an order entry (TrapNet too).
  EXPECT_EQ(OrderEntries(page.ctx(), ORDER_ANNOTATION), 25);
}

// One annotation read alone on a page begun with 0x10.
struct RecordCase {
  const char* what;
  std::string body;
  // Called while the page is still open, since the entry refers to records of that page.
  std::function<void(const AnnotEntryTD&)> check;
  // Further objects by number, for rows whose dictionary refers to something outside itself.
  std::map<int, std::string> objects = {};
};

// The two kinds of failure differ in reach: an ASSERT inside a check leaves just that check and
// later rows still run, while an ASSERT in this loop ends the remaining rows.
void RunRecordCases(const std::vector<RecordCase>& cases) {
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.what);
    pagetest::OpenPage page(AnnotDoc({.annots = {c.body}, .objects = c.objects}), 1, PAGEOPT_ANNOTATIONS);
    ASSERT_EQ(page.beginResult, PDF_OK);
    ASSERT_EQ(page.ctx()->page.annotations.size(), 1u);
    c.check(page.ctx()->page.annotations[0]);
  }
}

TEST(AnnotationReader, SubtypeKeys) {
  RunRecordCases({
      {"Text defaults", "<< /Subtype /Text >>",
       [](const AnnotEntryTD& e) {
         ASSERT_NE(e.text, nullptr);
         // With no Name the icon is "Note", and the values below are likewise those of absent
         // keys: closed, fully opaque, border width 1 and font index -1.
         EXPECT_EQ(e.text->iconName, "Note");
         EXPECT_EQ(e.text->open, 0);
         EXPECT_FLOAT_EQ(e.text->common.opacity, 1.0f);
         EXPECT_FLOAT_EQ(e.text->common.border.width, 1.0f);
         EXPECT_EQ(e.text->common.defaultAppearance.fontIndex, -1);
       }},
      {"Text Open and Name", "<< /Subtype /Text /Open true /Name /Comment >>",
       [](const AnnotEntryTD& e) {
         EXPECT_EQ(e.text->open, 1);
         EXPECT_EQ(e.text->iconName, "Comment");
       }},
      {"Underline with two quadrilaterals",
       "<< /Subtype /Underline /QuadPoints [1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16] >>",
       [](const AnnotEntryTD& e) {
         ASSERT_NE(e.markup, nullptr);
         EXPECT_EQ(e.markup->markup, 3);
         ASSERT_EQ(e.markup->quadPoints.size(), 2u);
         // Eight numbers make one quadrilateral, so the sixteenth number is point value 7 of the
         // second.
         EXPECT_FLOAT_EQ(e.markup->quadPoints[1].points[7], 16.0f);
       }},
      {"QuadPoints cut short", "<< /Subtype /Highlight /QuadPoints [1 2 3 4 5 6 7 8 9 10 11] >>",
       [](const AnnotEntryTD& e) {
         EXPECT_EQ(e.markup->markup, 2);
         // Eleven numbers hold one full quadrilateral; the three left over are dropped and do not
         // fail the annotation.
         EXPECT_EQ(e.markup->quadPoints.size(), 1u);
       }},
      {"Link H and seven QuadPoints", "<< /Subtype /Link /H /P /QuadPoints [1 2 3 4 5 6 7] >>",
       [](const AnnotEntryTD& e) {
         ASSERT_NE(e.link, nullptr);
         EXPECT_EQ(e.link->highlight, "Push");
         // Seven numbers are one short of a quadrilateral, so none of them is taken and the eight
         // values stay 0.
         for (float v : e.link->quadPoints) EXPECT_EQ(v, 0.0f);
       }},
      {"Link first quadrilateral and Dest",
       "<< /Subtype /Link /InvisibleRect /N /QuadPoints [1 2 3 4 5 6 7 8 9 9 9 9 9 9 9 9] /Dest [3 0 R /XYZ 5 6 0] >>",
       [](const AnnotEntryTD& e) {
         EXPECT_EQ(e.link->invisibleRect, 1);
         // A Link keeps just its first quadrilateral; the eight nines that follow are ignored.
         EXPECT_FLOAT_EQ(e.link->quadPoints[7], 8.0f);
         // Dest fills the destination of the same action record that A would use, with the page
         // reference 3 0 R turned into page number 1.
         EXPECT_EQ(e.link->common.action.destination.page, 1);
       }},
      {"InkList strokes in one list", "<< /Subtype /Ink /InkList [[1 2 3 4] [5 6]] >>",
       [](const AnnotEntryTD& e) {
         ASSERT_NE(e.ink, nullptr);
         // The strokes of two points and one point run together into three, so the list does not
         // tell where a stroke ends.
         ASSERT_EQ(e.ink->inkList.size(), 3u);
         EXPECT_FLOAT_EQ(e.ink->inkList[2].x, 5.0f);
         EXPECT_FLOAT_EQ(e.ink->inkList[2].y, 6.0f);
       }},
      {"Line LE beyond its slots", "<< /Subtype /Line /L [1 2 3 4] /LE [/OpenArrow /None /Circle] /IC [0 0 1] >>",
       [](const AnnotEntryTD& e) {
         ASSERT_NE(e.line, nullptr);
         // The first two names become codes 5 and 0; the third, Circle, has no slot and is passed
         // over.
         EXPECT_EQ(e.line->lineEndings[0], 5);
         EXPECT_EQ(e.line->lineEndings[1], 0);
         EXPECT_FLOAT_EQ(e.line->line[3], 4.0f);
         EXPECT_EQ(e.line->interiorColorSet, 1);
         EXPECT_FLOAT_EQ(e.line->interiorColor.blue, 1.0f);
       }},
      {"FreeText", "<< /Subtype /FreeText /LE /Slash /CL [1 2 3 4] /IT /FreeTextCallout /RD [1 1 2 2] >>",
       [](const AnnotEntryTD& e) {
         ASSERT_NE(e.freeText, nullptr);
         EXPECT_EQ(e.freeText->lineEnding, 9);
         // The callout line counts single numbers, unlike the vertices of a PolyLine, where four
         // numbers make two points.
         EXPECT_EQ(e.freeText->calloutLine.size(), 4u);
         EXPECT_EQ(e.freeText->intent, "FreeTextCallout");
         EXPECT_FLOAT_EQ(e.freeText->rectDifferences[3], 2.0f);
       }},
      {"Circle; a Subtype of a nested dictionary passed over",
       "<< /Subtype /Circle /Measure << /Subtype /RL >> /IC [1] >>",
       [](const AnnotEntryTD& e) {
         ASSERT_NE(e.squareCircle, nullptr);
         // The Subtype RL belongs to the Measure dictionary; taking it for the annotation's own
         // would lose the Circle.
         EXPECT_EQ(e.squareCircle->shape, 2);
         // A single IC component is gray and goes to the other channels too, so green is 1.
         EXPECT_FLOAT_EQ(e.squareCircle->interiorColor.green, 1.0f);
       }},
      {"PolyLine", "<< /Subtype /PolyLine /Vertices [1 2 3 4] /IT /PolyLineDimension /BE << /S /C >> /LE [/Butt /Square] >>",
       [](const AnnotEntryTD& e) {
         ASSERT_NE(e.polygon, nullptr);
         EXPECT_EQ(e.polygon->shape, 2);
         // The intent of a polygon record is a code, where FreeText keeps the name itself.
         EXPECT_EQ(e.polygon->intent, 2);
         EXPECT_EQ(e.polygon->cloudy, 1);
         EXPECT_EQ(e.polygon->vertices.size(), 2u);
         EXPECT_EQ(e.polygon->lineEndings[1], 2);
       }},
      {"Caret, PrinterMark-like names", "<< /Subtype /Caret /Sy /P /RD [1 2 3 4] >>",
       [](const AnnotEntryTD& e) {
         ASSERT_NE(e.caret, nullptr);
         EXPECT_EQ(e.caret->symbol, "P");
         EXPECT_FLOAT_EQ(e.caret->rectDifferences[0], 1.0f);
       }},
      {"Watermark FixedPrint", "<< /Subtype /Watermark /FixedPrint << /Type /FixedPrint /Matrix [2 0 0 2 5 6] /H 3 /V 4 >> >>",
       [](const AnnotEntryTD& e) {
         ASSERT_NE(e.watermark, nullptr);
         EXPECT_FLOAT_EQ(e.watermark->fixedMatrix[0], 2.0f);
         EXPECT_EQ(e.watermark->fixedH, 3);
         EXPECT_EQ(e.watermark->fixedV, 4);
       }},
      {"PrinterMark", "<< /Subtype /PrinterMark /MN /ColorBar >>",
       [](const AnnotEntryTD& e) { EXPECT_EQ(e.printerMark->markName, "ColorBar"); }},
      {"3D activation defaults", "<< /Subtype /3D /3DD 5 0 R >>",
       [](const AnnotEntryTD& e) {
         ASSERT_NE(e.threeD, nullptr);
         // The dictionary has no activation key, so these words are the reader's defaults.
         EXPECT_EQ(e.threeD->activation.words[1], 76);
         EXPECT_EQ(e.threeD->activation.words[3], 85);
       }},
  });
}

TEST(AnnotationReader, CommonKeys) {
  RunRecordCases({
      {"texts, colour, flags, border",
       "<< /Subtype /Square /Rect [1 2 3 4] /C [1 0 0] /Contents <FEFF00E9> /T (Ann) /NM (id-1) /F 4 /CA 0.5 "
       "/Rotate 90 /Border [0 0 2] /M (D:2020) /Subj (s) /AS /On /AP 30 0 R >>",
       [](const AnnotEntryTD& e) {
         const AnnotCommonTD* c = CommonOf(e);
         ASSERT_NE(c, nullptr);
         EXPECT_FLOAT_EQ(c->rect[3], 4.0f);
         EXPECT_EQ(c->colorSet, 1);
         EXPECT_FLOAT_EQ(c->color.red, 1.0f);
         // The string is big-endian UTF-16 with a byte order mark. The mark is dropped and 00 E9
         // becomes E9 00, hence a length of 2 with E9 first.
         ASSERT_EQ(c->contents.length, 2);
         EXPECT_EQ(c->contents.data[0], 0xE9);  // UTF-16, little-endian
         EXPECT_EQ(TextOf(c->title), "Ann");
         EXPECT_EQ(c->name, "id-1");
         EXPECT_EQ(c->flags, 4);
         EXPECT_FLOAT_EQ(c->opacity, 0.5f);
         EXPECT_EQ(c->rotation, 90);
         // The width is the third number of Border; the two before it are the corner radii.
         EXPECT_FLOAT_EQ(c->border.width, 2.0f);
         EXPECT_EQ(TextOf(c->subject), "s");
         EXPECT_GT(c->appearanceState.length, 0);
       }},
      {"BS and values beyond int", "<< /Subtype /Square /BS << /W 3 /S /D >> /F 99999999999 /Rotate -99999999999.5 >>",
       [](const AnnotEntryTD& e) {
         const AnnotCommonTD* c = CommonOf(e);
         EXPECT_FLOAT_EQ(c->border.width, 3.0f);
         EXPECT_EQ(c->border.style, 1);
         // Numbers outside the 32-bit range are held at its ends instead of wrapping: 99999999999
         // gives INT32_MAX and -99999999999.5 gives INT32_MIN.
         EXPECT_EQ(c->flags, INT32_MAX);
         EXPECT_EQ(c->rotation, INT32_MIN);
       }},
      {"Popup by reference", "<< /Subtype /Text /Popup 20 0 R >>",
       [](const AnnotEntryTD& e) {
         // The popup's own values are copied into the Text record. Its Parent points back to
         // annotation 10, so the two objects form a cycle that reading must get through.
         EXPECT_EQ(e.text->common.popup.open, 0);
         EXPECT_EQ(e.text->common.popup.flags, 28);
         EXPECT_FLOAT_EQ(e.text->common.popup.rect[2], 300.0f);
       },
       {{20, "<< /Type /Annot /Subtype /Popup /Parent 10 0 R /Rect [100 100 300 200] /F 28 /Open false >>"}}},
  });
}

TEST(AnnotationReader, DefaultAppearanceStrings) {
  struct Case {
    const char* da;
    const char* font;
    float size;
    float rgb[3];
    // Tells a colour that was set to black from one that was never set, since both have the
    // components 0 0 0.
    int32_t colorSet;
    // A whole number: the fraction is cut off towards zero, so 2.7 gives 2 and -3.9 gives -3.
    int32_t tc;
  };
  // A font size given as 0 becomes 12, but a Tf without a size keeps the font name and leaves the
  // size 0. A name left over after the last operator changes nothing. Operators short of operands
  // are skipped: rg with one number sets no colour, and the first bare Tc leaves the spacing for
  // the second, which is held at INT32_MAX. The stroking operator G sets the same colour field as
  // g, with 0.25 in all three components.
  const Case cases[] = {
      {"/Helv 0 Tf 1 0 0 rg 2.7 Tc", "Helv", 12.0f, {1, 0, 0}, 1, 2},
      {"0 g /F1 9 Tf /Other", "F1", 9.0f, {0, 0, 0}, 1, 0},
      {"/F1 9 Tf 0.5 rg -3.9 Tc", "F1", 9.0f, {0, 0, 0}, 0, -3},  // rg with one operand: unchanged
      {"/F1 9 Tf Tc 99999999999 Tc", "F1", 9.0f, {0, 0, 0}, 0, INT32_MAX},
      {"/F1 Tf 0.25 G", "F1", 0.0f, {0.25f, 0.25f, 0.25f}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.da);
    pagetest::OpenPage page(AnnotDoc({.annots = {std::string("<< /Subtype /FreeText /DA (") + c.da + ") >>"}}), 1,
                            PAGEOPT_ANNOTATIONS);
    ASSERT_EQ(page.ctx()->page.annotations.size(), 1u);
    ASSERT_NE(page.ctx()->page.annotations[0].freeText, nullptr);
    const AnnotDefaultAppearanceTD& da = page.ctx()->page.annotations[0].freeText->common.defaultAppearance;
    EXPECT_EQ(da.fontName, c.font);
    EXPECT_FLOAT_EQ(da.fontSize, c.size);
    EXPECT_FLOAT_EQ(da.fillColor.red, c.rgb[0]);
    EXPECT_FLOAT_EQ(da.fillColor.green, c.rgb[1]);
    EXPECT_FLOAT_EQ(da.fillColor.blue, c.rgb[2]);
    EXPECT_EQ(da.colorSet, c.colorSet);
    EXPECT_EQ(da.charSpacing, c.tc);
  }
}

// A failing annotation keeps what it read and the next one is read all the
// same: a sixth DA operand, a Popup of another Type. A repeated Subtype is
// no fault: the last names the kind.
TEST(AnnotationReader, OneOddAnnotationCostsOnlyItself) {
  // The first two rows fail while they are read, and their Contents stands behind the key that
  // fails, so finding it shows that dictionary order does not decide what is kept. The last two
  // rows repeat Subtype, once after a name that is no annotation kind and once after a valid one.
  const std::string odd[] = {
      "<< /Subtype /FreeText /Rect [1 2 3 4] /DA (1 2 3 4 5 6 Tc) /Contents (after) >>",
      "<< /Subtype /Text /Rect [1 2 3 4] /Popup << /Type /Page >> /Contents (after) >>",
      "<< /Subtype /Form /Rect [1 2 3 4] /Subtype /Underline /Contents (after) >>",
      "<< /Subtype /Ink /Rect [1 2 3 4] /Subtype /Square /Contents (after) >>",
  };
  for (const std::string& body : odd) {
    SCOPED_TRACE(body);
    pagetest::OpenPage page(AnnotDoc({.annots = {body, kText}}), 1, PAGEOPT_ANNOTATIONS);
    ASSERT_EQ(page.beginResult, PDF_OK);
    const std::vector<AnnotEntryTD> list = annottest::ReadingOrder(page.ctx()->page.annotations);
    ASSERT_EQ(list.size(), 2u);
    const AnnotCommonTD* first = CommonOf(list[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->rect[2], 3.0f);
    EXPECT_EQ(TextOf(first->contents), "after");  // plain values come before what can fail
    ASSERT_NE(list[1].text, nullptr);
    EXPECT_EQ(TextOf(list[1].text->common.contents), "note");
    // Both annotations take an order entry, so a failed one still has its place among the page's
    // items.
    EXPECT_EQ(OrderEntries(page.ctx(), ORDER_ANNOTATION), 2);
  }
}

TEST(AnnotationReader, AnnotationListedOftenIsReadOnce) {
  // This value replaces the list that would be made from the annotations: object 10 a thousand
  // times, 11 once, a missing object and a dictionary written straight into the array.
  std::string annots = "[";
  for (int i = 0; i < 1000; ++i) annots += " 10 0 R";
  annots += " 11 0 R 99 0 R << /Subtype /Text >> ]";  // 99: no such object
  pagetest::OpenPage page(AnnotDoc({.annots = {kLink, kText}, .annotsValue = annots}), 1, PAGEOPT_ANNOTATIONS);
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<AnnotEntryTD> list = annottest::ReadingOrder(page.ctx()->page.annotations);
  // Repeats of object 10 add nothing, and neither the missing object 99 nor the direct dictionary
  // gets an entry, so two remain of 1003 elements.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].subtype, ANNOT_LINK);
  EXPECT_EQ(list[1].subtype, ANNOT_TEXT);
  EXPECT_EQ(OrderEntries(page.ctx(), ORDER_ANNOTATION), 2);
}

TEST(AnnotationReader, AnnotationItemsAreDelivered) {
  pagetest::OpenPage page(AnnotDoc({.annots = {kLink, kText}}), 1, PAGEOPT_ANNOTATIONS);
  std::vector<int32_t> kinds;
  for (const ContentItemTD& item : page.Walk()) {
    kinds.push_back(item.kind);
    if (item.kind == CONTENT_ANNOTATION) {
      EXPECT_NE(item.annotation, nullptr);
    }
  }
  // The spec gives no page content, so the walk consists of the two annotations and the end of the
  // last page.
  EXPECT_EQ(kinds, (std::vector<int32_t>{CONTENT_ANNOTATION, CONTENT_ANNOTATION, CONTENT_LAST_PAGE_END}));
}

}  // namespace
