#pragma once
// Signature fields: the field and its one widget in one record, and the
// signature dictionary its V names.

#include <dovrel/pdf_form.h>

#include "object/object_resolver.h"

struct DocContextTD;

// 0 or the first failing code; 1000 for an FT other than Sig.
int ReadSignatureField(DocContextTD* ctx, FormFieldTD* entry, const ResolvedValue& field);
