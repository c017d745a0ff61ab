/*
 * Skips one dictionary value; kNone becomes 1, others go through ToPdfResult.
 */
#include "text/value_skip.h"

#include "object/dict_value_skip.h"

int SkipValue(std::istream* in) { const Status s = SkipDictValue(in); return s == Status::kNone ? 1 : ToPdfResult(s); }
