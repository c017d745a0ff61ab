#pragma once
// A finished text run as the page keeps it. A page can hold thousands of
// runs, and most of what the exported record carries (the font's names,
// the colours, the line state) is the same for every run of one font and
// one graphics state. Those values are kept once per page as a run look;
// a run keeps its look's index and its own place, size and bytes. The
// exported record is put together again only where a run is handed out.

#include <cstdint>

#include <dovrel/pdf_content.h>  // TxtTD, TextItemTD

// The fields of a run's item that make it its own, and those the passes
// over the page's runs (merge, spacing, placement) change; the rest of the
// item is its look.
struct PageRunItemTD {
  uint32_t look = 0;                  // index in the page's run looks
  int32_t clipPathIndex = -1;
  uint8_t style = 0;
  uint8_t vertical = 0;
  float horizontalScaling = 100.0f;
  float fontSize = 0.0f;
  int32_t fontIndex = -1;
  float charSpacing = 0.0f;
  float wordSpacing = 0.0f;
  float originX = 0.0f, originY = 0.0f;
  float advance = 0.0f;
  MatrixTD textMatrix{};
  int32_t textObject = 0;
};

// What runs of one font and graphics state share: an item whose own
// fields (those of PageRunItemTD) and padding are all zero bytes, so looks
// compare and hash bytewise. No pass changes these values once a run is
// finished, so runs can share one copy.
struct RunLookTD {
  TextItemTD shared;
};

// A TxtTD with its item split as above; the other fields as TxtTD has them.
struct PageRunTD {
  int32_t sequence = 0;
  int32_t words[3] = {};
  PageRunItemTD item;
  ByteBufferTD text{};
  ByteBufferTD other{};
  int32_t trailingWord = 0;
  int32_t glyphEndCount = 0;
  float* trailingBlock = nullptr;
};

// Whether item's shared fields are those of look.
[[nodiscard]] bool HasLook(const TextItemTD& item, const RunLookTD& look);
// A quicker test that implies HasLook(a, b's look): the bytes of both items
// are the same from the start to the language name, and in reserved2 (a
// few own fields and the padding are compared with them).
[[nodiscard]] bool SameLookBytes(const TextItemTD& a, const TextItemTD& b);
// The look of item.
void TakeLook(const TextItemTD& item, RunLookTD* look);
// The run's own fields of the record, with the look index given.
[[nodiscard]] PageRunTD OwnFields(const TxtTD& run, uint32_t look);
// The item the two parts were split from, every field written.
void JoinTextItem(const RunLookTD& look, const PageRunItemTD& own, TextItemTD* item);
// The record the two parts were split from, every field written.
void JoinTextRun(const RunLookTD& look, const PageRunTD& own, TxtTD* run);
