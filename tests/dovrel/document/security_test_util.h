#pragma once
// Encrypted documents opened through the exports, and readers that take
// their strings and streams through the object layer as the library does.

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>

#include "doc_test_util.h"
#include "document/doc_context.h"
#include "bytes/byte_buffer.h"
#include "decode/filter_list.h"
#include "object/object_visit.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_locator.h"
#include "object/object_resolver.h"
#include "object/resolved_value.h"
#include "object/stream_data.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"
#include "support/value_entries.h"

namespace sectest {

inline std::string FixturePath(const std::string& name) {
  return std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/decode/fixtures/encrypted/" + name;
}

inline std::unique_ptr<std::istream> FileStream(const std::string& path) {
  return std::make_unique<std::ifstream>(path, std::ios::in | std::ios::binary);
}

inline std::unique_ptr<std::istream> BytesStream(std::string bytes) {
  return std::make_unique<std::istringstream>(std::move(bytes));
}


// Runs body inside the object, returning to the caller's place and identity.
inline int InObject(DocContextTD* ctx, const ObjRefTD& ref, const std::function<int()>& body) {
  ObjectVisit visit(ctx);
  const int r = ToPdfResult(visit.Enter(ref));
  return r == PDF_OK ? body() : r;
}

// Bytes of a string entry of the Info dictionary (not converted).
inline int InfoString(DocContextTD* ctx, const char* key, std::string* out) {
  out->clear();
  const ObjRefTD info = ctx->file.infoRef;
  return InObject(ctx, info, [&] {
    const Status skipped = SkipToKeyword(ctx->reading.input, key, EndobjStop::kStop);
    if (!Ok(skipped)) return skipped == Status::kNone ? PDF_ERR_STATE : ToPdfResult(skipped);
    uint8_t text[kTextStringPlainLimit] = {};
    int32_t count = 0;
    const int r = ToPdfResult(ReadTextString(ctx, &info, "", text, sizeof text, &count, TextStringForm::kRaw));
    out->assign(reinterpret_cast<const char*>(text), static_cast<size_t>(count));
    return r;
  });
}

// Decoded /Contents of a page (the page map must hold it).
inline int PageContents(DocContextTD* ctx, int32_t page, std::string* out) {
  out->clear();
  const auto it = ctx->doc.pageMap.find(page);
  if (it == ctx->doc.pageMap.end()) return PDF_ERR_STATE;
  const ResolvedValue object = ResolveReference(ctx, it->second);
  if (object.unreached()) return ToPdfResult(object.reach());
  const PdfValue* contents = testkit::FirstEntry(*object, "Contents");
  if (contents == nullptr) return PDF_ERR_STATE;
  OwnedByteBuffer buffer;
  const Status s = LoadStreamValue(ctx, *contents, buffer.get());
  if (buffer->data != nullptr) out->assign(reinterpret_cast<const char*>(buffer->data), buffer->length);
  return ToPdfResult(s);
}

struct StreamReadTD {
  ObjRefTD ref{};
  int result = 0;
  std::string bytes;  // decrypted and decoded
};

// Reads the object as a value; when it is a stream, reads its body
// decrypted and decoded. *isStream tells whether it was a stream (cross-
// reference streams, never encrypted and never read through here by the
// library, count as not a stream).
inline int ReadObjectStream(DocContextTD* ctx, const ObjRefTD& ref, bool* isStream, std::string* bytes) {
  *isStream = false;
  const ResolvedValue object = ResolveReference(ctx, ref);
  if (object.unreached()) return ToPdfResult(object.reach());
  const PdfValue* type = testkit::FirstEntry(*object, "Type");
  if (!object->IsStream() || (type != nullptr && type->IsName("XRef"))) return PDF_OK;
  LengthSlotGuard lengthSlot(ctx);
  ScopedFilterList list;
  int r = ToPdfResult(ReadStreamDictEntries(ctx, *object, list.get()));
  if (r != PDF_OK) return r;
  *isStream = true;
  OwnedByteBuffer out;
  r = ToPdfResult(ReadStreamValueData(ctx, *object, out.get(), list.get(), &ref));
  if (r == PDF_OK && out->data != nullptr) bytes->assign(reinterpret_cast<const char*>(out->data), out->length);
  return r;
}

// Every in-use object of the table stored in the file itself (classic
// entries and type-1 stream rows) that is a stream.
inline std::vector<StreamReadTD> ReadAllStreams(DocContextTD* ctx) {
  std::vector<ObjRefTD> refs;
  for (const XrefGenerationMapTD& generation : ctx->file.xrefTable) {
    for (const auto& [number, entry] : generation) {
      if (entry.type != 2 && entry.inUse != 0) refs.push_back(ObjRefTD{number, entry.generation});
    }
  }
  std::vector<StreamReadTD> streams;
  for (const ObjRefTD& ref : refs) {
    bool isStream = false;
    std::string bytes;
    const int r = ReadObjectStream(ctx, ref, &isStream, &bytes);
    if (isStream) streams.push_back(StreamReadTD{ref, r, std::move(bytes)});
  }
  return streams;
}

}  // namespace sectest
