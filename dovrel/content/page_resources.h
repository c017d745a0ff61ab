#pragma once
// Walking Resources dictionaries (of pages, Pages nodes, forms, patterns and
// appearances): each kind of resource goes to its reader, resource objects
// are read once, and XObjects and patterns are recorded under their names.
// Resources are read as values: each kind's value goes to its reader.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"

struct ContentContextTD;

class PdfValue;

// The /Resources value of the page being begun, written in holder (a
// reference is followed one step; one that leads nowhere reads nothing).
Status ReadPageResourcesValue(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& holder);

// The Resources value of nested content (a Pages node or a form) written
// in holder, unless it is a reference already registered under "Resources"
// and force is 0. 0 or a read failure.
Status ReadResourcesValueOnce(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& holder, int32_t force);

// The walk of patterns and ExtGStates over a Resources value (a reference
// or a dictionary) written in holder; parent names the page or object
// whose Resources these are.
Status ReadResourcesObjectValue(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& holder,
                                const ObjRefTD& parent);

// The Resources of a tiling pattern object.
Status ReadObjectResources(ContentContextTD* ctx, const ObjRefTD& object);
