// The page's run store: runs made in their default state or from a full
// record, at addresses that hold while the store grows, a store that starts
// over after Clear, and records handed back exactly as they were given.

#include <cstddef>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>

#include "text/text_run_store.h"

namespace {

TEST(TextRunStore, RunsKeepTheirValuesAndAddressesAcrossBlocks) {
  TextRunStoreTD store;
  for (int round = 0; round < 2; ++round) {
    std::vector<PageRunTD*> made;
    // Past several blocks, alternating default runs and copies.
    for (int32_t k = 0; k < 1000; ++k) {
      PageRunTD* run = nullptr;
      if (k % 3 == 0) {
        run = store.Make();
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(run->item.clipPathIndex, -1);
        EXPECT_EQ(run->item.fontIndex, -1);
        EXPECT_EQ(run->item.horizontalScaling, 100.0f);
        EXPECT_EQ(run->text.data, nullptr);
        EXPECT_EQ(run->trailingBlock, nullptr);
        EXPECT_EQ(store.LookOf(run->item).shared.strokeAlpha, 1.0f);
        run->sequence = k;
      } else {
        TxtTD source{};
        source.sequence = k;
        source.words[0] = k * 2;
        source.item.originX = static_cast<float>(k);
        source.item.displayFontName[0] = u'F';
        run = store.MakeFrom(source);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(store.LookOf(run->item).shared.displayFontName[0], u'F');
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

// ---- the records as the page used to keep them, whole ----

// Byte ranges of TxtTD that are padding: a record is compared bytewise
// with them cleared.
void ClearPadding(TxtTD* run) {
  auto* bytes = reinterpret_cast<unsigned char*>(run);
  const size_t item = offsetof(TxtTD, item);
  const size_t afterClip = item + offsetof(TextItemTD, clipPathIndex) + sizeof(int32_t);
  std::memset(bytes + afterClip, 0, item + offsetof(TextItemTD, decorationColor) - afterClip);
  const size_t afterObject = item + offsetof(TextItemTD, textObject) + sizeof(int32_t);
  std::memset(bytes + afterObject, 0, item + sizeof(TextItemTD) - afterObject);
}

// A record with every byte drawn at random, except that the values runs of
// one font share come from a few sets, so that looks repeat, alternate and
// come back after many others.
class RecordMaker {
 public:
  explicit RecordMaker(uint32_t seed) : random_(seed) {
    for (TxtTD& shared : looks_) Fill(&shared);
  }

  TxtTD Next() {
    TxtTD run;
    Fill(&run);
    std::uniform_int_distribution<size_t> pick(0, kLooks - 1);
    // Mostly the look of the run before, sometimes any of the sets.
    if (std::uniform_int_distribution<int>(0, 3)(random_) == 0) current_ = pick(random_);
    const TextItemTD& shared = looks_[current_].item;
    TextItemTD& item = run.item;
    std::memcpy(item.displayFontName, shared.displayFontName, sizeof item.displayFontName);
    std::memcpy(item.baseFontName, shared.baseFontName, sizeof item.baseFontName);
    std::memcpy(item.converterName, shared.converterName, sizeof item.converterName);
    std::memcpy(item.languageName, shared.languageName, sizeof item.languageName);
    item.decorationColor = shared.decorationColor;
    item.strokeColor = shared.strokeColor;
    item.fillColor = shared.fillColor;
    item.firstMatrix = shared.firstMatrix;
    item.lineWidth = shared.lineWidth;
    item.leading = shared.leading;
    item.rise = shared.rise;
    item.knockout = shared.knockout;
    item.strokeAlpha = shared.strokeAlpha;
    item.fillAlpha = shared.fillAlpha;
    item.lineCap = shared.lineCap;
    item.lineJoin = shared.lineJoin;
    item.miterLimit = shared.miterLimit;
    item.decoration = shared.decoration;
    item.renderingMode = shared.renderingMode;
    std::memcpy(item.reserved0, shared.reserved0, sizeof item.reserved0);
    std::memcpy(item.reserved1, shared.reserved1, sizeof item.reserved1);
    std::memcpy(item.reserved2, shared.reserved2, sizeof item.reserved2);
    // A single changed byte anywhere in a shared value makes a look of its own.
    if (std::uniform_int_distribution<int>(0, 7)(random_) == 0) {
      const size_t at = std::uniform_int_distribution<size_t>(0, 31)(random_);
      switch (std::uniform_int_distribution<int>(0, 6)(random_)) {
        case 0: item.baseFontName[at] ^= 1; break;
        case 1: item.converterName[at] ^= 1; break;
        case 2: item.languageName[at] ^= 1; break;
        case 3: item.fillColor.green += 1.0f; break;
        case 4: item.miterLimit += 1.0f; break;
        case 5: item.reserved2[at % 3] ^= 1; break;
        default: item.firstMatrix.f += 1.0f; break;
      }
    }
    return run;
  }

  uint32_t Draw() { return random_(); }

 private:
  static constexpr size_t kLooks = 9;  // more than the store keeps at hand

  void Fill(TxtTD* run) {
    auto* bytes = reinterpret_cast<unsigned char*>(run);
    for (size_t k = 0; k < sizeof *run; ++k) bytes[k] = static_cast<unsigned char>(random_());
    ClearPadding(run);
  }

  std::mt19937 random_;
  TxtTD looks_[kLooks];
  size_t current_ = 0;
};

// What the store hands back, written over a record full of `fill` bytes.
TxtTD Assembled(const TextRunStoreTD& store, const PageRunTD& run, unsigned char fill) {
  TxtTD out;
  std::memset(static_cast<void*>(&out), fill, sizeof out);
  store.Assemble(run, &out);
  return out;
}

bool SameBytes(const TxtTD& a, const TxtTD& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs stored, then changed by what the page's passes change (a merge
// taking another run's item, the bold mark, spacing in page units, the
// array matrix), come back byte for byte as the whole records would.
TEST(TextRunStore, RecordsComeBackAsTheWholeRecordsWould) {
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    RecordMaker maker(seed);
    TextRunStoreTD store;
    std::vector<TxtTD> whole;  // kept the old way
    std::vector<PageRunTD*> kept;
    for (int k = 0; k < 3000; ++k) {
      whole.push_back(maker.Next());
      kept.push_back(store.MakeFrom(whole.back()));
      ASSERT_NE(kept.back(), nullptr);
    }
    for (int k = 0; k < 2000; ++k) {
      const size_t a = maker.Draw() % whole.size();
      const size_t b = maker.Draw() % whole.size();
      switch (maker.Draw() % 4) {
        case 0:
          whole[a].item = whole[b].item;
          ClearPadding(&whole[a]);
          kept[a]->item = kept[b]->item;
          break;
        case 1:
          whole[a].item.style |= 0x1;
          kept[a]->item.style |= 0x1;
          break;
        case 2:
          whole[a].item.charSpacing *= 0.5f;
          kept[a]->item.charSpacing *= 0.5f;
          whole[a].item.wordSpacing = 3.0f;
          kept[a]->item.wordSpacing = 3.0f;
          break;
        default:
          whole[a].item.textMatrix.b = whole[b].item.textMatrix.a;
          kept[a]->item.textMatrix.b = kept[b]->item.textMatrix.a;
          break;
      }
    }
    for (size_t k = 0; k < whole.size(); ++k) {
      // Every byte written: the same whatever the record held before.
      ASSERT_TRUE(SameBytes(Assembled(store, *kept[k], 0x00), whole[k])) << "run " << k;
      ASSERT_TRUE(SameBytes(Assembled(store, *kept[k], 0xFF), whole[k])) << "run " << k;
    }
  }
}

// Runs whose shared values are the same share one look; a run that differs
// in any of them, even after many others, gets one of its own.
TEST(TextRunStore, RunsOfOneFontShareTheirLook) {
  TextRunStoreTD store;
  TxtTD a{};
  a.item.baseFontName[0] = u'A';
  TxtTD b = a;
  b.item.fillColor.red = 0.5f;
  TxtTD c = a;
  c.item.languageName[31] = 'x';  // past the end of the text
  std::vector<uint32_t> looks;
  for (int k = 0; k < 40; ++k) {
    for (TxtTD* run : {&a, &b, &c}) {
      run->item.originX = static_cast<float>(k);  // the runs' own values never split a look
      run->item.style = static_cast<uint8_t>(k);
      const PageRunTD* made = store.MakeFrom(*run);
      ASSERT_NE(made, nullptr);
      looks.push_back(made->item.look);
    }
    // Many other looks in between.
    for (int other = 0; other < 5; ++other) {
      TxtTD filler{};
      filler.item.rise = static_cast<float>(k * 10 + other + 1);
      ASSERT_NE(store.MakeFrom(filler), nullptr);
    }
  }
  for (size_t k = 3; k < looks.size(); ++k) EXPECT_EQ(looks[k], looks[k % 3]) << k;
  EXPECT_NE(looks[0], looks[1]);
  EXPECT_NE(looks[0], looks[2]);
  EXPECT_NE(looks[1], looks[2]);
}

// Runs in a row that differ in one byte of their item, each byte in turn
// (a shared value, a name's tail past its end, a run's own value), come
// back as given: the quick tests against the looks used last never take a
// changed look for the one before.
TEST(TextRunStore, RunsDifferingInAnyOneByteComeBackAsGiven) {
  RecordMaker maker(7);
  const TxtTD base = maker.Next();
  for (size_t at = 0; at < sizeof(TextItemTD); ++at) {
    SCOPED_TRACE(at);
    TxtTD changed = base;
    reinterpret_cast<unsigned char*>(&changed.item)[at] ^= 0x10;
    ClearPadding(&changed);
    const TxtTD other = maker.Next();
    // Right after the base run, then with another look between, then back.
    TextRunStoreTD store;
    std::vector<std::pair<const TxtTD*, const PageRunTD*>> made;
    const TxtTD* order[] = {&base, &changed, &other, &changed, &base, &changed, &base};
    for (const TxtTD* run : order) {
      made.emplace_back(run, store.MakeFrom(*run));
      ASSERT_NE(made.back().second, nullptr);
    }
    for (const auto& [whole, kept] : made) ASSERT_TRUE(SameBytes(Assembled(store, *kept, 0xA5), *whole));
  }
}

}  // namespace
