#include "object/entry_value_position.h"

#include <string>

#include <dovrel/pdf_result.h>

#include "object/dict_scan.h"
#include "object/file_context.h"
#include "object/tokenizer.h"

int SeekLastEntryValue(FileContextTD* ctx, const char* key) {
  DictScanTD scan;
  std::string token;
  int64_t found = -1;
  for (;;) {
    const int r = NextDictKey(ctx->reading.input, &scan, token);
    if (r == DICT_SCAN_END) break;
    if (r != PDF_OK) return r;
    if (token == key) found = TellStream(ctx->reading.input);
  }
  if (found < 0) return 1;
  ctx->reading.input->clear();
  SeekStream(ctx->reading.input, found, 0);
  return PDF_OK;
}
