#pragma once
// Marks what libcellark.so exports; everything else stays hidden.
#define CELLARK_API __attribute__((visibility("default")))

// The namespace of the exported class, its enums and its exception.
#define TABULON_NAMESPACE tabulon
