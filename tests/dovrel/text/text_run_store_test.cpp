// The page's run store: runs made in their default state or as copies, at
// addresses that hold while the store grows, and a store that starts over
// after Clear.

#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>

#include "text/text_run_store.h"

namespace {

TEST(TextRunStore, RunsKeepTheirValuesAndAddressesAcrossBlocks) {
  TextRunStoreTD store;
  for (int round = 0; round < 2; ++round) {
    std::vector<TxtTD*> made;
    // Past several blocks, alternating default runs and copies.
    for (int32_t k = 0; k < 300; ++k) {
      TxtTD* run = nullptr;
      if (k % 3 == 0) {
        run = store.Make();
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->item.clipPathIndex, -1);
        EXPECT_EQ(run->item.fontIndex, -1);
        EXPECT_EQ(run->item.horizontalScaling, 100.0f);
        EXPECT_EQ(run->text.data, nullptr);
        EXPECT_EQ(run->trailingBlock, nullptr);
        run->sequence = k;
      } else {
        TxtTD source{};
        source.sequence = k;
        source.words[0] = k * 2;
        source.item.originX = static_cast<float>(k);
        source.item.displayFontName[0] = u'F';
        run = store.MakeCopy(source);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->item.displayFontName[0], u'F');
      }
      made.push_back(run);
    }
    for (int32_t k = 0; k < static_cast<int32_t>(made.size()); ++k) {
      EXPECT_EQ(made[k]->sequence, k);
      if (k % 3 != 0) {
        EXPECT_EQ(made[k]->words[0], k * 2);
        EXPECT_EQ(made[k]->item.originX, static_cast<float>(k));
      }
    }
    store.Clear();  // the second round starts over
  }
}

}  // namespace
