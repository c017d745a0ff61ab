#pragma once
// Where an entry's value lies in an object's dictionary, for the readers
// that still take a value at the input's position (the Resources walk);
// everything else is looked up in the object's parsed value.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FileContextTD;

// From just after the entered object's "obj": walks the top-level keys of
// its dictionary and leaves the input at the value of the last `key`
// ("/Name"). 0 when found; 1 when the dictionary has no such key; or a read
// failure.
int SeekLastEntryValue(FileContextTD* ctx, const char* key);

// One top-level key of a dictionary (without its '/') and where its value
// begins.
struct EntryPlaceTD {
  std::string key;
  int64_t position = -1;
};

// From just after the entered object's "obj": every top-level key of its
// dictionary in file order with its value's position (the input is left
// where the walk ended). 0 or a read failure (what was listed stays).
int ListEntryPlaces(FileContextTD* ctx, std::vector<EntryPlaceTD>* places);

// The position of the value of `key`'s occurrence-th appearance (0 the
// first); -1 when there is none.
int64_t EntryPlace(const std::vector<EntryPlaceTD>& places, std::string_view key, size_t occurrence);
