// The form fields of a page begun with PAGEOPT_WIDGETS: which are listed,
// in which order, their texts converted once, and the page's widgets
// delivered first. The field records are made here as the form readers
// would leave them.

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/doc_context.h"
#include "document/document_records.h"
#include "interactive/interactive_types.h"
#include "interactive/page_fields.h"
#include "navigation_test_util.h"

namespace {

using doctest::OpenedDoc;

// The first two pages are objects 3 and 4, both of generation 0. A widget's ref has to equal one
// of these to count as lying on that page.
constexpr ObjRefTD kPage1{3, 0};
constexpr ObjRefTD kPage2{4, 0};

// Null data, as in a buffer that was never filled, reads as an empty string.
std::string Bytes(const ByteBufferTD& b) {
  return b.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.length));
}

// Two bytes for each character, the low byte first: "Ab" becomes 41 00 62 00. This holds for ASCII
// input only.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (const char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

// Where a widget lies: on the page P names, or (without P) by its own
// object among the page's annotations.
struct Place {
  // Decides what ref means: with 1 it is the page the widget names, with 0 it is the widget's own
  // object.
  int32_t hasPage;
  ObjRefTD ref;
  float left = 0.0f, top = 0.0f;
};

// The widget type appears only in the result, so each caller has to name it. The rectangle's left
// edge is element 0 and its top edge element 3, the two values the sort uses.
template <typename Widget>
Widget MakeWidget(const Place& p) {
  Widget w;
  w.hasPage = p.hasPage;
  w.ref = p.ref;
  w.widget.rect[0] = p.left;
  w.widget.rect[3] = p.top;
  return w;
}

std::string PagesDocument() {
  testkit::PdfBuilder b;
  // Each page lists one annotation, so the page begin reads /Annots.
  navtest::AddThreePages(b, "", {"/Annots [20 0 R]", "/Annots [20 0 R]", "/Annots [20 0 R]"});
  b.Object(20, "<< /Type /Annot /Subtype /Widget /Rect [0 0 10 10] >>");
  return b.Build();
}

// Each test writes field records straight into the form of an open document, so the page code can
// be tested without a form in the file. The Add methods return the index of the new field, and the
// page lists are compared with these indexes.
class PageFields : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(doc.Begin(""), 0); }
  // Empties the field list, so that the next field added has index 0 again.
  void ClearFields() { FreeFormFields(&Form()); }
  AcroFormTD& Form() { return doc.handle->interactive.acroForm; }
  // Adding a field can move the records in this vector. Take a pointer or reference to an element
  // only after the last Add.
  std::vector<FormFieldTD>& Fields() { return Form().fields; }
  // A text the form owns, as a reader leaves it.
  ByteBufferTD Buffer(const std::string& text) {
    ByteBufferTD b{};
    EXPECT_EQ(AppendByteBuffer(&b, text.data(), static_cast<int32_t>(text.size())), Status::kOk);
    // The buffer is handed to the form only after the append, when it holds its text.
    Form().Keep({&b});
    return b;
  }

  // Without daFont the field has no default appearance at all. That differs from naming a font
  // that does not exist, and TextsConvertedOncePerDocument needs both.
  int32_t AddText(const std::vector<Place>& places, const std::string& name = "", const char* daFont = nullptr) {
    FormFieldTD f;
    f.type = FIELD_TEXT;
    f.text = Form().NewRecord<TextFieldTD>();
    for (const Place& p : places) f.text->widgets.push_back(MakeWidget<TextWidgetTD>(p));
    f.text->defaults.name = Buffer(name);
    SetDA(&f.text->defaults, daFont);
    return Add(f);
  }
  // The caption also serves as the field's name, so one string checks both texts. widgetDaFont
  // goes to the last widget only and leaves the field's own font as it is.
  int32_t AddPushButton(const std::vector<Place>& places, const std::string& caption = "", const char* daFont = nullptr,
                        const char* widgetDaFont = nullptr) {
    FormFieldTD f;
    f.type = FIELD_PUSHBUTTON;
    f.pushButton = Form().NewRecord<PushButtonFieldTD>();
    for (const Place& p : places) {
      f.pushButton->widgets.push_back(MakeWidget<PushButtonWidgetTD>(p));
      f.pushButton->widgets.back().caption = Buffer(caption);
    }
    f.pushButton->defaults.name = Buffer(caption);
    SetDA(&f.pushButton->defaults, daFont);
    // back() on an empty vector is undefined, so a button without widgets skips this step.
    if (!f.pushButton->widgets.empty()) SetDA(&f.pushButton->widgets.back().widget, widgetDaFont);
    return Add(f);
  }
  int32_t AddRadio(const std::vector<Place>& places) {
    FormFieldTD f;
    f.type = FIELD_RADIOBUTTON;
    f.radio = Form().NewRecord<RadioFieldTD>();
    f.radio->hasKids = 1;
    for (const Place& p : places) f.radio->widgets.push_back(MakeWidget<ToggleWidgetTD>(p));
    return Add(f);
  }
  int32_t AddChoice(const std::vector<Place>& places) {
    FormFieldTD f;
    f.type = FIELD_CHOICE;
    f.choice = Form().NewRecord<ChoiceFieldTD>();
    for (const Place& p : places) f.choice->widgets.push_back(MakeWidget<ChoiceWidgetTD>(p));
    return Add(f);
  }
  // A signature has one ref and one widget, not a list. hasPage is fixed at 1 here, so ref has to
  // be a page.
  int32_t AddSignature(const ObjRefTD& ref, const std::string& name = "", const char* daFont = nullptr) {
    FormFieldTD f;
    f.type = FIELD_SIGNATURE;
    f.signature = Form().NewRecord<SignatureFieldTD>();
    f.signature->hasPage = 1;
    f.signature->ref = ref;
    f.signature->name = Buffer(name);
    SetDA(&f.signature->widget, daFont);
    return Add(f);
  }
  int32_t Add(const FormFieldTD& f) {
    Fields().push_back(f);
    return static_cast<int32_t>(Fields().size()) - 1;
  }
  // A null font leaves hasDefaultAppearance untouched, which keeps "no default appearance" apart
  // from "a font that is missing".
  static void SetDA(WidgetTD* w, const char* font) {
    if (font == nullptr) return;
    w->hasDefaultAppearance = 1;
    w->defaultAppearance.fontName = font;
  }
  // Replaces whatever the page had. Only the subtype and the object number are set, which is
  // enough to find a widget that names no page.
  void SetPageAnnotations(const std::vector<int32_t>& objects) {
    doc.handle->page.annotations.clear();
    for (const int32_t o : objects) {
      AnnotEntryTD a;
      a.subtype = ANNOT_WIDGET;
      a.objectNumber = o;
      doc.handle->page.annotations.push_back(a);
    }
  }
  // The export takes the page number by address, so it gets the address of this function's own
  // copy and the caller's value cannot change.
  int Begin(int page, int flags) { return Pdf_PageBegin(doc.handle, &page, flags); }
  // Returns a copy, so a list taken earlier does not change when another page begins.
  std::vector<int32_t> PageList() const { return doc.handle->page.pageFields; }

  OpenedDoc doc{PagesDocument(), OPENOPT_NAVIGATION};
};

TEST_F(PageFields, CollectsFieldsWithAWidgetOnThePage) {
  const int32_t buttons = AddPushButton({{0, {30, 0}}, {0, {31, 0}}});  // no P: listed once per widget
  const int32_t radio = AddRadio({{0, {40, 0}}, {0, {41, 0}}});           // a group: once
  const int32_t text = AddText({{1, kPage1}});
  AddText({{1, kPage2}});                                                   // another page
  AddText({{0, {99, 0}}});                                                  // not among the annotations
  const int32_t signature = AddSignature(kPage1);
  Add(FormFieldTD{});                                                       // an intermediate node
  const int32_t choice = AddChoice({{1, kPage2}, {1, kPage1}, {1, kPage1}});  // P: once
  // Objects 30, 31, 40 and 41 put the push button and the radio group on the page. Object 99 is
  // left out, so the text field that has only that widget must not be listed.
  SetPageAnnotations({30, 31, 40, 41});
  // The order entries made below are numbered from this value on, so it has to be read before the
  // fields are collected.
  const int32_t sequence = doc.handle->page.sequenceCounter;

  const InteractiveReadTD reading = InteractiveReadOf(doc.handle);
  ASSERT_EQ(ToPdfResult(CollectPageFields(&reading, kPage1)), 0);
  // The fields come in the order they were added, since collecting does not sort by position. The
  // push button stands twice, once for each widget without a page.
  const std::vector<int32_t> expected{buttons, buttons, radio, text, signature, choice};
  EXPECT_EQ(PageList(), expected);
  // Each entry is ordered as a widget item.
  EXPECT_EQ(doc.handle->page.sequenceCounter, sequence + 6);
  for (int32_t k = 0; k < 6; ++k) {
    const OrderEntryTD& entry = doc.handle->page.orderMap.at(sequence + k);
    EXPECT_EQ(entry.kind, ORDER_WIDGET);
    // The index is a position in the page's field list, not a field index: entries 0 and 1 both
    // stand for the same push button.
    EXPECT_EQ(entry.index, k);
  }
  EXPECT_TRUE(PageFieldListContains(doc.handle->page.pageFields, radio));
  // radio is field 1, so radio + 2 is field 3, the text field on the other page.
  EXPECT_FALSE(PageFieldListContains(doc.handle->page.pageFields, radio + 2));
}

TEST_F(PageFields, NothingWithoutTheWidgetFlag) {
  const int32_t field = AddText({{1, kPage1}}, "Ab", "Helv");
  ASSERT_EQ(Begin(1, PAGEOPT_ANNOTATIONS), 0);
  EXPECT_TRUE(PageList().empty());
  // The name still has one byte per character, so a page begun without the widget flag converts no
  // texts either.
  EXPECT_EQ(Bytes(Fields()[static_cast<size_t>(field)].text->defaults.name), "Ab");
  ASSERT_EQ(Begin(1, PAGEOPT_WIDGETS), 0);
  EXPECT_EQ(PageList(), std::vector<int32_t>{field});
}

TEST_F(PageFields, SortRectOfEachType) {
  // The first widget decides: the result is left 10 and top 20, not the 30 and 40 of the second.
  AddText({{1, kPage1, 10, 20}, {1, kPage1, 30, 40}});
  AddSignature(kPage1);
  Fields().back().signature->widget.rect[0] = 5;
  Fields().back().signature->widget.rect[3] = 6;
  // A text field without widgets, and the node without a type added next, must both give zeros.
  AddText({});
  Add(FormFieldTD{});
  const float expected[][4] = {{10, 0, 0, 20}, {5, 0, 0, 6}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    // Filled with ones so that the expected zeros prove that the function wrote all four values.
    float rect[4] = {1, 1, 1, 1};
    GetFieldSortRect(Fields()[i], rect);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), std::vector<float>(expected[i], expected[i] + 4)) << i;
  }
}

TEST_F(PageFields, SortsTopToBottomThenLeftToRight) {
  struct Case {
    std::vector<std::pair<float, float>> leftTop;
    std::vector<int32_t> expected;
  };
  // In the fifth case field 1 (top 700) comes first and field 3 (top 400) second. Fields 0 and 2
  // share top 100, so their left edges, 50 and 90, decide.
  const Case cases[] = {
      {{{300, 700}, {100, 700}}, {1, 0}},                 // equal tops: left to right
      {{{100, 700}, {300, 700}}, {0, 1}},
      {{{0, 100}, {0, 700}, {0, 400}}, {1, 2, 0}},        // higher first
      {{{300, 500}, {200, 500}, {100, 500}}, {2, 1, 0}},
      {{{50, 100}, {10, 700}, {90, 100}, {0, 400}}, {1, 3, 0, 2}},
      {{{90, 100}, {10, 700}, {50, 100}, {0, 400}, {20, 100}}, {1, 3, 4, 2, 0}},
  };
  for (const Case& c : cases) {
    ClearFields();
    for (const auto& [left, top] : c.leftTop) AddText({{1, kPage1, left, top}});
    std::vector<int32_t> list;
    for (int32_t i = 0; i < static_cast<int32_t>(c.leftTop.size()); ++i) list.push_back(i);
    // The last argument is the index of the last element to sort, not the number of elements.
    SortPageFields(Fields(), &list, 0, static_cast<int32_t>(list.size()) - 1);
    EXPECT_EQ(list, c.expected);
  }
}

TEST_F(PageFields, SortStaysInBoundsForAnyKeys) {
  // A fixed seed gives the same keys on each run, so a failure can be repeated.
  std::mt19937 random(7);
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), 0.0f};
  for (int32_t i = 0; i < 3000; ++i) {
    // Every fiftieth field takes an odd value in turn: field 0 NaN, field 50 plus infinity, field
    // 100 minus infinity, field 150 zero. The others share only 40 different tops, so many ties
    // fall to the left edge.
    const float top = i % 50 == 0 ? odd[(i / 50) % 4] : static_cast<float>(random() % 40);
    AddText({{1, kPage1, static_cast<float>(random() % 600), top}});
  }
  std::vector<int32_t> list;
  for (int32_t i = 0; i < 3000; ++i) list.push_back(i);
  list.push_back(-1);  // an index the field list lacks sorts as zeros
  SortPageFields(Fields(), &list, 0, static_cast<int32_t>(list.size()) - 1);
  // NaN compares false with everything, so no order can be expected here. The test checks instead
  // that each of the values -1 to 2999 is still there exactly once, which fails if the sort loses
  // or repeats an entry.
  std::vector<int32_t> sorted = list;
  std::sort(sorted.begin(), sorted.end());
  for (int32_t i = 0; i < 3001; ++i) ASSERT_EQ(sorted[static_cast<size_t>(i)], i - 1);
  // Without the NaNs: top to bottom, then left to right.
  ClearFields();
  for (int32_t i = 0; i < 3000; ++i) {
    AddText({{1, kPage1, static_cast<float>(random() % 600), static_cast<float>(random() % 40)}});
  }
  // Removes the extra 3001st entry. The loop below writes 0 to 2999 again, since the first sort
  // left the list in another order.
  list.resize(3000);
  for (int32_t i = 0; i < 3000; ++i) list[static_cast<size_t>(i)] = i;
  SortPageFields(Fields(), &list, 0, 2999);
  auto at = [&](size_t k) { return Fields()[static_cast<size_t>(list[k])].text->widgets[0].widget.rect; };
  for (size_t k = 1; k < list.size(); ++k) {
    // A pair is in order when the top falls, or when the tops are equal and the left edge does not
    // fall. Two fields at the same place may stand either way round.
    ASSERT_TRUE(at(k - 1)[3] > at(k)[3] || (at(k - 1)[3] == at(k)[3] && at(k - 1)[0] <= at(k)[0])) << k;
  }
}

TEST_F(PageFields, TextsConvertedOncePerDocument) {
  // The tops fall from 700 to 200 in the order of adding, and the signature has top 0. The sorted
  // list of page 1 is therefore the order in which these fields are written here.
  const int32_t twoPages = AddText({{1, kPage1, 0, 700}, {1, kPage2}}, "Ab", "Helv");
  const int32_t missing = AddText({{1, kPage1, 0, 600}}, "Bad", "NoSuchFont");
  const int32_t plain = AddText({{1, kPage1, 0, 500}}, "Cd", "Cour");
  const int32_t noDR = AddText({{1, kPage1, 0, 400}}, "Ef");  // no DA and no DR fonts
  // The field's own font is Helv, but its widget names the font "Gone". One missing font is enough
  // to have all texts of the field read as text strings.
  const int32_t widgetDA = AddPushButton({{1, kPage1, 0, 300}}, "Go", "Helv", "Gone");
  const int32_t button = AddPushButton({{1, kPage1, 0, 200}}, "OK", "Helv");
  const int32_t signature = AddSignature(kPage1, "Me", "Gone");
  const int32_t later = AddText({{1, kPage2}}, "Gh", "Helv");

  // A field whose DA font is missing, or that has none, has its texts read
  // as text strings: every field's texts come in the output encoding. The
  // page begins.
  ASSERT_EQ(Begin(1, PAGEOPT_WIDGETS), 0);
  EXPECT_EQ(PageList(), (std::vector<int32_t>{twoPages, missing, plain, noDR, widgetDA, button, signature}));
  // Picks the name by the record that is set. It fits only text, push button and signature fields,
  // the kinds added in this test.
  auto name = [&](int32_t f) {
    const FormFieldTD& field = Fields()[static_cast<size_t>(f)];
    return Bytes(field.text != nullptr ? field.text->defaults.name
                 : field.pushButton != nullptr ? field.pushButton->defaults.name
                                               : field.signature->name);
  };
  EXPECT_EQ(name(twoPages), Utf16("Ab"));
  EXPECT_EQ(name(missing), Utf16("Bad"));
  EXPECT_EQ(name(plain), Utf16("Cd"));
  EXPECT_EQ(name(noDR), Utf16("Ef"));
  EXPECT_EQ(name(widgetDA), Utf16("Go"));  // a widget's DA font is missing: all as text strings
  EXPECT_EQ(Bytes(Fields()[static_cast<size_t>(widgetDA)].pushButton->widgets[0].caption), Utf16("Go"));
  EXPECT_EQ(name(button), Utf16("OK"));
  EXPECT_EQ(Bytes(Fields()[static_cast<size_t>(button)].pushButton->widgets[0].caption), Utf16("OK"));
  EXPECT_EQ(name(signature), Utf16("Me"));
  // This field lies on page 2 only, so page 1 leaves its name at one byte per character.
  EXPECT_EQ(name(later), "Gh");

  // Page 2: the field of both pages is not converted again.
  ASSERT_EQ(Begin(2, PAGEOPT_WIDGETS), 0);
  EXPECT_EQ(PageList(), (std::vector<int32_t>{twoPages, later}));
  // The name is already 41 00 62 00. Converting it again would take these four bytes as new input,
  // so finding them unchanged shows that the field was skipped.
  EXPECT_EQ(name(twoPages), Utf16("Ab"));
  EXPECT_EQ(name(later), Utf16("Gh"));
  const std::vector<int32_t>& converted = doc.handle->interactive.acroForm.convertedFields;
  EXPECT_EQ(std::count(converted.begin(), converted.end(), twoPages), 1);
}

TEST_F(PageFields, PageWidgetsDeliveredFirst) {
  // Widgets with left edges 1 and 3 lie on page 1, and the one with 2 lies on page 2. The left
  // edge serves to tell them apart later.
  const int32_t field = AddText({{1, kPage1, 1, 1}, {1, kPage2, 2, 2}, {1, kPage1, 3, 3}});
  ASSERT_EQ(Begin(2, PAGEOPT_WIDGETS), 0);
  ContentItemTD item;
  int32_t cursor = 0;
  const FormFieldTD* delivered = nullptr;
  // Stops after 100 items or at the end of the page, so a widget that is never delivered fails the
  // check below and the loop still ends.
  for (int i = 0; i < 100 && delivered == nullptr; ++i) {
    ASSERT_EQ(Pdf_GetContent(doc.handle, &item, &cursor), 0);
    if (item.kind == CONTENT_WIDGET) delivered = item.widget;
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
  }
  // Compares addresses: the item points at the form's own field record, not at a copy.
  ASSERT_EQ(delivered, &Fields()[static_cast<size_t>(field)]);
  std::vector<float> lefts;
  for (const TextWidgetTD& w : delivered->text->widgets) lefts.push_back(w.widget.rect[0]);
  // The widget of page 2 moves to the front, and the two others follow in their old order.
  EXPECT_EQ(lefts, (std::vector<float>{2, 1, 3}));

  // A widget without P counts by its place among the page's annotations.
  const int32_t buttons = AddPushButton({{1, kPage1}, {0, {31, 0}}, {0, {32, 0}}});
  SetPageAnnotations({32});
  const InteractiveReadTD reading = InteractiveReadOf(doc.handle);
  ASSERT_EQ(ToPdfResult(CollectPageFields(&reading, kPage2)), 0);
  // KeepPageWidgets is given only the reading and the field, no page, so page 2 has to be set by
  // the steps before it.
  KeepPageWidgets(&reading, &Fields()[static_cast<size_t>(buttons)]);
  std::vector<int32_t> objects;
  for (const PushButtonWidgetTD& w : Fields()[static_cast<size_t>(buttons)].pushButton->widgets) {
    objects.push_back(w.ref.objectNumber);
  }
  // Only object 32 is among the annotations, so it moves from last place to first. The other two
  // widgets stay in the list.
  EXPECT_EQ(objects.front(), 32);
  EXPECT_EQ(objects.size(), 3u);
}

}  // namespace
