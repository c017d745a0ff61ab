// The object parser and the resolver. The parser reads a body from the start
// of the input and after every "obj" in it, over a fresh document context;
// the resolver opens the input as a document and resolves its objects (and
// what they refer to, a few levels down) through a small object cache.

#include <dovrel/pdf_api.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "document/doc_context.h"
#include "fuzz_targets.h"
#include "object/object_resolver.h"
#include "object/object_walk_guard.h"
#include "object/tokenizer.h"
#include "object/value_parser.h"
#include "object/xref_loader.h"

namespace fuzz_objects {

// Bodies parsed per input; objects resolved per document.
constexpr int kMaxBodies = 64;
constexpr int32_t kMaxObjectsResolved = 256;
// A small cache bound, so eviction runs on every input.
constexpr size_t kCacheBound = 16 * 1024;
constexpr int32_t kMaxWalkDepth = 6;
constexpr size_t kMaxWalkNodes = 512;

enum ObjectsFault : int {
  kFaultDepth = 1,         // a value nested deeper than the parser's bound
  kFaultElements = 2,      // more values than the parser's bound
  kFaultCacheBound = 3,    // the object cache holds more than its bound
  kFaultReaderState = 4,   // a resolution left the reader's stream or object changed
};

// Depth and element count of a value, without recursion.
void Measure(const PdfValue& root, int32_t* depth, size_t* elements) {
  struct Item {
    const PdfValue* value;
    int32_t depth;
  };
  std::vector<Item> work{{&root, 1}};
  *depth = 0;
  *elements = 0;
  while (!work.empty()) {
    const Item item = work.back();
    work.pop_back();
    if (item.depth > *depth) *depth = item.depth;
    for (const PdfValue& v : item.value->Items()) {
      ++*elements;
      work.push_back({&v, item.depth + 1});
    }
  }
}

int ParsePass(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<size_t> starts{0};
  for (size_t p = bytes.find("obj"); p != std::string::npos && starts.size() < kMaxBodies;
       p = bytes.find("obj", p + 3)) {
    starts.push_back(p + 3);
  }
  std::istringstream source(bytes);
  DocContextTD ctx;
  ctx.reading.input = &source;
  ctx.file.streamStack[0] = StreamEntryTD{&source, nullptr};
  int fault = 0;
  for (size_t start : starts) {
    SeekStream(&source, static_cast<int64_t>(start), 0);
    PdfValue value;
    ParseNotesTD notes;
    (void)ParseObjectBody(&ctx, ObjRefTD{1, 0}, &value, &notes);
    int32_t depth = 0;
    size_t elements = 0;
    Measure(value, &depth, &elements);
    (void)value.ByteSize();
    // The top level holds containers up to the depth bound, and their
    // values: one more level of scalars.
    if (depth > kMaxValueDepth + 1) fault = kFaultDepth;
    if (elements > kMaxValueElements) fault = kFaultElements;
    if (fault != 0) break;
  }
  ctx.reading.input = nullptr;
  ctx.file.streamStack.clear();
  return fault;
}

// Resolves every reference met in value, down to the walk's bounds.
int Walk(DocContextTD* ctx, const ResolvedValue& root, ObjectWalkGuard* guard, int32_t depth) {
  struct Item {
    ResolvedValue value;
    int32_t depth;
  };
  std::vector<Item> work{{root, depth}};
  while (!work.empty()) {
    Item item = std::move(work.back());
    work.pop_back();
    for (const PdfValue& v : item.value->Items()) {
      if (v.IsRef()) {
        if (guard->Admit(v.AsRef(), item.depth + 1) != WalkDamage::kNone) continue;
        const int64_t before = TellStream(ctx->reading.input);
        const int32_t number = ctx->reading.objectNumber;
        ResolvedValue next = ResolveReference(ctx, v.AsRef());
        if (TellStream(ctx->reading.input) != before || ctx->reading.objectNumber != number ||
            ctx->file.streamStack.size() != 1) {
          return kFaultReaderState;
        }
        if (ctx->file.objectCache.heldBytes() > kCacheBound) return kFaultCacheBound;
        work.push_back({std::move(next), item.depth + 1});
      } else if (!v.Items().empty()) {
        work.push_back({Resolve(ctx, v, item.value), item.depth});
      }
    }
  }
  return 0;
}

int ResolvePass(const uint8_t* data, size_t size) {
  std::istringstream source(std::string(reinterpret_cast<const char*>(data), size));
  FileOpenOptionTD options;
  DocContextTD* doc = nullptr;
  int encryptState = 0;
  Pdf_FileOpen(&source, &doc, &options, &encryptState);
  if (doc == nullptr) return 0;
  int fault = 0;
  if (doc->reading.input != nullptr && !doc->file.streamStack.empty()) {
    doc->file.objectCache.SetMaxBytes(kCacheBound);
    ObjectWalkGuard guard(kMaxWalkDepth, kMaxWalkNodes);
    const int32_t last = std::min(GetMaxObjectNumber(doc), kMaxObjectsResolved);
    for (int32_t n = 1; n <= last && fault == 0; ++n) {
      if (guard.Admit(ObjRefTD{n, 0}, 0) != WalkDamage::kNone) continue;
      fault = Walk(doc, ResolveReference(doc, ObjRefTD{n, 0}), &guard, 0);
    }
    if (fault == 0) fault = Walk(doc, ResolveReference(doc, doc->file.rootRef), &guard, 0);
  }
  Pdf_FileClose(doc);
  return fault;
}

}  // namespace fuzz_objects

int FuzzObjectsOne(const uint8_t* data, size_t size) {
  using namespace fuzz_objects;
  if (size > kFuzzMaxInputSize) return 0;
  FuzzOutputLimit limit;
  int fault = ParsePass(data, size);
  if (fault == 0) fault = ResolvePass(data, size);
  return fault;
}
