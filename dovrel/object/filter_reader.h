#pragma once
// The filter list's names, entries and cursor (a stream dictionary's chain
// is built in graphics_stream_reader.h), and running a chain through the
// codecs one filter at a time.

#include <cstdint>
#include <string>

#include "decode/filter_list.h"
#include "bytes/status.h"

struct ByteBufferTD;
class OwnedByteBuffer;

// FILTER_KIND of a filter name (without '/'); exact, case-sensitive match.
int32_t FilterCodeFromName(const std::string& name);
// Whether code is one of 1 to 9.
bool IsKnownFilterCode(int32_t code);
// Fills the defaults of the entry's kind; answers the entry.
FilterParamsTD* SetFilterDefaults(FilterParamsTD* entry);
// The entry at the list's cursor, or null past its end.
FilterParamsTD* EntryAtCursor(FilterListTD* list);
// Appends an entry with the defaults.
void AppendDefaultEntry(FilterListTD* list);
// Places code at the cursor with its kind's defaults; earlyChange, when
// given, is the value parameters read earlier set there.
void PlaceFilterAtCursor(FilterListTD* list, int32_t code, const int32_t* earlyChange);
// Places code at the cursor (appending when needed) and advances it. Always kOk.
Status AddFilter(FilterListTD* list, int32_t code);

// Decodes one step from input into output. colorSpace (may be null)
// receives the raster colour space of a DCT step. The codec's answer.
Status ApplyFilter(ByteBufferTD* input, ByteBufferTD* output, FilterParamsTD* entry, int32_t* colorSpace);
// ApplyFilter for a JBIG2, JPX or CCITT entry whose samples are unwanted,
// keeping only the length the step would leave in output (0 on failure): no
// decoded bytes held (a JBIG2 page sized by its headers and a fax image of
// known rows are not decoded at all).
Status CountFilterOutput(ByteBufferTD* input, FilterParamsTD* entry, int64_t* length);
// Runs the chain over data, step by step. On failure the failing step's
// answer, with data emptied. With list->mostOutput set, data ends after at
// most that many bytes.
Status ApplyFilterChain(OwnedByteBuffer* data, FilterListTD* list);
// Encodes input with the entry's filter into output. The encoder's answer.
Status ApplySingleFilter(ByteBufferTD* input, ByteBufferTD* output, FilterParamsTD* entry);

// Frees the JBIG2Globals bytes of every entry, whatever its kind (parameters
// read before their /Filter may sit on an entry that never became JBIG2),
// then empties the list like ClearFilterList.
void ReleaseFilterList(FilterListTD* list);

// A filter list owned by one scope, released (ReleaseFilterList) on every
// way out.
class ScopedFilterList {
 public:
  ScopedFilterList() = default;
  ~ScopedFilterList() { ReleaseFilterList(&list_); }
  ScopedFilterList(const ScopedFilterList&) = delete;
  ScopedFilterList& operator=(const ScopedFilterList&) = delete;

  FilterListTD* get() { return &list_; }
  FilterListTD* operator->() { return &list_; }

 private:
  FilterListTD list_;
};
