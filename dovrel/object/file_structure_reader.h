#pragma once
// A second, self-contained PDF reader built on standard input streams. Its only
// use is to check a document's cross-reference data and to rebuild it when it
// is damaged (xref_rebuild.h). It has its own tokenizer, object classes and
// cross-reference map, and reports "cannot be read this way" by throwing
// VELLUM::CFileError, which never leaves the verification and rebuild code.

#include <cstdint>
#include <exception>
#include <functional>
#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "decode/filter_list.h"
#include "bytes/status.h"

namespace VELLUM {
// The file structure cannot be read this way; the catcher decides what follows.
class CFileError : public std::exception {
 public:
  CFileError() = default;
  const char* what() const noexcept override { return "VELLUM::CFileError"; }
};
}  // namespace VELLUM

class CPdfInputStream;

// {object number, generation} as the cross-reference map keys it.
struct XrefReaderRefTD {
  int32_t objectNumber = 0;
  int32_t generation = 0;
  bool operator<(const XrefReaderRefTD& o) const {
    return objectNumber != o.objectNumber ? objectNumber < o.objectNumber : generation < o.generation;
  }
  bool operator==(const XrefReaderRefTD& o) const {
    return objectNumber == o.objectNumber && generation == o.generation;
  }
};

// Flag bit of a reference and of a map entry: the cross-reference stream object itself.
constexpr uint8_t XREF_READER_SELF = 0x1;

// Entry types of the reader's map.
enum XREF_READER_TYPE : uint8_t {
  XREF_READER_FREE = 0,
  XREF_READER_IN_USE = 1,
  XREF_READER_COMPRESSED = 2,
};

struct XrefReaderEntryTD {
  int32_t offset = 0;   // compressed: number of the object stream; -1: failed verification
  uint32_t second = 0;  // stream row: third field (generation or index in the object stream)
  uint8_t flags = 0;    // XREF_READER_SELF
  uint8_t type = 0;     // XREF_READER_TYPE
};

using XrefReaderMapTD = std::map<XrefReaderRefTD, XrefReaderEntryTD>;

// ---------------------------------------------------------------------------
// Object readers. Parse reads the object's part at the stream's position; Load
// runs Parse and (for all but CPdfObject) turns a false answer into CFileError.

class CPdfObject {
 public:
  virtual bool Parse(std::istream& stream) = 0;
  virtual bool Load(std::istream& stream);
  virtual ~CPdfObject() = default;
};

class CIndirectObject : public CPdfObject {
 public:
  bool Parse(std::istream& stream) override;
  bool Load(std::istream& stream) override;  // throws VELLUM::CFileError on false

  int32_t objectNumber = 0;
  int32_t generation = 0;
  uint32_t flags = 0;  // XREF_READER_SELF: this is the cross-reference stream object
};

class CPlainObject : public CIndirectObject {
 public:
  bool Parse(std::istream& stream) override;
  // Reads the "/Length" value (an integer, or "N G R" looked up in the
  // reader's map) into length. Ends on a reference to itself or a cycle.
  bool ReadLength(CPdfInputStream& stream);

  int32_t length = 0;

 private:
  bool ReadLengthAt(CPdfInputStream& stream, std::set<XrefReaderRefTD>* seen);
};

class CStreamObject : public virtual CPlainObject {
 public:
  // Called right after the token "stream": one end of line, then `length`
  // bytes. Refused when the length is negative or beyond the bytes in the file.
  bool Parse(std::istream& stream) override;

  // Reads the "/Filter" value; decodeParmsPos > 0 is where "/DecodeParms" stood.
  bool ParseFilter(std::istream& stream, int64_t decodeParmsPos);
  // Cuts data to *length, applies the filters; on success *length is the decoded size.
  Status DecodeData(std::string* data, int32_t* length);
  // Runs every filter in index order; the first failing codec stops it.
  Status ApplyFilters(std::string* data);

  std::string data;                          // raw, then decoded bytes
  std::map<int32_t, FilterParamsTD> filters;  // index -> filter, applied in order
};

class CStringObject : public CIndirectObject {
 public:
  // Called right after "(" (or "<" with hex set): reads the string body.
  bool Parse(std::istream& stream) override;
  void Reset() {
    bytes.clear();
    count = 0;
    hex = 0;
  }

  std::string bytes;
  int32_t count = 0;
  uint8_t hex = 0;  // 1: the string began with '<'
};

// The cross-reference reader: its Parse walks the chain from startxref.
class CXrefReader : public CIndirectObject {
 public:
  explicit CXrefReader(CPdfInputStream* owner) : owner_(owner) {}
  bool Parse(std::istream& stream) override;

  // Reads tokens until one equals text; throws VELLUM::CFileError when the stream fails first.
  static bool FindToken(std::istream& stream, const char* text);

  bool ParseXrefSection(std::istream& stream);
  int32_t ParseTrailerPrev(std::istream& stream);
  bool ParseXrefStream(std::istream& stream, int32_t objectNumber, int32_t* prev);

  XrefReaderMapTD map;

 private:
  CPdfInputStream* owner_;
};

// ---------------------------------------------------------------------------
// The input stream of the reader. It reads through the caller's stream buffer,
// so reading or seeking through either moves the same position; the buffer is
// not owned.

// One object header found by the scan.
struct FoundObjectTD {
  XrefReaderRefTD ref;
  int32_t offset = 0;
};

// Value of the object map that the verification or scan hands out.
struct ObjectMapEntryTD {
  int32_t offset = 0;   // file offset; compressed: object-stream number; -1 not found
  uint32_t second = 0;  // index in the object stream (compressed)
  uint8_t type = XREF_READER_IN_USE;  // XREF_READER_TYPE
};
using ObjectMapTD = std::map<XrefReaderRefTD, ObjectMapEntryTD>;

class CPdfInputStream : public std::istream {
 public:
  explicit CPdfInputStream(std::istream& source);
  ~CPdfInputStream() override = default;

  // Finds a supported header within the first 11 lines and reads the
  // cross-reference chain. Throws VELLUM::CFileError when no supported header
  // is found (without any "%PDF-" line and with headerOptional, reads on from
  // offset 0); false when the chain cannot be read.
  bool CheckHeader();
  bool headerOptional = false;
  // Set by CheckHeader when the file had no "%PDF-" line at all.
  bool headerMissing = false;
  // Reads "N G obj" at the current position; ref.offset is where it started.
  bool ReadObjectHeader(FoundObjectTD* found);
  void SkipComments();

  // Verification and scanning of the cross-reference.
  bool VerifyXref();
  // True when "N G obj" of ref stands at offset (the stream state is cleared
  // after a failed read).
  bool HasObjectHeaderAt(int64_t offset, const XrefReaderRefTD& ref);
  bool FindObject(FoundObjectTD* found);
  bool ReadTrailer(int32_t position, XrefReaderRefTD* root);
  // scanSound: with a verified chain (mode 0) the file is scanned too, for
  // objects the chain does not list; the chain's entries and its newest
  // trailer stay as they are.
  void ScanObjects(int mode, ObjectMapTD* objects, int32_t* trailerPosition, bool scanSound = false);

  CXrefReader xref;
  int32_t headerOffset = 0;
  std::vector<int32_t> trailerPositions;
  uint8_t xrefStreamFlag = 0;
  // Sections of the chain read whole before it ended or broke off.
  int32_t sectionsRead = 0;
  // Counts the bytes a cross-reference stream of the chain decodes to
  // against the document's work; false ends the read (workSpent set). Null:
  // no bound.
  std::function<bool(int64_t)> chargeDecoded;
  bool workSpent = false;

 private:
  // Bytes the scan may still read past parentheses that no ")" closes;
  // -1 until the first such one tells the file's size.
  int64_t unclosedScanLeft_ = -1;
};

// How many times over the file the scan reads past unclosed parentheses
// before it takes every later one as a parenthesis alone: a file of them
// would otherwise cost its size squared.
constexpr int64_t kUnclosedStringScans = 8;

// ---------------------------------------------------------------------------
// Tokens and small readers (any standard input stream).

// Next token; names keep their '/', "<<" and ">>" are single tokens, '%' is an
// ordinary character. Leaves the stream failed when no token could be read.
std::istream& ReadToken(std::istream& stream, std::string& token);
// The same, also telling how many whitespace bytes came before the token and
// how many bytes the call consumed in all (for position bookkeeping).
std::istream& ReadToken(std::istream& stream, std::string& token, int64_t* skipped, int64_t* consumed);
void SkipComments(std::istream& stream);
bool IsDigits(const std::string& text);
bool IsArrayOrDictStart(std::istream& stream);
bool CheckObjectHeader(std::istream& stream);
// Formatted reads that honour the stream's skipws flag (locale-free).
bool ReadInteger(std::istream& stream, int32_t* value);
bool ReadFormattedChar(std::istream& stream, char* c);
// Reads count bytes at *position as an unsigned big-endian number; false (and
// nothing read) when that would pass size or count is above 4.
bool ReadBigEndian(const uint8_t* bytes, size_t size, size_t* position, int count, uint32_t* value);

int32_t FilterKindFromName(const std::string& name);
bool IsSupportedFilter(int32_t kind);
bool ParseDecodeParms(std::istream& stream, FilterParamsTD* params);
