// A chain asked for its first bytes bounds every step, not only the last:
// the steps before it give what the last needs, however much their data
// stands for.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bytes/byte_buffer.h"
#include "decode/codec_buffer.h"
#include "decode/codec_dispatch.h"
#include "object/filter_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encoded(int32_t kind, const Bytes& plain) {
  CodecBufferTD in{}, out{};
  EXPECT_EQ(AppendToCodecBuffer(&in, plain.data(), static_cast<int32_t>(plain.size())), CODEC_OK);
  FilterParamsTD p;
  p.kind = kind;
  EXPECT_EQ(EncodeFilterData(&in, &out, &p, 2), CODEC_OK);
  Bytes coded(out.data, out.data + out.length);
  ReleaseCodecBuffer(&in);
  ReleaseCodecBuffer(&out);
  return coded;
}

// Runs the chain (first filter applied first) over coded, asked for `most`.
Status Chain(const std::vector<int32_t>& kinds, const Bytes& coded, int32_t most, Bytes* plain) {
  OwnedByteBuffer data;
  EXPECT_EQ(AppendByteBuffer(data.get(), coded.data(), static_cast<int32_t>(coded.size())), Status::kOk);
  ScopedFilterList list;
  for (const int32_t kind : kinds) EXPECT_EQ(AddFilter(list.get(), kind), Status::kOk);
  list->mostOutput = most;
  const Status r = ApplyFilterChain(&data, list.get());
  plain->assign(data->data, data->data + std::max(data->length, 0));
  return r;
}

struct OutputLimitScope {
  int32_t saved;
  explicit OutputLimitScope(int32_t limit) : saved(SetCodecOutputLimit(limit)) {}
  ~OutputLimitScope() { SetCodecOutputLimit(saved); }
};

// The middle step's output (RunLength or ASCII85 data of 3 MiB) passes the
// output limit: decoded whole it was refused, and the prefix with it.
TEST(FilterChain, StepsBeforeTheLastStopAtWhatItNeeds) {
  Bytes plain(size_t{3} << 20);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i % 253);
  struct Case {
    const char* name;
    std::vector<int32_t> kinds;
    Bytes coded;
  };
  const Case cases[] = {
      {"Flate, RunLength", {FILTER_FLATE, FILTER_RUNLENGTH},
       Encoded(FILTER_FLATE, Encoded(FILTER_RUNLENGTH, plain))},
      {"Flate, Flate, RunLength", {FILTER_FLATE, FILTER_FLATE, FILTER_RUNLENGTH},
       Encoded(FILTER_FLATE, Encoded(FILTER_FLATE, Encoded(FILTER_RUNLENGTH, plain)))},
      // A cut ASCII85 step has no end mark and fails: more of it is tried.
      {"Flate, ASCII85", {FILTER_FLATE, FILTER_ASCII85},
       Encoded(FILTER_FLATE, Encoded(FILTER_ASCII85, Bytes(plain.begin(), plain.begin() + (1 << 20))))},
  };
  const OutputLimitScope limit(2 << 20);
  for (const Case& c : cases) {
    for (const int32_t most : {1, 1000, 300000}) {
      Bytes out;
      EXPECT_EQ(Chain(c.kinds, c.coded, most, &out), Status::kOk) << c.name << " " << most;
      ASSERT_EQ(out.size(), static_cast<size_t>(most)) << c.name << " " << most;
      EXPECT_TRUE(std::equal(out.begin(), out.end(), plain.begin())) << c.name << " " << most;
    }
  }
  // Without a prefix asked for the whole is refused as before.
  Bytes out;
  EXPECT_NE(Chain(cases[0].kinds, cases[0].coded, 0, &out), Status::kOk);
  EXPECT_TRUE(out.empty());
}

}  // namespace
