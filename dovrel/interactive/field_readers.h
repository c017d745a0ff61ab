#pragma once
// The field dictionaries of the form's field tree, one reader per field
// type: each creates the entry's record, reads the field's own keys into
// the field defaults, then reads its widgets (its kids, or the field
// dictionary itself when it has none).

#include <vector>

#include <dovrel/pdf_form.h>

#include "interactive/inherited_field.h"
#include "object/object_resolver.h"
#include "bytes/status.h"

struct InteractiveReadTD;
class PdfValue;

// A kid with a partial name (T) of its own is a field below its parent, not
// one of the parent's widgets.
bool IsFieldKid(const PdfValue& kid);

// entry: the field's list entry (its ref set); field: the field object;
// from: what the nodes above hand down (V, DV, MaxLen, DA and Q the field
// does not give itself; a widget without DA takes the field's, a text
// widget without Q the field's Q or the one handed down).
// widgetRefs (may be null) receives the object of every widget read, also
// of one that names its page. kOk or the first failing status; what was
// read stays in the record. kSyntax for a field or widget whose FT names
// another type.
Status ReadPushButtonField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field,
                           const InheritedFieldTD& from, std::vector<ObjRefTD>* widgetRefs);
Status ReadCheckBoxField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field,
                         const InheritedFieldTD& from, std::vector<ObjRefTD>* widgetRefs);
Status ReadRadioField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field,
                      const InheritedFieldTD& from, std::vector<ObjRefTD>* widgetRefs);
Status ReadChoiceField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field,
                       const InheritedFieldTD& from, std::vector<ObjRefTD>* widgetRefs);
Status ReadTextField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field,
                     const InheritedFieldTD& from, std::vector<ObjRefTD>* widgetRefs);
