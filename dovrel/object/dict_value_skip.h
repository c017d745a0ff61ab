#pragma once
// Passing over one value of a dictionary with raw tokens, so that a name
// value is never taken for the next key.

#include <istream>

#include "bytes/status.h"

// kOk after the value (a reference "N G R" counts as one value); kNone when
// the object ends inside it; or a read failure.
[[nodiscard]] Status SkipDictValue(std::istream* in);
