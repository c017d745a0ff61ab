// The text-block step of the page composer: blocks from the text
// collector, the wide filled bands they lie in, their lines, the rules
// around them and the joins of their lines.
#include "5_compose/CGRDXCompose.h"

#include "3_analysis/CBlankStyleCache.h"
#include "3_analysis/RowColumns.h"
#include "5_compose/GapRulings.h"

void CGRDXCompose::ComposeTextBlocks(CGRDXTextCollector& collector,
                                     const std::map<CGRDXGroupKey, CGRDXPathGroupPtr>& pathGroups) {
  textBoxList.clear();
  blocks = collector.BuildTextBlocks(textBoxes != 0, textBoxList);
  if (headerMode != 0) {
    ApplyHeaderDefinition();
  } else {
    // Before any line takes a ruling's number: the sides of one gap
    // between cells become one boundary.
    std::vector<const CTextBlockList*> texts{&blocks};
    for (const CTextBlockList& list : textBoxList) texts.push_back(&list);
    (void)JoinGapRulings(verticalRulings, texts);
  }
  MarkWideBands(pathGroups);
  MarkBlockRules(blocks);
  JoinBlockLines(pathGroups);
}

void CGRDXCompose::MarkWideBands(const std::map<CGRDXGroupKey, CGRDXPathGroupPtr>& pathGroups) {
  for (const auto& entry : pathGroups) {
    if (!entry.second) continue;
    for (const CGRDXGraphicPtr& graphic : entry.second->Members()) {
      if (!graphic || !graphic->IsWideFilledBand()) continue;
      float minX = 0, maxX = 0, minY = 0, maxY = 0;
      graphic->GetFirstSegmentExtent(minX, maxX, minY, maxY);
      for (const CTextBlockPtr& block : blocks) {
        const CFuzzyFloat y = block->GetY();
        if (y - CFuzzyFloat(minY) > CFuzzyFloat(0.0f) && y - CFuzzyFloat(maxY) < CFuzzyFloat(0.0f)) {
          block->SetBand(1, minX, maxX);
        } else {
          block->SetBand(0, 0.0f, 0.0f);
        }
      }
    }
  }
  // Columns are read over the rows before any row's runs are joined; a
  // header definition sets its own columns.
  if (headerMode == 0) MarkColumnStarts(blocks, verticalRulings);
  for (const CTextBlockPtr& block : blocks) block->BuildLines(verticalRulings, headerMode != 0);
}

void CGRDXCompose::JoinBlockLines(const std::map<CGRDXGroupKey, CGRDXPathGroupPtr>& pathGroups) {
  // The members of every group, once, in map order.
  std::vector<CGRDXGraphicPtr> graphics;
  for (const auto& entry : pathGroups) {
    if (!entry.second) continue;
    for (const CGRDXGraphicPtr& graphic : entry.second->Members()) {
      if (graphic) graphics.push_back(graphic);
    }
  }
  // The blanks of the page's joins share their styles.
  CBlankStyleCache blankStyles;
  std::vector<const CGRDXFilledRect*> fills;
  for (const auto& entry : rectangles) {
    if (const auto* rect = dynamic_cast<const CGRDXFilledRect*>(entry.second.get())) fills.push_back(rect);
  }
  for (const CTextBlockPtr& block : blocks) {
    bool ruled = false;
    for (const CGRDXGraphicPtr& graphic : graphics) {
      if (block->HasRuleInside(*graphic)) {
        ruled = true;
        break;
      }
    }
    if (ruled) {
      block->MergeAdjacentLines(&blankStyles);
    } else {
      block->JoinMarkedLines(&blankStyles, &fills);
    }
  }
  // A number and the words reading on with it, parted where a table's value
  // stands beside a word, are one text where the rows around show no column.
  if (headerMode == 0) JoinValuesOutsideColumns(blocks, &blankStyles);
}
