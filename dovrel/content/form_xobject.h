#pragma once
// Form XObjects: the Do operator (and appearance streams) run a form's
// content on a graphics-state stack of its own, under the form's resource
// scope, between a form-begin and a form-end order item; afterwards the text
// runs the form made outside its bounding box are emptied. A caller may have
// forms skipped by the application data of their PieceInfo dictionary.

#include <cstdint>
#include <optional>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"
#include "content/content_bounds.h"

struct ContentContextTD;

// Units kept of each exclusion or PieceInfo string (a terminator follows).
constexpr int32_t kFormStringUnits = 255;

// The caller's exclusion strings and the PieceInfo strings of the last form
// examined: zero-terminated UTF-16.
struct FormExclusionTD {
  char16_t application[kFormStringUnits + 1] = {};
  char16_t privateKey[kFormStringUnits + 1] = {};
  char16_t privateValue[kFormStringUnits + 1] = {};
  char16_t readApplication[kFormStringUnits + 1] = {};
  char16_t readKey[kFormStringUnits + 1] = {};
  char16_t readValue[kFormStringUnits + 1] = {};
};

// Copies a zero-terminated UTF-16 string into a field, cut to
// kFormStringUnits units; null reads as empty.
void CopyFormString(char16_t* field, const char16_t* text);

// Do with the XObject name, or (name empty) the form object ref. None when
// the XObject is not a form (nothing changed); 0 when it ran or was skipped;
// or the first failure of reading or running it, after the caller's state
// has been put back.
std::optional<Status> InterpretFormXObject(ContentContextTD* ctx, const std::string& name, const ObjRefTD* ref);
