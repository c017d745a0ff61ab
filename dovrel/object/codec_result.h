#pragma once
// Where codec answers enter the object layer, and the one table that turns
// them into the library's own results. No codec code reaches a caller as it
// is: memory (2) becomes out of memory, an unsupported filter (5) the
// unsupported-filter code, and every codec's failure (6 to 12, a predictor's
// -1, an LZW stop position or any other answer) malformed data. A codec's 5
// could otherwise read as "not a form" and a predictor's -1 as "no such
// key" to the callers that give those codes a meaning of their own.

#include "bytes/status.h"

// The Status of a CODEC_RESULT: the table itself.
[[nodiscard]] Status StatusFromCodec(int codecResult);
