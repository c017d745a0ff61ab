#pragma once
// Where an entry's value lies in an object's dictionary, for the readers
// that still take a value at the input's position (the Resources walk);
// everything else is looked up in the object's parsed value.

#include <cstdint>

struct FileContextTD;

// From just after the entered object's "obj": walks the top-level keys of
// its dictionary and leaves the input at the value of the last `key`
// ("/Name"). 0 when found; 1 when the dictionary has no such key; or a read
// failure.
int SeekLastEntryValue(FileContextTD* ctx, const char* key);
