/*
 * Packs runs of one writing direction into text blocks, opening a new block whenever the current
 * one refuses the next run. Horizontal runs are packed from the line map, so BuildLines must come
 * before BuildBlocks; vertical runs are packed in the order they were added.
 */
#include "3_analysis/CGRDXTextGroup.h"


// The number passed is this line's position in the file, so it changes when lines above are added
// or removed.
void CGRDXTextGroup::BuildLines() { ThrowTextError(__LINE__); }

CTextBlockList CGRDXTextGroup::BuildBlocks() { ThrowTextError(__LINE__); }

void CGRDXTextGroup::AddRunsOf(const CGRDXTextGroup& other) {
  runs_.insert(runs_.end(), other.runs_.begin(), other.runs_.end());
}

template <class It, class Get>
CTextBlockList CGRDXTextGroup::PackBlocks(It first, It last, Get run) {
  CTextBlockList blocks;
  if (first == last) return blocks;
  CTextStartMap starts;
  CTextBlockPtr block = std::make_shared<CGRDXTextBlock>();
  block->TakeRun(run(*first), starts);
  for (++first; first != last; ++first) {
    const CTextRunPtr& next = run(*first);
    if (!block->AcceptsRun(*next, starts)) {
      // The starts belong to one block: FinishRuns needs them before they are cleared for the
      // next.
      block->FinishRuns(starts);
      starts.Clear();
      blocks.push_back(block);
      block = std::make_shared<CGRDXTextBlock>();
    }
    block->TakeRun(next, starts);
  }
  block->FinishRuns(starts);
  blocks.push_back(block);
  return blocks;
}

void CGRDXHorzTextGroup::BuildLines() {
  for (const CTextRunPtr& run : runs_) {
    if (CTextRunPtr* stored = lineMap_.FindOrAdd(CTextRunKey(*run), run)) (void)(*stored)->AbsorbDuplicate(*run, true);
  }
}

CTextBlockList CGRDXHorzTextGroup::BuildBlocks() {
  return PackBlocks(lineMap_.begin(), lineMap_.end(),
                    [](const std::pair<const CTextRunKey, CTextRunPtr>& e) -> const CTextRunPtr& { return e.second; });
}

CTextBlockList CGRDXVertTextGroup::BuildBlocks() {
  return PackBlocks(runs_.begin(), runs_.end(), [](const CTextRunPtr& r) -> const CTextRunPtr& { return r; });
}

