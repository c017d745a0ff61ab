#pragma once
// The cross-reference table of a document: one ordered map per generation
// number, from object number to the entry that locates the object, and the
// index of every known byte offset that bounds objects in the file.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include <dovrel/pdf_basic_types.h>

// One cross-reference entry (plain record, fields in this order).
struct XrefEntryTD {
  int32_t type = 0;          // 0 classic table or stream row 0; 1 in file; 2 in an object stream
  int32_t index = 0;         // index within the object stream (type 2), else 0
  int32_t offset = 0;        // byte offset of "N G obj"; object-stream number for type 2
  int32_t generation = 0;
  int32_t objectNumber = 0;  // same as the map key
  int32_t endOffset = 0;     // next higher known offset; 0 until computed
  int32_t inUse = 0;         // 1 for "n" entries and stream rows of type 1 or 2
};

// Object number -> entry, for one generation.
using XrefGenerationMapTD = std::map<int32_t, XrefEntryTD>;

// Indexed by generation number.
using XrefTableTD = std::vector<XrefGenerationMapTD>;

// Byte offset -> object at that offset ({0, 0} for a cross-reference section).
using OffsetIndexTD = std::map<int32_t, ObjRefTD>;

// Number of generation maps a fresh table holds.
constexpr size_t XREF_INITIAL_GENERATIONS = 10;

// Highest generation the table accepts; a larger number in a file is damage
// and must not size the table.
constexpr int32_t XREF_MAX_GENERATION = 65535;

// Sets the table to exactly XREF_INITIAL_GENERATIONS empty maps.
inline void ResetXrefTable(XrefTableTD* table) {
  table->clear();
  table->resize(XREF_INITIAL_GENERATIONS);
}

// Makes sure a map exists for `generation`. Returns false, and leaves the
// table as it is, for a negative generation or one above XREF_MAX_GENERATION.
inline bool GrowXrefTable(XrefTableTD* table, int32_t generation) {
  if (generation < 0 || generation > XREF_MAX_GENERATION) return false;
  if (static_cast<size_t>(generation) >= table->size()) table->resize(static_cast<size_t>(generation) + 1);
  return true;
}

// The entry for (objectNumber, generation), or null.
inline XrefEntryTD* FindXrefEntry(XrefTableTD* table, int32_t objectNumber, int32_t generation) {
  if (generation < 0 || static_cast<size_t>(generation) >= table->size()) return nullptr;
  XrefGenerationMapTD& map = (*table)[static_cast<size_t>(generation)];
  auto it = map.find(objectNumber);
  return it == map.end() ? nullptr : &it->second;
}
