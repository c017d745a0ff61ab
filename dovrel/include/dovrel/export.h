#pragma once
// Marks the functions and records that libdovrel.so exports; everything else
// stays hidden. Included by the other headers; a host has no use for it.
#define DOVREL_API __attribute__((visibility("default")))
