#pragma once
// Signature fields: the field and its one widget in one record, and the
// signature dictionary its V names.

#include <dovrel/pdf_form.h>

#include "object/object_resolver.h"

struct DocContextTD;
class PdfValue;

// 0 or the first failing code; 1000 for an FT other than Sig.
int ReadSignatureField(DocContextTD* ctx, FormFieldTD* entry, const ResolvedValue& field);
// A signature dictionary (following a reference) into sig: 0, 1 for a
// ByteRange text over 1,024 characters, 1000 for a Type other than Sig,
// 6000 when Contents needs a font and the document has none, or a read
// failure.
int ReadSignatureDict(DocContextTD* ctx, const PdfValue& value, SignatureFieldTD* sig);
