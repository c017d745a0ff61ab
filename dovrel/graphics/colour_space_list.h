#pragma once
// The document's colour-space list: family names, lookups by id and by
// resource name, and the copy of a space's family block for the export.

#include <cstdint>
#include <string>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_colour.h>

struct ColorTablesTD;
struct ColorSpaceTD;

// Sets *family to the code of the exact family name; any other name leaves it.
void GetColorSpaceFamily(int32_t* family, const std::string& name);
// Adds page to the pages on which name denotes the space; an empty name adds nothing.
void RegisterColorSpaceName(ColorSpaceTD* space, const std::string& name, int32_t page);
// Position of the first space whose id has both values, or -1.
int32_t FindColorSpaceIndex(const ColorTablesTD& colour, int32_t objectNumber, int32_t generation);
// As FindColorSpaceIndex; on a match the name is registered for page.
int32_t FindColorSpaceByRef(ColorTablesTD& colour, ObjRefTD ref, const std::string& name, int32_t page);
// The first space whose id object number is the id, or null.
ColorSpaceTD* FindColorSpaceById(ColorTablesTD& colour, int32_t id);
// The first space whose name map holds name with page, or null.
ColorSpaceTD* FindColorSpaceByName(ColorTablesTD& colour, const char* name, int32_t page);
// Writes the region of the space's family into *out.
void CopyColorSpaceInfo(const ColorSpaceTD& space, ColorSpaceInfoTD* out);
