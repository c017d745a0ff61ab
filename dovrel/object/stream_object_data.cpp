/*
 * Enters an object, walks its dictionary key by key and, where the caller wants the data, passes
 * the gathered length and filters to ReadStreamData. Findings go into *walk as they are met, so an
 * early return leaves a partial record.
 */
#include "object/stream_object_data.h"

#include <string>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "object/dict_scan.h"
#include "object/dict_value_skip.h"
#include "object/file_context.h"
#include "object/filter_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_visit.h"
#include "object/stream_data.h"
#include "object/tokenizer.h"

int ReadStreamObjectData(FileContextTD* ctx, const ObjRefTD& ref, ByteBufferTD* out, StreamObjectReadTD* walk,
                         StreamBodyRead body) {
  *walk = StreamObjectReadTD{};
  ObjectVisit visit(ctx);
  int r = visit.Enter(ref);
  if (r != PDF_OK) return r;
  LengthSlotGuard lengthSlot(ctx);
  // Without a Length key the body then counts as 0 bytes, not as long as an earlier object's.
  ctx->reading.streamLength = 0;
  ScopedFilterList filters;
  DictScanTD scan;
  std::string key;
  for (;;) {
    r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) break;
    if (r != PDF_OK) return r;
    if (key == "/Length" || key == "/Filter" || key == "/DecodeParms") {
      walk->streamKey = true;
      r = HandleStreamDictKey(ctx, filters.get(), key.substr(1));
      if (key == "/Length") {
        walk->lengthSeen = true;
        walk->length = ctx->reading.streamLength;
      }
    } else {
      r = SkipDictValue(ctx->reading.input);
      if (r == DICT_SCAN_END) {
        walk->objectEnded = true;
        break;
      }
    }
    if (r != PDF_OK) return r;
  }
  // The walk may have ended on "stream" itself; otherwise the next token must be that keyword.
  walk->atData = key == "stream" || (ReadStreamToken(ctx->reading.input, key) == PDF_OK && key == "stream");
  if (!walk->atData || body == StreamBodyRead::kDictionaryOnly || out == nullptr) return PDF_OK;
  if (body == StreamBodyRead::kDataUnlessEnded && walk->objectEnded) return PDF_OK;
  // A body that fails still gives PDF_OK here; only dataResult tells.
  walk->dataResult = ReadStreamData(ctx, out, filters.get(), 0, nullptr);
  return PDF_OK;
}
