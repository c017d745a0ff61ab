// The character-set converter: fixed name tables, iconv conversions checked
// against Python's codecs, CIDs through poppler-data, byte orders, capacity.
#include <gtest/gtest.h>

#include <iconv.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "glyphmor/glyphmor.h"

namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t k = 0; k + 1 < hex.size(); k += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(k, 2), nullptr, 16)));
  return bytes;
}

std::string ToHex(const uint8_t* bytes, int32_t count) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (int32_t k = 0; k < count; ++k) {
    hex.push_back(digits[bytes[k] >> 4]);
    hex.push_back(digits[bytes[k] & 15]);
  }
  return hex;
}

// Opens, selects, converts once and closes; the result's bytes as hex, or
// "refused" when the open or the selection fails.
std::string Convert(const char* source, const std::string& inputHex, const char* target = "UTF-16",
                    int32_t targetOrder = 0, ConverterSourceTD sourceRecord = {}, int32_t capacity = 4096) {
  TextConverterTD block{};
  ConverterTargetTD targetRecord{};
  targetRecord.byteOrder = targetOrder;
  if (Glyphmor_Open(&block, &targetRecord, target) != 0) return "refused";
  std::string result = "refused";
  if (Glyphmor_SelectSource(&block, &sourceRecord, source) == 0) {
    std::vector<uint8_t> input = FromHex(inputHex);
    std::vector<uint8_t> output(static_cast<size_t>(capacity) + 1);
    block.input = input.data();
    block.inputLength = static_cast<int32_t>(input.size());
    block.output = output.data();
    block.outputCapacity = capacity;
    EXPECT_EQ(Glyphmor_Convert(&block), 0);
    result = ToHex(output.data(), block.outputLength);
  }
  EXPECT_EQ(Glyphmor_Close(&block), 0);
  EXPECT_EQ(block.state, nullptr);
  return result;
}

struct ConversionCase {
  const char* source;
  const char* input;
  const char* utf16le;  // as Python's codecs decode the input
};

TEST(Glyphmor, EncodingsConvertAsPythonCodecsSay) {
  const ConversionCase cases[] = {
      {"90MS-RKSJ-H", "955c8c768e5a835c837483678740b1b2b38160414243",
       "6888088a977bbd30d530c830602471ff72ff73ff5eff410042004300"},  // cp932: 表計算ソフト①ｱｲｳ～ABC
      {"WINDOWS31J", "8366815b835e", "c730fc30bf30"},                 // cp932: データ
      {"GBK-EUC-H", "d6d0cec4b1edb8f1cafdbeddd7aabbbba3ac41",
       "2d4e876568883c6870656e636c8f62630cff4100"},                   // gbk: 中文表格数据转换，A
      {"GB-EUC-H", "bcf2cce5d6d0cec4", "807b534f2d4e8765"},           // gb2312: 简体中文
      {"ETen-B5-H", "c163c5e9a4a4a4e5aaedaee6b8eaaec6",
       "417ed49a2d4e876568883c68c78c9965"},                           // big5: 繁體中文表格資料
      {"KSC-EUC-H", "c7d1b1b9beee20c7a520b5a5c0ccc5cd",
       "5cd56dadb4c520005cd4200070b374c730d1"},                       // euc_kr: 한국어 표 데이터
      {"KSCms-UHC-H", "8c63b9e6b0a2c7cf", "20b629bc01ac58d5"},        // cp949: 똠방각하
      {"EUC-H", "c6fccbdcb8eca5c6a5ada5b9a5c8", "e5652c679e8ac630ad30b930c830"},  // euc_jp: 日本語テキスト
      {"H", "467c4b5c", "e5652c67"},                                  // JIS rows of 日本
      {"ISO-8859-1", "dc6eef63f664e9", "dc006e00ef006300f6006400e900"},
      {"UNIJIS-UCS2-H", "30423042", "42304230"},                       // UCS-2 big-endian by default
      {"ADOBE-JAPAN-1", "034b04b00022", "4230004e4100"},               // CIDs 843, 1200, 34
      {"ADOBE-JAPAN-1", "4e205a11", "419aa39f"},                       // CIDs 20000 and 23057, the last
      {"ADOBE-GB-1", "0022", "4100"},
      {"90MS-RKSJ-H", "41fd42", "4100fdff4200"},                       // 0xFD starts no code
      {"90MS-RKSJ-H", "4181", "4100fdff"},                             // a lead byte cut off at the end
      {"ADOBE-JAPAN-1", "0000ffff01", "fdfffdfffdff"},                 // no Unicode for CID 0 or 65535; odd byte
  };
  for (const ConversionCase& c : cases) EXPECT_EQ(Convert(c.source, c.input), c.utf16le) << c.source << " " << c.input;
}

TEST(Glyphmor, TargetsAndByteOrders) {
  // Big-endian UTF-16 output, and Shift_JIS output (日本語テキスト).
  EXPECT_EQ(Convert("ISO-8859-1", "41dc", "UTF-16", 1), "004100dc");
  EXPECT_EQ(Convert("UNIJIS-UCS2-H", "65e5672c8a9e30c630ad30b930c8", "Shift_JIS"), "93fa967b8cea8365834c83588367");
  EXPECT_EQ(Convert("ISO-10646-UCS-2", "00410000d55c", "Shift_JIS"), "41003f");  // 한 has no Shift_JIS code
  ConverterSourceTD little{0, 0, 1}, marked{1, 1, 1};
  EXPECT_EQ(Convert("UTF-16", "4100", "ISO-10646-UCS-2", 0, little), "4100");
  EXPECT_EQ(Convert("UNIJIS-UCS2-H", "fffe4100", "UTF-16", 0, marked), "4100");  // the mark says little-endian
  EXPECT_EQ(Convert("UNIJIS-UCS2-H", "feff0041", "UTF-16", 0, marked), "4100");
}

TEST(Glyphmor, OnlyTableNamesAreAccepted) {
  for (const char* source : {"CP932", "UTF-8", "90ms-RKSJ-H", "utf-16", "", "/etc/passwd", "ADOBE-JAPAN-2", "encodeobj",
                             "UNKNOWN-CMAP"})
    EXPECT_EQ(Convert(source, "41"), "refused") << source;
  for (const char* target : {"UTF-8", "utf-16", "CP932", ""}) EXPECT_EQ(Convert("ISO-8859-1", "41", target), "refused");
  TextConverterTD block{};
  ConverterTargetTD target{};
  EXPECT_EQ(Glyphmor_Open(&block, &target, nullptr), 5001);
  EXPECT_EQ(Glyphmor_SelectSource(&block, nullptr, "H"), 5001);  // not open
  EXPECT_EQ(Glyphmor_Convert(&block), 5001);
}

TEST(Glyphmor, CidsOfTheAdobeCollectionsHaveTheirCharacters) {
  struct Case {
    const char* collection;
    uint32_t cid;
    uint32_t value;
  } const cases[] = {
      {"Adobe-CNS1", 14975, 0x2555B},  // beyond the basic plane
      {"Adobe-Japan1", 34, 0x41},
      {"Adobe-CNS1", 0, 0},             // the table gives it none
      {"Adobe-CNS1", 0xFFFFFFFF, 0},    // past the table
      {"Adobe-Japan2", 1, 0},           // no such collection
      {"../Adobe-CNS1", 14975, 0},      // only the fixed names are read
      {nullptr, 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Glyphmor_CidToUnicode(c.collection, c.cid), c.value) << c.cid;
}

TEST(Glyphmor, OutputStaysWithinCapacityInWholeCharacters) {
  EXPECT_EQ(Convert("ISO-8859-1", "414243", "UTF-16", 0, {}, 5), "41004200");
  EXPECT_EQ(Convert("UTF-16", "d83dde00", "UTF-16", 1, {}, 3), "");             // no half surrogate pair
  EXPECT_EQ(Convert("UTF-16", "d83dde000041", "UTF-16", 1, {}, 4), "d83dde00");
  EXPECT_EQ(Convert("UTF-16", "0041d83dde00", "UTF-16", 0, {}, 5), "4100");       // little-endian alike
  EXPECT_EQ(Convert("UNIJIS-UCS2-H", "65e5672c", "Shift_JIS", 0, {}, 3), "93fa");  // no half of 本
  EXPECT_EQ(Convert("ISO-8859-1", "41", "UTF-16", 0, {}, 0), "");
}

TEST(Glyphmor, SwitchingSourcesOnOneBlockConvertsAsFreshBlocksDo) {
  // Runs of a page select a source each: CID collections among others.
  TextConverterTD block{};
  ConverterTargetTD target{};
  ASSERT_EQ(Glyphmor_Open(&block, &target, "UTF-16"), 0);
  const std::pair<const char*, const char*> steps[] = {
      {"ADOBE-JAPAN-1", "034b0022"}, {"ISO-8859-1", "dc41"},     {"ADOBE-JAPAN-1", "04b0"},
      {"ADOBE-GB-1", "0022034b"},    {"ADOBE-JAPAN-1", "034b0022"}, {"UNIJIS-UCS2-H", "3042"},
  };
  for (const auto& [source, inputHex] : steps) {
    ConverterSourceTD record{};
    ASSERT_EQ(Glyphmor_SelectSource(&block, &record, source), 0) << source;
    std::vector<uint8_t> input = FromHex(inputHex);
    uint8_t out[64];
    block.input = input.data();
    block.inputLength = static_cast<int32_t>(input.size());
    block.output = out;
    block.outputCapacity = sizeof out;
    ASSERT_EQ(Glyphmor_Convert(&block), 0);
    EXPECT_EQ(ToHex(out, block.outputLength), Convert(source, inputHex)) << source << " " << inputHex;
  }
  EXPECT_EQ(Glyphmor_Close(&block), 0);
}

TEST(Glyphmor, ConvertChecksTheBlock) {
  TextConverterTD block{};
  ConverterTargetTD target{};
  ASSERT_EQ(Glyphmor_Open(&block, &target, "UTF-16"), 0);
  uint8_t out[8];
  block.output = out;
  block.outputCapacity = 8;
  EXPECT_EQ(Glyphmor_Convert(&block), 1);  // no source yet
  ConverterSourceTD source{};
  ASSERT_EQ(Glyphmor_SelectSource(&block, &source, "ISO-8859-1"), 0);
  block.inputLength = -1;
  EXPECT_EQ(Glyphmor_Convert(&block), 5001);
  block.inputLength = 4;  // no input pointer
  EXPECT_EQ(Glyphmor_Convert(&block), 5001);
  // Opening again closes the converter first, and the source must be chosen anew.
  ASSERT_EQ(Glyphmor_Open(&block, &target, "ISO-10646-UCS-2"), 0);
  block.inputLength = 0;
  EXPECT_EQ(Glyphmor_Convert(&block), 1);
  EXPECT_EQ(Glyphmor_Close(&block), 0);
  EXPECT_EQ(Glyphmor_Close(&block), 0);
}

// The bytes iconv makes of `in` from one charset into another; nothing when
// it refuses any of them.
std::optional<std::vector<uint8_t>> IconvBytes(const char* to, const char* from, std::vector<char> in) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::vector<char> out(2 * in.size() + 4);
  char* input = in.data();
  size_t left = in.size();
  char* output = out.data();
  size_t room = out.size();
  const size_t r = iconv(cd, &input, &left, &output, &room);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return std::nullopt;
  return std::vector<uint8_t>(out.data(), output);
}

// Shift_JIS (CP932) bytes of UTF-16 text straight from iconv; empty when
// any unit has no code.
std::vector<uint8_t> IconvShiftJis(const std::u16string& text) {
  std::vector<char> in;
  for (const char16_t u : text) {
    in.push_back(static_cast<char>(u & 0xFF));
    in.push_back(static_cast<char>(u >> 8));
  }
  return IconvBytes("CP932", "UTF-16LE", std::move(in)).value_or(std::vector<uint8_t>{});
}

// UTF-16LE bytes of CP932 text straight from iconv.
std::vector<uint8_t> IconvFromCp932(const std::vector<uint8_t>& text) {
  const auto bytes = IconvBytes("UTF-16LE", "CP932", std::vector<char>(text.begin(), text.end()));
  EXPECT_TRUE(bytes.has_value());
  return bytes.value_or(std::vector<uint8_t>{});
}

TEST(Glyphmor, Cp932SourcesDecodeAsIconvForAsciiAndOtherText) {
  // Every single byte below 0x80, then a seeded random mix of ASCII texts and
  // texts with two-byte codes through one converter.
  const uint8_t kTwoByte[][2] = {{0x95, 0x5C}, {0x8C, 0x76}, {0x83, 0x5C}, {0x87, 0x40}, {0x81, 0x60}};
  std::vector<std::vector<uint8_t>> texts;
  for (int b = 0; b < 0x80; ++b) texts.push_back({static_cast<uint8_t>(b)});
  std::mt19937 random(1215);
  for (int i = 0; i < 400; ++i) {
    std::vector<uint8_t> text;
    const size_t length = 1 + random() % 24;
    const bool ascii = random() % 3 != 0;
    for (size_t k = 0; k < length; ++k) {
      if (!ascii && (k == 0 || random() % 2 == 0)) {
        const uint8_t* code = kTwoByte[random() % std::size(kTwoByte)];
        text.insert(text.end(), code, code + 2);
      } else {
        text.push_back(static_cast<uint8_t>(random() % 0x80));
      }
    }
    texts.push_back(text);
  }
  for (const char* source : {"WINDOWS31J", "90MS-RKSJ-H"}) {
    TextConverterTD block{};
    ConverterTargetTD target{};
    ASSERT_EQ(Glyphmor_Open(&block, &target, "UTF-16"), 0);
    ConverterSourceTD record{};
    ASSERT_EQ(Glyphmor_SelectSource(&block, &record, source), 0);
    for (size_t i = 0; i < texts.size(); ++i) {
      std::vector<uint8_t> output(4 * texts[i].size() + 4);
      block.input = texts[i].data();
      block.inputLength = static_cast<int32_t>(texts[i].size());
      block.output = output.data();
      block.outputCapacity = static_cast<int32_t>(output.size());
      ASSERT_EQ(Glyphmor_Convert(&block), 0);
      EXPECT_EQ(std::vector<uint8_t>(output.data(), output.data() + block.outputLength), IconvFromCp932(texts[i]))
          << source << " text " << i;
    }
    EXPECT_EQ(Glyphmor_Close(&block), 0);
  }
}

TEST(Glyphmor, ShiftJisOutputIsIconvsForAsciiAndOtherText) {
  // One converter for many texts, plain ASCII (control bytes too) and texts
  // with Japanese, in a seeded random order: each comes out as iconv gives it.
  const char16_t kJapanese[] = {0x65E5, 0x672C, 0x30C6, 0xFF71, 0x2460, 0x3000, 0x8868};
  std::mt19937 random(20261215);
  TextConverterTD block{};
  ConverterTargetTD target{};
  ASSERT_EQ(Glyphmor_Open(&block, &target, "Shift_JIS"), 0);
  ConverterSourceTD bigEndian{1, 0, 1};
  ASSERT_EQ(Glyphmor_SelectSource(&block, &bigEndian, "UNIJIS-UCS2-H"), 0);
  for (int i = 0; i < 400; ++i) {
    std::u16string text;
    const size_t length = 1 + random() % 24;
    const bool ascii = random() % 3 != 0;
    for (size_t k = 0; k < length; ++k) {
      const bool other = !ascii && (k == 0 || random() % 2 == 0);
      text.push_back(other ? kJapanese[random() % std::size(kJapanese)] : static_cast<char16_t>(random() % 0x80));
    }
    std::vector<uint8_t> input;
    for (const char16_t u : text) {
      input.push_back(static_cast<uint8_t>(u >> 8));
      input.push_back(static_cast<uint8_t>(u & 0xFF));
    }
    std::vector<uint8_t> output(4 * text.size() + 4);
    block.input = input.data();
    block.inputLength = static_cast<int32_t>(input.size());
    block.output = output.data();
    block.outputCapacity = static_cast<int32_t>(output.size());
    ASSERT_EQ(Glyphmor_Convert(&block), 0);
    const std::vector<uint8_t> expected = IconvShiftJis(text);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(std::vector<uint8_t>(output.data(), output.data() + block.outputLength), expected) << "text " << i;
  }
  EXPECT_EQ(Glyphmor_Close(&block), 0);
}

}  // namespace

namespace {

// Converts once through the byte interface (the units as big-endian UCS-2)
// or through the unit interface; the output bytes as hex.
std::string ConvertBothWays(const std::vector<uint16_t>& units, const char* target, int32_t targetOrder,
                            int32_t byteOrderMark, int32_t capacity, bool asUnits) {
  TextConverterTD block{};
  ConverterTargetTD targetRecord{};
  targetRecord.byteOrder = targetOrder;
  if (Glyphmor_Open(&block, &targetRecord, target) != 0) return "refused";
  std::vector<uint8_t> output(static_cast<size_t>(capacity) + 1);
  block.output = output.data();
  block.outputCapacity = capacity;
  int result = 0;
  if (asUnits) {
    result = Glyphmor_ConvertUnits(&block, units.data(), static_cast<int32_t>(units.size()), byteOrderMark);
  } else {
    ConverterSourceTD source{};
    source.byteOrderMark = byteOrderMark;
    EXPECT_EQ(Glyphmor_SelectSource(&block, &source, "ISO-10646-UCS-2"), 0);
    std::vector<uint8_t> bytes;
    for (const uint16_t u : units) {
      bytes.push_back(static_cast<uint8_t>(u >> 8));
      bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    }
    block.input = bytes.data();
    block.inputLength = static_cast<int32_t>(bytes.size());
    result = Glyphmor_Convert(&block);
  }
  std::string hex = std::to_string(result) + ":" + ToHex(output.data(), block.outputLength);
  EXPECT_EQ(Glyphmor_Close(&block), 0);
  return hex;
}

}  // namespace

TEST(Glyphmor, UnitsConvertAsTheirBigEndianBytesDo) {
  std::mt19937 random(61);
  // Marks, surrogates, ASCII, kana and the replacement character are drawn
  // often; capacities cut texts short.
  const uint16_t kCommon[] = {0xFEFF, 0xFFFE, 0xD83D, 0xDE00, 0x0041, 0x3042, 0xFFFD, 0x0000, 0x00E9};
  const char* kTargets[] = {"UTF-16", "Shift_JIS"};
  for (int trial = 0; trial < 400; ++trial) {
    std::vector<uint16_t> units(random() % 12);
    for (uint16_t& u : units) {
      u = random() % 3 == 0 ? static_cast<uint16_t>(random()) : kCommon[random() % std::size(kCommon)];
      if (random() % 2 == 0 && u > 0x7F) u = static_cast<uint16_t>(0x20 + random() % 0x5F);
    }
    const char* target = kTargets[trial % 2];
    const int32_t order = static_cast<int32_t>(random() % 3);
    const int32_t mark = static_cast<int32_t>(random() % 2);
    const int32_t capacity = static_cast<int32_t>(random() % 3 == 0 ? random() % 20 : 64);
    EXPECT_EQ(ConvertBothWays(units, target, order, mark, capacity, true),
              ConvertBothWays(units, target, order, mark, capacity, false))
        << "trial " << trial;
  }
  TextConverterTD closed{};
  const uint16_t unit = 0x41;
  EXPECT_EQ(Glyphmor_ConvertUnits(&closed, &unit, 1, 0), 5001);
}
