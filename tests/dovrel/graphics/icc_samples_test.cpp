// ICC transforms of single colours and sample buffers, the caller's profiles
// chosen by operator, and lookup tables turned into palettes.

#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "colour_test_util.h"
#include "document/doc_context.h"
#include "graphics/colour_conversion.h"
#include "graphics/icc_colour.h"

namespace {

std::vector<uint8_t> Bytes(const ByteBufferTD& b) { return std::vector<uint8_t>(b.data, b.data + b.length); }

class BufferGuard {
 public:
  explicit BufferGuard(const std::vector<uint8_t>& bytes) {
    EXPECT_EQ(AppendByteBuffer(&buffer, bytes.data(), static_cast<int32_t>(bytes.size())), Status::kOk);
  }
  ~BufferGuard() { FreeByteBuffer(&buffer); }
  ByteBufferTD buffer{};
};

ColorSpaceTD IccSpace(const std::string& profile) {
  ColorSpaceTD space;
  space.family = CS_ICCBASED;
  space.iccBased = std::make_unique<IccBasedBlockTD>();
  space.iccBased->info.n = 3;
  OwnedByteBuffer bytes;
  EXPECT_EQ(AppendByteBuffer(bytes.get(), profile.data(), static_cast<int32_t>(profile.size())), Status::kOk);
  space.iccBased->SetProfile(std::move(bytes));
  return space;
}

TEST(IccSamplesTest, SrgbSamplesComeOutInEitherOrder) {
  ColorSpaceTD space = IccSpace(colourtest::SrgbProfile());
  const std::vector<uint8_t> rgb = {10, 128, 250, 0, 255, 64};
  {
    BufferGuard palette(rgb);
    ASSERT_EQ(TransformIccSamples(&space, &palette.buffer, 0), Status::kOk);
    const std::vector<uint8_t> out = Bytes(palette.buffer);
    ASSERT_EQ(out.size(), 8u);
    const std::vector<uint8_t> expected = {250, 128, 10, 0, 64, 255, 0, 0};
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1) << i;
  }
  {
    BufferGuard rows(rgb);
    ASSERT_EQ(TransformIccSamples(&space, &rows.buffer, 1), Status::kOk);
    const std::vector<uint8_t> out = Bytes(rows.buffer);
    ASSERT_EQ(out.size(), 6u);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], rgb[i], 1) << i;
  }
  ColorSpaceTD broken = IccSpace("not a profile");
  BufferGuard unchanged(rgb);
  EXPECT_EQ(TransformIccSamples(&broken, &unchanged.buffer, 1), Status::kNotApplicable);
  EXPECT_EQ(Bytes(unchanged.buffer), rgb);
}

TEST(IccSamplesTest, GraySamplesBecomeRgb) {
  ColorSpaceTD space = IccSpace(colourtest::LinearGrayProfile());
  space.iccBased->info.n = 1;
  const std::vector<uint8_t> gray = {128, 0, 255};
  BufferGuard rows(gray);
  ASSERT_EQ(TransformIccSamples(&space, &rows.buffer, 1), Status::kOk);
  const std::vector<uint8_t> out = Bytes(rows.buffer);
  ASSERT_EQ(out.size(), 9u);
  // Linear grey 128 is about 188 in sRGB.
  const std::vector<uint8_t> expected = {188, 188, 188, 0, 0, 0, 255, 255, 255};
  for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 2) << i;
  BufferGuard palette(gray);
  ASSERT_EQ(TransformIccSamples(&space, &palette.buffer, 0), Status::kOk);
  EXPECT_EQ(palette.buffer.length, 12);
}

TEST(IccSamplesTest, LargeImageMatchesEachColourAlone) {
  // Enough pixels that recent colours are remembered: colours repeat and
  // differ by one step in a single channel, and every pixel must still come
  // out as that colour converted on its own.
  ColorSpaceTD space = IccSpace(colourtest::LinearRgbProfile());
  std::vector<uint8_t> image;
  for (int i = 0; i < 2000; ++i) {
    const uint8_t v = static_cast<uint8_t>((i * 37) % 251);
    image.insert(image.end(), {v, static_cast<uint8_t>(i % 3 == 0 ? v : v + 1), static_cast<uint8_t>(i % 7)});
  }
  BufferGuard large(image);
  ASSERT_EQ(TransformIccSamples(&space, &large.buffer, 1), Status::kOk);
  const std::vector<uint8_t> out = Bytes(large.buffer);
  ASSERT_EQ(out.size(), image.size());
  for (size_t p = 0; p < image.size(); p += 3) {
    BufferGuard alone(std::vector<uint8_t>(image.begin() + static_cast<long>(p), image.begin() + static_cast<long>(p) + 3));
    ASSERT_EQ(TransformIccSamples(&space, &alone.buffer, 1), Status::kOk);
    ASSERT_EQ(Bytes(alone.buffer), std::vector<uint8_t>(out.begin() + static_cast<long>(p), out.begin() + static_cast<long>(p) + 3))
        << "pixel " << p / 3;
  }
}

TEST(IccSamplesTest, RunsAlternationAndTrailingBytesMatchEachColourAlone) {
  // Pixels repeating their neighbour, two colours taking turns and a first
  // pixel of all zeros, in images small and large, with a few bytes that
  // make no whole pixel at the end: every pixel must come out as its colour
  // converted on its own, in either output order, and the stray bytes go.
  ColorSpaceTD space = IccSpace(colourtest::LinearRgbProfile());
  const auto alone = [&space](const uint8_t* rgb, int32_t order) {
    BufferGuard one(std::vector<uint8_t>(rgb, rgb + 3));
    EXPECT_EQ(TransformIccSamples(&space, &one.buffer, order), Status::kOk);
    return Bytes(one.buffer);
  };
  for (const int pixels : {5, 700}) {
    std::vector<uint8_t> image;
    for (int i = 0; i < pixels; ++i) {
      const uint8_t run = static_cast<uint8_t>(i / 4 * 9);  // four alike in a row
      if (i % 40 < 20) image.insert(image.end(), {run, 0, static_cast<uint8_t>(run / 2)});
      else if (i % 2 == 0) image.insert(image.end(), {200, 16, 16});
      else image.insert(image.end(), {16, 16, 200});
    }
    for (const int32_t order : {1, 0}) {
      SCOPED_TRACE(std::to_string(pixels) + " pixels, order " + std::to_string(order));
      std::vector<uint8_t> withTail = image;
      withTail.insert(withTail.end(), {77, 78});
      BufferGuard whole(withTail);
      ASSERT_EQ(TransformIccSamples(&space, &whole.buffer, order), Status::kOk);
      const std::vector<uint8_t> out = Bytes(whole.buffer);
      const size_t width = order > 0 ? 3 : 4;
      ASSERT_EQ(out.size(), static_cast<size_t>(pixels) * width);
      for (int p = 0; p < pixels; ++p) {
        ASSERT_EQ(std::vector<uint8_t>(out.begin() + p * static_cast<long>(width),
                                       out.begin() + (p + 1) * static_cast<long>(width)),
                  alone(image.data() + 3 * p, order))
            << "pixel " << p;
      }
    }
  }
}

TEST(IccColourTest, RepeatedColoursMatchAFreshTransform) {
  // Two colours taking turns, more colours than are remembered and then the
  // first again, and a seeded run with repeats: each answer must equal the
  // profile's own transform run afresh.
  std::vector<std::vector<float>> colours = {{0.2f, 0.4f, 0.6f}, {0.9f, 0.1f, 0.0f}, {0.2f, 0.4f, 0.6f},
                                             {0.9f, 0.1f, 0.0f}, {0.2f, 0.4f, 0.6f}};
  for (int i = 0; i < 7; ++i) colours.push_back({i / 7.0f, 0.5f, 1.0f - i / 7.0f});
  colours.push_back(colours[0]);
  colours.push_back(colours[5]);
  std::mt19937 random(47);
  std::uniform_int_distribution<int> pick(0, 5);
  for (int i = 0; i < 60; ++i) colours.push_back({pick(random) / 5.0f, 0.25f, pick(random) / 5.0f});

  for (const std::string& profile : {colourtest::SrgbProfile(), colourtest::LinearRgbProfile()}) {
    const icc::Profile source = icc::Profile::FromMemory(reinterpret_cast<const uint8_t*>(profile.data()), profile.size());
    const icc::Transform fresh = icc::Transform::Create(source, icc::Profile::Srgb());
    ASSERT_TRUE(fresh.valid());
    DocContextTD ctx;
    ColorSpaceTD space = IccSpace(profile);
    for (size_t c = 0; c < colours.size(); ++c) {
      SCOPED_TRACE("colour " + std::to_string(c));
      const std::vector<float>& v = colours[c];
      ColorValueTD out{};
      ConvertIccBasedColor(ctx.colour, &space, v.data(), 3, &out);
      uint16_t in[16] = {};
      uint16_t rgb[16] = {};
      for (int i = 0; i < 3; ++i) in[i] = static_cast<uint16_t>(v[i] * 65535.0f);
      fresh.Run(in, rgb);
      EXPECT_EQ(out.red, rgb[0] * (1.0f / 65535.0f));
      EXPECT_EQ(out.green, rgb[1] * (1.0f / 65535.0f));
      EXPECT_EQ(out.blue, rgb[2] * (1.0f / 65535.0f));
    }
  }
}

TEST(IccSamplesTest, CallersProfilesChosenByOperatorAndCount) {
  DocContextTD ctx;
  std::istringstream linear(colourtest::LinearRgbProfile());
  std::istringstream srgb(colourtest::SrgbProfile());
  ASSERT_EQ(SetUserColorSpace(ctx.colour, USERCS_OUTPUT_RGB, &srgb), Status::kOk);
  ASSERT_EQ(SetUserColorSpace(ctx.colour, USERCS_INPUT_RGB, &linear), Status::kOk);
  EXPECT_TRUE(UserProfileUsable(ctx.colour, USERCS_INPUT_RGB));
  EXPECT_FALSE(UserProfileUsable(ctx.colour, USERCS_INPUT_GRAY));

  struct Case {
    const char* op;
    std::vector<float> values;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"rg", {0.5f, 0.5f, 0.5f}, true}, {"sc", {0.5f}, true},   // one value stands for all three
      {"rg", {0.5f, 0.5f, 0.5f, 0.5f}, false},                  // neither one nor three values
      {"g", {0.5f}, false},                                      // no grey profile
      {"k", {0.5f, 0.5f, 0.5f, 0.5f}, false},                    // no CMYK profile
      {"Tj", {0.5f, 0.5f, 0.5f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.values.size()));
    ColorValueTD out;
    out.red = out.green = out.blue = 0.5f;
    ConvertOperandsWithUserProfile(ctx.colour, c.op, c.values.data(), static_cast<int32_t>(c.values.size()), &out);
    if (c.changes) {
      EXPECT_NEAR(out.red, 0.7354f, 2.0f / 255);
      EXPECT_FLOAT_EQ(out.red, out.blue);
    } else {
      EXPECT_FLOAT_EQ(out.red, 0.5f);
    }
  }
  ReleaseUserColorSpaces(ctx.colour);
}

TEST(PaletteTest, GreyAndCmykLookupsBecomeFourByteEntries) {
  BufferGuard grey({0, 200});
  ASSERT_EQ(GrayLookupToPalette(&grey.buffer), Status::kOk);
  EXPECT_EQ(Bytes(grey.buffer), (std::vector<uint8_t>{0, 0, 0, 0, 200, 200, 200, 0}));

  BufferGuard cmyk({255, 0, 0, 0, 1, 2, 3});  // a trailing incomplete group is dropped
  ASSERT_EQ(CmykLookupToPalette(&cmyk.buffer), Status::kOk);
  EXPECT_EQ(Bytes(cmyk.buffer), (std::vector<uint8_t>{255, 255, 0, 0}));
}

}  // namespace

// The spaces of a document that name one profile share its transform; a
// space outside any document makes its own.
TEST(IccSamplesTest, SpacesOfOneProfileShareTheDocumentsTransform) {
  IccTransformCacheTD cache;
  ColorSpaceTD first = IccSpace(colourtest::SrgbProfile());
  ColorSpaceTD second = IccSpace(colourtest::SrgbProfile());
  ColorSpaceTD alone = IccSpace(colourtest::SrgbProfile());
  first.icc.cache = &cache;
  second.icc.cache = &cache;
  ASSERT_TRUE(EnsureIccTransform(&first));
  ASSERT_TRUE(EnsureIccTransform(&second));
  ASSERT_TRUE(EnsureIccTransform(&alone));
  EXPECT_EQ(first.icc.transform.get(), second.icc.transform.get());
  EXPECT_NE(alone.icc.transform.get(), first.icc.transform.get());
  EXPECT_EQ(cache.transforms.size(), 1u);
  // The shared transform converts as a space's own does.
  BufferGuard shared({10, 128, 250});
  BufferGuard own({10, 128, 250});
  ASSERT_EQ(TransformIccSamples(&second, &shared.buffer, 1), Status::kOk);
  ASSERT_EQ(TransformIccSamples(&alone, &own.buffer, 1), Status::kOk);
  EXPECT_EQ(Bytes(shared.buffer), Bytes(own.buffer));
}
