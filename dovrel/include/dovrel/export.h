#pragma once
// Marks the functions and records that libdovrel.so exports; everything else
// stays hidden.
#define DOVREL_API __attribute__((visibility("default")))
