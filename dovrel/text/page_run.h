#pragma once
// A finished text run as the page keeps it. A page can hold thousands of
// runs, and most of what the exported record carries (the font's names,
// the colours, the line state) is the same for every run of one font and
// one graphics state. Those values are kept once per page as a run look;
// a run keeps its look's index and its own place, size and bytes. The
// exported record is put together again only where a run is handed out.

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Leaves the run in its place with nothing to show: no bytes, glyphs or
// spaces (its geometry stays for the runs placed after it).
void EmptyPageRun(PageRunTD* run);

// Whether item's shared fields are those of look.
[[nodiscard]] bool HasLook(const TextItemTD& item, const RunLookTD& look);
// A quicker test that implies HasLook(a, b's look): the bytes of both items
// are the same from the start to the language name, and in reserved2 (a
// few own fields and the padding are compared with them).
// Inline: it is asked once for nearly every run.
[[nodiscard]] inline bool SameLookBytes(const TextItemTD& a, const TextItemTD& b) {
  constexpr size_t head = offsetof(TextItemTD, fontSize);
  return std::memcmp(&a, &b, head) == 0 && std::memcmp(a.reserved2, b.reserved2, sizeof a.reserved2) == 0;
}
// The look of item.
void TakeLook(const TextItemTD& item, RunLookTD* look);
// The run's own fields of the record, with the look index given.
[[nodiscard]] PageRunTD OwnFields(const TxtTD& run, uint32_t look);
// The item the two parts were split from, every field written. Inline: it
// is asked once for every run delivered.
inline void JoinTextItem(const RunLookTD& look, const PageRunItemTD& own, TextItemTD* item) {
  // The look's bytes but those from fontSize to reserved2, which are all own.
  constexpr size_t head = offsetof(TextItemTD, fontSize);
  constexpr size_t tail = offsetof(TextItemTD, reserved2);
  auto* to = reinterpret_cast<unsigned char*>(item);
  const auto* from = reinterpret_cast<const unsigned char*>(&look.shared);
  std::memcpy(to, from, head);
  std::memcpy(to + tail, from + tail, sizeof *item - tail);
  item->clipPathIndex = own.clipPathIndex;
  item->style = own.style;
  item->horizontalScaling = own.horizontalScaling;
  item->fontSize = own.fontSize;
  item->fontIndex = own.fontIndex;
  item->charSpacing = own.charSpacing;
  item->wordSpacing = own.wordSpacing;
  item->originX = own.originX;
  item->originY = own.originY;
  item->advance = own.advance;
  item->textMatrix = own.textMatrix;
  item->vertical = own.vertical;
  item->textObject = own.textObject;
}
// The record the two parts were split from, every field written.
void JoinTextRun(const RunLookTD& look, const PageRunTD& own, TxtTD* run);
