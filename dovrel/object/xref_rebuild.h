#pragma once
// Verification and rebuild of a damaged cross-reference. A second reader
// (file_structure_reader.h) parses the chain its own way, checks every in-use
// offset and, when the data are unreadable or wrong, scans the whole file for
// object headers; what it finds is merged into the document's table.

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <utility>

#include "object/file_structure_reader.h"
#include "bytes/status.h"

struct FileContextTD;

// The second reader's verdict, kept in FileContextTD::xrefRebuildMode.
enum XREF_VERIFY_MODE : int32_t {
  XREF_VERIFY_NOT_RUN = -1,   // the reader could not run (or has not run)
  XREF_VERIFY_SOUND = 0,      // chain read and every in-use offset verified
  XREF_VERIFY_BAD_OFFSET = 1, // chain read, some in-use offsets wrong: file scanned
  XREF_VERIFY_UNREADABLE = 2, // chain unreadable (classic sections): file scanned
};

// Who asks for the rebuild.
enum REBUILD_CALLER : int32_t {
  REBUILD_FROM_SEEK = 0,  // an object could not be found
  REBUILD_AT_OPEN = 1,    // the cross-reference loader failed at open
};

// Repairs the document's cross-reference from `input` (the document's file
// stream). Answers kOk when the table was rebuilt and the load finished; kRead
// when the reader failed or found nothing to repair, or the trailer's /Root is
// not a reference; a failing token read, /ID or /Encrypt read passes its
// result on.
//
// A sound cross-reference (XREF_VERIFY_SOUND) is no reason to drop the table:
// it is kept, and the objects it lacks (listed by the chain, or found by
// scanning the file) are added; an entry is replaced only when its offset
// does not lead to its own "N G obj" and the reader knows where that header
// stands. Missing Root/Info are taken from the chain's newest trailer (a bad
// /ID there is passed over). At open the answer is then kOk (the loader's
// failure lay outside the table: a bad trailer value, a /Prev that is no
// number); from SeekObject it is kRead, with nothing changed, when nothing
// was added or replaced.
//
// The reader runs at most once per open; every later call answers kRead at once.
Status RebuildCrossReference(FileContextTD* ctx, std::istream* input,
                             int32_t caller = REBUILD_FROM_SEEK);

// One verification or rebuild: reads the cross-reference chain with the
// file-structure reader, verifies it and, when needed, scans the file.
class CPdfFile {
 public:
  // headerOptional: a file without a "%PDF-" line is read from offset 0.
  explicit CPdfFile(std::istream* source, bool headerOptional = false);
  ~CPdfFile();
  CPdfFile(const CPdfFile&) = delete;
  CPdfFile& operator=(const CPdfFile&) = delete;

  // Counts the bytes the chain's cross-reference streams decode to (see
  // CPdfInputStream::chargeDecoded); set before Open.
  void ChargeDecodedWith(std::function<bool(int64_t)> charge) { chargeDecoded_ = std::move(charge); }

  // kOk with *mode set (XREF_VERIFY_MODE) and the object map filled; kRead
  // when the header, the scan or (with a cross-reference stream) the chain
  // cannot be read; kNoMemory when the charge refuses a stream of the chain;
  // kSyntax on any other exception. scanSound: scan the file for objects the
  // chain lacks also when the chain verifies (see ScanObjects).
  Status Open(int32_t* mode, bool scanSound = false);

  const ObjectMapTD& ObjectMap() const { return objects_; }
  int32_t TrailerPosition() const { return trailerPosition_; }
  CPdfInputStream* Stream() { return stream_; }

 private:
  std::string name_;
  std::istream* source_;
  bool headerOptional_ = false;
  CPdfInputStream* stream_ = nullptr;
  ObjectMapTD objects_;
  int32_t trailerPosition_ = 0;
  int32_t mode_ = XREF_VERIFY_SOUND;
  std::function<bool(int64_t)> chargeDecoded_;
};
