#include "document/name_trees.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <dovrel/pdf_embedded_file.h>
#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "document/catalog.h"
#include "document/doc_context.h"
#include "document/document_bounds.h"
#include "object/object_locator.h"
#include "object/object_resolver.h"
#include "object/object_visit.h"
#include "object/object_walk_guard.h"
#include "object/pdf_value.h"
#include "object/resolved_value.h"
#include "object/value_text.h"
#include "object/string_unescape.h"
#include "object/value_reader.h"
#include "state/content_budget.h"
#include "text/text_strings.h"

namespace {

// Least growth of the key list, in elements.
constexpr int32_t kKeyListGrowth = 10;
// References followed for one destination of the /Dests dictionary.
constexpr int kMaxDestinationLevel = 3;

ObjRefTD CurrentObject(const DocContextTD* ctx) { return ObjRefTD{ctx->reading.objectNumber, ctx->reading.objectGeneration}; }

// One walk over the name trees of the /Names dictionary: each node object
// is read once, which ends /Kids loops and keeps a shared node from
// entering its names twice. Nodes written in place nest no deeper than the
// value parser keeps.
class NameTreeWalk {
 public:
  explicit NameTreeWalk(DocContextTD* ctx) : ctx_(ctx), guard_(kMaxTreeDepth, kMaxTreeNodes) {}

  // The node the walk begins at: the /Names dictionary's object.
  Status Root(const ObjRefTD& ref) {
    guard_.Mark(ref);
    Status reached = Status::kOk;
    const std::shared_ptr<const PdfValue> body = LoadObject(ctx_, ref, &reached);
    if (!Ok(reached)) return reached;
    return NamesNode(body != nullptr ? *body : NullValue(), ref, 0);
  }

 private:
  using NodeReader = Status (NameTreeWalk::*)(const PdfValue& node, const ObjRefTD& holder, int32_t depth);

  // A node value: one in place is read where it stands; a reference to a
  // node object is followed unless the object was read on this walk (a
  // reference that leads nowhere reads as nothing).
  Status Node(const PdfValue& value, const ObjRefTD& holder, int32_t depth, NodeReader reader) {
    if (depth >= kMaxTreeDepth || !Charge()) return Status::kOk;
    if (!value.IsRef() || value.AsRef().objectNumber <= 0) return (this->*reader)(value, holder, depth + 1);
    const ObjRefTD ref = value.AsRef();
    if (guard_.Admit(ref, depth) != WalkDamage::kNone) return Status::kOk;
    Status reached = Status::kOk;
    const std::shared_ptr<const PdfValue> body = LoadObject(ctx_, ref, &reached);
    if (!Ok(reached)) return Status::kOk;
    return (this->*reader)(body != nullptr ? *body : NullValue(), ref, depth + 1);
  }

  // The /Names dictionary, a node of its /Dests tree, or a /Names
  // dictionary written in place in the catalog (read as part of it).
  // The node's dictionary, to look its entries up with references followed.
  ResolvedValue Within(const PdfValue& node, const ObjRefTD& holder) const {
    return ResolvedValue(nullptr, &node, holder, ctx_);
  }
  // The object a resolved value lies in, else the holder of the node.
  static ObjRefTD HolderOf(const ResolvedValue& value, const ObjRefTD& holder) {
    return value.object().objectNumber > 0 ? value.object() : holder;
  }

  Status NamesNode(const PdfValue& node, const ObjRefTD& holder, int32_t depth) {
    const ResolvedValue within = Within(node, holder);
    // A /Limits or /Kids that is no array ends the node unread.
    const ResolvedValue limits = within.Get("Limits");
    const ResolvedValue kids = within.Get("Kids");
    if ((within.Has("Limits") && !limits->IsArray()) || (within.Has("Kids") && !kids->IsArray())) return Status::kOk;
    // As written: the walk reads each node object once, by its reference.
    if (within.Has("EmbeddedFiles")) {
      const Status r = Node(within.Written("EmbeddedFiles"), holder, depth, &NameTreeWalk::EmbeddedFilesNode);
      if (!Ok(r)) return r;
    }
    if (within.Has("Dests")) {
      const Status r = Node(within.Written("Dests"), holder, depth, &NameTreeWalk::NamesNode);
      if (!Ok(r)) return r;
    }
    // The node's own names, then its kids (those that are references).
    if (within.Has("Names")) {
      const ResolvedValue names = within.Get("Names");
      const bool nested = names->IsDict() && depth < kMaxTreeDepth;
      const Status r = nested ? NamesNode(*names, HolderOf(names, holder), depth + 1) : Status::kOk;
      if (!Ok(r)) return r;
      if (!names->IsDict()) ReadDestinationPairs(names);
    }
    if (kids->IsArray()) return ReadKids(*kids, HolderOf(kids, holder), depth, &NameTreeWalk::NamesNode);
    return Status::kOk;
  }

  // One node of the /EmbeddedFiles tree: its kids, then its own names.
  Status EmbeddedFilesNode(const PdfValue& node, const ObjRefTD& holder, int32_t depth) {
    const ResolvedValue within = Within(node, holder);
    if (within.Has("Kids")) {
      const ResolvedValue kids = within.Get("Kids");
      if (!kids->IsArray()) return Status::kOk;
      const Status r = ReadKids(*kids, HolderOf(kids, holder), depth, &NameTreeWalk::EmbeddedFilesNode);
      if (!Ok(r)) return r;
    }
    if (within.Has("Names")) return ReadEmbeddedFilePairs(within.Get("Names"), holder);
    return Status::kOk;
  }

  // Every kid: a node by reference or written in place (anything else reads
  // as an empty node).
  Status ReadKids(const PdfValue& kids, const ObjRefTD& holder, int32_t depth, NodeReader reader) {
    for (const PdfValue& kid : kids.Items()) {
      const Status r = Node(kid, holder, depth, reader);
      if (!Ok(r)) return r;
    }
    return Status::kOk;
  }

  // The key of a pair, followed when written by reference; null when it is
  // no string.
  static const std::string* PairKey(const ResolvedValue& key) { return key->IsString() ? &key->Text() : nullptr; }

  // The pairs of a /Dests node's /Names array. A value by reference is kept
  // as its reference, one written in place (an array, or a dictionary with
  // /D) as the value; a pair whose key is no string, is empty or whose
  // value is neither is passed over. A key met again keeps its first value.
  void ReadDestinationPairs(const ResolvedValue& names) {
    for (size_t i = 0; names->IsArray() && i + 1 < names->size() && Charge(); i += 2) {
      const ResolvedValue keyValue = names.At(i);
      const std::string* written = PairKey(keyValue);
      if (written == nullptr) continue;
      std::string key = *written;
      int32_t n = static_cast<int32_t>(std::min<size_t>(key.size(), INT32_MAX));
      UnescapeUtf16String(&key, &n);
      key.resize(static_cast<size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(key.size()))));
      if (key.empty() || ctx_->doc.namedDestinations.count(key) != 0 ||
          ctx_->doc.namedDestinationArrays.count(key) != 0)
        continue;
      const PdfValue& value = (*names)[i + 1];
      if (value.IsRef() && value.AsRef().objectNumber > 0) {
        ctx_->doc.namedDestinations.emplace(std::move(key), value.AsRef());
      } else if (value.IsArray() || value.IsDict()) {
        // No object holds it: kept as the value.
        ctx_->doc.namedDestinationArrays.emplace(std::move(key), value);
      }
    }
  }

  // The pairs of an /EmbeddedFiles node's /Names array (node object
  // holder): a value by reference or a file specification written in place.
  // A pair whose key is no string or whose value is neither is passed over.
  // The key is taken as its string value holds it (no UTF-16 backslash step).
  Status ReadEmbeddedFilePairs(const ResolvedValue& names, const ObjRefTD& holder) {
    for (size_t i = 0; names->IsArray() && i + 1 < names->size() && Charge(); i += 2) {
      const ResolvedValue keyValue = names.At(i);
      const std::string* written = PairKey(keyValue);
      if (written == nullptr) continue;
      std::string key = *written;
      const PdfValue& value = (*names)[i + 1];
      Status r = Status::kOk;
      if (value.IsRef() && value.AsRef().objectNumber > 0) {
        r = AddNameTreeEntry(ctx_, key, value.AsRef().objectNumber, value.AsRef().generation);
      } else if (value.IsDict()) {
        r = AddNameTreeEntry(ctx_, key, HolderOf(names, holder), value);
      }
      if (!Ok(r)) return r;
    }
    return Status::kOk;
  }

  // Each node and pair counts as an item of the document's work; once that
  // is spent the walk keeps what it has read.
  bool Charge() { return ChargeContentItem(ctx_->doc.contentBudget); }

  DocContextTD* ctx_;
  ObjectWalkGuard guard_;
};

// The text of one destination of the catalog's /Dests dictionary: an array
// as "[...]"; a dictionary gives its /D (the last, as a walk of its keys
// leaves it); anything else "[]". level bounds the references and
// dictionaries followed.
std::string DestinationText(DocContextTD* ctx, const PdfValue& value, int level) {
  if (value.IsRef() && value.AsRef().objectNumber > 0) {
    if (level >= kMaxDestinationLevel) return "[]";
    Status reached = Status::kOk;
    const std::shared_ptr<const PdfValue> body = LoadObject(ctx, value.AsRef(), &reached);
    if (!Ok(reached) || body == nullptr) return "[]";  // missing
    return DestinationText(ctx, *body, level + 1);
  }
  if (value.IsArray()) return ValueText(value);
  if (value.IsDict() && level < kMaxDestinationLevel) {
    // As written: followed here, its references counted against the level.
    const ResolvedValue dict(nullptr, &value, ObjRefTD{});
    if (dict.Has("D")) return DestinationText(ctx, dict.Written("D"), level + 1);
  }
  return "[]";
}

}  // namespace

Status ReadNameTrees(DocContextTD* ctx) {
  if (ctx->doc.nameTreesRead) return Status::kOk;
  ctx->doc.nameTreesRead = true;
  NameTreeWalk walk(ctx);
  return walk.Root(CurrentObject(ctx));
}

Status ReadDestsDictionary(DocContextTD* ctx) {
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> dests = LoadObject(ctx, CurrentObject(ctx), &reached);
  if (!Ok(reached)) return reached;
  if (dests == nullptr) return Status::kOk;
  // Every entry is a destination; from the last, so the last of equal names stays.
  for (size_t i = dests->IsDict() ? dests->size() : 0; i-- > 0;) {
    const std::string& name = dests->KeyAt(i);
    const PdfValue& destination = (*dests)[i];
    if (ctx->doc.documentBuffers.count(name) != 0) continue;
    const std::string text = DestinationText(ctx, destination, 0);
    if (text.size() > static_cast<size_t>(INT32_MAX)) return Status::kNoMemory;
    OwnedByteBuffer buffer;
    if (!Ok(AppendByteBuffer(buffer.get(), text.data(), static_cast<int32_t>(text.size()))))
      return Status::kNoMemory;
    ctx->doc.documentBuffers.emplace(name, std::move(buffer));
  }
  return Status::kOk;
}

namespace {

Status AddEmbeddedFile(DocContextTD* ctx, std::string& key, EmbeddedFileSpecTD spec) {
  if (!key.empty()) {
    int32_t n = key.size() < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(key.size()) : INT32_MAX;
    ConvertTextString(&key, ctx->doc, &n, "ISO-10646-UCS-2");
    if (n >= 0 && static_cast<size_t>(n) < key.size()) key.resize(static_cast<size_t>(n));
  }
  if (key.size() >= static_cast<size_t>(INT32_MAX - 2)) return Status::kNoMemory;
  EmbeddedFileListTD& list = ctx->doc.embeddedFiles;
  void* keys = list.keys;
  // Grown by half its size at least: a tree of a million keys is not
  // copied a hundred thousand times.
  const int32_t growth = std::max(kKeyListGrowth, list.capacity / 2);
  const Status grown = GrowArray(&keys, list.count, &list.capacity, sizeof(EmbeddedFileKeyTD), growth);
  list.keys = static_cast<EmbeddedFileKeyTD*>(keys);
  if (!Ok(grown)) return grown;

  EmbeddedFileKeyTD element{};
  // Freed here until the list holds it, a failed allocation below included.
  std::unique_ptr<uint8_t, void (*)(void*)> bytes(nullptr, std::free);
  if (!key.empty()) {
    // One or two zero bytes after the key, so a UTF-16 key ends in a zero unit.
    const size_t block = key.size() + (key.size() % 2 == 0 ? 2 : 1);
    bytes.reset(static_cast<uint8_t*>(std::calloc(block, 1)));
    if (bytes == nullptr) return Status::kNoMemory;
    std::memcpy(bytes.get(), key.data(), key.size());
    element.key = bytes.get();
    element.length = static_cast<int32_t>(key.size());
  }
  EmbeddedFileNamesTD& names = ctx->doc.embeddedFileNames;
  std::vector<EmbeddedFileSpecTD>& equal = names.byKey[key];
  const int32_t place = static_cast<int32_t>(equal.size() < static_cast<size_t>(INT32_MAX) ? equal.size() : INT32_MAX);
  element.index = key.empty() ? 0 : place;
  const ObjRefTD object = spec.object;
  const bool byReference = spec.inPlace == nullptr;
  equal.push_back(std::move(spec));  // after its equal keys
  if (byReference) {
    // Annotations find a specification by its object: one in place has none.
    const auto [first, added] = names.firstEntry.try_emplace({object.objectNumber, object.generation}, key, place);
    if (!added && key < first->second.first) first->second = {key, place};
  }
  list.keys[list.count++] = element;
  (void)bytes.release();
  return Status::kOk;
}

}  // namespace

Status AddNameTreeEntry(DocContextTD* ctx, std::string& key, int32_t objectNumber, int32_t generation) {
  return AddEmbeddedFile(ctx, key, EmbeddedFileSpecTD{ObjRefTD{objectNumber, generation}, nullptr});
}

Status AddNameTreeEntry(DocContextTD* ctx, std::string& key, const ObjRefTD& holder, const PdfValue& inPlace) {
  return AddEmbeddedFile(ctx, key, EmbeddedFileSpecTD{holder, std::make_shared<const PdfValue>(inPlace)});
}

void LookupNamedDestination(DocContextTD* ctx, const char* name, ObjRefTD* out) {
  if (name == nullptr || name[0] == '\0') return;
  if (!ctx->doc.nameTreesRead) {
    ObjRefTD names{};
    if (FindCatalogEntry(ctx->doc, "Names", &names)) {
      ObjectVisit visit(ctx);
      if (Ok(visit.Enter(names))) (void)ReadNameTrees(ctx);
    }
  }
  const auto it = ctx->doc.namedDestinations.find(name);
  if (it != ctx->doc.namedDestinations.end() && out != nullptr) *out = it->second;
}

const PdfValue* LookupNamedDestinationArray(const DocumentModelTD& doc, const char* name) {
  if (name == nullptr) return nullptr;
  const auto it = doc.namedDestinationArrays.find(name);
  return it != doc.namedDestinationArrays.end() ? &it->second : nullptr;
}

void ReleaseNameTrees(DocumentModelTD& doc) {
  doc.namedDestinations.clear();
  doc.namedDestinationArrays.clear();
  doc.embeddedFileNames.clear();
  EmbeddedFileListTD& list = doc.embeddedFiles;
  for (int32_t i = 0; i < list.count; ++i) std::free(list.keys[i].key);
  std::free(list.keys);
  list = EmbeddedFileListTD{};
}
