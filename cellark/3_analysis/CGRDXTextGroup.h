#pragma once
// Runs of one writing direction, in drawing order; each kind packs its runs
// into text blocks of one baseline band.

#include <memory_resource>
#include <vector>

#include "3_analysis/CGRDXTextBlock.h"
#include "3_analysis/CGRDXTextRun.h"
#include "3_analysis/CTextRunKeyMap.h"


class CGRDXTextGroup {
 public:
  enum : int { kHorizontal = 0, kVertical = 1 };

  virtual ~CGRDXTextGroup() = default;
  virtual int GetKind() const = 0;
  // Only horizontal groups build a line map; the base throws 5.
  virtual void BuildLines();
  virtual CTextBlockList BuildBlocks();

  void AddRun(const CTextRunPtr& run) { runs_.push_back(run); }
  void AddRunsOf(const CGRDXTextGroup& other);
  const CTextRunList& Runs() const { return runs_; }

 protected:
  // Packs runs given in order into blocks of one baseline band.
  template <class It, class Get>
  static CTextBlockList PackBlocks(It first, It last, Get run);

  CTextRunList runs_;
};

class CGRDXHorzTextGroup : public CGRDXTextGroup {
 public:
  int GetKind() const override { return kHorizontal; }
  // Builds the line map; a run drawn again over a stored one is absorbed.
  void BuildLines() override;
  CTextBlockList BuildBlocks() override;

 private:
  // The map's nodes, freed all at once with the group.
  std::pmr::monotonic_buffer_resource pool_;
  CTextRunKeyMap<CTextRunPtr> lineMap_{&pool_};
};

class CGRDXVertTextGroup : public CGRDXTextGroup {
 public:
  int GetKind() const override { return kVertical; }
  CTextBlockList BuildBlocks() override;
};

