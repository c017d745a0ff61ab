#pragma once
// The interactive form: the AcroForm dictionary and its field tree, read
// breadth-first into the document's field list.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_form.h>

#include "interactive/inherited_field.h"
#include "object/object_resolver.h"

struct InteractiveReadTD;
class PdfValue;

// The AcroForm value (following a reference): DA, DR, SigFlags and every
// object of the field tree, each field with what the nodes above it (and
// the form's DA and Q) hand down. Whatever was read stays in the list. A field
// that fails costs only itself: the walk goes on with the next reference.
// kOk or the first failing status.
Status ReadAcroForm(const InteractiveReadTD* ctx, const PdfValue& value);

// The type of a field object from its FT and Ff: FIELD_NONE for an array
// or an object without FT. A kid with a partial name of its own (a field
// below another) takes what it does not say from `from`; other objects
// only their own.
FIELDTYPE DetectFieldType(const ResolvedValue& field, const InheritedFieldTD& from = InheritedFieldTD());
