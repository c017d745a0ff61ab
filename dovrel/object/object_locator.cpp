#include "object/object_locator.h"

#include <dovrel/pdf_result.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "bytes/byte_buffer.h"
#include "decode/filter_list.h"
#include "object/file_context.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "decode/codec_buffer.h"
#include "object/length_slot_guard.h"
#include "object/object_stream_cache.h"
#include "object/object_body_stream.h"
#include "object/object_decryption.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/stream_data.h"
#include "object/tokenizer.h"
#include "object/value_parser.h"
#include "object/value_reader.h"
#include "object/xref_rebuild.h"
#include "object/xref_table.h"

namespace {

int32_t NextStackKey(const StreamStackTD& stack) {
  return stack.empty() ? 0 : stack.rbegin()->first + 1;
}

std::istream* BottomStream(FileContextTD* ctx) {
  return ctx->file.streamStack.empty() ? nullptr : ctx->file.streamStack.begin()->second.stream;
}

bool Rebuild(FileContextTD* ctx) {
  std::istream* file = BottomStream(ctx);
  if (file == nullptr) return false;
  return Ok(RebuildCrossReference(ctx, file));
}

// Removes the top entry (not the bottom one) and destroys what it owns.
void PopStackEntry(FileContextTD* ctx) {
  if (ctx->file.streamStack.size() < 2) return;
  auto top = std::prev(ctx->file.streamStack.end());
  delete top->second.objectBody;
  ctx->file.streamStack.erase(top);
}

// Pops entries above `size` (failure paths put the stack back as it was).
void TrimStack(FileContextTD* ctx, size_t size) {
  while (ctx->file.streamStack.size() > size && ctx->file.streamStack.size() >= 2) PopStackEntry(ctx);
}

Status SeekObjectOnce(FileContextTD* ctx, int32_t objectNumber, int32_t generation, bool mayRebuild);

// A rebuild needs a table to repair: entries in generation 0.
bool CanRebuild(const FileContextTD* ctx) { return !ctx->file.xrefTable.empty() && !ctx->file.xrefTable[0].empty(); }

// Runs the rebuild when this lookup may, keeping the caller's current stream.
bool RebuildForLookup(FileContextTD* ctx, bool mayRebuild) {
  if (!mayRebuild || !CanRebuild(ctx)) return false;
  std::istream* const savedInput = ctx->reading.input;
  const bool rebuilt = Rebuild(ctx);
  ctx->reading.input = savedInput;
  return rebuilt;
}

enum HeaderMatch { HEADER_EXACT, HEADER_OTHER_GENERATION, HEADER_WRONG };

// Pushes the file stream, seeks to offset and reads "N G obj". On a match
// (exact, or only the generation differing) the entry stays pushed and the
// stream stands after "obj"; otherwise the stack and the current stream are
// put back. Answers kOk or the read failure.
Status EnterPlainObject(FileContextTD* ctx, int32_t objectNumber, int32_t generation, int32_t offset,
                     HeaderMatch* match) {
  std::istream* const savedInput = ctx->reading.input;
  const size_t savedDepth = ctx->file.streamStack.size();
  *match = HEADER_WRONG;
  SelectFileStream(ctx, 1);
  std::istream* in = ctx->reading.input;
  SeekStream(in, offset, 0);

  std::string token;
  Status r = ReadStreamToken(in, token);
  if (Ok(r) && IsNumberToken(token) && ConvertTextToInt(token.c_str()) == objectNumber) {
    std::string genToken;
    r = ReadStreamToken(in, genToken);
    if (Ok(r)) r = ReadStreamToken(in, token);
    if (Ok(r) && IsNumberToken(genToken) && TokenEquals(token, "obj")) {
      *match = ConvertTextToInt(genToken.c_str()) == generation ? HEADER_EXACT : HEADER_OTHER_GENERATION;
      return Status::kOk;
    }
  }
  TrimStack(ctx, savedDepth);
  ctx->reading.input = savedInput;
  return r;
}

// Type 0 or 1: the object lies in the file at the entry's offset.
Status SeekPlainObject(FileContextTD* ctx, int32_t objectNumber, int32_t generation, int32_t offset,
                    bool mayRebuild) {
  std::istream* const savedInput = ctx->reading.input;
  const size_t savedDepth = ctx->file.streamStack.size();
  HeaderMatch match = HEADER_WRONG;
  const Status r = EnterPlainObject(ctx, objectNumber, generation, offset, &match);
  if (Ok(r) && match == HEADER_EXACT) return Status::kOk;

  if (Ok(r) && match == HEADER_OTHER_GENERATION) {
    // The object is there under another generation. A rebuild may know the
    // right place; when it cannot run or knows none, the object is taken as
    // it stands.
    if (!mayRebuild || !CanRebuild(ctx) || ctx->file.xrefRebuildRan) return Status::kOk;
    TrimStack(ctx, savedDepth);
    ctx->reading.input = savedInput;
    const XrefEntryTD* entry = FindXrefEntry(&ctx->file.xrefTable, objectNumber, generation);
    const XrefEntryTD before = entry != nullptr ? *entry : XrefEntryTD{};
    if (RebuildForLookup(ctx, true) && Ok(SeekObjectOnce(ctx, objectNumber, generation, false))) {
      return Status::kOk;
    }
    // The rebuild knew no better place: the entry reads as it did.
    if (!GrowXrefTable(&ctx->file.xrefTable, generation)) return Status::kRead;
    ctx->file.xrefTable[static_cast<size_t>(generation)][objectNumber] = before;
    ctx->reading.objectNumber = objectNumber;
    ctx->reading.objectGeneration = generation;
    const Status again = EnterPlainObject(ctx, objectNumber, generation, offset, &match);
    if (Ok(again) && match == HEADER_WRONG) return Status::kRead;
    return again;
  }

  // Header unreadable or not the object's: rebuild once and retry.
  if (CanRebuild(ctx)) {
    if (!RebuildForLookup(ctx, mayRebuild)) return Status::kRead;
    return SeekObjectOnce(ctx, objectNumber, generation, false);
  }
  if (!Ok(r)) {
    SeekStream(BottomStream(ctx), offset, 0);
    return r;
  }
  return Status::kRead;
}

// True when "N G obj" of the object stream stands at its entry's offset;
// the file stream is left there.
bool ObjectStreamHeaderMatches(FileContextTD* ctx, int32_t objectStreamNumber, int32_t offset) {
  std::istream* in = ctx->reading.input;
  SeekStream(in, offset, 0);
  std::string number;
  std::string gen;
  std::string keyword;
  const bool ok = Ok(ReadStreamToken(in, number)) && IsNumberToken(number) &&
                  ConvertTextToInt(number.c_str()) == objectStreamNumber && Ok(ReadStreamToken(in, gen)) &&
                  IsNumberToken(gen) && Ok(ReadStreamToken(in, keyword)) && TokenEquals(keyword, "obj");
  in->clear();
  SeekStream(in, offset, 0);
  return ok;
}

// Pushes a stack entry reading object `wanted` in place from its decoded
// object stream, and makes it current.
Status PushObjectBody(FileContextTD* ctx, std::shared_ptr<const CDecodedObjectStream> decoded, int32_t wanted) {
  const uint8_t* body = nullptr;
  int32_t size = 0;
  const Status located = decoded->Locate(wanted, &body, &size);
  if (!Ok(located)) return located;
  // Each read may walk the object's bytes (a comment or white space before
  // its value can fill them): the document's work counts them every time.
  if (ctx->services.chargeDecodedBytes != nullptr && !ctx->services.chargeDecodedBytes(ctx, size)) {
    return Status::kNoMemory;
  }
  auto* stream = new (std::nothrow) CObjectBodyStream(std::move(decoded), body, size);
  if (stream == nullptr) return Status::kNoMemory;
  ctx->file.streamStack[NextStackKey(ctx->file.streamStack)] = StreamEntryTD{stream, stream};
  ctx->reading.input = stream;
  return Status::kOk;
}

// Type 2: the object lies in the object stream named by the entry's offset.
Status SeekCompressedObject(FileContextTD* ctx, int32_t objectNumber, int32_t generation, int32_t objectStreamNumber,
                         bool mayRebuild) {
  std::istream* const savedInput = ctx->reading.input;
  const size_t savedDepth = ctx->file.streamStack.size();
  // The object stream itself must be stored plainly; its number is never an offset.
  const XrefEntryTD* stm = FindXrefEntry(&ctx->file.xrefTable, objectStreamNumber, 0);
  bool found = stm != nullptr && stm->type < 2;
  if (found) {
    // Decoded before: the object is served from the kept bytes.
    ctx->file.objectStreams.Validate(DecryptionStamp(ctx));
    if (auto kept = ctx->file.objectStreams.Find(objectStreamNumber, stm->offset)) {
      return PushObjectBody(ctx, std::move(kept), objectNumber);
    }
    SelectFileStream(ctx, 0);
    found = ObjectStreamHeaderMatches(ctx, objectStreamNumber, stm->offset);
    if (!found) ctx->reading.input = savedInput;
  }
  if (!found) {
    // The object stream cannot be found where the table says: rebuild once.
    if (!RebuildForLookup(ctx, mayRebuild)) return Status::kRead;
    return SeekObjectOnce(ctx, objectNumber, generation, false);
  }
  const Status r = ReadObjectStreamObject(ctx);
  if (!Ok(r)) {
    TrimStack(ctx, savedDepth);
    ctx->reading.input = savedInput;
  }
  return r;
}

}  // namespace

bool IsFreedObject(const FileContextTD* ctx, int32_t objectNumber) {
  const auto& freed = ctx->file.freedObjects;
  return !freed.empty() && freed.count(objectNumber) != 0;
}

namespace {

Status SeekObjectOnce(FileContextTD* ctx, int32_t objectNumber, int32_t generation, bool mayRebuild) {
  // A number the table can never hold needs no rebuild to be refused.
  if (generation < 0 || generation > XREF_MAX_GENERATION || !XrefObjectNumberInRange(objectNumber)) return Status::kRead;
  // A deleted object is not looked for: a rebuild would find its old body.
  if (IsFreedObject(ctx, objectNumber)) return Status::kRead;
  XrefTableTD& table = ctx->file.xrefTable;
  // An object number beyond its generation's entries, or one the table
  // lacks (its generation's map empty included): the cross-reference is
  // incomplete, so it is rebuilt once before the lookup.
  const XrefEntryTD* entry = nullptr;
  const XrefGenerationMapTD* map =
      static_cast<size_t>(generation) < table.size() ? table.Find(static_cast<size_t>(generation)) : nullptr;
  if (map != nullptr && !map->empty() && objectNumber > 0 && objectNumber <= map->rbegin()->first) {
    entry = FindXrefEntry(&table, objectNumber, generation);
  }
  if (entry == nullptr) {
    if (!RebuildForLookup(ctx, mayRebuild)) return Status::kRead;
    mayRebuild = false;
    entry = FindXrefEntry(&ctx->file.xrefTable, objectNumber, generation);
    if (entry == nullptr) return Status::kRead;
  }
  ctx->reading.objectNumber = objectNumber;
  ctx->reading.objectGeneration = generation;
  // Copies: a rebuild inside the calls below may move the table's entries.
  const int32_t type = entry->type;
  const int32_t offset = entry->offset;
  if (type == XREF_ENTRY_DIRECT) {
    // The trailer's catalog has no header: the reader stands at its "<<".
    SelectFileStream(ctx, 1);
    SeekStream(ctx->reading.input, offset, 0);
    return Status::kOk;
  }
  if (type >= 2) return SeekCompressedObject(ctx, objectNumber, generation, offset, mayRebuild);
  return SeekPlainObject(ctx, objectNumber, generation, offset, mayRebuild);
}

// Object-stream dictionary values that ReadObjectStreamObject collects.
struct ObjStmDictTD {
  int32_t first = -1;
  int32_t count = -1;
  bool atData = false;  // the dictionary was followed by "stream": the input stands after it
};

// A count entry of the dictionary; kSyntax when it is there and no number.
Status ReadCountEntry(const ResolvedValue& dict, const char* key, int32_t* value) {
  if (!dict.Has(key)) return Status::kOk;
  const ResolvedValue entry = dict.Get(key);
  if (!entry->IsNumber()) return Status::kSyntax;
  *value = entry->AsInt32();
  return Status::kOk;
}

// Parses the object stream's dictionary (the input after "N G obj") and
// builds its chain as every stream's is built.
Status ReadObjStmDictionary(FileContextTD* ctx, const ObjRefTD& self, FilterListTD* list, ObjStmDictTD* dict) {
  PdfValue body;
  Status r = ParseObjectBody(ctx, self, &body);
  if (!Ok(r)) return r;
  dict->atData = body.IsStream();
  if (!body.IsDict()) return Status::kOk;
  const ResolvedValue entries = Resolve(ctx, body);
  if (entries.Has("Type") && !entries.Get("Type")->IsName("ObjStm")) return Status::kSyntax;
  // The stream cannot be sized without its length: one that cannot be
  // reached is an error here, not an absent entry.
  const ResolvedValue length = entries.Get("Length");
  if (length.unreached()) return length.reach();
  r = ReadStreamDictEntries(ctx, body, list);
  if (!Ok(r)) return r;
  r = ReadCountEntry(entries, "First", &dict->first);
  if (!Ok(r)) return r;
  return ReadCountEntry(entries, "N", &dict->count);
}

// The first bytes an object stream is decoded to, and how a prefix that
// cuts a member grows: most streams hold a few hundred small objects.
constexpr int32_t kFirstObjectStreamPrefix = 1 << 20;
constexpr int32_t kObjectStreamPrefixGrowth = 4;

// Decodes the object stream whose dictionary was just read, only as far as
// its members need: a prefix that holds the table and every member whole
// ends the decoding, whatever follows them. The decoding bound cuts the rest
// and keeps what came before. Each larger prefix reads the data again from
// the file: the work stays within a third more than the last read's, and
// every read counts against the document's work as it is made. A larger
// read that fails (data damaged past the smaller prefix) leaves the smaller
// prefix: the members it holds are served, those past the damage refused.
Status DecodeObjectStreamPrefix(FileContextTD* ctx, FilterListTD* list, const ObjStmDictTD& dict, ByteBufferTD* out) {
  std::istream* in = ctx->reading.input;
  const int64_t start = TellStream(in);
  const int32_t streamLength = ctx->reading.streamLength;
  const int64_t limit = GetCodecOutputLimit();
  int64_t most = std::min<int64_t>(kFirstObjectStreamPrefix, limit);
  OwnedByteBuffer read;
  for (;;) {
    list->mostOutput = static_cast<int32_t>(most);
    const Status r = ReadStreamData(ctx, read.get(), list, dict.atData ? 0 : 1, nullptr);
    if (!Ok(r)) return out->length > 0 && r != Status::kNoMemory ? Status::kOk : r;
    if (ctx->services.chargeDecodedBytes != nullptr && !ctx->services.chargeDecodedBytes(ctx, read->length)) {
      return Status::kNoMemory;
    }
    HandOverByteBuffer(read.get(), out);
    if (out->length < most || most >= limit || CDecodedObjectStream::PrefixHoldsMembers(*out, dict.first, dict.count)) {
      return Status::kOk;
    }
    most = std::min(most * kObjectStreamPrefixGrowth, limit);
    SeekStream(in, start, 0);
    ctx->reading.streamLength = streamLength;
  }
}

}  // namespace

Status SeekObject(FileContextTD* ctx, int32_t objectNumber, int32_t generation) {
  if (ctx == nullptr || ctx->file.streamStack.empty()) return Status::kRead;
  // Every open visit holds one stack entry; a chain this deep is a loop.
  if (ctx->file.streamStack.size() > static_cast<size_t>(kMaxObjectDepth)) return Status::kRead;
  const int32_t savedNumber = ctx->reading.objectNumber;
  const int32_t savedGeneration = ctx->reading.objectGeneration;
  const Status r = SeekObjectOnce(ctx, objectNumber, generation, true);
  if (!Ok(r)) {
    ctx->reading.objectNumber = savedNumber;
    ctx->reading.objectGeneration = savedGeneration;
  }
  return r;
}

void LeaveObject(FileContextTD* ctx, std::streampos saved) {
  if (ctx == nullptr) return;
  PopStackEntry(ctx);
  if (!ctx->file.streamStack.empty()) ctx->reading.input = ctx->file.streamStack.rbegin()->second.stream;
  if (saved > 0 && ctx->reading.input != nullptr) SeekStream(ctx->reading.input, static_cast<std::streamoff>(saved), 0);
}

void SelectFileStream(FileContextTD* ctx, int32_t push) {
  if (ctx == nullptr) return;
  for (const auto& [depth, entry] : ctx->file.streamStack) {
    if (entry.objectBody == nullptr && entry.stream != ctx->reading.input) {
      ctx->reading.input = entry.stream;
      break;
    }
  }
  if (push > 0) ctx->file.streamStack[NextStackKey(ctx->file.streamStack)] = StreamEntryTD{ctx->reading.input, nullptr};
}

Status ReadObjectStreamObject(FileContextTD* ctx) {
  if (ctx == nullptr || ctx->reading.input == nullptr) return Status::kRead;
  const int64_t streamOffset = TellStream(ctx->reading.input);
  ObjRefTD header{0, 0};
  ReadObjectRef(ctx->reading.input, &header);
  if (header.objectNumber <= 0) return Status::kSyntax;
  const int32_t wanted = ctx->reading.objectNumber;
  const int32_t wantedGeneration = ctx->reading.objectGeneration;
  const size_t depthAtEntry = ctx->file.streamStack.size();
  // The object stream is read from the file: with the file stream on top of
  // the stack, a visit for an indirect /Length returns to it, and the data
  // are decrypted even when an outer compressed object is open.
  SelectFileStream(ctx, 1);

  ScopedFilterList list;
  OwnedByteBuffer data;
  ObjStmDictTD dict;
  int32_t objectStreamNumber = 0;
  bool undecodable = false;
  Status r = Status::kOk;
  {
    // Reading the object stream is a nested read: the caller's /Length stays.
    LengthSlotGuard lengthSlot(ctx);
    r = ReadObjStmDictionary(ctx, header, list.get(), &dict);
    if (Ok(r)) {
      const XrefEntryTD* entry = FindXrefEntry(&ctx->file.xrefTable, wanted, wantedGeneration);
      if (entry == nullptr) {
        r = Status::kRead;
      } else {
        objectStreamNumber = entry->offset;
        ctx->reading.objectNumber = objectStreamNumber;
        ctx->reading.objectGeneration = 0;
        ctx->file.objectStreams.MakeRoomForDecoding();
        r = DecodeObjectStreamPrefix(ctx, list.get(), dict, data.get());
        ctx->reading.objectNumber = wanted;
        ctx->reading.objectGeneration = wantedGeneration;
        undecodable = r == Status::kSyntax || r == Status::kFilter;
      }
    }
  }

  // Drop the file entry pushed above.
  while (ctx->file.streamStack.size() > depthAtEntry && ctx->file.streamStack.size() >= 2) LeaveObject(ctx, 0);
  if (undecodable && streamOffset >= 0) {
    // Data that cannot be decoded stays so: the stream is kept as one that
    // lists nothing, so its other objects are refused without decoding it
    // again (a stream of thousands of members would otherwise be decoded
    // for each).
    try {
      ctx->file.objectStreams.Store(objectStreamNumber, streamOffset,
                                    std::make_shared<const CDecodedObjectStream>(OwnedByteBuffer(), -1, 0));
    } catch (const std::bad_alloc&) {
      return Status::kNoMemory;
    }
  }
  if (!Ok(r)) return r;

  // Decoded once per document (the reads were counted against its work):
  // kept so that no other object of the stream decodes them again.
  std::shared_ptr<const CDecodedObjectStream> decoded;
  try {
    decoded = std::make_shared<const CDecodedObjectStream>(std::move(data), dict.first, dict.count);
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  if (streamOffset >= 0) ctx->file.objectStreams.Store(objectStreamNumber, streamOffset, decoded);
  return PushObjectBody(ctx, std::move(decoded), wanted);
}
