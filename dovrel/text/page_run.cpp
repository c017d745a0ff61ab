#include "text/page_run.h"

#include <cstddef>
#include <cstring>

namespace {

// A field added to the exported records must be given to one side of the
// split; these sizes catch one that was not.
static_assert(sizeof(TextItemTD) == 608, "give a new TextItemTD field to the look or to PageRunItemTD");
static_assert(sizeof(TxtTD) == 688, "give a new TxtTD field to PageRunTD");

// The look's fields, as byte ranges of the item: everything but the run's
// own fields and the two padding gaps.
struct ByteRange {
  size_t begin;
  size_t end;
};
using Item = TextItemTD;
constexpr ByteRange kLookRanges[] = {
    {0, offsetof(Item, clipPathIndex)},                              // the font names
    {offsetof(Item, decorationColor), offsetof(Item, style)},        // to the decoration
    {offsetof(Item, reserved0), offsetof(Item, horizontalScaling)},  // to the fill alpha
    {offsetof(Item, lineCap), offsetof(Item, fontSize)},             // to the language name
    {offsetof(Item, reserved2), offsetof(Item, textObject)},
};
// Between the ranges lie only the own fields and the padding after
// clipPathIndex and after textObject.
static_assert(offsetof(Item, decorationColor) == offsetof(Item, clipPathIndex) + 8);
static_assert(offsetof(Item, reserved0) == offsetof(Item, style) + 1);
static_assert(offsetof(Item, lineCap) == offsetof(Item, horizontalScaling) + 4);
static_assert(offsetof(Item, reserved2) == offsetof(Item, vertical) + 1 &&
              offsetof(Item, fontSize) < offsetof(Item, vertical));
static_assert(sizeof(Item) == offsetof(Item, textObject) + 8);
static_assert(sizeof(RunLookTD) == sizeof(Item));

const unsigned char* BytesOf(const Item& item) { return reinterpret_cast<const unsigned char*>(&item); }

}  // namespace

bool HasLook(const TextItemTD& item, const RunLookTD& look) {
  for (const ByteRange& r : kLookRanges) {
    if (std::memcmp(BytesOf(item) + r.begin, BytesOf(look.shared) + r.begin, r.end - r.begin) != 0) return false;
  }
  return true;
}

// SameLookBytes compares the bytes to fontSize and from reserved2, and
// JoinTextItem copies those of the look: only own fields lie between.
static_assert(kLookRanges[3].end == offsetof(Item, fontSize) && kLookRanges[4].begin > offsetof(Item, fontSize) &&
                  kLookRanges[4].begin == offsetof(Item, reserved2),
              "one range holds all but the last");

void TakeLook(const TextItemTD& item, RunLookTD* look) {
  auto* to = reinterpret_cast<unsigned char*>(&look->shared);
  std::memset(to, 0, sizeof look->shared);
  for (const ByteRange& r : kLookRanges) std::memcpy(to + r.begin, BytesOf(item) + r.begin, r.end - r.begin);
}

PageRunTD OwnFields(const TxtTD& run, uint32_t look) {
  const TextItemTD& i = run.item;
  return PageRunTD{
      .sequence = run.sequence,
      .words = {run.words[0], run.words[1], run.words[2]},
      .item = PageRunItemTD{.look = look,
                            .clipPathIndex = i.clipPathIndex,
                            .style = i.style,
                            .vertical = i.vertical,
                            .horizontalScaling = i.horizontalScaling,
                            .fontSize = i.fontSize,
                            .fontIndex = i.fontIndex,
                            .charSpacing = i.charSpacing,
                            .wordSpacing = i.wordSpacing,
                            .originX = i.originX,
                            .originY = i.originY,
                            .advance = i.advance,
                            .textMatrix = i.textMatrix,
                            .textObject = i.textObject},
      .text = run.text,
      .other = run.other,
      .trailingWord = run.trailingWord,
      .glyphEndCount = run.glyphEndCount,
      .trailingBlock = run.trailingBlock,
  };
}

void JoinTextRun(const RunLookTD& look, const PageRunTD& own, TxtTD* run) {
  run->sequence = own.sequence;
  std::memcpy(run->words, own.words, sizeof run->words);
  JoinTextItem(look, own.item, &run->item);
  run->text = own.text;
  run->other = own.other;
  run->trailingWord = own.trailingWord;
  run->glyphEndCount = own.glyphEndCount;
  run->trailingBlock = own.trailingBlock;
}

void EmptyPageRun(PageRunTD* run) {
  run->text.length = 0;
  run->text.position = 0;
  if (run->text.data != nullptr) run->text.data[0] = 0;
  run->words[0] = 0;
  run->words[1] = 0;
  run->glyphEndCount = 0;
}
