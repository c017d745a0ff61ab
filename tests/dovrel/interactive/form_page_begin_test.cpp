// The form as a page begun with the widget flag gives it: field texts
// converted through their default-appearance fonts, appearance states,
// action descriptions and format scripts.

#include <algorithm>

#include <gtest/gtest.h>

#include "form_reference_util.h"
#include "support/prerequisite.h"
#include "support/test_paths.h"

namespace {

using formtest::Bytes;
using formtest::Utf8;

bool InPageFieldList(DocContextTD* ctx, int32_t index) {
  for (int32_t f : ctx->page.pageFields)
    if (f == index) return true;
  return false;
}

TEST(FormCorpusPageBegin, PageBeginGivesQpdfsTexts) {
  const std::vector<formtest::RefForm> forms = formtest::LoadFormReference();
  ASSERT_EQ(forms.size(), 2u);
  for (const formtest::RefForm& ref : forms) {
    SCOPED_TRACE(ref.path);
    const std::string path = testkit::CorpusFile(ref.path);
    if (!testkit::Check(testkit::ExistingPath(path))) continue;
    formtest::CorpusForm form(path);
    ASSERT_TRUE(form.doc().Opened()) << form.doc().openResult;
    ASSERT_EQ(form.doc().Begin(""), 0);
    DocContextTD* ctx = form.doc().handle;
    int page = 1;
    ASSERT_EQ(Pdf_PageBegin(ctx, &page, PAGEOPT_WIDGETS), 0);
    for (const formtest::RefField& want : ref.fields) {
      SCOPED_TRACE(want.object);
      int32_t index = -1;
      const FormFieldTD* entry = formtest::EntryOf(ctx, want.object, &index);
      ASSERT_NE(entry, nullptr);
      const WidgetTD* widget = formtest::WidgetOf(*entry, want.object);
      ASSERT_NE(widget, nullptr);
      // A widget's own T and TU keep their bytes; values come in UTF-16.
      EXPECT_EQ(Bytes(widget->name), want.t);
      if (want.tu != "-") {
        EXPECT_EQ(Bytes(widget->alternateName), want.tu);
      }
      if (want.v != "-" && entry->text != nullptr) {
        EXPECT_EQ(Utf8(entry->text->value), want.v);
      }
      if (want.v != "-" && entry->choice != nullptr) {
        EXPECT_EQ(Utf8(entry->choice->value), want.v);
      }
      EXPECT_TRUE(InPageFieldList(ctx, index));
    }
    for (const formtest::RefStates& states : ref.states) {
      SCOPED_TRACE(states.widget);
      const FormFieldTD* entry = formtest::EntryOf(ctx, states.widget);
      ASSERT_NE(entry, nullptr);
      ASSERT_NE(entry->radio, nullptr);
      const ToggleWidgetTD& w = entry->radio->widgets.at(0);
      for (const std::vector<APInfoTD>* list : {&w.widget.normal, &w.widget.down}) {
        ASSERT_EQ(list->size(), 2u);
        EXPECT_EQ((*list)[0].offState + (*list)[1].offState, 1);
      }
      EXPECT_EQ(Bytes(w.stateNames), "/Volba1/Volba1");
      EXPECT_EQ(w.on, 0);
    }
    Pdf_PageEnd(ctx);
  }
}

// A PDFDocEncoded value under /Helv and a UTF-16 value with its byte-order
// mark both come out as the same UTF-16 text.
TEST(FormFieldValues, TextValuesInUtf16AfterPageBegin) {
  const std::string widget = " /Subtype /Widget /P 3 0 R /DA (/Helv 0 Tf 0 g)";
  doctest::OpenedDoc doc(
      formtest::FormDocument({{20, "<< /Fields [21 0 R 22 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 30 0 R >> >> >>"},
                              {21, "<< /FT /Tx /T (a) /V (Gr\\374\\337e) /Rect [10 700 200 720]" + widget + " >>"},
                              {22, "<< /FT /Tx /T (b) /V <FEFF0047007200FC00DF0065> /Rect [10 600 200 620]" + widget + " >>"},
                              {30, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}},
                             "/AcroForm 20 0 R", {"/Annots [21 0 R 22 0 R]", "", ""}),
      OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(), 0);
  int page = 1;
  ASSERT_EQ(Pdf_PageBegin(doc.handle, &page, PAGEOPT_WIDGETS), 0);
  ASSERT_EQ(formtest::Shape(doc.handle), "21:8 22:8");
  for (const FormFieldTD& f : formtest::Fields(doc.handle)) EXPECT_EQ(Utf8(f.text->value), "Gr\xC3\xBC\xC3\x9F" "e");
  Pdf_PageEnd(doc.handle);
}

// Fields as producers write them, delivered with the page: a radio group
// whose widgets carry /P and /FT stands once, kids with names of their own
// under a typed parent are fields with their values, a list keeps every
// selected value, one line feed between them whether they are 8-bit or
// UTF-16, and every field's name comes in UTF-16 whether or not a font
// converts it.
TEST(FormFieldValues, ProducersFieldsArriveOnceWithTheirValues) {
  const std::string widget = " /Subtype /Widget /P 3 0 R";
  doctest::OpenedDoc doc(
      formtest::FormDocument(
          {{20, "<< /Fields [21 0 R 24 0 R 27 0 R 29 0 R 28 0 R] /DR << /Font << /Helv 30 0 R >> >> >>"},
           {21, "<< /FT /Btn /Ff 49152 /T (choice) /V /B /Kids [22 0 R 23 0 R] >>"},
           {22, "<< /FT /Btn /Parent 21 0 R /Rect [10 700 20 710] /AS /Off" + widget + " >>"},
           {23, "<< /FT /Btn /Parent 21 0 R /Rect [30 700 40 710] /AS /B" + widget + " >>"},
           {24, "<< /FT /Tx /T (address) /Kids [25 0 R 26 0 R] >>"},
           {25, "<< /T (street) /V (Main St 1) /Parent 24 0 R /Rect [10 600 200 620]" + widget + " >>"},
           {26, "<< /T (zip) /V (8000) /Parent 24 0 R /Rect [10 560 200 580]" + widget + " >>"},
           {27, "<< /FT /Ch /Ff 2097152 /T (list) /Opt [(A) (B) (C)] /V [(A) (C)] /Rect [10 500 200 540]" + widget +
                    " >>"},
           {29, "<< /FT /Ch /Ff 2097152 /T (wide) /Opt [(A) (B) (C)] /V [<FEFF0041> (C)] /Rect [10 450 200 490]" +
                    widget + " >>"},
           {28, "<< /FT /Tx /T (named) /DA (/Helv 0 Tf 0 g) /V (x) /Rect [10 400 200 420]" + widget + " >>"},
           {30, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}},
          "/AcroForm 20 0 R", {"/Annots [22 0 R 23 0 R 25 0 R 26 0 R 27 0 R 29 0 R 28 0 R]", "", ""}),
      OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(), 0);
  int page = 1;
  ASSERT_EQ(Pdf_PageBegin(doc.handle, &page, PAGEOPT_WIDGETS), 0);
  std::vector<std::string> delivered;  // "type name=value" in page order
  ContentItemTD item;
  int32_t cursor = 0;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(Pdf_GetContent(doc.handle, &item, &cursor), 0);
    if (item.kind == CONTENT_PAGE_END || item.kind == CONTENT_LAST_PAGE_END) break;
    if (item.kind != CONTENT_WIDGET || item.widget == nullptr) continue;
    const FormFieldTD& f = *item.widget;
    const ByteBufferTD* name = f.radio != nullptr    ? &f.radio->defaults.name
                               : f.text != nullptr   ? &f.text->defaults.name
                               : f.choice != nullptr ? &f.choice->defaults.name
                               : f.checkBox != nullptr ? &f.checkBox->defaults.name
                                                      : nullptr;
    const ByteBufferTD* value = f.text != nullptr ? &f.text->value : f.choice != nullptr ? &f.choice->value : nullptr;
    delivered.push_back(std::to_string(f.type) + " " + (name != nullptr ? navtest::TextOf(*name) : "-") + "=" +
                        (value != nullptr ? navtest::TextOf(*value) : "-"));
  }
  Pdf_PageEnd(doc.handle);
  EXPECT_EQ(delivered, (std::vector<std::string>{"3 choice=-", "8 street=Main St 1", "8 zip=8000", "4 list=A\nC",
                                                 "4 wide=A\nC", "8 named=x"}));
}

// Widget actions described into the widget's list, a text field's format
// script, and a Next that names its own action read once.
TEST(FormActions, DescriptionsAndFormatScript) {
  doctest::OpenedDoc doc(
      formtest::FormDocument({{20, "<< /Fields [21 0 R 22 0 R 23 0 R] >>"},
                              {21, "<< /FT /Btn /Ff 65536 /Rect [0 0 1 1] /A << /S /JavaScript /JS (app.alert\\(1\\); x = 2;) >>"
                                   " /AA << /D << /S /Named /N /NextPage >> >> >>"},
                              {22, "<< /FT /Tx /Rect [0 0 1 1] /AA << /F << /S /JavaScript /JS (AFNumber_Format\\(2 1 0 0\\);) >> >> >>"},
                              {23, "<< /FT /Btn /Ff 65536 /Rect [0 0 1 1] /A 40 0 R >>"},
                              {40, "<< /S /Hide /T (a) /Next 40 0 R >>"}}),
      OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(), 0);
  ASSERT_EQ(formtest::Shape(doc.handle), "21:1 22:8 23:1");
  std::vector<std::string> texts;
  for (const ActionDescriptionTD& a : formtest::Fields(doc.handle)[0].pushButton->widgets.at(0).widget.actions)
    texts.push_back(Bytes(a.text));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "javascript:app.alert(1)"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "execute menu item:NextPage"), texts.end());
  const FormatScriptTD& format = formtest::Fields(doc.handle)[1].text->format;
  EXPECT_EQ(std::vector<int32_t>(format.numberFormat, format.numberFormat + 4), (std::vector<int32_t>{2, 1, 0, 0}));
  EXPECT_FALSE(formtest::Fields(doc.handle)[2].pushButton->widgets.at(0).widget.actions.empty());
}

// Texts read (the last of a repeated key), then converted as their page
// begins, stay whole while later pages begin and end: the form hands them
// out until the file ends.
TEST(FormFieldValues, TextsStayWholeUntilTheFileEnds) {
  const std::string widget = " /Subtype /Widget /Rect [10 700 200 720] /P 3 0 R";
  doctest::OpenedDoc doc(
      formtest::FormDocument({{20, "<< /Fields [21 0 R 22 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 30 0 R >> >> >>"},
                              {21, "<< /FT /Tx /T (na) /T (me) /V (Hel) /V (lo) /A << /S /JavaScript /JS (go\\(\\)) >>" +
                                       widget + " >>"},
                              {22, "<< /FT /Sig /T (s) /V << /Contents (old) /Contents (new) /Reason (r) >>" + widget +
                                       " >>"},
                              {30, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}},
                             "/AcroForm 20 0 R", {"/Annots [21 0 R 22 0 R]", "/Annots [21 0 R]", ""}),
      OPENOPT_NAVIGATION);
  ASSERT_EQ(doc.Begin(), 0);
  for (int number : {1, 2, 1, 3}) {
    int page = number;
    ASSERT_EQ(Pdf_PageBegin(doc.handle, &page, PAGEOPT_WIDGETS), 0) << number;
    Pdf_PageEnd(doc.handle);
  }
  ASSERT_EQ(formtest::Shape(doc.handle), "21:8 22:9");
  const TextFieldTD* text = formtest::Fields(doc.handle)[0].text;
  EXPECT_EQ(Utf8(text->defaults.name), "me");
  EXPECT_EQ(Utf8(text->value), "lo");
  ASSERT_EQ(text->widgets.size(), 1u);
  ASSERT_EQ(text->defaults.actions.size(), 1u);
  // The field-level list holds the widget's actions; they come in UTF-16
  // as every other widget's do.
  EXPECT_EQ(Utf8(text->defaults.actions[0].text), "javascript:go()");
  const SignatureFieldTD* sig = formtest::Fields(doc.handle)[1].signature;
  // Contents is decoded through the form's font as it is read, and not
  // converted a second time with the field's other texts.
  EXPECT_EQ(Utf8(sig->contents), "new");
  EXPECT_EQ(Utf8(sig->reason), "r");
}

}  // namespace
