#include "text/value_skip.h"

#include "object/dict_value_skip.h"

int SkipValue(std::istream* in) { return SkipDictValue(in); }
