#include "object/object_stream_index.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bytes/byte_buffer.h"
#include "object/file_context.h"
#include "object/graphics_stream_reader.h"
#include "object/object_resolver.h"
#include "object/tokenizer.h"
#include "object/xref_table.h"

namespace {

struct PlainObjectTD {
  int32_t offset = 0;
  int32_t number = 0;
};

// A compressed object as an object stream's table names it.
struct MemberTD {
  int32_t number = 0;
  int32_t index = 0;
};

bool IsPlainInUse(const XrefEntryTD& e) { return e.type < 2 && e.inUse == 1 && e.offset >= 1; }

// Plain objects of generation 0 (an object stream has no other), in file order.
std::vector<PlainObjectTD> PlainObjects(FileContextTD* ctx) {
  std::vector<PlainObjectTD> plain;
  const XrefGenerationMapTD* map = ctx->file.xrefTable.Find(0);
  if (map == nullptr) return plain;
  for (const auto& [number, entry] : *map) {
    if (number > 0 && IsPlainInUse(entry)) plain.push_back({entry.offset, number});
  }
  std::sort(plain.begin(), plain.end(),
            [](const PlainObjectTD& a, const PlainObjectTD& b) { return a.offset < b.offset; });
  return plain;
}

// A token of digits only, as a count or offset; false beyond 32 bits.
bool ReadCount(const ByteBufferTD& data, int32_t* position, int32_t end, int32_t* value) {
  std::string token;
  ReadBufferTokenEscaped(data.data, position, end, token);
  if (token.empty() || token.size() > 10) return false;
  int64_t v = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > INT32_MAX) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

// The members of object stream `self`: the pairs of its offset table, up to
// the first one that is no pair of numbers.
std::vector<MemberTD> ReadMembers(FileContextTD* ctx, int32_t self, const ResolvedValue& stream, bool* spent) {
  std::vector<MemberTD> members;
  const int64_t count = stream.Get("N")->AsInt64();
  const int64_t first = stream.Get("First")->AsInt64();
  if (count <= 0 || first <= 0) return members;
  OwnedByteBuffer data;
  if (!Ok(LoadStreamValue(ctx, PdfValue::Ref(stream.object()), data.get()))) return members;
  // Every stream read here is decoded work of the document.
  if (ctx->services.chargeDecodedBytes != nullptr && !ctx->services.chargeDecodedBytes(ctx, data->length)) {
    *spent = true;
    return members;
  }
  if (first >= data->length) return members;
  const auto tableEnd = static_cast<int32_t>(first);
  const int64_t wanted = std::min<int64_t>(count, kMaxObjectsPerIndexedStream);
  int32_t position = 0;
  for (int32_t i = 0; i < wanted; ++i) {
    int32_t number = 0;
    int32_t offset = 0;
    if (!ReadCount(*data.get(), &position, tableEnd, &number) || !ReadCount(*data.get(), &position, tableEnd, &offset)) break;
    // A pair that names no object, or a place outside the data, is passed over.
    if (number == 0 || number == self || !XrefObjectNumberInRange(number) || first + offset >= data->length) continue;
    members.push_back({number, i});
  }
  return members;
}

// Whether any generation holds number as an object in the file.
bool HeldPlain(XrefTableTD* table, int32_t number, int32_t* offset) {
  for (XrefGenerationMapTD& map : *table) {
    auto it = map.find(number);
    if (it != map.end() && IsPlainInUse(it->second)) {
      *offset = it->second.offset;
      return true;
    }
  }
  return false;
}

}  // namespace

int32_t IndexObjectStreams(FileContextTD* ctx, bool laterStreamWins) {
  if (ctx == nullptr || !GrowXrefTable(&ctx->file.xrefTable, 0)) return 0;
  XrefTableTD& table = ctx->file.xrefTable;
  // Entries made here: a later object stream replaces them.
  std::set<int32_t> indexed;
  int32_t streams = 0;
  int32_t changed = 0;
  for (const PlainObjectTD& candidate : PlainObjects(ctx)) {
    if (streams >= kMaxIndexedObjectStreams) break;
    const ObjRefTD ref{candidate.number, 0};
    // The object itself, not what a body that is a reference leads to.
    std::shared_ptr<const PdfValue> body = LoadObject(ctx, ref);
    if (body == nullptr) continue;
    const ResolvedValue object(body, body.get(), ref, ctx);
    if (!object->IsStream() || !object.Get("Type")->IsName("ObjStm")) continue;
    ++streams;
    bool spent = false;
    const std::vector<MemberTD> members = ReadMembers(ctx, candidate.number, object, &spent);
    if (spent) break;  // the document's work is spent: the table keeps what it has
    for (const MemberTD& member : members) {
      int32_t plainOffset = 0;
      if (HeldPlain(&table, member.number, &plainOffset) &&
          !(laterStreamWins && plainOffset < candidate.offset)) {
        continue;
      }
      XrefGenerationMapTD& map = table[0];
      auto it = map.find(member.number);
      if (it != map.end() && it->second.type >= 2 && it->second.inUse == 1 && indexed.count(member.number) == 0) {
        continue;  // the chain's own entry
      }
      XrefEntryTD e;
      e.type = 2;
      e.index = member.index;
      e.offset = candidate.number;
      e.objectNumber = member.number;
      e.inUse = 1;
      map[member.number] = e;
      // A plain entry of another generation would still be found first.
      for (size_t g = 1; g < table.size(); ++g) {
        if (XrefGenerationMapTD* other = table.Find(g)) other->erase(member.number);
      }
      indexed.insert(member.number);
      ++changed;
    }
  }
  if (changed > 0) ctx->file.objectCache.Clear();
  return changed;
}
