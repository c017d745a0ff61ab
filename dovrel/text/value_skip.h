#pragma once
// Passing over one value of a dictionary with raw tokens, so that a name
// value is never taken for the next key.

#include <istream>

// 0 after the value (a reference "N G R" counts as one value);
// 1 when the object ends inside it; or a read failure.
int SkipValue(std::istream* in);
