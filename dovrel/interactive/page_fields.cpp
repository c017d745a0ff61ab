#include "interactive/page_fields.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <utility>

#include <dovrel/pdf_result.h>

#include "state/content_budget.h"
#include "state/content_order.h"
#include "interactive/interactive_reading.h"
#include "interactive/default_appearance.h"
#include "interactive/page_annotations.h"
#include "interactive/interactive_types.h"
#include "text/text_tables.h"

namespace {

bool SameRef(const ObjRefTD& a, const ObjRefTD& b) {
  return a.objectNumber == b.objectNumber && a.generation == b.generation;
}

// Whether a widget lies on the page: by its P, or, without P, by its
// object standing in the page's annotation list.
template <typename Widget>
bool OnPage(const Widget& w, const ObjRefTD& page, const PageAnnotationRefsTD& annotations) {
  return w.hasPage == 1 ? SameRef(w.ref, page) : annotations.Has(w.ref);
}

// Calls fn(widget list) for a field type that has one.
template <typename Fn>
void WithWidgets(FormFieldTD* field, Fn fn) {
  switch (field->type) {
    case FIELD_PUSHBUTTON:
      if (field->pushButton != nullptr) fn(field->pushButton->widgets);
      break;
    case FIELD_CHECKBOX:
      if (field->checkBox != nullptr) fn(field->checkBox->widgets);
      break;
    case FIELD_RADIOBUTTON:
      if (field->radio != nullptr) fn(field->radio->widgets);
      break;
    case FIELD_CHOICE:
      if (field->choice != nullptr) fn(field->choice->widgets);
      break;
    case FIELD_TEXT:
      if (field->text != nullptr) fn(field->text->widgets);
      break;
    default:
      break;
  }
}

// The page's field list grows by one entry, ordered as a widget item.
Status AddPageField(const InteractiveReadTD* ctx, int32_t field) {
  std::vector<int32_t>& list = ctx->page.pageFields;
  list.push_back(field);
  const Status r = ctx->services.recordOrder(ctx->file, ORDER_WIDGET, static_cast<int32_t>(list.size()) - 1);
  if (!Ok(r)) return r;
  ctx->page.sequenceCounter += 1;
  return Status::kOk;
}

// ---- text conversion ----

// Field texts leave in one encoding, the output's: through the field's
// font, or, for a field without one (font -1), read as text strings. The
// form's store owns the bytes read and a conversion may move them, so the
// text is converted in a copy that the store takes too when it differs.
void ConvertBuffer(const InteractiveReadTD* ctx, ByteBufferTD* text, int32_t font,
                   LineFeeds lineFeeds = LineFeeds::kEscaped) {
  if (text->data == nullptr || text->length <= 0) return;  // nothing to convert
  OwnedByteBuffer converted;
  if (!Ok(AppendByteBuffer(converted.get(), text->data, text->length))) return;
  if (font >= 0) ConvertFieldBuffer(ctx, converted.get(), font, lineFeeds);
  else ConvertFieldBufferAsText(ctx, converted.get(), lineFeeds);
  if (converted->length == text->length && converted->data != nullptr &&
      std::memcmp(converted->data, text->data, static_cast<size_t>(text->length)) == 0) {
    return;
  }
  *text = converted.Release();
  ctx->interactive.acroForm.bytes.Adopt(text);
}

void ConvertString(const InteractiveReadTD* ctx, std::string* text, int32_t font) {
  const int32_t length = static_cast<int32_t>(std::min<size_t>(text->size(), INT32_MAX));
  if (font >= 0) ConvertFieldString(ctx, text, length, font);
  else ConvertFieldStringAsText(ctx, text, length);
}

void ConvertActions(const InteractiveReadTD* ctx, std::vector<ActionDescriptionTD>* actions, int32_t font) {
  for (ActionDescriptionTD& action : *actions) ConvertBuffer(ctx, &action.text, font);
}

// The font a widget's own DA names, else the one in force; false when its
// DA names a font the document does not have.
bool WidgetFont(const InteractiveReadTD* ctx, WidgetTD* widget, int32_t* font) {
  if (widget->hasDefaultAppearance == 0) return true;
  if (!Ok(FindDAFont(ctx->text.fonts, &widget->defaultAppearance))) return false;
  *font = widget->defaultAppearance.fontIndex;
  return true;
}

// The fonts of a field's widgets, each widget's DA taking over for the
// widgets after it; false when a DA font is missing.
template <typename Widget>
bool WidgetFonts(const InteractiveReadTD* ctx, std::vector<Widget>* widgets, int32_t font,
                 std::vector<int32_t>* fonts) {
  fonts->clear();
  for (Widget& w : *widgets) {
    if (!WidgetFont(ctx, &w.widget, &font)) return false;
    fonts->push_back(font);
  }
  return true;
}

// The font of a field's texts: its own DA's, else the first DR font for a
// parent of widgets, else the AcroForm DA's. false: nothing is converted.
bool FieldFont(const InteractiveReadTD* ctx, WidgetTD* defaults, int32_t hasKids, int32_t* font) {
  AcroFormTD& form = ctx->interactive.acroForm;
  if (defaults->hasDefaultAppearance != 0) {
    if (!Ok(FindDAFont(ctx->text.fonts, &defaults->defaultAppearance))) return false;
    *font = defaults->defaultAppearance.fontIndex;
    return true;
  }
  if (form.firstDrFont >= form.endDrFonts) return false;  // no DR fonts
  if (hasKids != 0) {
    *font = form.firstDrFont;
    return true;
  }
  if (!Ok(FindDAFont(ctx->text.fonts, &form.defaultAppearance))) return false;
  *font = form.defaultAppearance.fontIndex;
  return true;
}

// Converts one field's texts. A field whose fonts cannot all be found has
// every text read as a text string, so that its texts come out in the same
// encoding as any other field's.
template <typename Record, typename Before, typename PerWidget>
void ConvertField(const InteractiveReadTD* ctx, Record* record, Before before, PerWidget perWidget) {
  int32_t font = -1;
  std::vector<int32_t> fonts;
  try {
    if (!FieldFont(ctx, &record->defaults, record->hasKids, &font) ||
        !WidgetFonts(ctx, &record->widgets, font, &fonts)) {
      font = -1;
      fonts.assign(record->widgets.size(), -1);
    }
  } catch (const std::bad_alloc&) {
    return;
  }
  before(font);
  for (size_t i = 0; i < record->widgets.size(); ++i) perWidget(&record->widgets[i], fonts[i]);
}

void ConvertPushButton(const InteractiveReadTD* ctx, PushButtonFieldTD* r) {
  ConvertField(
      ctx, r,
      [&](int32_t f) {
        ConvertBuffer(ctx, &r->defaults.name, f);
        ConvertString(ctx, &r->defaults.defaultAppearance.fontName, f);
        ConvertBuffer(ctx, &r->defaults.alternateName, f);
      },
      [&](PushButtonWidgetTD* w, int32_t f) {
        ConvertBuffer(ctx, &w->caption, f);
        ConvertBuffer(ctx, &w->downCaption, f);
        ConvertBuffer(ctx, &w->rolloverCaption, f);
        ConvertActions(ctx, &w->widget.actions, f);
      });
}

void ConvertCheckBox(const InteractiveReadTD* ctx, CheckBoxFieldTD* r) {
  ConvertField(
      ctx, r,
      [&](int32_t f) {
        ConvertBuffer(ctx, &r->defaults.name, f);
        ConvertBuffer(ctx, &r->defaults.alternateName, f);
        ConvertBuffer(ctx, &r->value, f);
        ConvertString(ctx, &r->defaults.defaultAppearance.fontName, f);
      },
      [&](ToggleWidgetTD* w, int32_t f) {
        ConvertBuffer(ctx, &w->stateNames, f);
        ConvertString(ctx, &w->style, f);
        ConvertActions(ctx, &w->widget.actions, f);
      });
}

void ConvertRadio(const InteractiveReadTD* ctx, RadioFieldTD* r) {
  ConvertField(
      ctx, r,
      [&](int32_t f) {
        ConvertBuffer(ctx, &r->defaults.name, f);
        ConvertString(ctx, &r->defaults.defaultAppearance.fontName, f);
        ConvertBuffer(ctx, &r->defaults.alternateName, f);
      },
      [&](ToggleWidgetTD* w, int32_t f) {
        ConvertString(ctx, &w->style, f);
        ConvertActions(ctx, &w->widget.actions, f);
      });
}

void ConvertChoice(const InteractiveReadTD* ctx, ChoiceFieldTD* r) {
  ConvertField(
      ctx, r,
      [&](int32_t f) {
        ConvertBuffer(ctx, &r->defaults.name, f);
        ConvertBuffer(ctx, &r->defaults.alternateName, f);
        ConvertString(ctx, &r->defaults.defaultAppearance.fontName, f);
        // The selected values keep their separator in every encoding.
        ConvertBuffer(ctx, &r->value, f, LineFeeds::kKept);
        ConvertBuffer(ctx, &r->defaultValue, f, LineFeeds::kKept);
        for (ChoiceOptionTD& option : r->options) ConvertBuffer(ctx, &option.displayText, f);
      },
      [&](ChoiceWidgetTD* w, int32_t f) { ConvertActions(ctx, &w->widget.actions, f); });
}

void ConvertText(const InteractiveReadTD* ctx, TextFieldTD* r) {
  ConvertField(
      ctx, r,
      [&](int32_t f) {
        ConvertBuffer(ctx, &r->defaults.name, f);
        ConvertBuffer(ctx, &r->defaults.alternateName, f);
        ConvertBuffer(ctx, &r->value, f);
        ConvertBuffer(ctx, &r->defaultValue, f);
        // A text field keeps its widgets' actions in one field-level list.
        ConvertActions(ctx, &r->defaults.actions, f);
      },
      [&](TextWidgetTD* w, int32_t f) { ConvertActions(ctx, &w->widget.actions, f); });
}

// A signature whose font cannot be found has its texts read as text
// strings. Contents is left alone: it went through its font as it was read.
void ConvertSignature(const InteractiveReadTD* ctx, SignatureFieldTD* r) {
  AcroFormTD& form = ctx->interactive.acroForm;
  int32_t f = -1;
  if (r->widget.hasDefaultAppearance != 0) {
    if (Ok(FindDAFont(ctx->text.fonts, &r->widget.defaultAppearance))) f = r->widget.defaultAppearance.fontIndex;
  } else if (form.firstDrFont < form.endDrFonts) {
    if (Ok(FindDAFont(ctx->text.fonts, &form.defaultAppearance))) f = form.defaultAppearance.fontIndex;
  }
  ConvertBuffer(ctx, &r->name, f);
  ConvertBuffer(ctx, &r->location, f);
  ConvertBuffer(ctx, &r->contactInfo, f);
  ConvertString(ctx, &r->filter, f);
  ConvertString(ctx, &r->subFilter, f);
  ConvertBuffer(ctx, &r->reason, f);
  ConvertActions(ctx, &r->widget.actions, f);
}

void ConvertFieldTexts(const InteractiveReadTD* ctx, FormFieldTD* field) {
  switch (field->type) {
    case FIELD_PUSHBUTTON:
      if (field->pushButton != nullptr) ConvertPushButton(ctx, field->pushButton);
      break;
    case FIELD_CHECKBOX:
      if (field->checkBox != nullptr) ConvertCheckBox(ctx, field->checkBox);
      break;
    case FIELD_RADIOBUTTON:
      if (field->radio != nullptr) ConvertRadio(ctx, field->radio);
      break;
    case FIELD_CHOICE:
      if (field->choice != nullptr) ConvertChoice(ctx, field->choice);
      break;
    case FIELD_TEXT:
      if (field->text != nullptr) ConvertText(ctx, field->text);
      break;
    case FIELD_SIGNATURE:
      if (field->signature != nullptr) ConvertSignature(ctx, field->signature);
      break;
    default:
      break;
  }
}

}  // namespace

void PageAnnotationRefsTD::Fill(const std::vector<AnnotEntryTD>& annotations) {
  refs_.clear();
  for (const AnnotEntryTD& a : annotations) refs_.insert(Key(ObjRefTD{a.objectNumber, a.generation}));
}

Status CollectPageFields(const InteractiveReadTD* ctx, const ObjRefTD& pageRef) {
  PageAnnotationRefsTD& annotations = ctx->page.annotationRefs;
  std::unordered_set<int32_t> listed;
  annotations.Fill(ctx->page.annotations.list);
  listed.insert(ctx->page.pageFields.begin(), ctx->page.pageFields.end());
  std::vector<FormFieldTD>& fields = ctx->interactive.acroForm.fields;
  // Every page looks at every field and widget: each counts as an item of
  // the document's work, so many pages over a large form stay bounded.
  bool within = true;
  for (size_t i = 0; within && i < fields.size(); ++i) {
    if (!ChargeContentItem(ctx->budget)) break;
    const int32_t c = static_cast<int32_t>(i);
    FormFieldTD& field = fields[i];
    Status r = Status::kOk;
    if (field.type == FIELD_SIGNATURE) {
      if (field.signature != nullptr && SameRef(field.signature->ref, pageRef)) r = AddPageField(ctx, c);
    } else {
      // A radio group stands once; another field once per widget on the
      // page that has no P.
      const bool once = field.type == FIELD_RADIOBUTTON;
      WithWidgets(&field, [&](auto& widgets) {
        for (const auto& w : widgets) {
          if (!Ok(r)) return;
          within = ChargeContentItem(ctx->budget);
          if (!within) return;
          if (!OnPage(w, pageRef, annotations)) continue;
          if (once && listed.count(c) != 0) return;
          r = AddPageField(ctx, c);
          listed.insert(c);
          if (w.hasPage == 1) return;
        }
      });
    }
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

bool PageFieldListContains(const std::vector<int32_t>& pageFields, int32_t field) {
  return std::find(pageFields.begin(), pageFields.end(), field) != pageFields.end();
}

void GetFieldSortRect(const FormFieldTD& field, float rect[4]) {
  rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
  const WidgetTD* first = nullptr;
  if (field.type == FIELD_SIGNATURE) {
    if (field.signature != nullptr) first = &field.signature->widget;
  } else {
    WithWidgets(const_cast<FormFieldTD*>(&field), [&](const auto& widgets) {
      if (!widgets.empty()) first = &widgets.front().widget;
    });
  }
  if (first == nullptr) return;
  rect[0] = first->rect[0];
  rect[3] = first->rect[3];
}

void SortPageFields(const std::vector<FormFieldTD>& fields, std::vector<int32_t>* list, int32_t first, int32_t last) {
  if (list == nullptr || list->empty()) return;
  first = std::max(first, 0);
  last = std::min(last, static_cast<int32_t>(std::min<size_t>(list->size(), INT32_MAX)) - 1);
  struct Key {
    float left = 0.0f, top = 0.0f;
  };
  auto key = [&](int32_t position) {
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const int32_t f = (*list)[static_cast<size_t>(position)];
    if (f >= 0 && static_cast<size_t>(f) < fields.size()) GetFieldSortRect(fields[static_cast<size_t>(f)], rect);
    return Key{rect[0], rect[3]};
  };
  // Higher on the page first, and of equal tops the one further left.
  // Keys that do not compare (NaN) are never before another.
  auto before = [](const Key& a, const Key& b) { return a.top > b.top || (a.top == b.top && a.left < b.left); };
  // The smaller part is sorted by recursion and the larger by the loop, so
  // the depth stays logarithmic.
  while (first < last) {
    const Key pivot = key(first + (last - first) / 2);
    int32_t i = first, j = last;
    do {
      while (i < last && before(key(i), pivot)) ++i;
      while (j > first && before(pivot, key(j))) --j;
      if (i > j) break;
      std::swap((*list)[static_cast<size_t>(i)], (*list)[static_cast<size_t>(j)]);
      ++i;
      --j;
    } while (i <= j);
    if (j - first < last - i) {
      if (first < j) SortPageFields(fields, list, first, j);
      first = i;
    } else {
      if (i < last) SortPageFields(fields, list, i, last);
      last = j;
    }
  }
}

Status ResolveFieldFonts(const InteractiveReadTD* ctx) {
  AcroFormTD& form = ctx->interactive.acroForm;
  std::vector<bool> converted(form.fields.size(), false);
  for (const int32_t c : form.convertedFields) {
    if (c >= 0 && static_cast<size_t>(c) < converted.size()) converted[static_cast<size_t>(c)] = true;
  }
  for (const int32_t c : ctx->page.pageFields) {
    if (c < 0 || static_cast<size_t>(c) >= converted.size() || converted[static_cast<size_t>(c)]) continue;
    form.convertedFields.push_back(c);
    converted[static_cast<size_t>(c)] = true;
    ConvertFieldTexts(ctx, &form.fields[static_cast<size_t>(c)]);
  }
  return Status::kOk;
}

void KeepPageWidgets(const InteractiveReadTD* ctx, FormFieldTD* field) {
  if (field == nullptr) return;
  ObjRefTD pageRef{};
  if (!ctx->services.openPageObject(ctx->file, &pageRef)) return;
  const PageAnnotationRefsTD& annotations = ctx->page.annotationRefs;
  WithWidgets(field, [&](auto& widgets) {
    size_t k = 0;
    for (size_t i = 0; i < widgets.size(); ++i) {
      if (!OnPage(widgets[i], pageRef, annotations)) continue;
      if (i != k) std::swap(widgets[i], widgets[k]);
      ++k;
    }
  });
}
