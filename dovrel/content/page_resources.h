#pragma once
// Walking Resources dictionaries (of pages, Pages nodes, forms, patterns and
// appearances): each kind of resource goes to its reader, resource objects
// are read once, and XObjects and patterns are recorded under their names.
// A Resources dictionary is read as a value; the readers of its kinds of
// resource that still read at a place are handed their value there. The
// walks put the input back where they found it (ReadResourcesDictOnce
// leaves it after the value).

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

struct DocContextTD;

// Value reader for the /Resources of the page being begun.
int ReadPageResourcesDict(DocContextTD* ctx);

// Reads the Resources value at the current position with ReadResourcesDict,
// unless it is a reference already registered under "Resources" and force
// is 0. 0 or a read failure.
int ReadResourcesDictOnce(DocContextTD* ctx, int32_t force);

// Value reader for a Resources dictionary of nested content.
int ReadResourcesDict(DocContextTD* ctx);

// The walk of patterns and ExtGStates over the Resources value at the
// current position (a reference or a dictionary); parent names the page or
// object whose Resources these are.
int ReadResourcesObject(DocContextTD* ctx, const ObjRefTD* parent);
int ReadNestedResourcesDict(DocContextTD* ctx, const ObjRefTD* parent);

// The Resources of a tiling pattern object.
int ReadObjectResources(DocContextTD* ctx, const ObjRefTD& object);

// The /Pattern value at the current position.
int ReadPatternResources(DocContextTD* ctx, const ObjRefTD* parent);

// The /XObject value at the current position; *pageLevel non-zero for a
// page's own Resources.
int ReadXObjectResources(DocContextTD* ctx, int32_t* pageLevel);
