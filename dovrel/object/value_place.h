#pragma once
// Where a direct value inside an object's text begins, for the readers that
// still read a value at its place (fonts, colour spaces, shadings,
// functions). A dictionary is read once as a value; a direct value it holds
// that goes to such a reader is found again by its path from a known place:
// the entries and elements leading to it. The input is put back on every
// way out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct FileContextTD;

// One step down: the index-th entry named key of a dictionary (repeated
// keys counted in file order), or with key empty the index-th element of an
// array ("N G R" is one element).
struct ValuePathStep {
  std::string key;
  size_t index = 0;
};

// From the value at the current input position down path: the position of
// the value the path leads to (its first token follows), or -1 when the
// text does not hold it.
[[nodiscard]] int64_t FindValuePlace(FileContextTD* ctx, const std::vector<ValuePathStep>& path);

// The places of the last entries named keys of the dictionary at the input,
// found in one walk (the places of several values a reader still reads at
// their place); -1 for a key the dictionary does not hold.
[[nodiscard]] std::vector<int64_t> FindEntryPlaces(FileContextTD* ctx, const std::vector<std::string>& keys);

// The place of every entry's value of the dictionary at the input, in file
// order, found in one walk.
struct EntryPlaceTD {
  std::string key;
  int64_t position = -1;
};
[[nodiscard]] std::vector<EntryPlaceTD> FindAllEntryPlaces(FileContextTD* ctx);
