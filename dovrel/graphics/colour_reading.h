#pragma once
// What reading colour spaces, functions and shadings needs of a document:
// the file to follow references and read stream bodies in, the colour
// tables read into, the page resource names are registered for and the
// object numbers that ids of objects written in place are taken above.

#include <cstdint>

struct ColorTablesTD;
struct FileContextTD;

struct ColorReadTD {
  FileContextTD* file;
  ColorTablesTD& colour;
  int32_t page;
  // One above every object number of the file; shadings written in place
  // take theirs from it and move it on.
  int32_t& firstFreeObjectNumber;
};
