#pragma once
// The document context: one record that every subsystem of the document
// library shares. Its address is the opaque handle of the Pdf_ interface.
// Members are grouped by the subsystem that owns them; each group is added
// by that subsystem and others never touch it directly.

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "content/content_order.h"
#include "content/graphics_state.h"
#include "decode/security_handler.h"
#include "object/xref_table.h"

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
  // ---- Security handler ----
  int32_t encryptState = 0;        // ENCRYPT_STATE
  EncryptInfoTD encryptInfo;       // Encrypt dictionary strings, file key, password

  // ---- Object and file layer ----
  std::istream* input = nullptr;   // current input stream; always read through this
  StreamStackTD streamStack;
  int32_t objectNumber = 0;        // object being read (selects the decryption key)
  int32_t objectGeneration = 0;
  int32_t streamLength = 0;        // /Length of the stream being read

  // ---- Cross-reference ----
  // Filled at open from the cross-reference sections and trailers (and by the
  // rebuild); searched to locate every indirect object.
  XrefTableTD xrefTable = XrefTableTD(XREF_INITIAL_GENERATIONS);  // ResetXrefTable restores this
  OffsetIndexTD offsetIndex;       // known byte offsets, to bound objects
  ObjRefTD rootRef{};              // catalog; the first valid /Root met wins
  ObjRefTD infoRef{};              // Info dictionary; number <= 0 when direct or absent
  int32_t infoPosition = 0;        // file position of the /Info value last taken; 0 outside loading
  int32_t headerOffset = 0;        // bytes before "%PDF-"; folded into the entries after loading
  std::string secondFileId;        // second element of the trailer's /ID, as read

  // ---- Cross-reference rebuild ----
  // The second reader (and its whole-file scan) runs at most once per open;
  // later requests answer "nothing to repair" without reading the file again.
  bool xrefRebuildRan = false;
  int32_t xrefRebuildResult = 0;   // what the run answered
  int32_t xrefRebuildMode = -1;    // its verdict (XREF_VERIFY_MODE), -1 when it could not run

  // ---- Content interpreter ----
  // Page-level state lives from page begin to page end; the stack for the
  // whole document (one default state from open on).
  GraphicsStateStackTD graphicsStack;
  OrderMapTD orderMap;             // sequence number -> item, every item of the page
  OrderMapTD nestedOrderMap;       // copies of the entries made inside form XObjects
  OrderMapTD patternOrderMap;      // used instead of both during pattern replay
  int32_t sequenceCounter = 0;     // next sequence number of the page
  int32_t nestingDepth = 0;        // 0 page, +2 per form level, 1 in a Type3 glyph
  int32_t replayMarker = 0;        // kPatternReplayMarker while a pattern cell replays
  int32_t textObjectCount = 0;     // BT met on the page
  float glyphMetrics[6] = {};      // d0 / d1 operands
  char currentName[256] = {};      // last name operand or unrecognised operator
  std::vector<ObjRefTD> contentStreams;  // the page's /Contents streams
  int32_t contentStreamIndex = 0;  // next of them to load
  std::vector<GraphicGroupTD> pathList;  // painted and clipping paths, drawing order
  std::vector<MatrixItemTD> matrixItems; // recording mode: cm, q, Q
  int64_t pageSegmentCount = 0;    // segments made on the page (bounded)
  int64_t pageClipRefCount = 0;    // clip indices listed on the page's items (bounded)
};
