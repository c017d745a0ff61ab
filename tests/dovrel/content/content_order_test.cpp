// The order map: sorted by sequence number whatever the order numbers come
// in, a number once entered keeps its entry, and lookups find the next one.

#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "state/content_order.h"

namespace {

std::vector<int32_t> Keys(const OrderMapTD& map) {
  std::vector<int32_t> keys;
  for (const auto& [key, entry] : map) keys.push_back(key);
  return keys;
}

TEST(OrderMap, KeepsNumbersSortedAndFirstEntries) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> added;  // number, index
    std::vector<int32_t> keys;
    std::vector<bool> taken;
  };
  const Case cases[] = {
      {{{0, 1}, {1, 2}, {2, 3}}, {0, 1, 2}, {true, true, true}},
      {{{5, 1}, {2, 2}, {9, 3}, {3, 4}}, {2, 3, 5, 9}, {true, true, true, true}},
      {{{4, 1}, {4, 2}, {1, 3}, {1, 4}}, {1, 4}, {true, false, true, false}},
  };
  for (const Case& c : cases) {
    OrderMapTD map;
    for (size_t i = 0; i < c.added.size(); ++i) {
      EXPECT_EQ(map.emplace(c.added[i].first, OrderEntryTD{ORDER_TEXT, c.added[i].second}), c.taken[i]);
    }
    EXPECT_EQ(Keys(map), c.keys);
    // The entry first given for a number stays.
    for (const auto& [key, index] : c.added) {
      bool first = true;
      for (const auto& [k, i] : c.added) {
        if (k == key) {
          if (first) {
            EXPECT_EQ(map.at(key).index, i);
          }
          first = false;
        }
      }
    }
  }
}

TEST(OrderMap, LowerBoundAndMissingNumbers) {
  OrderMapTD map;
  for (const int32_t key : {7, 3, 11}) ASSERT_TRUE(map.emplace(key, OrderEntryTD{ORDER_PATH, key}));
  EXPECT_EQ(map.lower_bound(0)->first, 3);
  EXPECT_EQ(map.lower_bound(4)->first, 7);
  EXPECT_EQ(map.lower_bound(11)->first, 11);
  EXPECT_EQ(map.lower_bound(12), map.end());
  EXPECT_THROW((void)map.at(5), std::out_of_range);
  map[5] = OrderEntryTD{ORDER_CLIP, 1};
  EXPECT_EQ(Keys(map), (std::vector<int32_t>{3, 5, 7, 11}));
  EXPECT_EQ(map.at(5).kind, ORDER_CLIP);
  map.clear();
  EXPECT_TRUE(map.empty());
}

}  // namespace
