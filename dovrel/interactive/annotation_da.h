#pragma once
// The DA string of an annotation: font, size, fill colour and the text
// state operands.

#include <cstdint>

#include <dovrel/pdf_annotation.h>

#include "bytes/status.h"

struct InteractiveReadTD;

// Most operands a DA keeps stacked; one more ends the parsing with kSyntax.
constexpr int32_t kMaxDAOperands = 5;

// Parses length bytes of DA text into *da. An operator with fewer operands
// than it takes leaves its fields as they were. The font is looked up on the
// current page. kOk, or kSyntax for a sixth stacked operand (what was read
// before stays).
Status ParseAnnotDA(const InteractiveReadTD* ctx, const uint8_t* bytes, int32_t length, AnnotDefaultAppearanceTD* da);
