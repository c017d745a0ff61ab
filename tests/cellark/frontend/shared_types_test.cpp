// The tolerant float and key, and the page-element base.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "1_model/CGRDXMeta.h"

namespace {

// These tests fix the rules of the tolerant number and the tolerant sort key, then the base class
// of page elements and the exception type that both use for internal errors. CFuzzyFloat treats
// values about 0.01 apart as equal, and its comparisons, minimum, maximum and snapping build on
// that. CToleranceKey carries its own tolerance for each axis and goes on to the next axis when
// one is near.
TEST(FuzzyFloat, ComparisonsUseTheToleranceInDoublePrecision) {
  struct Case {
    float a, b;
    bool eq, lt, gt;
  };
  // In each row exactly one of the three results is true, so near values are neither less nor
  // greater.
  const Case cases[] = {
      {1.0f, 1.0099f, true, false, false},
      {1.0f, 1.011f, false, true, false},
      {1.011f, 1.0f, false, false, true},
      {1.0f, 1.0f, true, false, false},
      // 0.01 apart exactly as floats: the double difference decides.
      {0.0f, 0.01f, true, false, false},
      {-5.0f, 5.0f, false, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CFuzzyFloat(c.a) == CFuzzyFloat(c.b), c.eq) << c.a << " " << c.b;
    EXPECT_EQ(CFuzzyFloat(c.a) < c.b, c.lt) << c.a << " " << c.b;
    EXPECT_EQ(CFuzzyFloat(c.a) > c.b, c.gt) << c.a << " " << c.b;
  }
  // NaN breaks that pattern: these comparisons are false, so "not less and not greater" doesn't
  // prove equality.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(CFuzzyFloat(nan) == nan);
  EXPECT_FALSE(CFuzzyFloat(nan) < 1.0f);
  EXPECT_FALSE(CFuzzyFloat(1.0f) > nan);
}

TEST(FuzzyFloat, MinKeepsTheFirstAndMaxTheSecondWhenNear) {
  EXPECT_FLOAT_EQ(FuzzyMin(1.0f, 1.005f).Value(), 1.0f);
  // Near values count as equal, so the first argument wins even though 1.005 is the larger. The
  // result depends on argument order.
  EXPECT_FLOAT_EQ(FuzzyMin(1.005f, 1.0f).Value(), 1.005f);
  EXPECT_FLOAT_EQ(FuzzyMax(1.0f, 1.005f).Value(), 1.005f);
  EXPECT_FLOAT_EQ(FuzzyMax(1.005f, 1.0f).Value(), 1.0f);
  EXPECT_FLOAT_EQ(FuzzyMin(3.0f, 2.0f).Value(), 2.0f);
  EXPECT_FLOAT_EQ(FuzzyMax(2.0f, 3.0f).Value(), 3.0f);
}

TEST(FuzzyFloat, ArithmeticAbsAndSnap) {
  const CFuzzyFloat a = 7.5f, b = 2.5f;
  EXPECT_FLOAT_EQ((a - b).Value(), 5.0f);
  EXPECT_FLOAT_EQ((a - 2).Value(), 5.5f);
  EXPECT_FLOAT_EQ((a + b).Value(), 10.0f);
  EXPECT_FLOAT_EQ((a + 0.5f).Value(), 8.0f);
  // The integer is taken as a float: 7.5 / 3 is 2.5.
  EXPECT_FLOAT_EQ((a / 3).Value(), 2.5f);
  EXPECT_FLOAT_EQ((a / 2.0f).Value(), 3.75f);
  EXPECT_FLOAT_EQ((a * b).Value(), 18.75f);
  EXPECT_FLOAT_EQ((a * 2.0f).Value(), 15.0f);
  EXPECT_FLOAT_EQ(FuzzyAbs(-3.0f).Value(), 3.0f);
  EXPECT_FLOAT_EQ(FuzzySnapZero(0.0099f).Value(), 0.0f);
  EXPECT_FLOAT_EQ(FuzzySnapZero(-0.0099f).Value(), 0.0f);
  EXPECT_FLOAT_EQ(FuzzySnapZero(0.011f).Value(), 0.011f);
}

TEST(ToleranceKey, OrdersWithinTheLeftOperandsTolerances) {
  // The tolerance is 1 on each axis, so x = 10 and 12 differ while 10 and 10.5 are near.
  auto key = [](float x, float y, float z, int mode) { return CToleranceKey(x, y, z, 1.0f, 1.0f, 1.0f, mode); };
  // x within tolerance: y decides; y within: z decides (mode 0) or equal (mode 1).
  EXPECT_TRUE(key(10, 5, 0, 0) < key(12, 5, 0, 0));
  EXPECT_FALSE(key(10, 5, 0, 0) < key(10.5f, 5, 0, 0));
  EXPECT_FALSE(key(10.5f, 5, 0, 0) < key(10, 5, 0, 0));
  EXPECT_TRUE(key(10, 5, 0, 0) < key(10.5f, 7, 0, 0));
  // The smaller x doesn't count, since 0.5 is within tolerance; y = 7 against 5 decides.
  EXPECT_FALSE(key(10, 7, 0, 0) < key(10.5f, 5, 0, 0));
  EXPECT_TRUE(key(10, 5, 0, 0) < key(10, 5, 3, 0));
  EXPECT_FALSE(key(10, 5, 0, 1) < key(10, 5, 3, 1));
  EXPECT_FALSE(key(10, 5, 3, 1) < key(10, 5, 0, 1));
  // The left operand's tolerance is used, not the right one's.
  const CToleranceKey wide(10, 0, 0, 5.0f, 1.0f, 1.0f, 1);
  const CToleranceKey narrow(13, 0, 0, 0.1f, 0.1f, 0.1f, 1);
  // With 5 on the left, 13 - 10 = 3 is near and y and z are equal, so neither comes first. With
  // 0.1 on the left, the same 3 decides.
  EXPECT_FALSE(wide < narrow);
  EXPECT_TRUE(CToleranceKey(10, 0, 0, 0.1f, 0.1f, 0.1f, 1) < narrow);
}

TEST(ToleranceKey, ModeOtherThanZeroOrOneThrowsInternal) {
  // A key with mode 2 can be built; the error comes only when it is compared.
  const CToleranceKey a(1, 1, 1, 1, 1, 1, 2), b(1, 1, 1, 1, 1, 1, 2);
  try {
    (void)(a < b);
    FAIL() << "no throw";
  } catch (const CErrException& e) {
    EXPECT_EQ(e.Code(), 5);
    EXPECT_EQ(e.Unit(), "CGRDXMeta");
  }
}

// Counts its destructions in an int owned by the test, which must outlive the object.
struct Element : CGRDXMeta {
  explicit Element(int* deaths_) : deaths(deaths_) {}
  ~Element() override { ++*deaths; }
  int GetKind() override { return GRDX_KIND_TEXTRUN; }
  int* deaths;
};

TEST(Meta, BaseOperationsThrowInternalAndDerivedDestroyThroughBase) {
  CGRDXMeta plain(3.0f, 4.0f);
  EXPECT_FLOAT_EQ(plain.x, 3.0f);
  // The calls go through member pointers on a plain base object, so the base versions run.
  for (auto call : {&CGRDXMeta::GetKind, &CGRDXMeta::GetIndex}) {
    try {
      (plain.*call)();
      FAIL() << "no throw";
    } catch (const CErrException& e) {
      EXPECT_EQ(e.Code(), 5);
      EXPECT_EQ(e.Unit(), "CGRDXMeta");
    }
  }
  int deaths = 0;
  {
    std::shared_ptr<Element> typed(new Element(&deaths));
    std::shared_ptr<CGRDXMeta> base(typed);
    EXPECT_EQ(base->GetKind(), GRDX_KIND_TEXTRUN);
    // Both pointers share one count, so the element dies once, when the block ends.
    EXPECT_EQ(typed.use_count(), 2);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(ErrException, CopiesCarryCodeUnitAndLine) {
  try {
    GRDX_THROW_IN(6, "CGRDXExport");
  } catch (const CErrException& e) {
    const CErrException copy(e);
    EXPECT_EQ(copy.Code(), 6);
    EXPECT_EQ(copy.Unit(), "CGRDXExport");
    EXPECT_GT(copy.Line(), 0);
  }
}

}  // namespace
