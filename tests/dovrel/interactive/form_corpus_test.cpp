// Corpus forms against what qpdf reads from them (form_reference.txt, by
// make_form_reference.py): an entry of the same object and type for every
// field, type-0 entries for the nodes above them, the widgets' names,
// quadding and radio states as the file gives them.

#include <gtest/gtest.h>

#include "form_reference_util.h"
#include "support/prerequisite.h"
#include "support/test_paths.h"

namespace {

using formtest::Bytes;

TEST(FormCorpus, FieldsAsQpdfReadsThem) {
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
    ASSERT_FALSE(ref.fields.empty());
    for (const formtest::RefField& want : ref.fields) {
      SCOPED_TRACE(want.object);
      const FormFieldTD* entry = formtest::EntryOf(ctx, want.object);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->type, want.type);
      const WidgetTD* widget = formtest::WidgetOf(*entry, want.object);
      ASSERT_NE(widget, nullptr);
      // The names of these files are plain ASCII before any conversion.
      EXPECT_EQ(Bytes(widget->name), want.t);
      if (want.tu != "-") {
        EXPECT_EQ(Bytes(widget->alternateName), want.tu);
      }
      if (entry->text != nullptr) {
        EXPECT_EQ(entry->text->widgets.at(0).quadding, want.q);
      }
    }
    for (int32_t node : ref.nodes) {
      const FormFieldTD* entry = formtest::EntryOf(ctx, node);
      ASSERT_NE(entry, nullptr) << node;
      EXPECT_EQ(entry->type, 0) << node;
    }
    for (const formtest::RefStates& states : ref.states) {
      const FormFieldTD* entry = formtest::EntryOf(ctx, states.widget);
      ASSERT_NE(entry, nullptr) << states.widget;
      ASSERT_NE(entry->radio, nullptr);
      ASSERT_EQ(entry->radio->widgets.size(), 1u);
      EXPECT_EQ(entry->radio->widgets[0].on, states.as == "/Off" ? 0 : 1);
    }
  }
}

}  // namespace
