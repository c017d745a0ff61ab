#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "3_analysis/CGlyphEndList.h"

namespace {

std::vector<float> Values(const CGlyphEndList& list) { return std::vector<float>(list.begin(), list.end()); }

// Random edits applied to a list and to a vector side by side: the list
// holds what the vector holds across its move from inside storage to a
// heap block, through copies and moves either way, and when a list is
// appended to itself (the range then lies in the storage being grown).
TEST(GlyphEndList, FollowsAVectorThroughEdits) {
  std::mt19937 random(64);
  std::uniform_int_distribution<int> pick(0, 8);
  std::uniform_int_distribution<int> count(0, 12);
  for (int round = 0; round < 200; ++round) {
    CGlyphEndList list;
    std::vector<float> model;
    float next = 1.0f;
    for (int step = 0; step < 30; ++step) {
      switch (pick(random)) {
        case 0:
        case 1:
        case 2:
          list.push_back(next);
          model.push_back(next);
          next += 1.0f;
          break;
        case 3: {
          std::vector<float> more(static_cast<size_t>(count(random)));
          for (float& v : more) v = (next += 1.0f);
          list.Append(more.data(), more.data() + more.size());
          model.insert(model.end(), more.begin(), more.end());
          break;
        }
        case 4: {
          const std::vector<float> self = model;
          list.Append(list.begin(), list.end());
          model.insert(model.end(), self.begin(), self.end());
          break;
        }
        case 5: {
          const size_t n = static_cast<size_t>(count(random));
          list.resize(n);
          model.resize(n);
          break;
        }
        case 6: {
          CGlyphEndList copy(list);
          EXPECT_EQ(Values(copy), model);
          CGlyphEndList moved(std::move(copy));
          list = CGlyphEndList{};
          list = std::move(moved);
          break;
        }
        case 7: {
          CGlyphEndList other{-1.0f, -2.0f};
          other = list;
          list = other;
          break;
        }
        default:
          if (count(random) == 0) {
            list.clear();
            model.clear();
          }
          break;
      }
      ASSERT_EQ(Values(list), model) << "round " << round << " step " << step;
      ASSERT_EQ(list.empty(), model.empty());
      if (!model.empty()) {
        ASSERT_EQ(list.back(), model.back());
      }
    }
  }
}

}  // namespace
