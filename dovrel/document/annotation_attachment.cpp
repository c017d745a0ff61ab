#include "document/annotation_attachment.h"

#include <cstring>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "document/doc_context.h"
#include "document/embedded_files.h"
#include "document/name_trees.h"
#include "object/length_slot_guard.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "state/content_budget.h"
#include "bytes/status.h"

namespace {

// The key under which the file specification was entered, with its place
// among equal keys; false when it was not entered yet.
bool FindEnteredKey(const DocContextTD* ctx, const ObjRefTD& fileSpec, std::string* key, int32_t* index) {
  const auto& first = ctx->doc.embeddedFileNames.firstEntry;
  const auto found = first.find({fileSpec.objectNumber, fileSpec.generation});
  if (found == first.end()) return false;
  *key = found->second.first;
  *index = found->second.second;
  return true;
}

}  // namespace

Status ReadAttachedFile(DocContextTD* ctx, const PdfValue* fileSpec, std::string contentsKey,
                        FileAttachmentAnnotTD* record) {
  const ObjRefTD reference = fileSpec != nullptr && fileSpec->IsRef() ? fileSpec->AsRef() : ObjRefTD{0, 0};
  if (record->common.contents.length <= 0 && fileSpec != nullptr) {
    const ResolvedValue spec = Resolve(ctx, *fileSpec);
    Status r = spec.reach();
    if (!Ok(r)) return r;
    contentsKey = FileSpecName(*spec);
    r = ConvertFileNameToUtf16(ctx, contentsKey, &record->common.contents);
    if (!Ok(r)) return r;
  }
  if (record->common.contents.length <= 0 || contentsKey.empty() || reference.objectNumber <= 0) return Status::kOk;

  // A page begun again, or another annotation naming the same file, finds
  // it listed already.
  std::string key;
  int32_t index = 0;
  if (!FindEnteredKey(ctx, reference, &key, &index)) {
    key = contentsKey;
    // The entry converts key.
    const Status r = AddNameTreeEntry(ctx, key, reference.objectNumber, reference.generation);
    if (!Ok(r)) return r;
    if (!FindEnteredKey(ctx, reference, &key, &index)) return Status::kOk;
  }
  if (key.empty()) return Status::kOk;

  EmbeddedFileKeyTD lookup{};
  lookup.key = reinterpret_cast<uint8_t*>(key.data());
  lookup.length = static_cast<int32_t>(key.size() < static_cast<size_t>(INT32_MAX) ? key.size() : INT32_MAX);
  lookup.index = index;
  // The file's bytes stay with the page's annotation: they count into the
  // page's content bytes, so many annotations naming one large file stop
  // once those are spent (each kept its own decoded copy).
  if (ContentBudgetSpent(ctx->doc.contentBudget)) return Status::kOk;
  EmbeddedFileDataTD file{};
  Status r = Status::kOk;
  int32_t nameLength = 0;
  {
    LengthSlotGuard lengthSlot(ctx);
    r = ReadEmbeddedFile(ctx, &lookup, &file);
    nameLength = ctx->reading.streamLength;
  }
  if (Ok(r) && nameLength > 0) {
    const int32_t n = nameLength < static_cast<int32_t>(sizeof file.fileName) ? nameLength : 0;
    r = AppendByteBuffer(&record->fileName, file.fileName, n);
  }
  OwnedByteBuffer data(std::move(file.data));
  if (Ok(r) && data->length <= 0) r = Status::kNoData;
  if (!Ok(r)) return r;
  if (!ChargeContentBytes(ctx->doc.contentBudget, data->length)) return Status::kOk;
  SwapByteBuffers(&record->fileData, data.get());  // what it held before goes with the guard
  return Status::kOk;
}
