#pragma once
// What the interpreter reads of the open options and the page in force.

#include <cstdint>

struct ContentContextTD;

// The open options' option word (any of 0xF0000000: recording mode).
uint32_t InterpreterOptionBits(const ContentContextTD* ctx);
// The current page number, the resource scope of names.
int32_t InterpreterPageNumber(const ContentContextTD* ctx);

// Page-begin flag that suppresses path items.
constexpr int32_t kPageFlagNoPaths = 0x200;
