#pragma once
// Gathers a page's runs in drawing order, tells vertical writing from
// stacked single characters, groups runs by direction and packs the groups
// into text blocks.

#include <vector>

#include "analysis/CGRDXTextGroup.h"


class CGRDXTextCollector {
 public:
  // Queues a run; a run without text is ignored.
  void AddRun(const CTextRunPtr& run);
  // Hands every pending run to its group.
  void FlushRuns();
  void Clear();
  // The page's blocks, numbered from 1. With the option set, the blocks of
  // vertical groups go to the separate list instead (one block per entry,
  // numbered separately).
  CTextBlockList BuildTextBlocks(bool option, std::vector<CTextBlockList>& separate);

  const std::vector<CCountedPtr<CGRDXTextGroup>>& Groups() const { return groups_; }
  const CTextRunList& PendingRuns() const { return pending_; }

 private:
  static constexpr size_t kQueueLength = 4;
  void ToGroup(const CTextRunPtr& run);

  std::vector<CCountedPtr<CGRDXTextGroup>> groups_;
  CTextRunList pending_;
  int queueDirection_ = 0;
};

