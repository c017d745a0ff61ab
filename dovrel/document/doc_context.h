#pragma once
// The document context: one record that every subsystem of the document
// library shares. Its address is the opaque handle of the Pdf_ interface.
// Members are grouped by the subsystem that owns them; each group is added
// by that subsystem and others never touch it directly.

#include <cstdint>
#include <istream>
#include <map>
#include <string>

class CMemoryStream;

// One entry of the input-stream stack: the stream read at that depth, and the
// memory stream that backs it when it was pushed for an object stream.
struct StreamEntryTD {
  std::istream* stream = nullptr;
  CMemoryStream* memoryStream = nullptr;
};

// Depth -> entry; the file stream lives at depth 0.
using StreamStackTD = std::map<int32_t, StreamEntryTD>;

struct DocContextTD {
  // ---- Object and file layer ----
  std::istream* input = nullptr;   // current input stream; always read through this
  StreamStackTD streamStack;
  int32_t objectNumber = 0;        // object being read (selects the decryption key)
  int32_t objectGeneration = 0;
  int32_t streamLength = 0;        // /Length of the stream being read
};
