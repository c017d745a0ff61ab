// Outlines read at Pdf_FileBegin with the navigation option: 10,000 and
// 100,000 items, flat (one level of siblings) and 20 levels deep. The time
// per item should stay flat as the outline grows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <dovrel/pdf_api.h>

#include <cstdio>
#include <map>

namespace {

// Numbered objects written with a classic cross-reference table.
class SmallPdf {
 public:
  void Object(int num, const std::string& body) { objects_[num] = body; }
  // Writes the objects in ascending number, since the map is sorted, and notes each offset just
  // before its header. Needs at least one object, because rbegin() on an empty map is undefined,
  // and object 1 must be the catalog that the trailer names.
  std::string Build() const {
    std::string pdf = "%PDF-1.7\n";
    std::map<int, size_t> offsets;
    for (const auto& [num, body] : objects_) {
      offsets[num] = pdf.size();
      pdf += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    // One more than the highest number: with 10,000 items numbered from 10 the last is 10009 and
    // the size 10010.
    const int size = objects_.rbegin()->first + 1;
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(size) + "\n";
    char row[32];
    for (int num = 0; num < size; ++num) {
      const auto it = offsets.find(num);
      // Object 0 and gaps such as 5 to 9 become free rows. Both formats give the 20 bytes a table
      // row must have.
      if (it == offsets.end()) std::snprintf(row, sizeof row, "0000000000 65535 f \n");
      else std::snprintf(row, sizeof row, "%010zu 00000 n \n", it->second);
      pdf += row;
    }
    pdf += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return pdf;
  }

 private:
  std::map<int, std::string> objects_;
};

// Items 10.. numbered in reading order; with depth 1 all are siblings,
// otherwise the items form chains of `depth` levels (each level's first
// item holds the next level), chains following each other as siblings.
std::string OutlinePdf(int items, int depth) {
  SmallPdf b;
  b.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R >>");
  b.Object(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  b.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  const int first = 10;
  // Indexed by item, but the values are object numbers; 0 can mean "no link" because items start
  // at 10. Parents default to object 3, the outline root.
  std::vector<int> parent(static_cast<size_t>(items), 3), next(static_cast<size_t>(items), 0),
      prev(static_cast<size_t>(items), 0), child(static_cast<size_t>(items), 0);
  int lastTop = 0, previousTop = 0;
  for (int i = 0; i < items; ++i) {
    const int num = first + i;
    // With depth 20, item 0 is at level 0, items 1 to 19 each hang below the one before, and item
    // 20 is the next sibling of item 0.
    const int level = depth > 1 ? i % depth : 0;
    if (level == 0) {
      if (previousTop != 0) {
        // For item 20 (object 30) previousTop is 10, so next[0] becomes 30 and prev[20] becomes
        // 10.
        next[static_cast<size_t>(previousTop - first)] = num;
        prev[static_cast<size_t>(i)] = previousTop;
      }
      previousTop = num;
      lastTop = num;
    } else {
      parent[static_cast<size_t>(i)] = num - 1;
      child[static_cast<size_t>(i - 1)] = num;
    }
  }
  // Written after the loop because /Last needs the final lastTop; Build sorts by number, so the
  // late call does not matter.
  b.Object(3, "<< /Type /Outlines /First " + std::to_string(first) + " 0 R /Last " + std::to_string(lastTop) +
                  " 0 R >>");
  for (int i = 0; i < items; ++i) {
    const size_t k = static_cast<size_t>(i);
    std::string body = "<< /Title (Item " + std::to_string(i) + ") /Parent " + std::to_string(parent[k]) +
                       " 0 R /Dest [4 0 R /XYZ 0 792 0]";
    if (next[k] != 0) body += " /Next " + std::to_string(next[k]) + " 0 R";
    if (prev[k] != 0) body += " /Prev " + std::to_string(prev[k]) + " 0 R";
    // A nested level holds a single item, which is both its first and its last.
    if (child[k] != 0) body += " /First " + std::to_string(child[k]) + " 0 R /Last " + std::to_string(child[k]) + " 0 R";
    b.Object(first + i, body + " >>");
  }
  return b.Build();
}

void BM_OutlineAtFileBegin(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  const int depth = static_cast<int>(state.range(1));
  const std::string pdf = OutlinePdf(items, depth);
  FileOpenOptionTD options;
  options.optionBits = OPENOPT_NAVIGATION;
  std::strcpy(options.encodingName, "UTF-16");
  for (auto _ : state) {
    std::istringstream source(pdf);
    DocContextTD* doc = nullptr;
    int encryptState = 0;
    Pdf_FileOpen(&source, &doc, &options, &encryptState);
    Pdf_FileBegin(doc, "");
    int count = 0;
    Pdf_GetOutlineCount(doc, &count);
    // Nested items must be counted too: at depth 20 only 500 of 10,000 items are top level.
    if (count != items) state.SkipWithError("outline not read whole");
    Pdf_FileEnd(doc);
    Pdf_FileClose(doc);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * items);
}
BENCHMARK(BM_OutlineAtFileBegin)
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({10000, 20})
    ->Args({100000, 20})
    ->Unit(benchmark::kMillisecond);

}  // namespace
