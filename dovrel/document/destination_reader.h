#pragma once
// Destinations of outline items, actions and annotations: an explicit
// array, a string looked up among the named destinations, or an object
// holding either (an array, or a dictionary with /D). The page reference
// becomes a page number counted from 1.

#include <cstdint>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_navigation.h>

#include "bytes/status.h"

struct DocContextTD;
class PdfValue;
class ResolvedValue;

// A Dest or D value (direct, or by reference) into *dest. kOk, or the status
// of a reference that cannot be reached. What is not given keeps its default.
Status ReadDestValue(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, DestinationTD* dest);
