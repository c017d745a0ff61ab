#pragma once
// The resource registry of the document: resource objects already read,
// names seen per page, patterns and XObjects named by Resources, and the
// font a Tf operand names.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "content/resource_types.h"
#include "bytes/status.h"

struct ContentContextTD;
struct FontTD;

// True when the number is the one registered under the key; otherwise the
// key is entered with this number when it is new, and false.
bool RegisterResourceObject(ResourceRegistryTD& registry, const char* key, int32_t objectNumber);

// Empties the registry, so that pages read inherited resources for themselves.
void ClearResourceRegistry(ResourceRegistryTD& registry);

// Adds value to the name's set; an empty name does nothing.
void RegisterResourceName(ResourceNameMapTD* names, const std::string& name, int32_t value);

// Appends {name, ref, current page, parent}; true when exactly this entry
// was there already or the reference was named before.
bool RegisterPatternResource(ContentContextTD* ctx, const std::string& name, const ObjRefTD& ref, const ObjRefTD& parent);

// The first pattern entry registered under the name and page; null when none.
const NamedResourceTD* FindPatternResource(const ContentContextTD* ctx, const std::string& name, int32_t page);

// True when the map holds an entry with the same key, reference and page.
bool IsXObjectRegistered(const XObjectMapTD& map, const XObjectEntryTD& entry);

// The font for a Tf operand on a page: by the (name, page) entry, then by
// resource or base-font name among the fonts read up to that page, then the
// first standard font whose name occurs in the name or contains it. Always
// kOk; *index -1 (and *font null) when none.
Status FindFontResource(ContentContextTD* ctx, const char* name, int32_t page, FontTD** font, int32_t* index);
