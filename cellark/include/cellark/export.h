#pragma once
// Marks what libcellark.so exports; everything else stays hidden. Included
// by the other headers; a host has no use for it.
#define CELLARK_API __attribute__((visibility("default")))

// The namespace of the exported class, its enums and its exception.
#define TABULON_NAMESPACE tabulon
