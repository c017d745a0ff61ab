/*
 * Checks JPEG 2000 encoding and decoding in two ways. Encode and Decode run the glue code against
 * itself, while OpjCodeStream and SubsampledCodeStream build images directly with OpenJPEG, for
 * precisions and component grids that Encode does not produce. Both of those end in
 * LosslessCodeStream, which collects the encoder's output in an OpjWrite through three callbacks.
 * DecodeBy adds sample rules, so that a layout-only answer can be compared with a full decode of
 * the same bytes.
 */
#include "decode/jpx_glue.h"

#include <gtest/gtest.h>
#include <openjpeg.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bytes/memory_stream.h"
#include "decode/codec_dispatch.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Holds the given bytes in a memory file, rewound so that a decoder starts at the first one. The
// destructor closes the handle, so a Stream must not be copied.
struct Stream {
  void* s = MemFileOpen();
  explicit Stream(const Bytes& b = Bytes()) {
    if (!b.empty()) MemFileWrite(b.data(), 1, static_cast<int32_t>(b.size()), s);
    MemFileSeek(s, 0, 0);
  }
  ~Stream() { MemFileClose(s); }
};

struct Decoded {
  int rc = 0, mode = 0, length = 0;
  Bytes px;
};

Decoded Decode(const Bytes& data) {
  Stream in(data);
  Decoded d;
  unsigned char* block = nullptr;
  d.rc = DecodeJpeg2000(in.s, static_cast<int>(data.size()), &block, &d.length, &d.mode);
  // The length is only used together with a block, so a refused input ends with empty px.
  if (block) d.px.assign(block, block + d.length);
  std::free(block);
  return d;
}

Bytes Encode(const Bytes& px, int w, int h, int comps, int mode, int quality, int codeStream) {
  unsigned char* block = nullptr;
  int length = 0;
  // Samples are always 8 bits here, so the bits per pixel are comps * 8, 24 for RGB. A codeStream
  // of 1 asks for the bare code stream and 0 for the JP2 file form.
  EXPECT_EQ(EncodeJpeg2000(w, h, comps * 8, 8, mode, px.data(), 0, 0, &block, &length, codeStream, quality, 0, 0), 0);
  Bytes out(block, block + length);
  std::free(block);
  return out;
}

// The step 7 is odd, so the values run through all 256 bytes before repeating; the 600 samples of
// the lossless test cover every one.
Bytes Pattern(int n) {
  Bytes px(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) px[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
  return px;
}

// Output buffer with its own write position, since the encoder may skip ahead or go back to fill
// in bytes it has already passed.
struct OpjWrite {
  Bytes bytes;
  size_t pos = 0;
};

OPJ_SIZE_T W(void* b, OPJ_SIZE_T n, void* u) {
  auto* o = static_cast<OpjWrite*>(u);
  // Grows only when the write passes the end; after a seek back, the bytes are overwritten and the
  // tail behind them stays.
  if (o->pos + n > o->bytes.size()) o->bytes.resize(o->pos + n);
  std::memcpy(o->bytes.data() + o->pos, b, n);
  o->pos += n;
  return n;
}
// Moves the position without touching the buffer. If that leads past the end, the next write's
// resize fills the gap with zeros.
OPJ_OFF_T S(OPJ_OFF_T n, void* u) {
  static_cast<OpjWrite*>(u)->pos += static_cast<size_t>(n);
  return n;
}
// Positions are absolute, counted from the start of the output.
OPJ_BOOL K(OPJ_OFF_T p, void* u) {
  static_cast<OpjWrite*>(u)->pos = static_cast<size_t>(p);
  return OPJ_TRUE;
}

// Encodes im (and frees it) as a lossless raw code stream with that many
// resolution levels.
Bytes LosslessCodeStream(opj_image_t* im, int resolutions) {
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tcp_numlayers = 1;
  // A rate of 0 for the only layer tells OpenJPEG to keep all the data, which together with the
  // default reversible transform makes the result lossless.
  cp.tcp_rates[0] = 0;
  cp.cp_disto_alloc = 1;
  cp.numresolution = resolutions;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  opj_setup_encoder(codec, &cp, im);
  OpjWrite out;
  opj_stream_t* st = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  // The stream only borrows out, hence no free function; it is destroyed below while out still
  // exists.
  opj_stream_set_user_data(st, &out, nullptr);
  opj_stream_set_write_function(st, W);
  opj_stream_set_skip_function(st, S);
  opj_stream_set_seek_function(st, K);
  // The three calls must run in this order, and && stops at the first failure. The result is
  // checked only after the cleanup, so nothing leaks when encoding fails.
  const bool ok = opj_start_compress(codec, im, st) && opj_encode(codec, st) && opj_end_compress(codec, st);
  opj_stream_destroy(st);
  opj_destroy_codec(codec);
  opj_image_destroy(im);
  EXPECT_TRUE(ok);
  return out.bytes;
}

// A lossless code stream of `comps` components at `prec` bits, values from f.
template <typename F>
Bytes OpjCodeStream(int w, int h, int comps, int prec, F f) {
  std::vector<opj_image_cmptparm_t> parms(static_cast<size_t>(comps));
  for (auto& p : parms) {
    // Zeroing also sets the origin to 0 and marks the samples as unsigned.
    std::memset(&p, 0, sizeof(p));
    p.dx = p.dy = 1;
    p.w = static_cast<OPJ_UINT32>(w);
    p.h = static_cast<OPJ_UINT32>(h);
    p.prec = static_cast<OPJ_UINT32>(prec);
  }
  opj_image_t* im = opj_image_create(static_cast<OPJ_UINT32>(comps), parms.data(),
                                     comps == 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
  // opj_image_create takes sizes per component only; the extent of the whole image has to be set
  // by hand.
  im->x1 = static_cast<OPJ_UINT32>(w);
  im->y1 = static_cast<OPJ_UINT32>(h);
  // Samples are stored plane by plane, so f gets the component and the pixel's index in row order.
  // Its values must fit in prec bits.
  for (int c = 0; c < comps; ++c)
    for (int i = 0; i < w * h; ++i) im->comps[c].data[i] = f(c, i);
  // A single resolution level means no wavelet split, so images as small as 2 x 1 can be encoded.
  return LosslessCodeStream(im, 1);
}

TEST(JpxGlue, RateTable) {
  // Neighbouring entries pin a step's edge: 85 still gives 0.1 while 84 drops to 0.05. Values
  // outside the steps, such as 100 and -1, give 1.0.
  const struct { int q; float r; } cases[] = {{85, 0.1f}, {99, 0.1f}, {84, 0.05f}, {70, 0.033f}, {60, 0.025f},
                                              {50, 0.01f}, {40, 0.005f}, {30, 0.0033f}, {20, 0.0025f},
                                              {14, 0.001f}, {0, 0.001f}, {100, 1.0f}, {-1, 1.0f}};
  for (auto c : cases) EXPECT_FLOAT_EQ(JpxRateForQuality(c.q), c.r) << c.q;
  Bytes px = Pattern(12);
  unsigned char* block = nullptr;
  int length = 0;
  // Quality 101 is out of range, and the encoder must refuse it although the 2 x 2 RGB input is
  // complete.
  EXPECT_EQ(EncodeJpeg2000(2, 2, 24, 8, 3, px.data(), 0, 0, &block, &length, 0, 101, 0, 0), -1);
}

TEST(JpxGlue, LosslessRoundTripBothForms) {
  const Bytes px = Pattern(20 * 10 * 3);
  const Bytes raw = Encode(px, 20, 10, 3, CODEC_MODE_RGB, 100, 1);
  ASSERT_GE(raw.size(), 2u);
  // FF 4F is the marker that starts every JPEG 2000 code stream, so its presence shows that no
  // file boxes were written around it.
  EXPECT_EQ(raw[0], 0xFF);
  EXPECT_EQ(raw[1], 0x4F);
  const Decoded a = Decode(raw);
  EXPECT_EQ(a.rc, 0);
  EXPECT_EQ(a.px, px);
  const Bytes jp2 = Encode(px, 20, 10, 3, CODEC_MODE_RGB, 100, 0);
  Stream s(jp2);
  EXPECT_EQ(ReadJp2FileType(s.s), 2);
  const Decoded b = Decode(jp2);
  EXPECT_EQ(b.rc, 0);
  EXPECT_EQ(b.mode, CODEC_MODE_RGB);
  EXPECT_EQ(b.px, px);
  // Lossy at quality 80 still decodes to the same size.
  EXPECT_EQ(Decode(Encode(px, 20, 10, 3, CODEC_MODE_RGB, 80, 0)).px.size(), px.size());
}

TEST(JpxGlue, SignatureAndFileType) {
  // The jp2h box follows the signature directly, with no ftyp box between them: the type reads as
  // 0 and decoding is refused.
  const Bytes noFtyp = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A,
                        0, 0, 0, 0x10, 'j', 'p', '2', 'h', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Decode(noFtyp).rc, -1);
  Stream s(noFtyp);
  EXPECT_EQ(ReadJp2FileType(s.s), 0);
  EXPECT_EQ(Decode(Bytes{'%', 'P', 'D', 'F'}).rc, -1);
  // Starts like a code stream but ends inside the size segment.
  EXPECT_EQ(Decode(Bytes{0xFF, 0x4F, 0xFF, 0x51, 0, 1}).rc, -1);
  EXPECT_EQ(Decode(Bytes()).rc, -1);
}

TEST(JpxGlue, SamplePrecisionsBecomeBytes) {
  // 12 bits: value / 16.
  const Decoded d12 = Decode(OpjCodeStream(4, 2, 3, 12, [](int c, int i) { return (i * 300 + c * 17) & 0xFFF; }));
  ASSERT_EQ(d12.rc, 0);
  ASSERT_EQ(d12.px.size(), 4u * 2u * 3u);
  // Pixel 1, component 1 holds 317, which gives 19 after the integer division.
  for (int i = 0; i < 8; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(d12.px[static_cast<size_t>(i * 3 + c)], ((i * 300 + c * 17) & 0xFFF) / 16);
  // 16 bits: the high byte (0x1234 gives 0x12).
  const Decoded d16 = Decode(OpjCodeStream(2, 1, 1, 16, [](int, int) { return 0x1234; }));
  ASSERT_EQ(d16.rc, 0);
  EXPECT_EQ(d16.px, (Bytes{0x12, 0x12}));
  // 3 components at 4 bits: three bytes, each times 17.
  const Decoded d4 = Decode(OpjCodeStream(3, 1, 3, 4, [](int c, int i) { return (i + c * 5) & 0xF; }));
  ASSERT_EQ(d4.rc, 0);
  ASSERT_EQ(d4.px.size(), 9u);
  EXPECT_EQ(d4.px[0], 0);
  // Output is interleaved: byte 1 is pixel 0, component 1 (value 5), and byte 8 is pixel 2,
  // component 2 (2 + 10 = 12). The factor 17 maps the top value 15 to 255.
  EXPECT_EQ(d4.px[1], 5 * 17);
  EXPECT_EQ(d4.px[8], 12 * 17);
  // Grey with a second 16-bit component: the extra one is dropped.
  const Decoded d2 = Decode(OpjCodeStream(2, 2, 2, 16, [](int c, int) { return c == 0 ? 0x8000 : 0xFFFF; }));
  ASSERT_EQ(d2.rc, 0);
  EXPECT_EQ(d2.mode, CODEC_MODE_GRAY);
  EXPECT_EQ(d2.px, (Bytes{0x80, 0x80, 0x80, 0x80}));
}

TEST(JpxGlue, IndexedSamplesStayIndices) {
  const Bytes cs = OpjCodeStream(4, 1, 1, 4, [](int, int i) { return i + 1; });
  Stream in(cs);
  Jp2SampleRulesTD rules;
  // Palette indices must not be stretched to the byte range; the factor 17 used on 4-bit colour
  // samples would turn 1, 2, 3, 4 into 17, 34, 51, 68.
  rules.keepIndices = 1;
  unsigned char* block = nullptr;
  int length = 0, mode = 0;
  int32_t w = 0, h = 0;
  ASSERT_EQ(DecodeJpeg2000WithRules(in.s, rules, &block, &length, &mode, &w, &h), 0);
  EXPECT_EQ(Bytes(block, block + length), (Bytes{1, 2, 3, 4}));
  std::free(block);
}

}  // namespace

namespace {

// Three components, the second and third on a grid half as fine (odd sizes
// round up), lossless with several resolution levels.
Bytes SubsampledCodeStream(int w, int h) {
  opj_image_cmptparm_t parms[3];
  for (int c = 0; c < 3; ++c) {
    std::memset(&parms[c], 0, sizeof(parms[c]));
    const int d = c == 0 ? 1 : 2;
    parms[c].dx = parms[c].dy = static_cast<OPJ_UINT32>(d);
    // Rounds up: for 7 x 5 the second and third components are 4 x 3, so the last column and row
    // still have a chroma sample.
    parms[c].w = static_cast<OPJ_UINT32>((w + d - 1) / d);
    parms[c].h = static_cast<OPJ_UINT32>((h + d - 1) / d);
    parms[c].prec = 8;
  }
  opj_image_t* im = opj_image_create(3, parms, OPJ_CLRSPC_SYCC);
  // The extent is in units of the reference grid, which is the first component's full size and not
  // the halved one.
  im->x1 = static_cast<OPJ_UINT32>(w);
  im->y1 = static_cast<OPJ_UINT32>(h);
  for (int c = 0; c < 3; ++c)
    for (OPJ_UINT32 i = 0; i < im->comps[c].w * im->comps[c].h; ++i) im->comps[c].data[i] = (static_cast<int>(i) * 5 + c) & 0xFF;
  return LosslessCodeStream(im, 3);
}

struct Laid {
  int rc = 0, mode = 0, length = 0;
  int32_t w = 0, h = 0;
  Bytes px;
};

// Like Decode, but passes sample rules and also reports the width and height the decoder found.
Laid DecodeBy(const Bytes& data, Jp2SampleRulesTD rules) {
  Stream in(data);
  Laid d;
  unsigned char* block = nullptr;
  d.rc = DecodeJpeg2000WithRules(in.s, rules, &block, &d.length, &d.mode, &d.w, &d.h);
  if (block) d.px.assign(block, block + d.length);
  std::free(block);
  return d;
}

TEST(JpxGlue, LayoutOnlyGivesTheFullDecodesShapeWithoutDecodingIt) {
  const Bytes rgb = Pattern(33 * 17 * 3);
  struct Case {
    const char* what;
    Bytes data;
    int32_t keepIndices;
  } cases[] = {
      {"rgb code stream", Encode(rgb, 33, 17, 3, CODEC_MODE_RGB, 100, 1), 0},
      {"rgb jp2, lossy", Encode(rgb, 33, 17, 3, CODEC_MODE_RGB, 80, 0), 0},
      {"grey", OpjCodeStream(9, 4, 1, 8, [](int, int i) { return i; }), 0},
      {"grey with alpha", OpjCodeStream(5, 3, 2, 16, [](int c, int i) { return c * 1000 + i; }), 0},
      {"four components", OpjCodeStream(6, 6, 4, 8, [](int c, int i) { return c + i; }), 0},
      {"indices", OpjCodeStream(4, 1, 1, 4, [](int, int i) { return i + 1; }), 1},
      {"subsampled chroma", SubsampledCodeStream(7, 5), 0},
  };
  for (const Case& c : cases) {
    Jp2SampleRulesTD rules;
    rules.keepIndices = c.keepIndices;
    // The counter is not reset between tests, so only its change from here matters: one step for
    // the full decode and none for the layout.
    const int64_t before = DecodedJpeg2000Count();
    const Laid full = DecodeBy(c.data, rules);
    EXPECT_EQ(DecodedJpeg2000Count(), before + 1) << c.what;
    // Everything else in the rules stays as it was for the full decode, so any difference in shape
    // comes from this flag.
    rules.layoutOnly = 1;
    const Laid layout = DecodeBy(c.data, rules);
    EXPECT_EQ(DecodedJpeg2000Count(), before + 1) << c.what;  // no second full decode
    ASSERT_EQ(full.rc, 0) << c.what;
    EXPECT_EQ(layout.rc, 0) << c.what;
    EXPECT_EQ(layout.w, full.w) << c.what;
    EXPECT_EQ(layout.h, full.h) << c.what;
    EXPECT_EQ(layout.mode, full.mode) << c.what;
    EXPECT_EQ(layout.length, full.length) << c.what;
    EXPECT_EQ(layout.px, Bytes(full.px.size(), 0)) << c.what;  // blank
  }
}

TEST(JpxGlue, LayoutOnlyStillRefusesBrokenHeaders) {
  Bytes cs = Encode(Pattern(8 * 8 * 3), 8, 8, 3, CODEC_MODE_RGB, 100, 1);
  Jp2SampleRulesTD rules;
  rules.layoutOnly = 1;
  // With three components the size segment alone runs to byte 51 (2 + 2 + 47), so 20 bytes break
  // off before the component data.
  EXPECT_EQ(DecodeBy(Bytes(cs.begin(), cs.begin() + 20), rules).rc, -1);  // cut inside the main header
  EXPECT_EQ(DecodeBy(Bytes{0xFF, 0x4F, 0xFF, 0x51, 0, 1}, rules).rc, -1);
  EXPECT_EQ(DecodeBy(Bytes(), rules).rc, -1);
}

}  // namespace
