/*
 * Applies one random run of resizes, copies, insertions and lookups to both the xref table and a
 * plain vector of maps, checking lookups as it goes and the whole contents at the end. Insertions
 * call GrowXrefTable before indexing, while FindXrefEntry may be asked for a generation past the
 * end. A second test takes the sparse extreme, a single entry at generation 65535.
 */
#include "object/xref_table.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The table against the plain vector of maps it stands for: same size, same
// maps at every generation, and iteration meets every entry in generation order.
void ExpectSameTable(const XrefTableTD& table, const std::vector<XrefGenerationMapTD>& model) {
  ASSERT_EQ(table.size(), model.size());
  std::vector<int32_t> seen;
  for (const XrefGenerationMapTD& map : table) {
    // The sum identifies an entry as long as numbers stay below 1000, and the test draws them
    // below 200. Generation 9 with number 5 gives 9005; 65535 with 199 gives 65535199, which still
    // fits int32_t.
    for (const auto& [number, entry] : map) seen.push_back(entry.generation * 1000 + number);
  }
  std::vector<int32_t> expected;
  for (size_t g = 0; g < model.size(); ++g) {
    EXPECT_EQ(table[g].size(), model[g].size()) << g;
    for (const auto& [number, entry] : model[g]) expected.push_back(entry.generation * 1000 + number);
  }
  EXPECT_EQ(seen, expected);
}

TEST(XrefTable, BehavesAsAVectorOfMapsByGeneration) {
  std::mt19937 random(7);
  XrefTableTD table(XREF_INITIAL_GENERATIONS);
  std::vector<XrefGenerationMapTD> model(XREF_INITIAL_GENERATIONS);
  // Generations cluster low, with the free-list head's 65535 and a few far ones.
  const int32_t generations[] = {0, 0, 0, 1, 2, 9, 15, 16, 17, 300, 65535};
  for (int step = 0; step < 3000; ++step) {
    const int32_t generation = generations[random() % std::size(generations)];
    const int32_t number = static_cast<int32_t>(random() % 200);
    const int op = static_cast<int>(random() % 20);
    if (op == 0) {
      const size_t size = random() % 40;
      table.resize(size);
      model.resize(size);
    } else if (op == 1) {
      // The copy dies with this branch, so a table still leaning on its storage would show up in
      // later steps.
      XrefTableTD copy = table;
      table = copy;
    } else if (op < 12) {
      if (!GrowXrefTable(&table, generation)) continue;
      if (static_cast<size_t>(generation) >= model.size()) model.resize(static_cast<size_t>(generation) + 1);
      const XrefEntryTD entry{1, 0, step, generation, number, 0, 1};
      // A number already present keeps its first entry, so the offset, which holds the step, tells
      // which insertion survived.
      table[static_cast<size_t>(generation)].emplace(number, entry);
      model[static_cast<size_t>(generation)].emplace(number, entry);
    } else {
      const XrefEntryTD* found = FindXrefEntry(&table, number, generation);
      // An earlier resize may have left the model shorter than this generation, so the size is
      // tested before indexing.
      const bool inModel = static_cast<size_t>(generation) < model.size() &&
                           model[static_cast<size_t>(generation)].count(number) != 0;
      ASSERT_EQ(found != nullptr, inModel) << step;
      if (found != nullptr) {
        EXPECT_EQ(found->offset, model[static_cast<size_t>(generation)].at(number).offset);
      }
    }
  }
  ExpectSameTable(table, model);
  for (XrefGenerationMapTD& map : table) map.clear();
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_TRUE(table.begin() == table.end());
}

TEST(XrefTable, LookupsDoNotGrowTheTable) {
  XrefTableTD table(XREF_INITIAL_GENERATIONS);
  ASSERT_TRUE(GrowXrefTable(&table, 65535));
  table[65535].emplace(0, XrefEntryTD{0, 0, 0, 65535, 0, 0, 0});
  EXPECT_EQ(table.size(), 65536u);
  // Generation 40000 is inside the table's size but was never filled, so both lookups must give
  // null.
  EXPECT_EQ(FindXrefEntry(&table, 5, 40000), nullptr);
  EXPECT_EQ(table.Find(40000), nullptr);
  ASSERT_NE(FindXrefEntry(&table, 0, 65535), nullptr);
  EXPECT_FALSE(GrowXrefTable(&table, 65536));
  EXPECT_FALSE(GrowXrefTable(&table, -1));
  size_t held = 0;
  for (const XrefGenerationMapTD& map : table) held += map.size();
  EXPECT_EQ(held, 1u);
}

}  // namespace
