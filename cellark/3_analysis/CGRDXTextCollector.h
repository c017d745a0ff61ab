#pragma once
// Gathers a page's runs in drawing order, tells vertical writing from
// stacked single characters, groups runs by direction and packs the groups
// into text blocks.

#include <array>
#include <cstddef>
#include <vector>

#include "3_analysis/CGRDXTextGroup.h"


class CGRDXTextCollector {
 public:
  // Queues a run; a run without text is ignored.
  void AddRun(const CTextRunPtr& run);
  // Hands every pending run to its group.
  void FlushRuns();
  void Clear();
  // The page's blocks, numbered from 1. With the option set, the blocks of
  // vertical groups go to the separate list instead (one block per entry,
  // numbered separately). The groups are emptied: the blocks hold the runs.
  CTextBlockList BuildTextBlocks(bool option, std::vector<CTextBlockList>& separate);

  const std::vector<std::shared_ptr<CGRDXTextGroup>>& Groups() const { return groups_; }
  // The runs not yet handed to a group, oldest first.
  CTextRunList PendingRuns() const;

 private:
  static constexpr size_t kQueueLength = 4;
  void ToGroup(const CTextRunPtr& run);
  // Pending run i, oldest first. The pending runs are a ring of
  // kQueueLength slots: every run passes through it, and a ring takes the
  // oldest out without moving the others.
  CTextRunPtr& Pending(size_t i) { return pending_[(pendingFirst_ + i) % kQueueLength]; }

  std::vector<std::shared_ptr<CGRDXTextGroup>> groups_;
  std::array<CTextRunPtr, kQueueLength> pending_;
  size_t pendingFirst_ = 0;
  size_t pendingCount_ = 0;
  int queueDirection_ = 0;
};

