#include "document/name_trees.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <dovrel/pdf_embedded_file.h>
#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "decode/security_handler.h"
#include "document/catalog.h"
#include "document/doc_context.h"
#include "object/object_decryption.h"
#include "object/object_locator.h"
#include "object/object_visit.h"
#include "object/resolved_value.h"
#include "object/string_unescape.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"
#include "text/text_strings.h"

namespace {

// Growth of the key list, in elements.
constexpr int32_t kKeyListGrowth = 10;
// Name-tree nodes read inside one another.
constexpr int32_t kMaxTreeDepth = 64;
// References followed for one destination of the /Dests dictionary.
constexpr int kMaxDestinationLevel = 3;

ObjRefTD CurrentObject(const DocContextTD* ctx) { return ObjRefTD{ctx->reading.objectNumber, ctx->reading.objectGeneration}; }

int64_t NodeKey(const ObjRefTD& ref) {
  return (static_cast<int64_t>(ref.objectNumber) << 32) | static_cast<uint32_t>(ref.generation);
}

// Reads the tree node at the current position with reader, unless it is a
// reference to a node object already read for this document: that one is
// passed over (its "N G R" consumed), which ends /Kids loops and keeps a
// shared node from entering its names twice.
int ReadTreeNodeOnce(DocContextTD* ctx, ValueReaderFn reader) {
  // Nodes written in place nest without any object visit to bound them.
  thread_local int32_t depth = 0;
  if (depth >= kMaxTreeDepth) return PDF_OK;  // the caller's walk passes over the rest
  const int64_t start = TellStream(ctx->reading.input);
  ObjRefTD ref{};
  if (ReadObjectRef(ctx->reading.input, &ref) == 0 && ref.objectNumber > 0) {
    if (!ctx->doc.nameTreeNodes.emplace(NodeKey(ref), true).second) return PDF_OK;
    SeekStream(ctx->reading.input, start, 0);
  }
  ++depth;
  const int r = ReadResolvedValue(ctx, reader);
  --depth;
  return r;
}

// One step of a walk over a dictionary's tokens: reads tokens, keeping the
// "<<" nesting in *depth, until one the caller may look at (never "<<" or
// ">>"). false when the walk is over: its dictionary closed, the object ended
// ("obj" or "endobj"), or a read failure (left in *result).
bool NextWalkToken(DocContextTD* ctx, std::string& token, int* depth, int* result) {
  for (;;) {
    *result = ReadStreamToken(ctx->reading.input, token);
    if (*result != PDF_OK) return false;
    if (token == "<<") {
      ++*depth;
    } else if (token == ">>") {
      if (--*depth <= 0) return false;
    } else if (token == "obj" || token == "endobj") {
      return false;
    } else {
      return true;
    }
  }
}

// Passes over the array whose "[" comes next; 0 when it is not an array or
// the object ends inside it.
int SkipLimitsArray(DocContextTD* ctx, bool* ended) {
  std::string token;
  int r = ReadStreamToken(ctx->reading.input, token);
  if (r != PDF_OK) return r;
  if (token != "[") {
    *ended = true;
    return PDF_OK;
  }
  r = SkipToKeyword(ctx->reading.input, "]", EndobjStop::kStop);
  if (r == 1) *ended = true;
  return r == 1 ? PDF_OK : r;
}

// A key of the embedded-file tree, its delimiter token already read: read,
// decrypted for the current object and unescaped like any string value, but
// without the UTF-16 backslash step (the key is converted as it stands).
int ReadEmbeddedFileKey(DocContextTD* ctx, const std::string& open, std::string* key) {
  key->clear();
  const ObjRefTD current = CurrentObject(ctx);
  const bool encrypted = StringsAreEncrypted(ctx);
  std::string body;
  int r;
  if (open == "(") {
    int32_t n = 0;
    r = encrypted ? ReadLiteralStringBodyEncrypted(ctx->reading.input, '(', ')', body, &n)
                  : ReadLiteralStringBody(ctx->reading.input, '(', ')', body, &n);
    if (r != PDF_OK) return r;
    if (n >= 0 && static_cast<size_t>(n) < body.size()) body.resize(static_cast<size_t>(n));
    if (encrypted && !body.empty()) {
      std::string sealed = "(" + body + ")";
      r = DecryptStringToken(ctx, ctx->security.encryptInfo, current, sealed);
      if (r != PDF_OK && r != PDF_ERR_SYNTAX) return r;
      body = std::move(sealed);  // undecryptable: the raw token, as string values deliver it
    }
    int32_t count = static_cast<int32_t>(body.size());
    if (encrypted) UnescapeLiteralBasic(&body, &count);
    else UnescapeLiteralString(&body, &count);
    if (count >= 0 && static_cast<size_t>(count) < body.size()) body.resize(static_cast<size_t>(count));
    *key = std::move(body);
    return PDF_OK;
  }
  r = ReadBalancedBlock(ctx->reading.input, '<', '>', body);
  if (r != PDF_OK) return r;
  if (encrypted && !body.empty()) {
    std::string sealed = "<" + body + ">";
    r = DecryptStringToken(ctx, ctx->security.encryptInfo, current, sealed);
    if (r != PDF_OK && r != PDF_ERR_SYNTAX) return r;
    *key = std::move(sealed);
    return PDF_OK;
  }
  int32_t n = static_cast<int32_t>(body.size());
  DecodeHexStringBody(key, body, &n);
  return PDF_OK;
}

// The pairs of a /Dests node's /Names array, after its "[".
void ReadDestinationPairs(DocContextTD* ctx) {
  const ObjRefTD current = CurrentObject(ctx);
  for (;;) {
    std::string key;
    ReadStringValue(ctx, &current, &key);
    if (key.empty()) return;
    ObjRefTD value{};
    if (ReadObjectRef(ctx->reading.input, &value) != 0 || value.objectNumber <= 0) return;
    ctx->doc.namedDestinations.emplace(std::move(key), value);  // the first reference stays
  }
}

// The pairs of an /EmbeddedFiles node's /Names array, after its "[".
int ReadEmbeddedFilePairs(DocContextTD* ctx) {
  std::string token;
  for (;;) {
    int r = ReadStreamToken(ctx->reading.input, token);
    if (r != PDF_OK) return r;
    if (token != "(" && token != "<") return PDF_OK;
    std::string key;
    r = ReadEmbeddedFileKey(ctx, token, &key);
    if (r != PDF_OK) return r;
    ObjRefTD value{};
    if (ReadObjectRef(ctx->reading.input, &value) != 0 || value.objectNumber <= 0) return PDF_OK;
    r = AddNameTreeEntry(ctx, key, value.objectNumber, value.generation);
    if (r != PDF_OK) return r;
  }
}

// One node of the /Names dictionary or of its /Dests tree.
int ReadNamesNode(DocContextTD* ctx) {
  std::string token;
  int depth = 0;
  int r = PDF_OK;
  while (NextWalkToken(ctx, token, &depth, &r)) {
    if (token == "Limits") {
      bool ended = false;
      r = SkipLimitsArray(ctx, &ended);
      if (r != PDF_OK || ended) return r;
    } else if (token == "EmbeddedFiles") {
      r = ReadTreeNodeOnce(ctx, DocumentReader<ReadNameTreeNode>);
      if (r != PDF_OK) return r;
    } else if (token == "Dests") {
      r = ReadTreeNodeOnce(ctx, DocumentReader<ReadNamesNode>);
      if (r != PDF_OK) return r;
    } else if (token == "Kids") {
      r = ReadStreamToken(ctx->reading.input, token);
      if (r != PDF_OK) return r;
      if (token != "[") return PDF_OK;
      int32_t count = 0;
      r = CountArrayReferences(ctx, &count);
      if (r != PDF_OK) return r;
      if (count > 0) {
        for (int32_t i = 0; i < count; ++i) {
          r = ReadTreeNodeOnce(ctx, DocumentReader<ReadNamesNode>);
          if (r != PDF_OK) return r;
        }
        return PDF_OK;
      }
    } else if (token == "Names") {
      const int64_t value = TellStream(ctx->reading.input);
      r = ReadStreamToken(ctx->reading.input, token);  // the "["
      if (r != PDF_OK) return r;
      if (token == "<<") {
        // The catalog's /Names dictionary written in place (the walk then
        // runs over the catalog itself): its keys are read by this walk.
        SeekStream(ctx->reading.input, value, 0);
        continue;
      }
      ReadDestinationPairs(ctx);
    }
  }
  return r;
}


// The text of one destination of the catalog's /Dests dictionary, its value
// at the current position: an array as "[...]"; a dictionary gives its /D;
// anything else "[]". level bounds the references followed.
int ReadDestinationText(DocContextTD* ctx, std::string* text, int level) {
  *text = "[]";
  ObjRefTD ref{};
  if (ReadObjectRef(ctx->reading.input, &ref) == 0 && ref.objectNumber > 0) {
    if (level >= kMaxDestinationLevel) return PDF_OK;
    ObjectVisit visit(ctx);
    if (visit.Enter(ref) != PDF_OK) return PDF_OK;  // missing: "[]"
    return ReadDestinationText(ctx, text, level + 1);
  }
  std::string token;
  int r = ReadStreamToken(ctx->reading.input, token);
  if (r != PDF_OK) return r;
  if (token == "[") {
    std::string body;
    r = ReadBalancedBlock(ctx->reading.input, '[', ']', body);
    if (r == PDF_OK) *text = "[" + body + "]";
    return r;
  }
  if (token != "<<") return PDF_OK;
  int depth = 1;
  while (NextWalkToken(ctx, token, &depth, &r)) {
    if (depth == 1 && token == "D" && level < kMaxDestinationLevel) {
      r = ReadDestinationText(ctx, text, level + 1);
      if (r != PDF_OK) return r;
    }
  }
  return r;
}

}  // namespace

int ReadNameTrees(DocContextTD* ctx) {
  if (ctx->doc.nameTreesRead) return PDF_OK;
  ctx->doc.nameTreesRead = true;
  ctx->doc.nameTreeNodes.clear();
  ctx->doc.nameTreeNodes.emplace(NodeKey(CurrentObject(ctx)), true);
  return ReadNamesNode(ctx);
}

int ReadNameTreeNode(DocContextTD* ctx) {
  std::string token;
  int depth = 0;
  int r = PDF_OK;
  while (NextWalkToken(ctx, token, &depth, &r)) {
    if (token == "Kids") {
      r = ReadStreamToken(ctx->reading.input, token);
      if (r != PDF_OK) return r;
      if (token != "[") return PDF_OK;
      int32_t count = 0;
      r = CountArrayReferences(ctx, &count);
      if (r != PDF_OK) return r;
      for (int32_t i = 0; i < count; ++i) {
        r = ReadTreeNodeOnce(ctx, DocumentReader<ReadNameTreeNode>);
        if (r != PDF_OK) return r;
      }
    } else if (token == "Names") {
      r = ReadStreamToken(ctx->reading.input, token);  // the "["
      if (r != PDF_OK) return r;
      r = ReadEmbeddedFilePairs(ctx);
      if (r != PDF_OK) return r;
    }
  }
  return r;
}

int ReadDestsDictionary(DocContextTD* ctx) {
  std::string token;
  int depth = 0;
  int r = PDF_OK;
  while (NextWalkToken(ctx, token, &depth, &r)) {
    if (depth == 1) {
      std::string text;
      r = ReadDestinationText(ctx, &text, 0);
      if (r != PDF_OK) return r;
      if (ctx->doc.documentBuffers.count(token) == 0) {  // the first of equal names stays
        OwnedByteBuffer buffer;
        r = AppendByteBuffer(buffer.get(), text.data(), static_cast<int32_t>(text.size()));
        if (r != PDF_OK) return r;
        ctx->doc.documentBuffers.emplace(token, buffer.Release());
      }
    }
  }
  return r;
}

int AddNameTreeEntry(DocContextTD* ctx, std::string& key, int32_t objectNumber, int32_t generation) {
  if (!key.empty()) {
    int32_t n = key.size() < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(key.size()) : INT32_MAX;
    ConvertTextString(&key, ctx, &n, "ISO-10646-UCS-2");
    if (n >= 0 && static_cast<size_t>(n) < key.size()) key.resize(static_cast<size_t>(n));
  }
  if (key.size() >= static_cast<size_t>(INT32_MAX - 2)) return PDF_ERR_NOMEMORY;
  EmbeddedFileListTD& list = ctx->doc.embeddedFiles;
  void* keys = list.keys;
  int r = GrowArray(&keys, list.count, &list.capacity, sizeof(EmbeddedFileKeyTD), kKeyListGrowth);
  list.keys = static_cast<EmbeddedFileKeyTD*>(keys);
  if (r != PDF_OK) return r;

  EmbeddedFileKeyTD element{};
  if (!key.empty()) {
    // One or two zero bytes after the key, so a UTF-16 key ends in a zero unit.
    const size_t block = key.size() + (key.size() % 2 == 0 ? 2 : 1);
    auto* bytes = static_cast<uint8_t*>(std::calloc(block, 1));
    if (bytes == nullptr) return PDF_ERR_NOMEMORY;
    std::memcpy(bytes, key.data(), key.size());
    element.key = bytes;
    element.length = static_cast<int32_t>(key.size());
  }
  const size_t equal = ctx->doc.embeddedFileNames.count(key);
  element.index = key.empty() ? 0 : static_cast<int32_t>(equal < static_cast<size_t>(INT32_MAX) ? equal : INT32_MAX);
  ctx->doc.embeddedFileNames.emplace(key, ObjRefTD{objectNumber, generation});  // after its equal keys
  list.keys[list.count++] = element;
  return PDF_OK;
}

int LookupNamedDestination(DocContextTD* ctx, const char* name, ObjRefTD* out) {
  if (name == nullptr || name[0] == '\0') return PDF_OK;
  if (!ctx->doc.nameTreesRead) {
    ObjRefTD names{};
    if (FindCatalogEntry(ctx, "Names", &names)) {
      ObjectVisit visit(ctx);
      if (visit.Enter(names) == PDF_OK) ReadNameTrees(ctx);
    }
  }
  const auto it = ctx->doc.namedDestinations.find(name);
  if (it != ctx->doc.namedDestinations.end() && out != nullptr) *out = it->second;
  return PDF_OK;
}

void ReleaseNameTrees(DocContextTD* ctx) {
  ctx->doc.namedDestinations.clear();
  ctx->doc.embeddedFileNames.clear();
  ctx->doc.nameTreeNodes.clear();
  EmbeddedFileListTD& list = ctx->doc.embeddedFiles;
  for (int32_t i = 0; i < list.count; ++i) std::free(list.keys[i].key);
  std::free(list.keys);
  list = EmbeddedFileListTD{};
}
