/*
 * Walks the keys of a just-entered object's dictionary with NextDictKey and notes the stream
 * position after each. SeekLastEntryValue compares names with their slash, while ListEntryPlaces
 * drops it, so EntryPlace must be asked without one.
 */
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
  // The walk has run to the dictionary's end, so any state bits it left are dropped before seeking
  // back.
  ctx->reading.input->clear();
  SeekStream(ctx->reading.input, found, 0);
  return PDF_OK;
}

int ListEntryPlaces(FileContextTD* ctx, std::vector<EntryPlaceTD>* places) {
  DictScanTD scan;
  std::string token;
  for (;;) {
    const int r = NextDictKey(ctx->reading.input, &scan, token);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    places->push_back(EntryPlaceTD{token.substr(1), TellStream(ctx->reading.input)});
  }
}

int64_t EntryPlace(const std::vector<EntryPlaceTD>& places, std::string_view key, size_t occurrence) {
  for (const EntryPlaceTD& place : places) {
    if (place.key != key) continue;
    if (occurrence == 0) return place.position;
    // With /A /B /A listed, occurrence 1 of A passes index 0 and returns index 2.
    --occurrence;
  }
  return -1;
}
