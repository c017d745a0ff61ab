#pragma once
// Signature fields: the field and its one widget in one record, and the
// signature dictionary its V names.

#include <dovrel/pdf_form.h>

#include "object/object_resolver.h"
#include "bytes/status.h"

struct InteractiveReadTD;

// kOk or the first failing status; kSyntax for an FT other than Sig.
Status ReadSignatureField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field);
