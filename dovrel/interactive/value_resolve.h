#pragma once
// Following a value's indirect reference for the interactive readers, with
// the reason when the object cannot be reached.

#include <dovrel/pdf_basic_types.h>

#include "object/object_resolver.h"

struct DocContextTD;
class PdfValue;

// *out becomes value itself when direct (held by `within`), else the object
// its reference names (chains followed). 0, or the object layer's code for
// a referenced object that cannot be reached (*out is null then).
int ResolveForReading(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, ResolvedValue* out);

// The body of object ref, as ResolveForReading gives a reference.
int LoadForReading(DocContextTD* ctx, const ObjRefTD& ref, ResolvedValue* out);
