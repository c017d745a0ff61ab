// Cell assignment: runs cut at the vertical rulings that cross them, and the
// ruling just before and just after every run.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "3_analysis/CGRDXTextBlock.h"


namespace {

// The text stands over the ruling when the ruling's y range covers at least
// nine tenths of the run's band, baseline - size to baseline.
bool RulingCoversRun(const CGRDXLine& ruling, const CGRDXTextRun& run) {
  const float a = RulingStart(ruling);
  const float b = RulingEnd(ruling);
  const float top = std::min(a, b);
  const float bottom = std::max(a, b);
  const float size = run.GetFontSize();
  const float base = run.GetBaseline();
  const float overlap = std::min(bottom, base) - std::max(top, base - size);
  return FGe(overlap, 0.9f * size);
}

bool AllAscii(const std::u16string& t) {
  return std::all_of(t.begin(), t.end(), [](char16_t c) { return c >= 0x20 && c <= 0x7F; });
}

// Stores an entry under a key, replacing what a key within 0.01 holds; a
// ruling there stays a ruling (a run's piece only takes a run's place).
void PutCell(CGRDXTextBlock::CellMap& cells, float key, CGRDXTextBlock::CellEntry entry) {
  auto found = cells.find(key);
  if (found == cells.end()) {
    cells.emplace(key, entry);
  } else if (entry.IsRuling()) {
    found->second = entry;
  } else if (!found->second.IsRuling()) {
    found->second.run = entry.run;
  }
}

// How far inside a run a ruling must lie to cut it.
float CutReach(const CGRDXTextRun& run) {
  const std::u16string& text = run.Text();
  float reach = 0.6f * Snap(run.GetFontSize());
  if (AllAscii(text)) reach *= 0.4f;
  if (text.size() < 2) reach *= 0.5f;
  return reach;
}

float CutBand(const CGRDXTextRun& run) { return run.GetBaseline() - 0.15f; }

}  // namespace

void CGRDXTextBlock::SplitAtRulings(const CRulingList& rulings, CellMap& cells) {
  int number = 0;
  for (const CTextRunPtr& run : runs_) run->SetIndex(++number);

  const size_t nr = rulings.size();

  // The rulings that could cover the band of any run here, by the loosest
  // bounds over the runs (a page holds many rulings, a block few runs):
  // a ruling outside them covers no run, so each run tests only these.
  bool bounded = !runs_.empty();
  float leastReach = 0.0f, lowBand = 0.0f, highBand = 0.0f;
  for (size_t k = 0; k < runs_.size() && bounded; ++k) {
    const float reach = CutReach(*runs_[k]);
    const float band = CutBand(*runs_[k]);
    if (!std::isfinite(reach) || !std::isfinite(band)) bounded = false;
    leastReach = k == 0 ? reach : std::min(leastReach, reach);
    lowBand = k == 0 ? band : std::min(lowBand, band);
    highBand = k == 0 ? band : std::max(highBand, band);
  }
  // One walk over the page's rulings: those beside the block's band go
  // into the cell map, those within the bounds are the candidates, kept
  // with their y range for the test of every run.
  struct Candidate {
    size_t index;
    float start;
    float end;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(nr);
  for (size_t i = 0; i < nr; ++i) {
    const CGRDXLine& l = *rulings[i];
    const float start = RulingStart(l);
    const float end = RulingEnd(l);
    if (FLt(start, baseline_) && FGt(end, baseline_ - smallest_ / 2))
      PutCell(cells, RulingX(l), CellEntry{rulings[i].get(), nullptr});
    if (!bounded || (FLt(start + leastReach, highBand) && FGt(end, lowBand))) candidates.push_back({i, start, end});
  }

  // The runs and their pieces, made once a run is cut: till then the runs
  // are the list.
  CTextRunList output;
  bool cutAny = false;
  std::vector<size_t> covering;
  covering.reserve(nr);
  // The reach and band the covering rulings were found for: the runs of a
  // block share their baseline, and mostly their reach too.
  bool found = false;
  float foundReach = 0.0f, foundBand = 0.0f;
  for (size_t k = 0; k < runs_.size(); ++k) {
    const CTextRunPtr& source = runs_[k];
    const float reach = CutReach(*source);
    const float band = CutBand(*source);
    // Only pairs of rulings that both cover the band can cut; which ones do
    // depends on the reach and band alone.
    if (!found || reach != foundReach || band != foundBand) {
      auto covers = [&](float start, float end) { return FLt(start + reach, band) && FGt(end, band); };
      const bool withinBounds = bounded && reach >= leastReach && band >= lowBand && band <= highBand;
      covering.clear();
      if (withinBounds) {
        for (const Candidate& c : candidates) {
          if (covers(c.start, c.end)) covering.push_back(c.index);
        }
      } else {
        for (size_t i = 0; i < nr; ++i) {
          if (covers(RulingStart(*rulings[i]), RulingEnd(*rulings[i]))) covering.push_back(i);
        }
      }
      found = true;
      foundReach = reach;
      foundBand = band;
    }

    CTextRunPtr current = source;

    // Each cut leaves fewer characters in the current part, so this ends.
    while (covering.size() >= 2 && current->Text().size() >= 2) {
      // The rule: rulings are walked in list order, the walk ending at any
      // ruling right of the part; each covering ruling a it reaches, paired
      // with every later covering ruling b, cuts at a when a lies inside the
      // part, else at b (of two rulings inside, the left one cuts first, so
      // the part before it is not left holding the other). The first cut is
      // thus at the first covering ruling inside the part, provided the walk
      // reaches the first covering ruling at all. SplitAt fails for every
      // position or for none, so there is no second choice to try.
      const float begin = current->GetStart();
      const float end = current->GetEnd();
      auto inside = [&](float px) {
        return FGt(px, begin) && FGt(px - begin, reach) && FLt(px, end) && FGt(end - px, reach);
      };
      bool reached = true;
      for (size_t i = 0; i <= covering.front() && reached; ++i) reached = !FGt(RulingX(*rulings[i]), end);
      if (!reached) break;
      const auto first =
          std::find_if(covering.begin(), covering.end(), [&](size_t i) { return inside(RulingX(*rulings[i])); });
      if (first == covering.end()) break;
      const CGRDXLine& cut = *rulings[*first];
      CTextRunPtr right = current->SplitAt(RulingX(cut));
      if (right.get() == nullptr) break;
      right->SetIndex(++number);
      current->SetRightMark(RulingIndex(cut));
      if (!cutAny) {
        cutAny = true;
        output.reserve(runs_.size() + 1);
        output.insert(output.end(), runs_.begin(), runs_.begin() + static_cast<long>(k));
      }
      output.push_back(current);
      PutCell(cells, current->GetStart() + reach, CellEntry{nullptr, current.get()});
      current = right;
    }
    if (cutAny) output.push_back(current);
    cells.emplace(current->GetStart() + reach, CellEntry{nullptr, current.get()});
  }
  if (cutAny) runs_.swap(output);
}

void CGRDXTextBlock::MarkCellEdges(const CRulingList& rulings, const CellMap& cells) {
  if (cells.empty()) return;
  // Each run's place in the block. Runs numbered in their order (no run
  // was cut) stand at their number less one; else the places are found by
  // address (one entry per run).
  bool numbered = true;
  for (size_t i = 0; i < runs_.size() && numbered; ++i) numbered = runs_[i]->Index() == static_cast<long>(i) + 1;
  std::vector<std::pair<const CGRDXTextRun*, size_t>> position;
  if (!numbered) {
    position.reserve(runs_.size());
    for (size_t i = 0; i < runs_.size(); ++i) position.emplace_back(runs_[i].get(), i);
    const auto byAddress = [](const auto& a, const auto& b) {
      return std::less<const CGRDXTextRun*>()(a.first, b.first) || (a.first == b.first && a.second < b.second);
    };
    std::sort(position.begin(), position.end(), byAddress);
  }
  constexpr size_t kNotInBlock = static_cast<size_t>(-1);
  const auto placeOf = [&](const CGRDXTextRun& run) {
    if (numbered) {
      const size_t i = static_cast<size_t>(run.Index() - 1);
      return i < runs_.size() && runs_[i].get() == &run ? i : kNotInBlock;
    }
    auto at = std::lower_bound(position.begin(), position.end(), &run, [](const auto& entry, const CGRDXTextRun* p) {
      return std::less<const CGRDXTextRun*>()(entry.first, p);
    });
    return at != position.end() && at->first == &run ? at->second : kNotInBlock;
  };
  const long runCount = static_cast<long>(runs_.size());
  const long rulingCount = static_cast<long>(rulings.size());
  auto check = [&](const CGRDXTextRun& run, const CGRDXLine& ruling) {
    const long v = run.Index();
    const long k = RulingIndex(ruling);
    if (v < 1 || v > runCount || k < 1 || k > rulingCount) ThrowTextError(__LINE__);
  };

  auto f = cells.begin();
  auto e = std::next(f);
  while (e != cells.end()) {
    if (f->second.IsRuling() == e->second.IsRuling()) {
      f = e++;
      continue;
    }
    if (!f->second.IsRuling()) {
      // A run followed by a ruling: its right edge.
      CGRDXTextRun& run = *f->second.run;
      const CGRDXLine& ruling = *e->second.ruling;
      check(run, ruling);
      if (!RulingCoversRun(ruling, run)) {
        ++e;
        continue;
      }
      const int k = RulingIndex(ruling);
      const int current = run.RightMark();
      const float limit = run.GetEnd() + run.GetFontSize() / 2;
      if (current == 0 || current > rulingCount || FLt(RulingX(*rulings[static_cast<size_t>(current) - 1]), limit))
        run.SetRightMark(k);
      const size_t place = placeOf(run);
      if (run.Index() > 1 && place != kNotInBlock && place > 0) {
        // Text drawn over a run of spaces takes the spaces' place.
        CGRDXTextRun& before = *runs_[place - 1];
        if (FEq(before.GetBaseline(), run.GetBaseline()) && FEq(before.GetFontSize(), run.GetFontSize()) &&
            FGt(run.GetStart(), before.GetStart()) && FLt(run.GetEnd(), before.GetEnd()) &&
            before.SpaceCount() >= static_cast<long>(run.Text().size())) {
          before.SetRightMark(k);
          before.OverlayText(run);
        }
      }
      f = e++;
      continue;
    }
    // A ruling followed by a run: its left edge, from the nearest ruling
    // before it that covers it.
    CGRDXTextRun& run = *e->second.run;
    const CGRDXLine& ruling = *f->second.ruling;
    check(run, ruling);
    if (RulingCoversRun(ruling, run)) {
      run.SetLeftMark(RulingIndex(ruling));
      f = e++;
      continue;
    }
    auto g = f;
    bool found = false;
    while (g != cells.begin()) {
      --g;
      if (g->second.IsRuling()) {
        found = true;
        break;
      }
    }
    if (found) {
      f = g;
    } else {
      f = e++;
    }
  }
}

