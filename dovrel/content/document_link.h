#pragma once
// What the interpreter reads of the document layer's page state.

#include <cstdint>

struct DocContextTD;

// The open options' option word (any of 0xF0000000: recording mode).
uint32_t InterpreterOptionBits(const DocContextTD* ctx);
// The current page number, the resource scope of names.
int32_t InterpreterPageNumber(const DocContextTD* ctx);

// Page-begin flag that suppresses path items.
constexpr int32_t kPageFlagNoPaths = 0x200;
