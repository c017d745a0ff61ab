#pragma once
// Passing over one value of a dictionary with raw tokens, so that a name
// value is never taken for the next key. The stream-dictionary walk below
// and the readers not yet on values use it.

#include <istream>

// 0 after the value (a reference "N G R" counts as one value);
// DICT_SCAN_END when the object ends inside it; or a read failure.
int SkipDictValue(std::istream* in);
