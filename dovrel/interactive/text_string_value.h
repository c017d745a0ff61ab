#pragma once
// Text strings of the interactive layer (outline titles) in a new block.

#include <cstdint>

#include "bytes/status.h"

class ResolvedValue;

// A text string value, resolved, converted to targetEncoding by its
// document's converter. When *out is null it receives a new zero-filled
// block of the text's length + 1 bytes (std::calloc) holding the text, and
// *length the length; a block already there is kept as it is. A value that
// is no string gives an empty text. kOk, kNoMemory, or the status of a
// reference that cannot be reached.
Status ReadTextStringValue(const ResolvedValue& string, const char* targetEncoding, uint8_t** out, int32_t* length);
