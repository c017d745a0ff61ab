#pragma once
// A table-header definition of the settings file: how the composer and the
// exporter recognise a table by its header and continue it over pages.

#include <istream>
#include <string>
#include <vector>

// One area of a definition, in points.
struct CGRDXHeaderArea {
  bool used = false;
  int first = 0;
  int second = 0;
  int third = 0;
  int fourth = 0;

  // Whether the area is used and spans some height, its top (first) above
  // its bottom (second): rows are kept by their middle between the two, so
  // an area of no height or upside down keeps none.
  [[nodiscard]] bool HoldsBand() const { return used && first < second; }
};

class CGRDXHeaderDef {
 public:
  // Units of a name and of one header string in the file.
  static constexpr int kNameUnits = 32;
  static constexpr int kHeaderUnits = 32;

  // Reads one definition as the settings file lays it out; twips become
  // points. Nothing is read from a stream that has already failed. A column
  // or string count that cannot fit in the bytes left (or is negative)
  // raises CErrException 1 before anything is sized by it; a record cut
  // short leaves the stream failed.
  void Read(std::istream& in);

  int code = 0;
  std::u16string name;
  int firstPage = -1;  // 0: matched by its header strings
  int lastPage = -1;   // 0: to the end of the document
  CGRDXHeaderArea area1;
  bool flagA = false;
  int valueA = 1;
  bool flagB = false;
  int valueB = 1;
  CGRDXHeaderArea area2;
  CGRDXHeaderArea area3;
  int columnCount = 0;
  std::vector<int> columns;  // points
  bool continueTables = false;
  bool skipArea2 = false;
  bool skipArea3 = false;
  int options = 0;
  int stringCount = 0;
  std::vector<std::u16string> headerStrings;  // each exactly 32 units
};

// Twips to points, dropping the fraction toward zero.
[[nodiscard]] inline int TwipsToPoints(int twips) { return twips / 20; }
