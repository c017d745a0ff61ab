#pragma once
// Pattern resources of the document: each pattern object is read once into a
// record holding its dictionary values and, for a tiling pattern, the decoded
// content of its cell. Nothing is drawn while reading; the cell is run later,
// when the caller asks for it (Pdf_PatternBegin).

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_colour.h>
#include <dovrel/pdf_graphics.h>

#include "bytes/byte_buffer.h"
#include "content/content_bounds.h"
#include "content/ext_gstate.h"

struct ContentContextTD;

// flags of a pattern record
constexpr uint32_t kPatternOwnsExtGState = 0x1;  // its ExtGState entry was read

// One pattern object of the document. Owns its content buffer.
struct TilingPatternTD {
  int32_t objectNumber = 0;
  int32_t generation = 0;
  int32_t patternType = 0;   // 1 tiling, 2 shading; 0 when the object held no PatternType
  uint32_t flags = 0;
  int32_t paintType = 0;     // 0 when absent
  int32_t tilingType = 0;    // 0 when absent
  float bbox[4] = {};
  float xStep = 0.0f;
  float yStep = 0.0f;
  int32_t shadingId = 0;     // the shading's object, the pattern's own for one written in place
  int32_t patternId = 0;
  ExtGStateTD extGState;     // all zero until read
  MatrixTD matrix;           // identity until read
  OwnedByteBuffer content;   // the cell's content, decoded; empty for a shading pattern
  bool contentCut = false;   // content ends where the page that read it had to stop

  TilingPatternTD();
  TilingPatternTD(const TilingPatternTD&) = delete;
  TilingPatternTD& operator=(const TilingPatternTD&) = delete;
};

// The document's patterns in reading order. Each record stays where it is:
// a cell being replayed keeps its content while the replay reads further
// patterns.
struct TilingPatternListTD {
  std::vector<std::unique_ptr<TilingPatternTD>> records;
  std::vector<int32_t> reading;  // pattern objects being read, outermost first
  int32_t lastType = 0;          // pattern type of the last read call (0: nothing appended)
  // Pattern object -> its first and last record: a look-up per pattern
  // asked for, not a walk of every pattern read.
  std::map<int32_t, std::pair<size_t, size_t>> byObject;
};

// Object number, generation and pattern id from ref; flags and shading id
// 0; the identity matrix.
void InitPatternState(TilingPatternTD* pattern, const ObjRefTD* ref);

// Reads the pattern object ref names and appends its record (also when
// reading its data or resources failed: that failure is answered). A body
// that is a reference to another pattern reads that one first and takes its
// values. 0 with nothing appended for an object already being read or read
// too deep; the object layer's failure with nothing appended when the object
// cannot be reached or a stream key is unreadable.
Status ReadTilingPattern(ContentContextTD* ctx, const ObjRefTD* ref);

// Pattern type of the record the last ReadTilingPattern appended; 0 when it
// appended none.
int32_t LastTilingPatternType(const TilingPatternListTD& list);

// The first record of that pattern object; null when none.
const TilingPatternTD* FindTilingPattern(const TilingPatternListTD& list, int32_t patternId);

// The decoded cell content of the first record of that pattern; null when
// none is recorded.
// *cut (may be null): whether the content ends early, decoded no further
// than the page that read it could take.
ByteBufferTD* FindTilingPatternContent(TilingPatternListTD& list, int32_t patternId, bool* cut = nullptr);

// The record's values as the colour-space export hands them out.
PatternHeadTD PatternHead(const TilingPatternTD& pattern);

// Releases every record (file end).
void ClearTilingPatterns(TilingPatternListTD& list);
