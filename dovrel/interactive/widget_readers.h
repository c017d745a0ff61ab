#pragma once
// Widget dictionaries of form fields: the keys every widget shares and the
// keys of each field type's widgets, read into the widget records.

#include <string_view>
#include <vector>

#include <dovrel/pdf_form.h>

#include "object/object_resolver.h"
#include "bytes/status.h"

struct InteractiveReadTD;
class PdfValue;

// The widget dictionaries of each type. A failure of a shared key is not
// reported (the key is then offered to the type's own keys); a type's own
// key that fails ends the widget with its status, and an FT that names
// another type gives kSyntax.
Status ReadPushButtonWidget(const InteractiveReadTD* ctx, const ResolvedValue& dict, PushButtonWidgetTD* widget);
Status ReadCheckBoxWidget(const InteractiveReadTD* ctx, const ResolvedValue& dict, ToggleWidgetTD* widget);
Status ReadRadioWidget(const InteractiveReadTD* ctx, const ResolvedValue& dict, ToggleWidgetTD* widget);
Status ReadChoiceWidget(const InteractiveReadTD* ctx, const ResolvedValue& dict, ChoiceWidgetTD* widget);
// A text widget's action descriptions go to the field's own list; without
// a Q of its own it takes the one of quaddingAbove (a dictionary; null for
// none).
Status ReadTextWidget(const InteractiveReadTD* ctx, const ResolvedValue& dict, TextWidgetTD* widget,
                      std::vector<ActionDescriptionTD>* fieldActions, const ResolvedValue& quaddingAbove);
