#pragma once
// Loading the cross-reference at open: "startxref", classic tables with their
// trailers, cross-reference streams, and the /Prev and /XRefStm links of
// incremental updates. Fills the document's XrefTableTD and OffsetIndexTD,
// takes /Root, /Info, /ID and /Encrypt from the trailers, and finishes with
// the decryption set-up, end offsets and the header-offset fix-up.

#include <cstdint>
#include <istream>
#include <set>
#include <vector>

#include "bytes/status.h"
#include "object/xref_table.h"

struct FileContextTD;
struct ByteBufferTD;
struct InfoDicTD;

// Most sections one load follows (the chain is read recursively, newest first).
constexpr int32_t XREF_MAX_SECTIONS = 1024;
// Most searches for a misplaced "xref" in one load (each may scan the file).
constexpr int32_t XREF_MAX_SEARCHES = 16;

// Shared by every section read in one load.
struct XrefSectionListTD {
  std::vector<int32_t> classicOffsets;  // classic sections read (header offset included)
  std::set<int64_t> visited;            // every section offset entered, to end loops
  int64_t fileSize = 0;                 // size of the input stream
  int32_t sectionCount = 0;
  int32_t searchCount = 0;
  // Set when a section linked from a cross-reference stream failed: the
  // stream itself was sound, so its offset is not searched around.
  bool chainFailed = false;
  // The cross-reference stream about to be read: its object number and its
  // offset as written in the file (set by ReadXrefTable before it calls
  // ReadXrefStream).
  int32_t streamNumber = -1;
  int32_t streamOffset = -1;
};

// Reads the whole cross-reference chain from the last "startxref" and
// finishes the load. kOk, or the first failure (the caller then rebuilds;
// what was read stays in the table).
Status LoadCrossReference(FileContextTD* ctx);

// Reads the section at `offset` (as written in the file; the header offset is
// added here), classic or stream, and everything it links to.
Status ReadXrefTable(FileContextTD* ctx, int32_t offset, XrefSectionListTD* sections);

// Entered just after the object number of "N G obj" of a cross-reference
// stream; reads it and its /Prev chain.
Status ReadXrefStream(FileContextTD* ctx, XrefSectionListTD* sections);

// Reads n (0..4) bytes at the buffer's position as a big-endian unsigned
// number and advances past them; kOk when n is 0. Refuses (kSyntax, *value 0,
// position unchanged) a width outside 0..4 or bytes beyond the data.
Status GetBigEndianField(ByteBufferTD* buffer, int32_t n, int32_t* value);

// Sets every entry's end offset: the next higher key of the index after the
// entry's offset, or the lowest key when there is none (or the offset is no key).
void ComputeObjectEndOffsets(XrefTableTD* table, OffsetIndexTD* index);

// Decryption set-up, end offsets, and folding the header offset into the
// entries. Also the last step of the rebuild.
void FinishXrefLoad(FileContextTD* ctx);

// Reads the keys of an Info dictionary up to its ">>" (the stream stands
// inside it): the dates in "Shift_JIS", the other texts in "UTF-16", each into
// its field of `info`; other keys pass token by token. A null `info` reads
// the text values past. kOk or the first read failure.
Status ReadInfoDictionaryFields(FileContextTD* ctx, InfoDicTD* info);

// After a trailer's /Root key whose value is no reference: a dictionary
// written in place is passed over and its position kept (the first one met),
// for FinishXrefLoad to make it the catalog when no reference is found.
// kOk, kRead for any other value, or a token read failure.
Status TakeDirectRootDictionary(FileContextTD* ctx, std::istream* in);

// Highest object number over all generation maps; -1 for an empty table.
int32_t GetMaxObjectNumber(FileContextTD* ctx);
