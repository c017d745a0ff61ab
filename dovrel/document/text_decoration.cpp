#include "document/text_decoration.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "document/doc_context.h"
#include "text/page_run.h"
#include "text/text_run_store.h"

namespace {

constexpr int32_t kUnderlineLine = 2;
constexpr int32_t kStrikeOutLine = 1;
constexpr uint8_t kUnderlineBit = 1;
constexpr uint8_t kStrikeOutBit = 2;

// The decoration byte a line of that code adds; 0 for any other code.
uint8_t DecorationBit(int32_t code) {
  if (code == kUnderlineLine) return kUnderlineBit;
  if (code == kStrikeOutLine) return kStrikeOutBit;
  return 0;
}

std::string_view BytesOf(const ByteBufferTD& buffer) {
  if (buffer.data == nullptr || buffer.length <= 0) return {};
  return {reinterpret_cast<const char*>(buffer.data), static_cast<size_t>(buffer.length)};
}

// Whether the annotation's box fits the run: its width within a tenth of
// the run's advance, its height no less than the run's size.
bool BoxFitsRun(const PageRunItemTD& run, const float rect[4]) {
  const float width = run.advance;
  if (!(std::fabs((rect[2] - rect[0]) - width) <= 0.1f * width)) return false;
  const MatrixTD& m = run.textMatrix;
  const float scale = m.a == 0.0f ? m.c : m.d;
  return run.fontSize * scale <= rect[3] - rect[1];
}

// What the lines of the page's markup annotations ask of the runs: bits to
// add and the colour of the last line that covered each. The runs change
// look once, after every line has been seen.
class RunMarks {
 public:
  explicit RunMarks(size_t runCount) : runCount_(runCount) {}

  bool Note(size_t run, uint8_t bit, const ColorValueTD& color) {
    try {
      Mark& mark = marks_[run];
      mark.bits |= bit;
      mark.color = color;
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  // Gives each marked run the look its decoration asks for. False when a
  // run's new look cannot be made (memory ran out): that run stays as it was.
  [[nodiscard]] bool Apply(PageTD* page) const {
    std::vector<PageRunTD*>& runs = page->textRuns;
    for (const auto& [index, mark] : marks_) {
      if (index >= runs.size() || index >= runCount_ || runs[index] == nullptr) continue;
      PageRunTD* run = runs[index];
      TxtTD joined;
      page->runStore.Assemble(*run, &joined);
      joined.item.decoration = static_cast<uint8_t>(joined.item.decoration | mark.bits);
      joined.item.decorationColor = mark.color;
      uint32_t look = 0;
      if (!page->runStore.LookIndexOf(joined.item, &look)) return false;
      run->item.look = look;
    }
    return true;
  }

 private:
  struct Mark {
    uint8_t bits = 0;
    ColorValueTD color{};
  };
  size_t runCount_;
  std::unordered_map<size_t, Mark> marks_;
};

// The runs of the page that a markup's Contents can equal: those made in a
// text object, grouped by their text. Each group keeps list order.
class RunsByText {
 public:
  bool Build(const std::vector<PageRunTD*>& runs) {
    try {
      for (size_t i = 0; i < runs.size(); ++i) {
        const PageRunTD* run = runs[i];
        if (run == nullptr || run->trailingWord != 1) continue;
        const std::string_view text = BytesOf(run->text);
        if (!text.empty()) groups_[text].push_back(i);
      }
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  const std::vector<size_t>* Find(std::string_view text) const {
    const auto found = groups_.find(text);
    return found == groups_.end() ? nullptr : &found->second;
  }

 private:
  std::unordered_map<std::string_view, std::vector<size_t>> groups_;
};

// Notes the candidate runs that one line of the markup covers.
bool NoteLine(const std::vector<PageRunTD*>& runs, const std::vector<size_t>& candidates,
              const MarkupAnnotTD& markup, uint8_t bit, const GraphicGroupTD& path, RunMarks* marks) {
  const AnnotCommonTD& common = markup.common;
  const std::string_view contents = BytesOf(common.contents);
  if (contents.empty()) return true;
  for (const size_t index : candidates) {
    if (index >= runs.size()) continue;
    const PageRunTD* run = runs[index];
    if (run == nullptr || run->trailingWord != 1) continue;
    // Both texts are UTF-16 in the output byte order: equal only when equal
    // over their whole lengths.
    if (BytesOf(run->text) != contents) continue;
    if (!BoxFitsRun(run->item, common.rect)) continue;
    if (!marks->Note(index, bit, path.paint.strokeColor)) return false;
  }
  return true;
}

// The markup record of an Underline or StrikeOut entry, with the code of
// its lines; null for any other entry.
const MarkupAnnotTD* DecoratingMarkup(const AnnotEntryTD& entry, int32_t* code) {
  if (entry.markup == nullptr) return nullptr;
  if (entry.subtype == ANNOT_UNDERLINE) {
    *code = kUnderlineLine;
  } else if (entry.subtype == ANNOT_STRIKEOUT) {
    *code = kStrikeOutLine;
  } else {
    return nullptr;
  }
  const std::vector<APInfoTD>& normal = entry.markup->common.normal;
  if (normal.empty() || normal.front().items == nullptr) return nullptr;
  return entry.markup;
}

bool IsLine(const ContentItemTD& item) { return item.kind == CONTENT_PATH && item.path.segmentCount > 1; }

struct SortKeyTD {
  float left = 0.0f;
  float top = 0.0f;
};

// The partition step: entries with a higher top edge before the pivot's,
// lower ones after. [first, *j] and [*i, last] remain, disjoint and each
// shorter than [first, last]. Every comparison with NaN is false, so i and j
// stay within [first, last].
void Partition(std::vector<AnnotEntryTD>& list, std::vector<SortKeyTD>& keys, int64_t first, int64_t last,
               int64_t* iOut, int64_t* jOut) {
  auto key = [&](int64_t at) -> SortKeyTD& { return keys[static_cast<size_t>(at)]; };
  const float pivot = key(first + (last - first) / 2).top;
  int64_t i = first;
  int64_t j = last;
  while (i <= j) {
    while (key(i).top > pivot && i < last) ++i;
    while (key(j).top < pivot && j > first) --j;
    if (i > j) break;
    const bool sameTop = key(i).top == key(j).top;
    if (!sameTop || !(key(i).left < key(j).left)) {
      std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
      std::swap(key(i), key(j));
    }
    ++i;
    --j;
  }
  *iOut = i;
  *jOut = j;
}

}  // namespace

Status MarkDecoratedText(PageTD* page) {
  if (page == nullptr || page->annotations.empty() || page->textRuns.empty()) return Status::kOk;
  const std::vector<PageRunTD*>& runs = page->textRuns;
  RunsByText byText;
  if (!byText.Build(runs)) return Status::kNoMemory;
  RunMarks marks(runs.size());
  for (const AnnotEntryTD& entry : page->annotations) {
    int32_t code = 0;
    const MarkupAnnotTD* markup = DecoratingMarkup(entry, &code);
    if (markup == nullptr) continue;
    const std::vector<size_t>* candidates = byText.Find(BytesOf(markup->common.contents));
    if (candidates == nullptr) continue;
    for (const ContentItemTD& item : *markup->common.normal.front().items) {
      if (IsLine(item) && !NoteLine(runs, *candidates, *markup, DecorationBit(code), item.path, &marks))
        return Status::kNoMemory;
    }
  }
  return marks.Apply(page) ? Status::kOk : Status::kNoMemory;
}

void MarkRunsForLine(PageTD* page, const MarkupAnnotTD& markup, int32_t code, const GraphicGroupTD& path) {
  const uint8_t bit = DecorationBit(code);
  if (page == nullptr || bit == 0) return;
  const std::vector<PageRunTD*>& runs = page->textRuns;
  RunMarks marks(runs.size());
  try {
    std::vector<size_t> every(runs.size());
    for (size_t i = 0; i < every.size(); ++i) every[i] = i;
    (void)NoteLine(runs, every, markup, bit, path, &marks);
  } catch (const std::bad_alloc&) {
    return;
  }
  (void)marks.Apply(page);
}

void GetAnnotSortRect(const AnnotEntryTD& entry, float rect[4]) {
  const AnnotCommonTD* common = entry.text != nullptr             ? &entry.text->common
                                : entry.sound != nullptr          ? &entry.sound->common
                                : entry.freeText != nullptr       ? &entry.freeText->common
                                : entry.stamp != nullptr          ? &entry.stamp->common
                                : entry.fileAttachment != nullptr ? &entry.fileAttachment->common
                                : entry.line != nullptr           ? &entry.line->common
                                : entry.squareCircle != nullptr   ? &entry.squareCircle->common
                                : entry.markup != nullptr         ? &entry.markup->common
                                : entry.movie != nullptr          ? &entry.movie->common
                                : entry.link != nullptr           ? &entry.link->common
                                : entry.ink != nullptr            ? &entry.ink->common
                                : entry.trapping != nullptr       ? &entry.trapping->common
                                : entry.watermark != nullptr      ? &entry.watermark->common
                                : entry.threeD != nullptr         ? &entry.threeD->common
                                : entry.printerMark != nullptr    ? &entry.printerMark->common
                                : entry.screen != nullptr         ? &entry.screen->common
                                : entry.caret != nullptr          ? &entry.caret->common
                                : entry.polygon != nullptr        ? &entry.polygon->common
                                                                  : nullptr;
  if (common == nullptr) return;
  rect[0] = common->rect[0];
  rect[3] = common->rect[3];
}

Status SortAnnotations(std::vector<AnnotEntryTD>* list, int32_t first, int32_t last) {
  if (list == nullptr || first < 0 || last <= first || static_cast<size_t>(last) >= list->size()) return Status::kOk;
  // Keys of the whole list, so that list and keys share their indices.
  std::vector<SortKeyTD> keys;
  try {
    keys.resize(list->size());
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  for (int32_t k = first; k <= last; ++k) {
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GetAnnotSortRect((*list)[static_cast<size_t>(k)], rect);
    keys[static_cast<size_t>(k)] = SortKeyTD{rect[0], rect[3]};
  }
  // The smaller part is sorted by a call of its own, the larger one by the
  // next round of the loop: a call's part is at most half of its caller's,
  // so calls nest at most log2(count) deep. The parts are disjoint, so the
  // order they are sorted in does not change the result.
  auto sortRange = [&](auto&& self, int64_t low, int64_t high) -> void {
    while (low < high) {
      int64_t i = 0;
      int64_t j = 0;
      Partition(*list, keys, low, high, &i, &j);
      const bool hasLow = low < j;
      const bool hasHigh = i < high;
      if (hasLow && hasHigh) {
        if (j - low < high - i) {
          self(self, low, j);
          low = i;
        } else {
          self(self, i, high);
          high = j;
        }
      } else if (hasLow) {
        high = j;
      } else if (hasHigh) {
        low = i;
      } else {
        return;
      }
    }
  };
  sortRange(sortRange, first, last);
  return Status::kOk;
}
