#include "support/jbig2_writer.h"

#include "decode/ccitt_encoder.h"
#include "decode/jbig2/mq_table.h"

namespace testkit {

using jbig2::kMqStates;

std::string Jbig2Image::Packed() const {
  const int rowBytes = (width + 7) / 8;
  std::string out(static_cast<size_t>(rowBytes) * height, '\0');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (Get(x, y)) out[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
  return out;
}

Jbig2Image Jbig2Image::Random(int w, int h, uint32_t seed) {
  Jbig2Image img(w, h);
  uint32_t s = seed * 2654435761u + 1;
  for (int y = 0; y < h; ++y) {
    s = s * 1103515245u + 12345u;
    const int kind = (s >> 16) % 4;  // 0 white row, 1 copy of the row above, else noise with runs
    for (int x = 0; x < w; ++x) {
      if (kind == 0) continue;
      if (kind == 1) {
        img.Set(x, y, img.Get(x, y - 1));
        continue;
      }
      s = s * 1103515245u + 12345u;
      img.Set(x, y, ((s >> 16) % 5) < 2 ? 1 : 0);
    }
  }
  return img;
}

// ---- MQ encoder (T.88 E.2) ----

void MqEncoder::Encode(int bit, uint16_t& context) {
  unsigned index = context >> 1;
  unsigned mps = context & 1;
  const auto& st = kMqStates[index];
  const uint32_t qe = st.Qe;
  A_ -= qe;
  if (static_cast<unsigned>(bit) == mps) {
    if ((A_ & 0x8000) != 0) {
      C_ += qe;
      return;
    }
    if (A_ < qe) A_ = qe;
    else C_ += qe;
    index = st.NMPS;
  } else {
    if (A_ < qe) C_ += qe;
    else A_ = qe;
    if (st.SWITCH) mps ^= 1;
    index = st.NLPS;
  }
  context = static_cast<uint16_t>(index << 1 | mps);
  RenormE();
}

void MqEncoder::RenormE() {
  do {
    A_ <<= 1;
    C_ <<= 1;
    if (--CT_ == 0) ByteOut();
  } while ((A_ & 0x8000) == 0);
}

void MqEncoder::ByteOut() {
  uint8_t& B = out_.back();
  if (B == 0xFF) {
    out_.push_back(static_cast<uint8_t>(C_ >> 20));
    C_ &= 0xFFFFF;
    CT_ = 7;
    return;
  }
  if (C_ < 0x8000000) {
    out_.push_back(static_cast<uint8_t>(C_ >> 19));
    C_ &= 0x7FFFF;
    CT_ = 8;
    return;
  }
  ++B;
  if (B == 0xFF) {
    C_ &= 0x7FFFFFF;
    out_.push_back(static_cast<uint8_t>(C_ >> 20));
    C_ &= 0xFFFFF;
    CT_ = 7;
  } else {
    out_.push_back(static_cast<uint8_t>(C_ >> 19));
    C_ &= 0x7FFFF;
    CT_ = 8;
  }
}

std::string MqEncoder::Finish() {
  // SETBITS, then two bytes out.
  const uint32_t tempC = C_ + A_;
  C_ |= 0xFFFF;
  if (C_ >= tempC) C_ -= 0x8000;
  C_ <<= CT_;
  ByteOut();
  C_ <<= CT_;
  ByteOut();
  if (out_.back() != 0xFF) out_.push_back(0xFF);
  out_.push_back(0xAC);
  return std::string(out_.begin() + 1, out_.end());
}

// ---- generic regions ----

namespace {

struct Offset {
  int dx, dy;
  int at;  // -1 a fixed pixel, else the adaptive pixel's number
};

// Each template's pixels from context bit 0 up (T.88 Figures 3 to 6).
const std::vector<Offset>& TemplatePixels(int templ) {
  static const std::vector<Offset> t[4] = {
      {{-1, 0, -1}, {-2, 0, -1}, {-3, 0, -1}, {-4, 0, -1}, {0, 0, 0}, {2, -1, -1}, {1, -1, -1}, {0, -1, -1},
       {-1, -1, -1}, {-2, -1, -1}, {0, 0, 1}, {0, 0, 2}, {1, -2, -1}, {0, -2, -1}, {-1, -2, -1}, {0, 0, 3}},
      {{-1, 0, -1}, {-2, 0, -1}, {-3, 0, -1}, {0, 0, 0}, {2, -1, -1}, {1, -1, -1}, {0, -1, -1}, {-1, -1, -1},
       {-2, -1, -1}, {2, -2, -1}, {1, -2, -1}, {0, -2, -1}, {-1, -2, -1}},
      {{-1, 0, -1}, {-2, 0, -1}, {0, 0, 0}, {1, -1, -1}, {0, -1, -1}, {-1, -1, -1}, {-2, -1, -1}, {1, -2, -1},
       {0, -2, -1}, {-1, -2, -1}},
      {{-1, 0, -1}, {-2, 0, -1}, {-3, 0, -1}, {-4, 0, -1}, {0, 0, 0}, {1, -1, -1}, {0, -1, -1}, {-1, -1, -1},
       {-2, -1, -1}, {-3, -1, -1}},
  };
  return t[templ];
}

const uint16_t kTypical[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
const int kBits[4] = {16, 13, 10, 10};

}  // namespace

std::vector<int> Jbig2NominalAt(int templ) {
  if (templ == 0) return {3, -1, -3, -1, 2, -2, -2, -2};
  return {templ <= 1 ? 3 : 2, -1};
}

namespace {

void EncodeGeneric(const Jbig2Image& img, const Jbig2GenericOptions& o, MqEncoder& enc,
                   std::vector<uint16_t>& contexts) {
  const std::vector<int> at = o.at.empty() ? Jbig2NominalAt(o.templ) : o.at;
  int ltp = 0;
  for (int y = 0; y < img.height; ++y) {
    if (o.tpgdon) {
      bool same = true;
      for (int x = 0; x < img.width && same; ++x) same = img.Get(x, y) == img.Get(x, y - 1);
      const int now = same ? 1 : 0;
      enc.Encode(now ^ ltp, contexts[kTypical[o.templ]]);
      ltp = now;
      if (ltp) continue;
    }
    for (int x = 0; x < img.width; ++x) {
      if (o.skip != nullptr && o.skip->Get(x, y)) continue;
      unsigned cx = 0;
      const auto& pixels = TemplatePixels(o.templ);
      for (size_t k = 0; k < pixels.size(); ++k) {
        const Offset& p = pixels[k];
        const int dx = p.at < 0 ? p.dx : at[2 * p.at];
        const int dy = p.at < 0 ? p.dy : at[2 * p.at + 1];
        cx |= static_cast<unsigned>(img.Get(x + dx, y + dy)) << k;
      }
      enc.Encode(img.Get(x, y), contexts[cx]);
    }
  }
}

}  // namespace

std::string Jbig2GenericData(const Jbig2Image& img, const Jbig2GenericOptions& o) {
  std::vector<uint16_t> contexts(size_t{1} << kBits[o.templ], 0);
  MqEncoder enc;
  EncodeGeneric(img, o, enc, contexts);
  return enc.Finish();
}

std::string Jbig2MmrData(const Jbig2Image& img) {
  // The fax encoder takes 1 as white.
  const int rowBytes = (img.width + 7) / 8;
  std::string rows(static_cast<size_t>(rowBytes) * img.height, '\xFF');
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.Get(x, y)) rows[static_cast<size_t>(y) * rowBytes + x / 8] &= static_cast<char>(~(0x80 >> (x % 8)));
  CodecBufferTD input;
  input.data = reinterpret_cast<uint8_t*>(rows.data());
  input.capacity = input.length = static_cast<int32_t>(rows.size());
  CodecBufferTD output;
  InitCodecBuffer(&output);
  EncodeCcitt2D(&input, img.width, img.height, 0, &output);
  std::string out(reinterpret_cast<const char*>(output.data), static_cast<size_t>(output.length));
  FreeCodecBuffer(&output);
  return out;
}

std::string Jbig2PatternDictionary(const std::vector<Jbig2Image>& patterns, int templ, bool mmr) {
  const int w = patterns.front().width;
  const int h = patterns.front().height;
  Jbig2Image collective(w * static_cast<int>(patterns.size()), h);
  for (size_t i = 0; i < patterns.size(); ++i)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) collective.Set(static_cast<int>(i) * w + x, y, patterns[i].Get(x, y));
  Jbig2GenericOptions o;
  o.templ = templ;
  o.at = {-w, 0, -3, -1, 2, -2, -2, -2};
  if (templ != 0) o.at.resize(2);
  std::string out(1, static_cast<char>((templ << 1) | (mmr ? 1 : 0)));
  out += static_cast<char>(w);
  out += static_cast<char>(h);
  out += Jbig2Be32(static_cast<uint32_t>(patterns.size() - 1));
  return out + (mmr ? Jbig2MmrData(collective) : Jbig2GenericData(collective, o));
}

std::string Jbig2HalftoneRegion(const std::vector<uint32_t>& gray, int patternCount, int patternWidth,
                                int patternHeight, int regionWidth, int regionHeight, const Jbig2HalftoneOptions& o) {
  std::string out(1, static_cast<char>((o.mmr ? 1 : 0) | (o.templ << 1) | (o.enableSkip ? 8 : 0) | (o.combop << 4) |
                                       (o.defPixel << 7)));
  out += Jbig2Be32(static_cast<uint32_t>(o.gridWidth)) + Jbig2Be32(static_cast<uint32_t>(o.gridHeight)) +
         Jbig2Be32(static_cast<uint32_t>(o.gx)) + Jbig2Be32(static_cast<uint32_t>(o.gy)) +
         Jbig2Be16(static_cast<uint16_t>(o.rx)) + Jbig2Be16(static_cast<uint16_t>(o.ry));
  int bpp = 0;
  while ((1 << bpp) < patternCount) ++bpp;
  if (bpp == 0) return out;
  Jbig2Image skip(o.gridWidth, o.gridHeight);
  for (int mg = 0; mg < o.gridHeight; ++mg)
    for (int ng = 0; ng < o.gridWidth; ++ng) {
      const int64_t x = (o.gx + static_cast<int64_t>(mg) * o.ry + static_cast<int64_t>(ng) * o.rx) >> 8;
      const int64_t y = (o.gy + static_cast<int64_t>(mg) * o.rx - static_cast<int64_t>(ng) * o.ry) >> 8;
      if (x + patternWidth <= 0 || x >= regionWidth || y + patternHeight <= 0 || y >= regionHeight) skip.Set(ng, mg);
    }
  Jbig2GenericOptions g;
  g.templ = o.templ;
  g.at = {o.templ <= 1 ? 3 : 2, -1, -3, -1, 2, -2, -2, -2};
  if (o.templ != 0) g.at.resize(2);
  if (o.enableSkip) g.skip = &skip;
  std::vector<uint16_t> contexts(size_t{1} << kBits[o.templ], 0);
  MqEncoder enc;
  // Gray-coded planes, most significant first.
  for (int plane = bpp - 1; plane >= 0; --plane) {
    Jbig2Image bits(o.gridWidth, o.gridHeight);
    for (int i = 0; i < o.gridWidth * o.gridHeight; ++i) {
      const uint32_t v = gray[static_cast<size_t>(i)];
      // A skipped cell's bit is 0 in the plane, as the decoder holds it.
      const bool skipped = o.enableSkip && skip.pixels[static_cast<size_t>(i)] != 0;
      bits.pixels[static_cast<size_t>(i)] = skipped ? 0 : static_cast<uint8_t>(((v >> plane) ^ (v >> (plane + 1))) & 1);
    }
    if (o.mmr) {
      out += Jbig2MmrData(bits);
    } else {
      EncodeGeneric(bits, g, enc, contexts);
    }
  }
  return o.mmr ? out : out + enc.Finish();
}

std::string Jbig2GenericRegion(const Jbig2Image& image, const Jbig2GenericOptions& o) {
  std::string out(1, static_cast<char>((o.mmr ? 1 : 0) | (o.templ << 1) | (o.tpgdon ? 8 : 0)));
  if (o.mmr) return out + Jbig2MmrData(image);
  const std::vector<int> at = o.at.empty() ? Jbig2NominalAt(o.templ) : o.at;
  for (int v : at) out += static_cast<char>(static_cast<int8_t>(v));
  return out + Jbig2GenericData(image, o);
}

// ---- refinement regions ----

namespace {

struct RefPixel {
  int dx, dy;
  bool reference;  // on the reference (around the pixel's reference position)
  int at;          // -1 fixed, 0 GRAT1, 1 GRAT2
};

// Each template's pixels from context bit 0 up (T.88 Figures 12 and 13).
const std::vector<RefPixel>& RefinementPixels(int templ) {
  static const std::vector<RefPixel> t[2] = {
      {{-1, 0, false, -1}, {1, -1, false, -1}, {0, -1, false, -1}, {0, 0, false, 0}, {1, 1, true, -1},
       {0, 1, true, -1}, {-1, 1, true, -1}, {1, 0, true, -1}, {0, 0, true, -1}, {-1, 0, true, -1},
       {1, -1, true, -1}, {0, -1, true, -1}, {0, 0, true, 1}},
      {{-1, 0, false, -1}, {1, -1, false, -1}, {0, -1, false, -1}, {-1, -1, false, -1}, {1, 1, true, -1},
       {0, 1, true, -1}, {1, 0, true, -1}, {0, 0, true, -1}, {-1, 0, true, -1}, {0, -1, true, -1}},
  };
  return t[templ];
}

// Only the reference pixel itself set.
const uint16_t kRefinementTypical[2] = {0x0100, 0x0080};

int Uniform(const Jbig2Image& r, int rx, int ry) {
  const int v = r.Get(rx - 1, ry - 1);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (r.Get(rx + dx, ry + dy) != v) return -1;
  return v;
}

}  // namespace

std::string Jbig2RefinementData(const Jbig2Image& img, const Jbig2Image& ref, const Jbig2RefinementOptions& o) {
  std::vector<uint16_t> contexts(size_t{1} << (o.templ == 0 ? 13 : 10), 0);
  MqEncoder enc;
  int ltp = 0;
  for (int y = 0; y < img.height; ++y) {
    const int ry = y - o.dy;
    if (o.tpgron) {
      // LTP 1 when every pixel over a uniform reference block has that block's value.
      int now = 1;
      for (int x = 0; x < img.width && now; ++x) {
        const int u = Uniform(ref, x - o.dx, ry);
        if (u >= 0 && img.Get(x, y) != u) now = 0;
      }
      enc.Encode(now ^ ltp, contexts[kRefinementTypical[o.templ]]);
      ltp = now;
    }
    for (int x = 0; x < img.width; ++x) {
      const int rx = x - o.dx;
      if (ltp && Uniform(ref, rx, ry) >= 0) continue;
      unsigned cx = 0;
      const auto& pixels = RefinementPixels(o.templ);
      for (size_t k = 0; k < pixels.size(); ++k) {
        const RefPixel& p = pixels[k];
        const int dx = p.at < 0 ? p.dx : o.at[2 * p.at];
        const int dy = p.at < 0 ? p.dy : o.at[2 * p.at + 1];
        cx |= static_cast<unsigned>(p.reference ? ref.Get(rx + dx, ry + dy) : img.Get(x + dx, y + dy)) << k;
      }
      enc.Encode(img.Get(x, y), contexts[cx]);
    }
  }
  return enc.Finish();
}

std::string Jbig2RefinementRegion(const Jbig2Image& image, const Jbig2Image& reference,
                                  const Jbig2RefinementOptions& o) {
  std::string out(1, static_cast<char>((o.templ & 1) | (o.tpgron ? 2 : 0)));
  if (o.templ == 0)
    for (int v : o.at) out += static_cast<char>(static_cast<int8_t>(v));
  return out + Jbig2RefinementData(image, reference, o);
}

// ---- segments ----

std::string Jbig2Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Jbig2Be16(uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

std::string Jbig2Segment(uint32_t number, int type, const std::vector<uint32_t>& refs, uint32_t page,
                         const std::string& data, int64_t dataLength) {
  std::string out = Jbig2Be32(number);
  const bool longPage = page > 255;
  out += static_cast<char>((type & 0x3F) | (longPage ? 0x40 : 0));
  if (refs.size() <= 4) {
    out += static_cast<char>(refs.size() << 5);
  } else {
    out += Jbig2Be32(0xE0000000u | static_cast<uint32_t>(refs.size()));
    out += std::string((refs.size() + 1 + 7) / 8, '\0');  // retention flags
  }
  for (uint32_t r : refs) {
    if (number <= 256) out += static_cast<char>(r);
    else if (number <= 65536) out += Jbig2Be16(static_cast<uint16_t>(r));
    else out += Jbig2Be32(r);
  }
  out += longPage ? Jbig2Be32(page) : std::string(1, static_cast<char>(page));
  out += Jbig2Be32(dataLength >= 0 ? static_cast<uint32_t>(dataLength) : static_cast<uint32_t>(data.size()));
  return out + data;
}

std::string Jbig2PageInfo(uint32_t width, uint32_t height, uint8_t flags, uint16_t striping) {
  return Jbig2Be32(width) + Jbig2Be32(height) + Jbig2Be32(0) + Jbig2Be32(0) + std::string(1, static_cast<char>(flags)) +
         Jbig2Be16(striping);
}

std::string Jbig2RegionInfo(uint32_t width, uint32_t height, int32_t x, int32_t y, uint8_t flags) {
  return Jbig2Be32(width) + Jbig2Be32(height) + Jbig2Be32(static_cast<uint32_t>(x)) +
         Jbig2Be32(static_cast<uint32_t>(y)) + std::string(1, static_cast<char>(flags));
}

}  // namespace testkit
