#pragma once
// What the object layer reads a document through: the input streams, the
// cross-reference, the security block and the reader's place. The document
// context (document/doc_context.h) is built on it, so object-layer units
// take this part only and never see the pages, fonts or interpreter.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_info.h>

#include "decode/security_handler.h"
#include "object/decoded_stream_cache.h"
#include "object/object_cache.h"
#include "object/object_stream_cache.h"
#include "object/xref_table.h"

class CObjectBodyStream;
struct FileContextTD;

// One entry of the input-stream stack: the stream read at that depth, and,
// when it was pushed for a compressed object, that object's stream (the
// same stream, owned by the entry).
struct StreamEntryTD {
  std::istream* stream = nullptr;
  CObjectBodyStream* objectBody = nullptr;
};

// Depth -> entry; the file stream lives at depth 0.
using StreamStackTD = std::map<int32_t, StreamEntryTD>;

// Where the reader stands now: the current stream and the object being read.
// An object visit (ObjectVisit) saves it on entry and puts it back on exit.
struct ReadingTD {
  std::istream* input = nullptr;   // current input stream; always read through this
  int32_t objectNumber = 0;        // object being read (selects the decryption key)
  int32_t objectGeneration = 0;
  int32_t streamLength = 0;        // /Length of the stream being read; a length repair corrects it
};

// Form contents kept decoded: enough entries for a deep tree of forms, and
// bytes that stay small beside the file's own caches.
constexpr size_t kFormContentEntries = 64;
constexpr size_t kFormContentBytes = size_t{16} << 20;

// The file's structure, read at open and by the cross-reference rebuild.
struct FileStructureTD {
  StreamStackTD streamStack;
  // Searched to locate every indirect object.
  XrefTableTD xrefTable = XrefTableTD(XREF_INITIAL_GENERATIONS);  // ResetXrefTable restores this
  OffsetIndexTD offsetIndex;       // known byte offsets, to bound objects
  // Object numbers whose newest cross-reference row marks them free: an
  // incremental update deleted them, so older rows do not bring them back.
  std::unordered_set<int32_t> freedObjects;
  ObjRefTD rootRef{};              // catalog; the first valid /Root met wins
  int64_t directRootPosition = 0;  // where a trailer's /Root << ... >> begins, while no reference is known
  ObjRefTD infoRef{};              // Info dictionary; number <= 0 when direct or absent
  int32_t infoPosition = 0;        // file position of the /Info value last taken; 0 outside loading
  int32_t headerOffset = 0;        // bytes before "%PDF-"; folded into the entries after loading
  std::string secondFileId;        // second element of the trailer's /ID, as read
  InfoDicTD infoDic;               // document information; the header check writes its version
  // The second reader (and its whole-file scan) runs at most once per open;
  // later requests answer "nothing to repair" without reading the file again.
  bool xrefRebuildRan = false;
  int32_t xrefRebuildResult = 0;   // what the run answered
  int32_t xrefRebuildMode = -1;    // its verdict (XREF_VERIFY_MODE), -1 when it could not run
  // Object streams decoded so far, with their tables: each object stored in
  // one would otherwise decode the whole object stream again.
  CObjectStreamCache objectStreams;
  // Form contents decoded so far: a form drawn again (a tree of forms each
  // drawing the next twice draws its deepest ones tens of thousands of
  // times) is not inflated again.
  CDecodedStreamCache formContents{kFormContentEntries, kFormContentBytes};
  // Indirect objects parsed so far (object_resolver.h); emptied whenever the
  // cross-reference or the decryption changes.
  CObjectCache objectCache;
  // Values the object parser has made for this document, over every route:
  // what shows that a value many pages or forms share is parsed once.
  uint64_t valuesParsed = 0;
};

struct SecurityTD {
  int32_t encryptState = 0;        // ENCRYPT_STATE
  EncryptInfoTD encryptInfo;       // Encrypt dictionary strings, file key, password
};

// What the document layer lends the object layer; null while the object
// layer runs on its own.
struct FileServicesTD {
  // Converts a PDF text string in place to the target encoding.
  Status (*convertTextString)(FileContextTD* ctx, std::string* text, int32_t* n, const char* targetEncoding) = nullptr;
  // Counts bytes decoded for the document as a whole (object streams and
  // cross-reference streams, and each object read from an object stream)
  // against its work bound; false once that is spent. Null: no bound.
  bool (*chargeDecodedBytes)(FileContextTD* ctx, int64_t bytes) = nullptr;
  // Bytes that resources shared by pages (font programs) may still decode
  // for the document, a share of its work bound that leaves the rest to
  // the pages' content. Null: no bound.
  int64_t (*resourceBytesLeft)(FileContextTD* ctx) = nullptr;
};

// A context either owns these groups or reads through another context's
// (a sub-context that interprets nested content of the same document): the
// groups are references either way, so a reader never knows which it has.
struct FileContextTD {
  FileContextTD() : owned_(std::make_unique<OwnedTD>()), reading(owned_->reading), file(owned_->file),
                    security(owned_->security), services(owned_->services) {}
  // Shares every group of `reader`, which must outlive this context.
  explicit FileContextTD(FileContextTD& reader)
      : reading(reader.reading), file(reader.file), security(reader.security), services(reader.services) {}
  FileContextTD(const FileContextTD&) = delete;
  FileContextTD& operator=(const FileContextTD&) = delete;
  ~FileContextTD() = default;

 private:
  struct OwnedTD {
    ReadingTD reading;
    FileStructureTD file;
    SecurityTD security;
    FileServicesTD services;
  };
  std::unique_ptr<OwnedTD> owned_;  // null when the groups are another context's

 public:
  ReadingTD& reading;
  FileStructureTD& file;
  SecurityTD& security;
  FileServicesTD& services;
};
