#include "object/xref_rebuild.h"

#include <algorithm>
#include <climits>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include <dovrel/pdf_result.h>

#include "object/encrypt_dict.h"
#include "object/file_context.h"
#include "object/object_stream_index.h"
#include "object/resolved_value.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"
#include "object/xref_loader.h"

namespace {

void SeekTo(std::istream& stream, int64_t position) {
  stream.clear();
  stream.seekg(static_cast<std::streamoff>(position), std::ios::beg);
}

int64_t Tell(std::istream& stream) {
  const std::streampos p = stream.tellg();
  return p == std::streampos(-1) ? -1 : static_cast<int64_t>(static_cast<std::streamoff>(p));
}

// Value of a token of digits; false when it does not fit 32 bits.
bool DigitsValue(const std::string& token, int32_t* value) {
  if (token.empty() || !IsDigits(token)) return false;
  int64_t v = 0;
  for (char c : token) {
    v = v * 10 + (c - '0');
    if (v > INT32_MAX) return false;
  }
  *value = static_cast<int32_t>(v);
  return true;
}

// Passes over "N G R" (two integers and a character).
void PassReference(std::istream& stream) {
  int32_t a = 0;
  char c = 0;
  if (ReadInteger(stream, &a) && ReadInteger(stream, &a)) ReadFormattedChar(stream, &c);
}

// Passes over a literal string whose "(" was just read: nested parentheses
// belong to it, and a backslash takes the byte after it along. Answers the
// bytes passed, or -1 when the file ends first.
int64_t PassLiteralString(std::istream& stream, int64_t* scanned) {
  std::streambuf* sb = stream.rdbuf();
  if (sb == nullptr) return -1;
  int64_t& passed = *scanned;
  passed = 0;
  int64_t depth = 0;
  for (;;) {
    const int c = sb->sbumpc();
    if (c == std::char_traits<char>::eof()) return -1;
    ++passed;
    if (c == '\\') {
      if (sb->sbumpc() == std::char_traits<char>::eof()) return -1;
      ++passed;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) return passed;
      --depth;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Cross-reference chain

bool CXrefReader::FindToken(std::istream& stream, const char* text) {
  std::string token;
  for (;;) {
    if (!ReadToken(stream, token)) throw VELLUM::CFileError();
    if (token == text) return true;
  }
}

bool CXrefReader::Parse(std::istream& /*stream*/) {
  CPdfInputStream& s = *owner_;
  s.clear();
  s.seekg(0, std::ios::end);
  const int64_t end = Tell(s);
  if (end < 0) return false;

  // The last "startxref": first within the final 300 bytes, else anywhere.
  auto findLast = [&s](int64_t from) {
    SeekTo(s, from);
    int64_t after = -1;
    for (;;) {
      try {
        FindToken(s, "startxref");
      } catch (const VELLUM::CFileError&) {
        break;
      }
      after = Tell(s);
      if (after < 0) break;
    }
    return after;
  };
  bool wholeFile = false;
  int64_t after = findLast(end > 300 ? end - 300 : 0);
  if (after < 0) {
    wholeFile = true;
    after = findLast(0);
  }
  SeekTo(s, after < 0 ? 0 : after);

  std::string token;
  int32_t offset = 0;
  ReadToken(s, token);
  if (!DigitsValue(token, &offset)) offset = 0;
  if (offset < 10) {
    if (wholeFile) return false;
    for (;;) {
      s.clear();
      FindToken(s, "startxref");  // throws at the end of the file
      ReadToken(s, token);
      if (token.empty() || !IsDigits(token)) continue;
      int32_t v = 0;
      if (!DigitsValue(token, &v) || v <= 10) return false;
      offset = v;
      break;
    }
  }

  // Section loop. A section met twice means the /Prev chain loops: everything
  // reachable has been read, so the chain ends there.
  std::set<int64_t> visited;
  int64_t position = static_cast<int64_t>(offset) + s.headerOffset;
  int32_t prev = -1;
  for (bool first = true;; first = false) {
    if (!first) {
      if (prev == -1) break;
      position = static_cast<int64_t>(prev) + s.headerOffset;
    }
    if (!visited.insert(position).second) break;
    SeekTo(s, position);
    if (s.fail() || Tell(s) != position) return false;
    if (!ReadToken(s, token)) return false;
    if (token == "xref") {
      if (!ParseXrefSection(s)) return false;
      prev = ParseTrailerPrev(s);
    } else {
      int32_t number = 0;
      if (!DigitsValue(token, &number)) return false;
      if (!ParseXrefStream(s, number, &prev)) return false;
    }
    ++s.sectionsRead;
  }
  return true;
}

bool CXrefReader::ParseXrefSection(std::istream& stream) {
  CPdfInputStream& s = *owner_;
  int64_t mark = 0;
  for (;;) {
    mark = Tell(stream);
    int32_t first = 0;
    int32_t count = 0;
    if (!ReadInteger(stream, &first)) break;
    if (!ReadInteger(stream, &count)) return false;
    for (int32_t i = 0; i < count; ++i) {
      int32_t offset = 0;
      int32_t generation = 0;
      char type = 0;
      if (!ReadInteger(stream, &offset) || !ReadInteger(stream, &generation) ||
          !ReadFormattedChar(stream, &type)) {
        return false;
      }
      const int64_t number = static_cast<int64_t>(first) + i;
      if (offset <= 0 || !XrefObjectNumberInRange(number)) continue;
      XrefReaderEntryTD entry;
      entry.offset = static_cast<int32_t>(static_cast<int64_t>(offset) + s.headerOffset);
      entry.type = type == 'f' ? XREF_READER_FREE : XREF_READER_IN_USE;
      map.emplace(XrefReaderRefTD{static_cast<int32_t>(number), generation}, entry);
    }
  }
  SeekTo(stream, mark);
  std::string token;
  int64_t skipped = 0;
  int64_t used = 0;
  ReadToken(stream, token, &skipped, &used);
  if (token == "trailer") {
    SeekTo(stream, mark + skipped);
    return true;
  }
  if (token == "%") {
    // A comment line of a lone '%' may stand before the trailer.
    int64_t at = mark + used;
    while (ReadToken(stream, token, &skipped, &used)) {
      if (token == "trailer") {
        SeekTo(stream, at + skipped);
        return true;
      }
      at += used;
    }
    return false;
  }
  return false;
}

int32_t CXrefReader::ParseTrailerPrev(std::istream& stream) {
  CPdfInputStream& s = *owner_;
  std::string token;
  if (!ReadToken(stream, token) || token != "trailer") return -1;
  if (s.trailerPositions.empty()) s.trailerPositions.push_back(static_cast<int32_t>(Tell(stream)));
  if (!IsArrayOrDictStart(stream)) return -1;
  int32_t prev = -1;
  int depth = 1;
  while (stream.good() && ReadToken(stream, token)) {
    if (token == "<<") {
      ++depth;
    } else if (token == ">>") {
      if (--depth <= 0) break;
    } else if (token == "/Size") {
      int32_t size = 0;
      ReadInteger(stream, &size);
    } else if (token == "/Prev") {
      int32_t value = 0;
      if (ReadInteger(stream, &value)) prev = value;
    } else if (token == "/Root" || token == "/Info") {
      PassReference(stream);
    }
  }
  return prev;
}

bool CXrefReader::ParseXrefStream(std::istream& stream, int32_t number, int32_t* prevOut) {
  CPdfInputStream& s = *owner_;
  objectNumber = number;
  if (!ReadInteger(stream, &generation)) return false;
  std::string token;
  if (!ReadToken(stream, token) || token != "obj") return false;
  if (s.trailerPositions.empty()) s.trailerPositions.push_back(static_cast<int32_t>(Tell(stream)));
  flags |= XREF_READER_SELF;
  s.xrefStreamFlag = 1;
  if (!IsArrayOrDictStart(stream)) return false;

  CStreamObject body;
  int32_t size = 0;
  int32_t widths[3] = {0, 0, 0};
  std::vector<std::pair<int32_t, int32_t>> index;
  bool haveIndex = false;
  int32_t prev = -1;
  int64_t decodeParmsPos = 0;
  CStringObject idString;

  for (;;) {
    const int64_t before = Tell(stream);
    if (!ReadToken(stream, token)) return false;
    if (token == "endobj") {
      *prevOut = prev;
      return true;
    }
    if (token == "/Type") {
      if (!ReadToken(stream, token) || token != "/XRef") return false;
    } else if (token == "/Size") {
      ReadInteger(stream, &size);
    } else if (token == "/Length") {
      const int64_t valueStart = Tell(stream);
      if (!body.ReadLength(s)) return false;
      SeekTo(stream, valueStart);
    } else if (token == "/DecodeParms") {
      decodeParmsPos = before;
    } else if (token == "/Filter") {
      if (!body.ParseFilter(stream, decodeParmsPos)) return false;
    } else if (token == "/W") {
      if (!ReadToken(stream, token) || token != "[") return false;
      for (int32_t& w : widths) {
        // A field wider than 4 bytes cannot be a 32-bit value.
        if (!ReadInteger(stream, &w) || w < 0 || w > 4) return false;
      }
      if (!ReadToken(stream, token) || token != "]") return false;
    } else if (token == "/Index") {
      if (!ReadToken(stream, token) || token != "[") return false;
      haveIndex = true;
      for (;;) {
        if (!ReadToken(stream, token)) return false;
        if (token == "]") break;
        int32_t firstNumber = 0;
        int32_t count = 0;
        if (!DigitsValue(token, &firstNumber) || !ReadInteger(stream, &count)) return false;
        index.emplace_back(firstNumber, count);
      }
    } else if (token == "/Prev") {
      ReadInteger(stream, &prev);
    } else if (token == "/Root" || token == "/Info") {
      PassReference(stream);
    } else if (token == "/ID") {
      for (int element = 0; element < 2; ++element) {
        if (element == 0) ReadToken(stream, token);  // the array's "["
        if (!ReadToken(stream, token) || (token != "<" && token != "(")) return false;
        idString.Reset();
        idString.hex = token == "<" ? 1 : 0;
        idString.Parse(stream);
      }
    } else if (token == "stream") {
      body.Load(stream);  // throws VELLUM::CFileError when the body cannot be read
      // A chain of streams each inflating far beyond its bytes is the
      // document's work, here as when the chain was loaded; once that is
      // spent (as the load may have left it) nothing more is decoded.
      auto charge = [&s](int64_t bytes) {
        if (!s.chargeDecoded || s.chargeDecoded(bytes)) return;
        s.workSpent = true;
        throw VELLUM::CFileError();
      };
      charge(0);
      int32_t dataLength = static_cast<int32_t>(body.data.size());
      if (!Ok(body.DecodeData(&body.data, &dataLength))) return false;
      charge(static_cast<int64_t>(body.data.size()));
      if (!haveIndex) index.assign(1, {0, size});
      const auto* bytes = reinterpret_cast<const uint8_t*>(body.data.data());
      const size_t total = body.data.size();
      const size_t rowWidth = static_cast<size_t>(widths[0]) + widths[1] + widths[2];
      size_t at = 0;
      bool exhausted = rowWidth == 0;  // rows of no bytes describe nothing
      for (const auto& [firstNumber, count] : index) {
        for (int32_t row = 0; row < count && !exhausted; ++row) {
          // Rows are read only while a whole row lies inside the data.
          if (total - at < rowWidth) {
            exhausted = true;
            break;
          }
          const int64_t objectNo = static_cast<int64_t>(firstNumber) + row;
          uint32_t type = 0;
          uint32_t field2 = 0;
          uint32_t field3 = 0;
          ReadBigEndian(bytes, total, &at, widths[0], &type);
          ReadBigEndian(bytes, total, &at, widths[1], &field2);
          ReadBigEndian(bytes, total, &at, widths[2], &field3);
          if (!XrefObjectNumberInRange(objectNo)) {
            exhausted = objectNo > XREF_MAX_OBJECT_NUMBER;
            if (exhausted) break;
            continue;
          }
          XrefReaderEntryTD entry;
          if (type == XREF_READER_FREE || type == XREF_READER_IN_USE) {
            entry.offset = static_cast<int32_t>(static_cast<int64_t>(field2) + s.headerOffset);
          } else if (type == XREF_READER_COMPRESSED) {
            entry.offset = static_cast<int32_t>(field2);
          } else {
            continue;  // unknown row types describe nothing
          }
          entry.second = widths[2] > 0 ? field3 : 0;
          entry.type = static_cast<uint8_t>(type);
          const auto number32 = static_cast<int32_t>(objectNo);
          entry.flags = (number32 == objectNumber && generation == 0) ? static_cast<uint8_t>(flags) : 0;
          map.emplace(XrefReaderRefTD{number32, 0}, entry);
        }
        if (exhausted) break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Verification and scanning

bool CPdfInputStream::HasObjectHeaderAt(int64_t offset, const XrefReaderRefTD& ref) {
  setf(std::ios::skipws);
  SeekTo(*this, offset);
  int32_t number = 0;
  int32_t gen = 0;
  std::string token;
  const bool ok = offset >= 0 && !fail() && ReadInteger(*this, &number) && number == ref.objectNumber &&
                  ReadInteger(*this, &gen) && gen == ref.generation && ReadToken(*this, token) &&
                  token == "obj";
  if (!ok) clear();
  return ok;
}

bool CPdfInputStream::VerifyXref() {
  bool sound = true;
  SeekTo(*this, 0);
  setf(std::ios::skipws);
  for (auto& [ref, entry] : xref.map) {
    if (entry.type != XREF_READER_IN_USE || (entry.flags & XREF_READER_SELF) != 0 || ref.objectNumber == 0) {
      continue;
    }
    if (!HasObjectHeaderAt(entry.offset, ref)) {
      sound = false;
      entry.offset = -1;
    }
  }
  return sound;
}

bool CPdfInputStream::FindObject(FoundObjectTD* found) {
  int64_t position = Tell(*this);
  if (position < 0) return false;
  int64_t starts[2] = {-1, -1};  // start of the token one and two places back
  std::string token;
  int64_t skipped = 0;
  int64_t used = 0;
  // Stream data is read token by token as before: its bytes are no strings.
  bool inStreamData = false;
  for (;;) {
    ReadToken(*this, token, &skipped, &used);
    if (fail()) return false;
    const int64_t start = position + skipped;
    position += used;
    if (token == "obj" && starts[1] >= 0) {
      SeekTo(*this, starts[1]);
      if (ReadObjectHeader(found)) return true;
      setstate(std::ios::failbit);
      return false;
    }
    if (token == "trailer" && position <= INT32_MAX) {
      trailerPositions.push_back(static_cast<int32_t>(position));
    }
    if (token == "stream") {
      inStreamData = true;
    } else if (token == "endstream") {
      inStreamData = false;
    } else if (token == "(" && !inStreamData && unclosedScanLeft_ != 0) {
      // An "obj" inside a string is text; a string the file does not close
      // is only a parenthesis. Each such one reads the rest of the file, so
      // after a few files' worth they are all taken as parentheses at once.
      int64_t scanned = 0;
      const int64_t passed = PassLiteralString(*this, &scanned);
      if (passed >= 0) {
        position += passed;
      } else {
        if (unclosedScanLeft_ < 0) unclosedScanLeft_ = kUnclosedStringScans * (position + scanned);
        unclosedScanLeft_ = std::max<int64_t>(unclosedScanLeft_ - scanned, 0);
        SeekTo(*this, position);
      }
    }
    starts[1] = starts[0];
    starts[0] = start;
    if (!good()) return false;
  }
}

bool CPdfInputStream::ReadTrailer(int32_t position, XrefReaderRefTD* root) {
  SeekTo(*this, position);
  setf(std::ios::skipws);
  std::string token;
  if (!ReadToken(*this, token) || token != "<<") return false;
  bool haveRoot = false;
  // The walk also stops at the next "trailer", so that the walks of all
  // trailers together read the file about once.
  while (good() && ReadToken(*this, token)) {
    if (token == ">>" || token == "trailer") break;
    if (token == "/Size" || token == "/Prev") {
      int32_t v = 0;
      ReadInteger(*this, &v);
    } else if (token == "/Root") {
      char c = 0;
      if (ReadInteger(*this, &root->objectNumber) && ReadInteger(*this, &root->generation) &&
          ReadFormattedChar(*this, &c)) {
        haveRoot = true;
      }
    } else if (token == "/Encrypt" || token == "/Info") {
      PassReference(*this);
    }
  }
  if (fail()) return false;
  return haveRoot;
}

void CPdfInputStream::ScanObjects(int mode, ObjectMapTD* objects, int32_t* trailerPosition, bool scanSound) {
  auto copyEntry = [](const XrefReaderEntryTD& e) {
    ObjectMapEntryTD o;
    o.offset = e.offset;
    o.second = e.second;
    o.type = e.type;
    return o;
  };
  if (mode == XREF_VERIFY_SOUND && !scanSound) {
    for (const auto& [ref, entry] : xref.map) (*objects)[ref] = copyEntry(entry);
    if (!trailerPositions.empty()) *trailerPosition = trailerPositions.front();
    return;
  }
  if (mode == XREF_VERIFY_SOUND) {
    // The chain is verified: its entries (free ones included) and its newest
    // trailer stand; the scan only supplies objects the chain does not list.
    SeekTo(*this, 0);
    setf(std::ios::skipws);
    FoundObjectTD found;
    while (FindObject(&found)) {
      if (xref.map.count(found.ref) == 0) {
        ObjectMapEntryTD o;
        o.offset = found.offset;
        (*objects)[found.ref] = o;  // a later header of the same reference wins
      }
    }
    for (const auto& [ref, entry] : xref.map) (*objects)[ref] = copyEntry(entry);
    if (trailerPositions.empty()) throw VELLUM::CFileError();
    *trailerPosition = trailerPositions.front();
    return;
  }

  SeekTo(*this, 0);
  setf(std::ios::skipws);
  std::set<XrefReaderRefTD> scanned;  // map entries whose header the scan found
  FoundObjectTD found;
  while (FindObject(&found)) {
    auto it = xref.map.find(found.ref);
    if (it != xref.map.end()) {
      it->second.offset = found.offset;
      scanned.insert(found.ref);
    } else {
      ObjectMapEntryTD o;
      o.offset = found.offset;
      (*objects)[found.ref] = o;
    }
  }
  if (trailerPositions.empty()) throw VELLUM::CFileError();

  for (const auto& [ref, entry] : xref.map) {
    ObjectMapEntryTD o = copyEntry(entry);
    if (scanned.count(ref) != 0) {
      // The header stands in the file: whatever the table said, it is there.
      o.type = XREF_READER_IN_USE;
      o.second = 0;
    }
    objects->emplace(ref, o);
  }

  // Without any /Root reference the newest trailer is still the one to walk,
  // rather than the start of the file.
  *trailerPosition = trailerPositions.front();
  std::vector<XrefReaderRefTD> roots;
  for (int32_t position : trailerPositions) {
    XrefReaderRefTD root;
    if (!ReadTrailer(position, &root)) continue;
    bool known = false;
    for (const auto& r : roots) known = known || r == root;
    if (known) continue;
    roots.push_back(root);
    if (roots.size() > 1) throw VELLUM::CFileError();
    *trailerPosition = position;
  }
}

// ---------------------------------------------------------------------------
// One verification or rebuild

CPdfFile::CPdfFile(std::istream* source, bool headerOptional) : source_(source), headerOptional_(headerOptional) {}

CPdfFile::~CPdfFile() { delete stream_; }

Status CPdfFile::Open(int32_t* mode, bool scanSound) {
  try {
    if (source_ == nullptr) return Status::kRead;
    stream_ = new (std::nothrow) CPdfInputStream(*source_);
    if (stream_ == nullptr || !stream_->good()) return Status::kRead;
    stream_->headerOptional = headerOptional_;
    stream_->chargeDecoded = chargeDecoded_;
    const bool chainRead = stream_->CheckHeader();
    if (stream_->workSpent) return Status::kNoMemory;  // no scan either: the document's work is spent
    if (chainRead) {
      mode_ = stream_->VerifyXref() ? XREF_VERIFY_SOUND : XREF_VERIFY_BAD_OFFSET;
    } else {
      // A file that lost its header lost the ground of its offsets too: it
      // is scanned whatever its chain was. So is one whose chain breaks off
      // after a section was read (a /Prev that leads nowhere, or to some
      // other object): that section's trailer or stream dictionary is known
      // and objects in object streams are indexed after the merge.
      if (stream_->xrefStreamFlag != 0 && !stream_->headerMissing && stream_->sectionsRead == 0) return Status::kRead;
      mode_ = XREF_VERIFY_UNREADABLE;
    }
    stream_->ScanObjects(mode_, &objects_, &trailerPosition_, scanSound);
    *mode = mode_;
    return Status::kOk;
  } catch (const VELLUM::CFileError&) {
    return Status::kRead;
  } catch (...) {
    return Status::kSyntax;
  }
}

// ---------------------------------------------------------------------------
// Rebuild

namespace {

// The head of the free list is no object.
void MarkFreeListHead(FileContextTD* ctx) {
  if (ctx->file.xrefTable.empty()) ctx->file.xrefTable.resize(1);
  XrefGenerationMapTD& first = ctx->file.xrefTable[0];
  if (!first.empty() && first.begin()->first == 0) first.begin()->second.objectNumber = -1;
}

// A table entry for an object the reader found; offset is already relative
// to "%PDF-" for objects in the file.
XrefEntryTD NewXrefEntry(const XrefReaderRefTD& ref, const ObjectMapEntryTD& o, int32_t offset,
                         int32_t inUse) {
  const bool compressed = o.type == XREF_READER_COMPRESSED;
  XrefEntryTD e;
  e.type = compressed ? 2 : 0;
  e.index = compressed ? static_cast<int32_t>(o.second) : 0;
  e.offset = offset;
  e.generation = ref.generation;
  e.objectNumber = ref.objectNumber;
  e.inUse = inUse;
  return e;
}

// Merges the reader's findings into the document's table. Offsets found by the
// reader are file positions; the table holds them relative to "%PDF-" until
// FinishXrefLoad folds the header offset in, so they are shifted back here.
void MergeObjectMap(FileContextTD* ctx, const ObjectMapTD& objects) {
  for (const auto& [ref, o] : objects) {
    // A free row names the next free object, not a place in the file.
    if (o.type == XREF_READER_FREE || !XrefObjectNumberInRange(ref.objectNumber)) continue;
    if (!GrowXrefTable(&ctx->file.xrefTable, ref.generation)) continue;
    XrefGenerationMapTD& map = ctx->file.xrefTable[static_cast<size_t>(ref.generation)];
    const bool compressed = o.type == XREF_READER_COMPRESSED;
    int32_t offset = o.offset;
    if (!compressed && offset >= 1 && ctx->file.headerOffset > 0 && offset > ctx->file.headerOffset) {
      offset -= ctx->file.headerOffset;
    }
    const int32_t inUse = (compressed || o.offset >= 1) ? 1 : 0;
    auto it = map.find(ref.objectNumber);
    if (it == map.end()) {
      map.emplace(ref.objectNumber, NewXrefEntry(ref, o, offset, inUse));
    } else {
      XrefEntryTD& e = it->second;
      if (e.type == XREF_ENTRY_DIRECT) continue;  // the catalog in the trailer stays
      e.offset = offset;
      e.generation = ref.generation;
      e.objectNumber = ref.objectNumber;
      e.inUse = inUse;
      // The offset field means an object stream only for type 2, so the type
      // has to follow what the reader found.
      if (compressed) {
        e.type = 2;
        e.index = static_cast<int32_t>(o.second);
      } else if (e.type == 2) {
        e.type = 0;
        e.index = 0;
      }
    }
    if (!compressed && o.offset >= 1) {
      ctx->file.offsetIndex.emplace(offset, ObjRefTD{ref.objectNumber, ref.generation});
    }
  }
  MarkFreeListHead(ctx);
}

// Merge after a verified chain: the table was read from sound data, so it is
// kept; objects it lacks are added, and an entry is replaced only when its
// offset does not lead to its own header while the reader knows where that
// header stands. Answers how many entries were added or replaced.
int32_t MergeMissingObjects(FileContextTD* ctx, const ObjectMapTD& objects, CPdfInputStream* reader) {
  int32_t changed = 0;
  for (const auto& [ref, o] : objects) {
    if (o.type == XREF_READER_FREE || !XrefObjectNumberInRange(ref.objectNumber)) continue;
    // Deleted by the sound chain: found in the file, but no longer the document's.
    if (ctx->file.freedObjects.count(ref.objectNumber) != 0) continue;
    const bool compressed = o.type == XREF_READER_COMPRESSED;
    if (!compressed && o.offset < 1) continue;
    if (!GrowXrefTable(&ctx->file.xrefTable, ref.generation)) continue;
    XrefGenerationMapTD& map = ctx->file.xrefTable[static_cast<size_t>(ref.generation)];
    int32_t offset = o.offset;
    if (!compressed && ctx->file.headerOffset > 0 && offset > ctx->file.headerOffset) offset -= ctx->file.headerOffset;
    auto it = map.find(ref.objectNumber);
    if (it == map.end()) {
      map.emplace(ref.objectNumber, NewXrefEntry(ref, o, offset, 1));
    } else {
      XrefEntryTD& e = it->second;
      // Compressed objects cannot be checked here; they stay as the table says.
      if (compressed || e.type >= 2) continue;
      if (e.offset == offset && e.inUse == 1) continue;
      const int64_t filePosition = static_cast<int64_t>(e.offset) + ctx->file.headerOffset;
      if (e.offset >= 1 && reader->HasObjectHeaderAt(filePosition, ref)) continue;
      e.offset = offset;
      e.generation = ref.generation;
      e.objectNumber = ref.objectNumber;
      e.inUse = 1;
    }
    ++changed;
    if (!compressed) ctx->file.offsetIndex.emplace(offset, ObjRefTD{ref.objectNumber, ref.generation});
  }
  return changed;
}

// Skips a direct dictionary whose "<<" was just read (the document's
// information is not kept in the context yet).
Status PassDirectDictionary(std::istream* input) {
  std::string token;
  int depth = 1;
  while (depth > 0) {
    const Status r = ReadStreamToken(input, token);
    if (!Ok(r)) return r;
    if (token == "<<") ++depth;
    if (token == ">>") --depth;
  }
  return Status::kOk;
}

// Takes Root, Info, ID and Encrypt from the trailer at `position` where the
// context still lacks them. `lenientId`: a bad /ID is passed over.
Status WalkTrailer(FileContextTD* ctx, std::istream* input, int32_t position, bool lenientId) {
  SeekStream(input, position, 0);
  std::string token;
  for (;;) {
    Status r = ReadStreamToken(input, token);
    if (!Ok(r)) return r;
    if (TokenEquals(token, ">>")) return Status::kOk;
    if (TokenEquals(token, "Root")) {
      if (ctx->file.rootRef.objectNumber > 0) continue;
      ReadObjectRef(input, &ctx->file.rootRef);
      if (ctx->file.rootRef.objectNumber <= 0) {
        r = TakeDirectRootDictionary(ctx, input);
        if (!Ok(r)) return r;
      }
    } else if (TokenEquals(token, "Info")) {
      if (ctx->file.infoRef.objectNumber > 0) continue;
      ReadObjectRef(input, &ctx->file.infoRef);
      if (ctx->file.infoRef.objectNumber > 0) continue;
      const int64_t back = TellStream(input);
      r = ReadStreamToken(input, token);
      if (!Ok(r)) return r;
      if (TokenEquals(token, "<<")) {
        r = PassDirectDictionary(input);
        if (!Ok(r)) return r;
      } else {
        SeekStream(input, back, 0);
      }
    } else if (TokenEquals(token, "ID")) {
      r = ReadResolvedValue(ctx, ReadTrailerIdValue);
      if (!Ok(r) && !lenientId) return r;
    } else if (TokenEquals(token, "Encrypt")) {
      if (ctx->security.encryptInfo.Length >= 1) continue;
      const int64_t back = TellStream(input);
      ObjRefTD ref{0, 0};
      ReadObjectRef(input, &ref);
      if (ref.objectNumber > 0) {
        const XrefEntryTD* e = FindXrefEntry(&ctx->file.xrefTable, ref.objectNumber, ref.generation);
        if (e == nullptr || e->offset < 1) continue;  // nothing to read there
        SeekStream(input, back, 0);
      }
      r = ReadEncryptReference(ctx);
      if (!Ok(r)) return r;
    }
  }
}

}  // namespace

Status RebuildCrossReference(FileContextTD* ctx, std::istream* input, int32_t caller) {
  if (ctx == nullptr || input == nullptr) return Status::kRead;
  // One run per open: a second one would read the same file to the same end.
  if (ctx->file.xrefRebuildRan) return Status::kRead;
  ctx->file.xrefRebuildRan = true;
  // Objects may lie elsewhere once the table is rebuilt.
  ctx->file.objectCache.Clear();
  ctx->file.objectStreams.Clear();
  ctx->file.xrefRebuildMode = XREF_VERIFY_NOT_RUN;
  ctx->file.xrefRebuildResult = PDF_ERR_READ;

  // The header check writes the version it finds; none means the open went
  // on without a header (the file ends as a PDF does), and so does this.
  CPdfFile file(input, ctx->file.infoDic.version[0] == '\0');
  if (ctx->services.chargeDecodedBytes != nullptr) {
    file.ChargeDecodedWith([ctx](int64_t bytes) { return ctx->services.chargeDecodedBytes(ctx, bytes); });
  }
  int32_t mode = XREF_VERIFY_NOT_RUN;
  // Even when the chain verifies, the table has failed someone (the loader
  // at open, or a lookup): the file is scanned for what the chain lacks.
  if (!Ok(file.Open(&mode, true))) return Status::kRead;
  ctx->file.xrefRebuildMode = mode;
  const bool sound = mode == XREF_VERIFY_SOUND;

  if (sound) {
    const int32_t changed = MergeMissingObjects(ctx, file.ObjectMap(), file.Stream());
    if (changed == 0 && caller != REBUILD_AT_OPEN) {
      // The table stands as it was loaded; only object streams it does not
      // list may hold what was looked for.
      if (IndexObjectStreams(ctx, false) == 0) return Status::kRead;  // nothing to repair
      ctx->file.xrefRebuildResult = PDF_OK;
      return Status::kOk;
    }
    MarkFreeListHead(ctx);
  } else {
    // A damaged chain's free rows are no better than its other rows: the
    // objects found in the file stand.
    ctx->file.freedObjects.clear();
    MergeObjectMap(ctx, file.ObjectMap());
  }

  Status result = Status::kOk;
  if (ctx->file.rootRef.objectNumber <= 0 || ctx->file.infoRef.objectNumber <= 0) {
    std::istream* saved = ctx->reading.input;
    ctx->reading.input = input;
    result = WalkTrailer(ctx, input, file.TrailerPosition(), sound);
    ctx->reading.input = saved;
  }
  if (Ok(result)) {
    FinishXrefLoad(ctx);
    // Objects in object streams have no header for the scan to find; with
    // the table finished (offsets final, decryption set up) their streams
    // can be read.
    IndexObjectStreams(ctx, !sound);
  }
  ctx->file.xrefRebuildResult = ToPdfResult(result);
  return result;
}
