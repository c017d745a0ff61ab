#pragma once
// Marks what libcellark.so exports; everything else stays hidden.
#define CELLARK_API __attribute__((visibility("default")))
