// The interactive form read at file begin: the field tree walked
// breadth-first into entries, each field type's record with its widgets,
// the keys of field and widget dictionaries, signatures, and damaged
// fields that cost only themselves.

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/document_records.h"
#include "form_test_util.h"
#include "interactive/form_fields.h"
#include "object/pdf_value.h"

namespace {

using doctest::OpenedDoc;
using formtest::Bytes;
using formtest::FormDocument;
using formtest::Shape;
using formtest::WidgetRefs;

using Objects = std::map<int, std::string>;

// Entries only, without the angle brackets, so a case can put FT, T, AS or P beside them in one
// dictionary. There is no P here, so a widget built from this alone is reported under its own
// object number.
const std::string kWidget = "/Subtype /Widget /Rect [10 20 30 40]";

// Builds arrays too long to write out in a case. A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// Each case is compared as two strings. In the shape, 0 is a node without a field type, 1 a push
// button, 2 a check box, 3 a radio group, 4 a choice, 8 a text field and 9 a signature. So "21:0
// 22:8" is an untyped node followed by a text field, and the order of the pairs is itself part of
// what is checked.
TEST(FormFieldTree, EntriesFollowTheTreeBreadthFirst) {
  // 49152 is 32768 + 16384, the radio bit and the no-toggle-to-off bit. The Kids name objects 22
  // and 23, so a case that uses this string has to define both.
  const std::string radio = "<< /FT /Btn /Ff 49152 /T (group) /V /B /Kids [22 0 R 23 0 R] >>";
  // It has no T on purpose: an object reached from Fields is a field even without a name, whereas
  // under Kids the name decides between field and widget.
  const std::string text = "<< /FT /Tx " + kWidget + " >>";
  struct Case {
    const char* name;
    // Object number to object body. Object 20 is the form dictionary in every case, and the fields
    // start at 21.
    Objects objects;
    std::string shape;    // ref:type of every entry
    std::string widgets;  // of the first entry with a record
  };
  // In the widgets column a bare number is the widget's own object, and "+p" marks one that is
  // known by the page in its P entry. Two radio kids that both name page 3 therefore read "3+p
  // 3+p". The column is also empty when the first typed entry has no widgets of its own, as when
  // its kids are fields themselves.
  const Case cases[] = {
      {"radio group", {{20, "<< /Fields [21 0 R] >>"}, {21, radio},
                       {22, "<< " + kWidget + " /Parent 21 0 R /AS /Off >>"},
                       {23, "<< " + kWidget + " /Parent 21 0 R /AS /B >>"}},
       "21:3", "22 23"},
      // A widget naming its page is still known by its own object: read once.
      {"radio kids with P", {{20, "<< /Fields [21 0 R] >>"}, {21, radio},
                             {22, "<< " + kWidget + " /P 3 0 R /AS /Off >>"},
                             {23, "<< " + kWidget + " /P 3 0 R /AS /B >>"}},
       "21:3", "3+p 3+p"},
      {"radio kids with P and FT", {{20, "<< /Fields [21 0 R] >>"}, {21, radio},
                                    {22, "<< " + kWidget + " /FT /Btn /P 3 0 R /AS /Off >>"},
                                    {23, "<< " + kWidget + " /FT /Btn /P 3 0 R /AS /B >>"}},
       "21:3", "3+p 3+p"},
      {"push button, one kid with P", {{20, "<< /Fields [21 0 R] >>"},
                                       {21, "<< /FT /Btn /Ff 65536 /Kids [22 0 R 23 0 R] >>"},
                                       {22, "<< " + kWidget + " >>"}, {23, "<< " + kWidget + " /P 4 0 R >>"}},
       "21:1", "22 4+p"},
      // Kids with names of their own are fields, typed by their parents.
      {"named kids of a typed parent", {{20, "<< /Fields [21 0 R] >>"},
                                        {21, "<< /FT /Btn /Ff 49152 /T (g) /Kids [22 0 R 23 0 R] >>"},
                                        {22, "<< /T (a) /Kids [24 0 R] >>"}, {23, "<< /T (b) " + kWidget + " >>"},
                                        {24, "<< " + kWidget + " /AS /Off >>"}},
       "21:3 22:3 23:3", ""},
      {"named kids of an untyped parent", {{20, "<< /Fields [21 0 R] >>"}, {21, "<< /T (g) /Kids [22 0 R] >>"},
                                           {22, "<< /T (a) " + kWidget + " >>"}},
       "21:0 22:0", ""},
      {"field reachable twice", {{20, "<< /Fields [21 0 R 22 0 R] >>"}, {21, "<< /T (node) /Kids [22 0 R] >>"},
                                 {22, text}},
       "21:0 22:8", "22"},
      {"Fields by reference to an array", {{20, "<< /Fields 30 0 R >>"}, {30, "[21 0 R 22 0 R]"}, {21, text},
                                           {22, text}},
       "30:0 21:8 22:8", "21"},
      {"Kids loop", {{20, "<< /Fields [21 0 R] >>"}, {21, "<< /Kids [22 0 R] >>"}, {22, "<< /Kids [21 0 R] >>"}},
       "21:0 22:0", ""},
      {"Fields up to the first non-reference", {{20, "<< /Fields [21 0 R /X 22 0 R] >>"}, {21, text}, {22, text}},
       "21:8", "21"},
      {"no Fields", {{20, "<< /DA (/Helv 0 Tf 0 g) >>"}}, "", ""},
      // Kids as one dictionary: in place it is a widget known by the field's
      // object, named or not; by reference a named one is a field.
      {"Kids one dictionary in place", {{20, "<< /Fields [21 0 R] >>"},
                                        {21, "<< /FT /Tx /Kids << /T (k) " + kWidget + " >> >>"}},
       "21:8", "21"},
      {"Kids one referenced widget", {{20, "<< /Fields [21 0 R] >>"}, {21, "<< /FT /Tx /Kids 22 0 R >>"},
                                      {22, "<< " + kWidget + " >>"}},
       "21:8", "22"},
      {"Kids one referenced field", {{20, "<< /Fields [21 0 R] >>"}, {21, "<< /FT /Tx /Kids 22 0 R >>"},
                                     {22, "<< /T (k) " + kWidget + " >>"}},
       "21:8 22:8", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The form is read inside Begin, and only when the document was opened with this option, so
    // the entries must not be looked at before Begin has answered 0.
    OpenedDoc doc(FormDocument(c.objects), OPENOPT_NAVIGATION);
    ASSERT_TRUE(doc.Opened());
    ASSERT_EQ(doc.Begin(), 0);
    EXPECT_EQ(Shape(doc.handle), c.shape);
    // Stays empty when no entry has a type, which is what the Kids loop and the untyped parent
    // cases expect.
    std::string widgets;
    // Type-0 entries are passed over because they hold no record to take widgets from. For "21:0
    // 22:8" the widgets compared are those of object 22.
    for (const FormFieldTD& f : formtest::Fields(doc.handle))
      if (f.type != 0) {
        widgets = WidgetRefs(f);
        break;
      }
    EXPECT_EQ(widgets, c.widgets);
  }
}

// Begin still succeeds without the option, but nothing of the form is kept: the entry list is
// empty and the flags stay 0 although the file says 3. Code that uses the form cannot take a 0
// here to mean that the file has no signature flags.
TEST(FormFieldTree, NotReadWithoutTheNavigationOption) {
  OpenedDoc doc(FormDocument({{20, "<< /Fields [21 0 R] /SigFlags 3 >>"}, {21, "<< /FT /Tx >>"}}));
  ASSERT_EQ(doc.Begin(), 0);
  EXPECT_EQ(Shape(doc.handle), "");
  EXPECT_EQ(doc.handle->interactive.acroForm.sigFlags, 0);
}

// The form may be its own object or a dictionary written straight into the catalog, and both have
// to give the same entries. The last case has no Fields, so it tests the flags alone: 99999999999
// is beyond 32 bits and must become the largest int rather than wrap to some other set of bits.
TEST(FormFieldTree, FormKeysAndInPlaceForm) {
  struct Case {
    const char* name;
    std::string catalog;
    Objects objects;
    int32_t sigFlags;
    std::string shape;
  };
  const Case cases[] = {
      {"by reference", "/AcroForm 20 0 R", {{20, "<< /SigFlags 3 /Fields [21 0 R] >>"}, {21, "<< /FT /Tx >>"}}, 3, "21:8"},
      {"in the catalog", "/AcroForm << /SigFlags 1 /Fields [21 0 R] >>", {{21, "<< /FT /Tx >>"}}, 1, "21:8"},
      {"saturating flags", "/AcroForm 20 0 R", {{20, "<< /SigFlags 99999999999 >>"}}, INT32_MAX, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument replaces the catalog entries, which is how the in-place case gets by
    // without an object 20.
    OpenedDoc doc(FormDocument(c.objects, c.catalog), OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(), 0);
    EXPECT_EQ(doc.handle->interactive.acroForm.sigFlags, c.sigFlags);
    EXPECT_EQ(Shape(doc.handle), c.shape);
  }
}

// Works on dictionaries built in memory, so the choice of type is tested apart from parsing and
// from the tree walk. Inheritance plays no part: a dictionary without FT is of no type here, even
// with the push-button bit set.
TEST(FormFieldTree, TypeFromFTAndFlags) {
  struct Case {
    const char* ft;   // "" for none
    const char* ff;   // "" for none
    FIELDTYPE type;
  };
  // For Btn, 65536 is the push-button bit and 49152 contains the radio bit 32768; 4096 has
  // neither, which leaves a check box. The saturated value 2147483647 has both bits set, so the
  // case expecting a push button also fixes the order: the push-button bit is tested before the
  // radio bit.
  const Case cases[] = {
      {"Btn", "65536", FIELD_PUSHBUTTON}, {"Btn", "49152", FIELD_RADIOBUTTON}, {"Btn", "", FIELD_CHECKBOX},
      {"Btn", "4096", FIELD_CHECKBOX},    {"Ch", "131072", FIELD_CHOICE},       {"Tx", "", FIELD_TEXT},
      {"Sig", "", FIELD_SIGNATURE},       {"", "65536", FIELD_NONE},            {"Foo", "", FIELD_NONE},
      // Flags saturate: the largest int has the push-button bit.
      {"Btn", "99999999999", FIELD_PUSHBUTTON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ft) + " " + c.ff);
    PdfValue dict = PdfValue::Dict();
    // An empty string leaves the key out altogether, which is a different case from a key with an
    // empty value.
    if (*c.ft != '\0') dict.Append("FT", PdfValue::Name(c.ft));
    if (*c.ff != '\0') dict.Append("Ff", PdfValue::Int(std::stoll(c.ff)));
    // FT and Ff are direct values here, so there is no reference to follow and no document is
    // passed.
    EXPECT_EQ(DetectFieldType(ResolvedValue(nullptr, &dict, ObjRefTD{})), c.type);
  }
  // A value that is not a dictionary has no FT to look up and must answer no type rather than
  // fail.
  const PdfValue array = PdfValue::Array();
  EXPECT_EQ(DetectFieldType(ResolvedValue(nullptr, &array, ObjRefTD{})), FIELD_NONE);
}

// The caption (4) on the first widget is the one that makes a check box "check", so the empty
// style expected below shows that the field type is taken into account and not just the caption.
TEST(FormFieldRecords, RadioGroupKeepsItsNameValueAndStates) {
  OpenedDoc doc(FormDocument({{20, "<< /Fields [21 0 R] >>"},
                              {21, "<< /FT /Btn /Ff 49152 /T (group) /TU (Pick one) /V /B /Kids [22 0 R 23 0 R] >>"},
                              {22, "<< " + kWidget + " /AS /Off /MK << /CA (4) >> >>"},
                              {23, "<< " + kWidget + " /AS /B >>"}}),
                OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(), 0);
  ASSERT_EQ(formtest::Fields(doc.handle).size(), 1u);
  const RadioFieldTD* radio = formtest::Fields(doc.handle)[0].radio;
  ASSERT_NE(radio, nullptr);
  // Set because the widgets come from Kids. It is 0 when the field's own dictionary doubles as its
  // widget.
  EXPECT_EQ(radio->hasKids, 1);
  EXPECT_EQ(Bytes(radio->defaults.name), "group");
  EXPECT_EQ(Bytes(radio->defaults.alternateName), "Pick one");
  // The value is a PDF name and is kept without its slash. It is a plain string here, unlike the
  // text values that go through Bytes.
  EXPECT_EQ(radio->value, "B");
  ASSERT_EQ(radio->widgets.size(), 2u);
  // The state follows each widget's AS entry: Off gives 0 and the name B gives 1.
  EXPECT_EQ(radio->widgets[0].on, 0);
  EXPECT_EQ(radio->widgets[1].on, 1);
  EXPECT_EQ(radio->widgets[0].style, "");  // a radio button's caption names no style
  EXPECT_EQ(radio->widgets[1].widget.rect[3], 40.0f);
}

// Object 21 has neither Kids nor a Subtype, and still one widget is expected, built from the same
// dictionary as the field. Field keys such as V and MaxLen and widget keys such as Rect and MK are
// therefore read from one object.
TEST(FormFieldRecords, TextFieldWithoutKidsIsFieldAndWidget) {
  OpenedDoc doc(FormDocument({{20, "<< /Fields [21 0 R] >>"},
                              {21, "<< /FT /Tx /T (name) /TU (alt) /V (val) /DV (dv) /MaxLen 12 /DA (/Helv 0 Tf 0 g)"
                                   " /Rect [1 2 3 4] /F 4 /Ff 4096 /Q 2 /CA 0.5 /NM (n1)"
                                   " /MK << /BC [1 0 0] /BG [0 0 0 1] /R 90 >> /BS << /W 3 /S /D >> >>"}}),
                OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(), 0);
  ASSERT_EQ(Shape(doc.handle), "21:8");
  const TextFieldTD* text = formtest::Fields(doc.handle)[0].text;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->hasKids, 0);
  EXPECT_EQ(Bytes(text->value), "val");
  EXPECT_EQ(Bytes(text->defaultValue), "dv");
  EXPECT_EQ(text->maxLength, 12);
  EXPECT_EQ(text->defaults.hasDefaultAppearance, 1);
  EXPECT_EQ(Bytes(text->defaults.name), "name");
  ASSERT_EQ(text->widgets.size(), 1u);
  const TextWidgetTD& w = text->widgets[0];
  // Without a P entry the widget is known by the field's own object and hasPage stays 0; with one,
  // the reference would be the page's.
  EXPECT_EQ(w.ref.objectNumber, 21);
  EXPECT_EQ(w.hasPage, 0);
  EXPECT_EQ(w.quadding, 2);
  // The names are stored twice, in the field's defaults and in the widget, and both copies have to
  // agree.
  EXPECT_EQ(Bytes(w.widget.name), "name");
  EXPECT_EQ(Bytes(w.widget.alternateName), "alt");
  EXPECT_EQ(std::vector<float>(w.widget.rect, w.widget.rect + 4), (std::vector<float>{1, 2, 3, 4}));
  // F and Ff are separate keys with separate fields: 4 is the annotation's flags and 4096 the
  // field's. Swapping them would show here because the two numbers differ.
  EXPECT_EQ(w.widget.flags, 4);
  EXPECT_EQ(w.widget.fieldFlags, 4096);
  EXPECT_FLOAT_EQ(w.widget.opacity, 0.5f);
  EXPECT_EQ(w.widget.rotation, 90);
  EXPECT_EQ(std::vector<float>(w.widget.borderColor, w.widget.borderColor + 3), (std::vector<float>{1, 0, 0}));
  // Four numbers are a CMYK colour. [0 0 0 1] is full black ink, so it becomes red, green and blue
  // of 0, while the three-number BC above is taken as RGB unchanged.
  EXPECT_EQ(std::vector<float>(w.widget.background, w.widget.background + 3), (std::vector<float>{0, 0, 0}));
  EXPECT_FLOAT_EQ(w.widget.borderWidth, 3.0f);
  // The dashed style D is stored as 1.
  EXPECT_EQ(w.widget.borderStyle, 1);
  EXPECT_EQ(w.widget.hasDefaultAppearance, 1);
  EXPECT_EQ(navtest::Ascii(reinterpret_cast<const uint8_t*>(w.widget.uniqueName.data()),
                           static_cast<int32_t>(w.widget.uniqueName.size())),
            "n1");
}

// Anything outside the three allowed integers falls back to 0, left aligned. 3 and -1 are out of
// range, 1.5 is not cut down to 1, and the string (2) is not read as a number.
TEST(FormFieldRecords, QuaddingTakesOnlyZeroOneOrTwo) {
  const std::pair<const char*, int32_t> cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 0}, {"-1", 0}, {"1.5", 0}, {"(2)", 0}};
  for (const auto& [q, want] : cases) {
    SCOPED_TRACE(q);
    OpenedDoc doc(FormDocument({{20, "<< /Fields [21 0 R] >>"}, {21, std::string("<< /FT /Tx /Q ") + q + " >>"}}),
                  OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(), 0);
    ASSERT_EQ(Shape(doc.handle), "21:8");
    EXPECT_EQ(formtest::Fields(doc.handle)[0].text->widgets.at(0).quadding, want);
  }
}

// A kid field without its own V, DV, MaxLen, DA or Q takes the entry of the
// nearest field above that has it (through references), DA and Q last from
// the form; its widget without DA or Q takes the field's.
TEST(FormFieldRecords, KidFieldsAndWidgetsInheritTheirEntries) {
  struct Case {
    const char* name;
    std::string form;    // more AcroForm entries
    std::string top;     // more entries of the top field
    std::string middle;  // more entries of the field between
    std::string kid;     // more entries of the kid field
    const char* value;   // the kid's V, DV, MaxLen, DA font size, widget Q
    const char* defaultValue;
    int32_t maxLength;
    // Zero doubles as the mark for "no DA", so a case cannot use it as a real font size.
    float fontSize;      // 0: the kid and its widget have no DA
    int32_t quadding;
  };
  // The font sizes and Q values differ by level so that the result tells where it came from. With
  // 5 on the form and 9 on the top field the kid must get 9, since a field above it comes before
  // the form; with only the form's 5 it gets 5.
  const Case cases[] = {
      {"none anywhere", "", "", "", "", "", "", 0, 0, 0},
      {"V", "", "/V (top)", "", "", "top", "", 0, 0, 0},
      {"V by reference", "", "/V 40 0 R", "", "", "far", "", 0, 0, 0},
      {"V of the nearest", "", "/V (top)", "/V (middle)", "", "middle", "", 0, 0, 0},
      {"the kid's own V", "", "/V (top)", "", "/V (own)", "own", "", 0, 0, 0},
      {"DV", "", "", "/DV (dv)", "", "", "dv", 0, 0, 0},
      {"MaxLen by reference", "", "/MaxLen 41 0 R", "", "", "", "", 7, 0, 0},
      {"DA of a field", "/DA (/Helv 5 Tf 0 g)", "/DA (/Helv 9 Tf 0 g)", "", "", "", "", 0, 9, 0},
      {"DA of the form", "/DA (/Helv 5 Tf 0 g)", "", "", "", "", "", 0, 5, 0},
      {"DA by reference", "", "", "/DA 42 0 R", "", "", "", 0, 11, 0},
      {"Q of a field", "/Q 1", "/Q 2", "", "", "", "", 0, 0, 2},
      {"Q of the form", "/Q 1", "", "", "", "", "", 0, 0, 1},
      {"the kid's own Q", "/Q 1", "", "", "/Q 2", "", "", 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The chain is 21, 22, 23 and then widget 24, linked by Kids alone. No object has a Parent
    // entry, so what the kid inherits has to be handed down by the walk and cannot be found by
    // climbing back up. Widget 24 has no T, which keeps it from becoming a fourth entry.
    OpenedDoc doc(FormDocument({{20, "<< /Fields [21 0 R] " + c.form + " >>"},
                                {21, "<< /FT /Tx /T (top) /Kids [22 0 R] " + c.top + " >>"},
                                {22, "<< /T (middle) /Kids [23 0 R] " + c.middle + " >>"},
                                {23, "<< /T (kid) /Kids [24 0 R] " + c.kid + " >>"},
                                {24, "<< " + kWidget + " >>"},
                                {40, "(far)"},
                                {41, "7"},
                                {42, "(/Helv 11 Tf 0 g)"}}),
                  OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(), 0);
    ASSERT_EQ(Shape(doc.handle), "21:8 22:8 23:8");
    // The entries come in tree order, checked just above, so index 2 is object 23, the kid.
    const TextFieldTD* kid = formtest::Fields(doc.handle)[2].text;
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(Bytes(kid->value), c.value);
    EXPECT_EQ(Bytes(kid->defaultValue), c.defaultValue);
    EXPECT_EQ(kid->maxLength, c.maxLength);
    EXPECT_EQ(kid->defaults.hasDefaultAppearance, c.fontSize > 0 ? 1 : 0);
    ASSERT_EQ(kid->widgets.size(), 1u);
    const TextWidgetTD& widget = kid->widgets[0];
    // Widget 24 never has a DA of its own, so its flag must match the kid field's in every case.
    EXPECT_EQ(widget.widget.hasDefaultAppearance, c.fontSize > 0 ? 1 : 0);
    if (c.fontSize > 0) {
      EXPECT_FLOAT_EQ(kid->defaults.defaultAppearance.fontSize, c.fontSize);
      EXPECT_FLOAT_EQ(widget.widget.defaultAppearance.fontSize, c.fontSize);
    }
    // This is read from the widget, not the field: the value has gone from form or field down to a
    // widget that has no Q.
    EXPECT_EQ(widget.quadding, c.quadding);
  }
}

// The other field types take their values the same way.
TEST(FormFieldRecords, ValuesOfOtherTypesAreInherited) {
  OpenedDoc doc(FormDocument({{20, "<< /Fields [21 0 R 25 0 R 27 0 R] >>"},
                              {21, "<< /FT /Ch /T (list) /V 40 0 R /DV (b) /Kids [22 0 R] >>"},
                              {22, "<< /T (kid) " + kWidget + " >>"},
                              {25, "<< /FT /Btn /T (box) /V /Yes /Kids [26 0 R] >>"},
                              {26, "<< /T (kid) " + kWidget + " /AS /Yes >>"},
                              {27, "<< /FT /Btn /Ff 49152 /T (radio) /V /B /Kids [28 0 R] >>"},
                              {28, "<< /T (kid) /Kids [29 0 R] >>"},
                              {29, "<< " + kWidget + " /AS /B >>"},
                              {40, "[(a) (c)]"}}),
                OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(), 0);
  // Breadth-first order puts the three top fields first, so their kids are at indices 3, 4 and 5.
  // Object 29 has no T and is the widget of 28, not an entry.
  ASSERT_EQ(Shape(doc.handle), "21:4 25:2 27:3 22:4 26:2 28:3");
  const auto& fields = formtest::Fields(doc.handle);
  // V is a reference to the array in object 40, so this checks inheriting, following the reference
  // and joining the selected values together.
  EXPECT_EQ(Bytes(fields[3].choice->value), "a\nc");
  EXPECT_EQ(Bytes(fields[3].choice->defaultValue), "b");
  EXPECT_EQ(Bytes(fields[4].checkBox->value), "Yes");
  EXPECT_EQ(fields[5].radio->value, "B");
}

// Widget numbers: followed through references, a value of another kind
// counting as 0, the last of a repeated key. An unreachable BS width ends the BS read; an unreachable CA or R
// is 0.
TEST(FormFieldRecords, WidgetNumbersThroughReferencesAndRepeats) {
  struct Case {
    const char* keys;
    float opacity, borderWidth;
    int32_t rotation;
  };
  // The first row gives the values for absent keys: opacity 1, border width 1, rotation 0. A key
  // that is present with a string in place of a number gives 0 instead, even for opacity and
  // width. Object 99 does not exist: its width keeps the starting 1, because the BS read stops
  // before storing anything, but its opacity becomes 0.
  const Case cases[] = {
      {"", 1.0f, 1.0f, 0},
      {"/CA 30 0 R /BS << /W 30 0 R >> /MK << /R 31 0 R >>", 0.25f, 0.25f, 90},
      {"/CA (x) /BS << /W (x) >> /MK << /R 90 /R (x) >>", 0.0f, 0.0f, 0},
      {"/CA 0.25 /CA 0.75 /BS << /W 2 /W 5 >> /MK << /R 90 /R 180 >>", 0.75f, 5.0f, 180},
      {"/CA 99 0 R /BS << /W 99 0 R >> /MK << /R 99 0 R >>", 0.0f, 1.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    OpenedDoc doc(FormDocument({{20, "<< /Fields [21 0 R] >>"},
                                {21, std::string("<< /FT /Tx ") + c.keys + " >>"},
                                {30, "0.25"},
                                {31, "90"}}),
                  OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(), 0);
    ASSERT_EQ(Shape(doc.handle), "21:8");
    const WidgetTD& w = formtest::Fields(doc.handle)[0].text->widgets.at(0).widget;
    EXPECT_FLOAT_EQ(w.opacity, c.opacity);
    EXPECT_FLOAT_EQ(w.borderWidth, c.borderWidth);
    EXPECT_EQ(w.rotation, c.rotation);
  }
}

// The caption is a character code in the ZapfDingbats font, where for example 4 draws a check
// mark. A character without a style gives an empty string. The hex string <34> is the same single
// byte as (4), so both must give "check".
TEST(FormFieldRecords, CheckBoxStyleFromItsCaption) {
  const std::pair<const char*, const char*> cases[] = {{"(4)", "check"}, {"(8)", "cross"}, {"(l)", "circle"},
                                                       {"(u)", "diamond"}, {"(n)", "square"}, {"(H)", "star"},
                                                       {"(x)", ""},        {"<34>", "check"}};
  for (const auto& [caption, style] : cases) {
    SCOPED_TRACE(caption);
    OpenedDoc doc(FormDocument({{20, "<< /Fields [21 0 R] >>"},
                                {21, std::string("<< /FT /Btn /V /Yes /AS /Yes /MK << /CA ") + caption + " >> >>"}}),
                  OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(), 0);
    // Btn without Ff has no push-button or radio bit, hence type 2.
    ASSERT_EQ(Shape(doc.handle), "21:2");
    const CheckBoxFieldTD* box = formtest::Fields(doc.handle)[0].checkBox;
    EXPECT_EQ(Bytes(box->value), "Yes");
    ASSERT_EQ(box->widgets.size(), 1u);
    EXPECT_EQ(box->widgets[0].style, style);
    EXPECT_EQ(box->widgets[0].on, 1);
  }
}

// Object 21 is field and widget in one, as is 22, so each must end up with exactly one widget.
TEST(FormFieldRecords, ChoiceAndPushButton) {
  OpenedDoc doc(FormDocument({{20, "<< /Fields [21 0 R 22 0 R] >>"},
                              {21, "<< /FT /Ch /Ff 131072 /I [2 5] /Opt [(a) [(x) (y)]] /V (y) /DV (a) " + kWidget + " >>"},
                              {22, "<< /FT /Btn /Ff 65536 " + kWidget +
                                       " /MK << /CA (Go) /AC (Down) /RC (Over) /TP 1 /R 180 /BG [0.5] >> >>"}}),
                OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(), 0);
  ASSERT_EQ(Shape(doc.handle), "21:4 22:1");
  const ChoiceFieldTD* choice = formtest::Fields(doc.handle)[0].choice;
  EXPECT_EQ(choice->selected, 2);
  ASSERT_EQ(choice->options.size(), 2u);
  // A plain string in Opt is the text shown. A pair is export value first and shown text second,
  // so [(x) (y)] exports x.
  EXPECT_EQ(Bytes(choice->options[0].displayText), "a");
  EXPECT_EQ(Bytes(choice->options[1].exportValue), "x");
  EXPECT_EQ(Bytes(choice->value), "y");
  EXPECT_EQ(Bytes(choice->defaultValue), "a");
  EXPECT_EQ(choice->widgets.size(), 1u);
  const PushButtonFieldTD* button = formtest::Fields(doc.handle)[1].pushButton;
  ASSERT_EQ(button->widgets.size(), 1u);
  const PushButtonWidgetTD& w = button->widgets[0];
  EXPECT_EQ(Bytes(w.caption), "Go");
  EXPECT_EQ(Bytes(w.downCaption), "Down");
  EXPECT_EQ(Bytes(w.rolloverCaption), "Over");
  EXPECT_EQ(w.textPosition, 1);
  EXPECT_EQ(w.widget.rotation, 180);
  // A single number is a grey level and is copied to all three components; the second one is
  // looked at because it would stay unset if only the first were written.
  EXPECT_FLOAT_EQ(w.widget.background[1], 0.5f);
}

// A list that selects several values keeps them all, joined by line feeds;
// values in UTF-16 make the whole text UTF-16.
TEST(FormFieldRecords, ListKeepsEverySelectedValue) {
  // In the last case FEFF marks the first value as UTF-16, so the line feed and C are widened too
  // and the result is FE FF 00 41 00 0A 00 43, 8 bytes with one mark at the front. The length is
  // given because the zero bytes would end the string early, and the literal is split before A and
  // C because they would otherwise be read as further hex digits of the escape.
  const std::pair<const char*, std::string> cases[] = {
      {"(A)", "A"},
      {"[(A) (C)]", "A\nC"},
      {"[(A)]", "A"},
      {"[]", ""},
      {"[<FEFF0041> (C)]", std::string("\xFE\xFF\x00" "A\x00\n\x00" "C", 8)},
  };
  for (const auto& [v, want] : cases) {
    SCOPED_TRACE(v);
    // V and DV get the same text, so both keys are held to the same joining rule. 2097152 is the
    // multi-select bit; it leaves the type a choice.
    OpenedDoc doc(FormDocument({{20, "<< /Fields [21 0 R] >>"},
                                {21, std::string("<< /FT /Ch /Ff 2097152 /Opt [(A) (B) (C)] /V ") + v + " /DV " + v +
                                         " " + kWidget + " >>"}}),
                  OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(), 0);
    ASSERT_EQ(Shape(doc.handle), "21:4");
    EXPECT_EQ(Bytes(formtest::Fields(doc.handle)[0].choice->value), want);
    EXPECT_EQ(Bytes(formtest::Fields(doc.handle)[0].choice->defaultValue), want);
  }
}

TEST(FormFieldRecords, SignatureFieldAndDictionary) {
  // Prop_Build holds a second Filter deeper down. The expected filter is still the outer one, so
  // the lookup must not go into nested dictionaries.
  const std::string sig = "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached"
                          " /M (D:20240102030405Z) /Reason (why) /Name (me) /Location (here) /ContactInfo (c)"
                          " /ByteRange [0 10 20 30] /Prop_Build << /Filter << /Name /X >> >> >>";
  // Run with and without a P entry, since that changes which object the field is known by: page 4
  // with it, the field's own 21 without.
  for (const bool withPage : {false, true}) {
    SCOPED_TRACE(withPage);
    OpenedDoc doc(FormDocument({{20, "<< /Fields [21 0 R] /SigFlags 3 >>"},
                                {21, "<< /FT /Sig /T (sign here) " + kWidget + (withPage ? " /P 4 0 R" : "") +
                                         " /MK << /BC [0 1 0] >> /V 25 0 R >>"},
                                {25, sig}}),
                  OPENOPT_NAVIGATION);
    ASSERT_EQ(doc.Begin(), 0);
    ASSERT_EQ(Shape(doc.handle), "21:9");
    const SignatureFieldTD* s = formtest::Fields(doc.handle)[0].signature;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->hasPage, withPage ? 1 : 0);
    EXPECT_EQ(s->ref.objectNumber, withPage ? 4 : 21);
    EXPECT_EQ(s->filter, "Adobe.PPKLite");
    EXPECT_EQ(s->subFilter, "adbe.pkcs7.detached");
    EXPECT_EQ(s->signingTime, "D:20240102030405Z");
    // The array is kept as text, its numbers separated by single spaces and without the brackets.
    // The damaged-field test below shows the limit on this text.
    EXPECT_EQ(s->byteRange, "0 10 20 30");
    EXPECT_EQ(Bytes(s->reason), "why");
    EXPECT_EQ(Bytes(s->name), "me");
    EXPECT_EQ(Bytes(s->location), "here");
    EXPECT_EQ(Bytes(s->contactInfo), "c");
    // A signature record holds its single widget directly, not in a list as the other field types
    // do.
    EXPECT_EQ(Bytes(s->widget.name), "sign here");
    EXPECT_EQ(s->widget.borderColor[1], 1.0f);
  }
}

// ReadAcroForm called on a document begun without the navigation option,
// so that its answer can be seen: a damaged field answers its code, and
// every later field is read all the same.
TEST(FormFieldMends, ADamagedFieldCostsOnlyItself) {
  const std::string text = "<< /FT /Tx /T (later) " + kWidget + " >>";
  // 200 times 8 characters is 1,600, well over the limit of 1,024.
  const std::string longRange = "[" + Repeat("1000000 ", 200) + "]";
  struct Case {
    const char* name;
    Objects objects;
    int code;  // -1: any failure
    std::string shape;
    std::string widgets;  // of the first entry
  };
  // In the first case field 21 keeps widget 22 and then stops with code 1000, so 23 is not taken
  // as its widget and turns up as a type-0 entry, after 24 because it lies one level deeper. A
  // missing object leaves no entry at all. Listing one widget 1,000 times is no failure: it is
  // stored once and the code is 0.
  const Case cases[] = {
      {"kid whose FT contradicts its field",
       {{21, "<< /FT /Btn /Ff 49152 /Kids [22 0 R 23 0 R] >>"}, {22, "<< " + kWidget + " /FT /Ch >>"},
        {23, "<< " + kWidget + " >>"}, {24, text}},
       1000, "21:3 24:8 23:0", "22"},
      {"ByteRange over 1,024 characters",
       {{21, "<< /FT /Sig /V 25 0 R >>"}, {25, "<< /Type /Sig /ByteRange " + longRange + " >>"}, {24, text}},
       1, "21:9 24:8", ""},
      {"signature of another Type", {{21, "<< /FT /Sig /V << /Type /DocTimeStamp >> >>"}, {24, text}}, 1000,
       "21:9 24:8", ""},
      {"field object missing", {{24, text}}, -1, "24:8", "24"},
      {"one widget listed 1,000 times",
       {{21, "<< /FT /Tx /Kids [" + Repeat("22 0 R ", 1000) + "] >>"}, {22, "<< " + kWidget + " >>"}, {24, text}},
       0, "21:8 24:8", "22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Objects objects = c.objects;
    // Every case has the damaged field first and the good one, 24, after it, so a read that gave
    // up at the first failure would lose 24.
    objects[20] = "<< /Fields [21 0 R 24 0 R] >>";
    // Opened without the navigation option so that Begin leaves the form alone. The entries
    // compared below then come from the direct call only.
    OpenedDoc doc(FormDocument(objects));
    ASSERT_EQ(doc.Begin(), 0);
    const InteractiveReadTD reading = InteractiveReadOf(doc.handle);
    const int code = ToPdfResult(ReadAcroForm(&reading, PdfValue::Ref(ObjRefTD{20, 0})));
    if (c.code < 0) {
      EXPECT_NE(code, 0);
    } else {
      EXPECT_EQ(code, c.code);
    }
    EXPECT_EQ(Shape(doc.handle), c.shape);
    // Guards the index on the next line; the shape check above does not stop the test when it
    // fails.
    if (!formtest::Fields(doc.handle).empty()) {
      EXPECT_EQ(WidgetRefs(formtest::Fields(doc.handle)[0]), c.widgets);
    }
    // Field 24 is found by its number because its place varies: it comes second after a damaged
    // 21, but first when 21 is missing.
    for (const FormFieldTD& f : formtest::Fields(doc.handle)) {
      if (f.ref.objectNumber != 24) continue;
      ASSERT_NE(f.text, nullptr);
      EXPECT_EQ(Bytes(f.text->widgets.at(0).widget.name), "later");
    }
  }
}

// The qpdf-made encrypted copies read as the plain file: field names,
// values, options and signature strings decrypted for their objects.
TEST(FormFieldRecords, EncryptedFormsReadAsThePlainFile) {
  for (const char* name : {"form_plain.pdf", "form_rc4.pdf", "form_aes_objstm.pdf"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/interactive/fixtures/" + name;
    // Binary mode matters: a PDF is addressed by byte offsets, and line-end conversion on some
    // platforms would shift them and damage the encrypted strings.
    OpenedDoc doc(std::make_unique<std::ifstream>(path, std::ios::binary), OPENOPT_NAVIGATION);
    ASSERT_TRUE(doc.Opened()) << doc.openResult;
    ASSERT_EQ(doc.Begin(""), 0);
    const auto& fields = formtest::Fields(doc.handle);
    // Must stop the test when it fails, as the three entries are indexed directly below.
    ASSERT_EQ(fields.size(), 3u);
    ASSERT_NE(fields[0].text, nullptr);
    EXPECT_EQ(Bytes(fields[0].text->value), "secret value");
    EXPECT_EQ(Bytes(fields[0].text->widgets.at(0).widget.name), "name (1)");
    ASSERT_NE(fields[1].choice, nullptr);
    ASSERT_EQ(fields[1].choice->options.size(), 2u);
    EXPECT_EQ(Bytes(fields[1].choice->options[1].displayText), "second");
    ASSERT_NE(fields[2].signature, nullptr);
    EXPECT_EQ(Bytes(fields[2].signature->reason), "approved");
    EXPECT_EQ(fields[2].signature->byteRange, "0 10 20 30");
  }
}

}  // namespace
