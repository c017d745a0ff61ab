#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory_resource>
#include <random>
#include <vector>

#include "3_analysis/CTextRunKeyMap.h"

namespace {

// Keys crowded into a few bands and columns, so that many pairs lie about
// a fifth of a size apart (where the tolerant order is not strict and the
// tree's shape decides the match), with repeats, near misses, odd sizes
// and widths, and a few keys out of bounds.
std::vector<CTextRunKey> EdgeKeys(std::mt19937& random, int count) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float sizes[] = {10.0f, 10.0f, 10.02f, 9.99f, 12.0f, 8.0f, 2.0f, 0.0f, -5.0f, nan};
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<int> step(0, 6);
  std::uniform_real_distribution<float> nudge(-0.015f, 0.015f);
  std::vector<CTextRunKey> keys;
  while (static_cast<int>(keys.size()) < count) {
    const int kind = pick(random);
    if (kind == 0 && !keys.empty()) {  // a repeat, exact or within 0.01
      const CTextRunKey& k = keys[random() % keys.size()];
      const float n = pick(random) < 5 ? 0.0f : nudge(random);
      keys.emplace_back(k.baseline + n, k.start - n, k.end + n, k.size);
      continue;
    }
    const float z = sizes[pick(random)];
    const float t = (std::isnan(z) ? 10.0f : std::fabs(z)) / 5.0f;
    // Bands and starts a tolerance (or a reach) apart, give or take.
    const float baseline = 100.0f + 2.0f * static_cast<float>(step(random)) + (pick(random) < 3 ? t + nudge(random) : 0);
    const float start = 10.0f * static_cast<float>(step(random)) + (pick(random) < 4 ? t + 0.25f + nudge(random) : 0);
    const float width = pick(random) == 1 ? -3.0f : 4.0f + static_cast<float>(step(random)) * 3.0f;
    const float at = kind == 9 ? 70000.0f : 0.0f;  // beyond the shortcut's bounds
    keys.emplace_back(baseline + at, start, start + width + nudge(random), z);
  }
  return keys;
}

}  // namespace

// The single-descent store must give the map find-then-emplace gives,
// node for node: same runs stored, same later keys matched to the same
// stored ones (a key emplace meets a match for is matched, not lost), same
// order.
TEST(TextRunKeyMap, MatchesAndStoresAsFindThenEmplace) {
  std::mt19937 random(20261215);
  int matched = 0;
  int metByEmplace = 0;
  for (int round = 0; round < 300; ++round) {
    const std::vector<CTextRunKey> keys = EdgeKeys(random, 40 + round * 2);
    // The map type the line map was before, calls and all.
    std::pmr::monotonic_buffer_resource pool;
    std::pmr::map<CTextRunKey, int> reference(&pool);
    CTextRunKeyMap<int> map(&pool);
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
      int expected = -1;
      const auto found = reference.find(keys[i]);
      if (found != reference.end()) {
        expected = found->second;
      } else if (const auto [at, stored] = reference.emplace(keys[i], i); !stored) {
        // Missed by find, met by emplace's walk: matched, never dropped.
        expected = at->second;
        ++metByEmplace;
      }
      const int* stored = map.FindOrAdd(keys[i], i);
      ASSERT_EQ(stored ? *stored : -1, expected) << "round " << round << " key " << i;
      matched += expected >= 0;
    }
    ASSERT_EQ(map.size(), reference.size());
    auto it = reference.begin();
    for (const auto& entry : map) ASSERT_EQ(entry.second, (it++)->second) << "round " << round;
  }
  EXPECT_GT(matched, 1000);     // the keys do collide
  EXPECT_GT(metByEmplace, 100);  // and find and emplace do disagree
}
