/*
 * Writes JBIG2 data for tests: bitmaps go in, and region, dictionary and segment bytes come out.
 * The region and dictionary functions write their header fields, then pass pixels through
 * EncodeGeneric or EncodeRefinement, which turn each coded pixel's neighbourhood into a context
 * number for the MqEncoder. Integers and symbol IDs go into that same encoder, so one arithmetic
 * stream carries them in the order of the calls, and Finish must come last. The Huffman forms
 * write through Jbig2HuffmanWriter instead and embed MMR, raw or separately finished arithmetic
 * data as whole bytes. Contexts adapt as they are used, so bitmaps that share a stream must also
 * share their context vector.
 */
#include "support/jbig2_writer.h"

#include <algorithm>
#include <stdexcept>

#include "decode/ccitt_encoder.h"
#include "decode/jbig2/huffman_table.h"
#include "decode/jbig2/mq_table.h"

namespace testkit {

using jbig2::kMqStates;

// Each row starts on a new byte with its leftmost pixel in the high bit. At width 10 a row takes 2
// bytes, and pixel 9 is bit 0x40 of the second.
std::string Jbig2Image::Packed() const {
  const int rowBytes = (width + 7) / 8;
  std::string out(static_cast<size_t>(rowBytes) * height, '\0');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (Get(x, y)) out[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
  return out;
}

// The same seed gives the same image, since unsigned arithmetic wraps the same way everywhere.
// Copied rows give typical prediction something to find, and white rows give long runs.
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
      // The high half of the state is used because the low bits of such a generator repeat
      // quickly. About two pixels in five of a noise row are set.
      img.Set(x, y, ((s >> 16) % 5) < 2 ? 1 : 0);
    }
  }
  return img;
}

// ---- MQ encoder (T.88 E.2) ----

void MqEncoder::Encode(int bit, uint16_t& context) {
  // A context packs the state index above bit 0 and the more probable symbol in bit 0, so a zeroed
  // vector starts every context at state 0 with symbol 0.
  unsigned index = context >> 1;
  unsigned mps = context & 1;
  const auto& st = kMqStates[index];
  const uint32_t qe = st.Qe;
  A_ -= qe;
  if (static_cast<unsigned>(bit) == mps) {
    // While the interval stays at 0x8000 or more, the state does not move and nothing is shifted
    // out.
    if ((A_ & 0x8000) != 0) {
      C_ += qe;
      return;
    }
    // The less probable symbol owns the bottom Qe of the interval, unless what is left above is
    // smaller; then the two swap, so the likelier symbol keeps the larger part. With A_ 0x8000 and
    // Qe 0x5601, 0x29FF is left, so the more probable symbol takes 0x5601.
    if (A_ < qe) A_ = qe;
    else C_ += qe;
    index = st.NMPS;
  } else {
    if (A_ < qe) C_ += qe;
    else A_ = qe;
    // The flip must come before the context is packed again below; it changes which symbol counts
    // as probable from the next use on.
    if (st.SWITCH) mps ^= 1;
    index = st.NLPS;
  }
  context = static_cast<uint16_t>(index << 1 | mps);
  RenormE();
}

// Doubles the interval until bit 15 is set again. CT_ counts the shifts left before a full byte
// stands ready in C_, and ByteOut reloads it with 7 or 8.
void MqEncoder::RenormE() {
  do {
    A_ <<= 1;
    C_ <<= 1;
    if (--CT_ == 0) ByteOut();
  } while ((A_ & 0x8000) == 0);
}

// The last byte in out_ stays open because a carry out of C_ may still raise it by one. After a
// 0xFF byte only seven new bits follow, which leaves room for a carry in the next byte instead. B
// refers into out_, so it must not be used after a push_back, which may move the buffer.
void MqEncoder::ByteOut() {
  uint8_t& B = out_.back();
  if (B == 0xFF) {
    out_.push_back(static_cast<uint8_t>(C_ >> 20));
    C_ &= 0xFFFFF;
    CT_ = 7;
    return;
  }
  // Bit 27 is the carry; below it the previous byte is final.
  if (C_ < 0x8000000) {
    out_.push_back(static_cast<uint8_t>(C_ >> 19));
    C_ &= 0x7FFFF;
    CT_ = 8;
    return;
  }
  ++B;
  if (B == 0xFF) {
    // The carry has been spent on B and must be cleared here, since the shift by 20 would bring it
    // down to bit 7 of the new byte. In the other branch the shift by 19 puts it at bit 8, where
    // the cast drops it.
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
  // Picks the value in the final interval with the most trailing one bits. With C_ 0x10000 and A_
  // 0x8000 the top is 0x18000; 0x1FFFF lies beyond it, so 0x17FFF is used.
  C_ |= 0xFFFF;
  if (C_ >= tempC) C_ -= 0x8000;
  // CT_ is the number of shifts still missing from a full byte. ByteOut sets it anew, so the
  // second shift may differ from the first.
  C_ <<= CT_;
  ByteOut();
  C_ <<= CT_;
  ByteOut();
  // The data ends with the marker 0xFF 0xAC; a final 0xFF already in place serves as its first
  // half.
  if (out_.back() != 0xFF) out_.push_back(0xFF);
  out_.push_back(0xAC);
  // The first byte is no data: it is there so that ByteOut has a previous byte to inspect on its
  // first call.
  return std::string(out_.begin() + 1, out_.end());
}

// ---- generic regions ----

namespace {

// A neighbour of the pixel being coded. For an adaptive entry dx and dy are placeholders, and the
// real offset comes from the at list.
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
  // templ must lie in 0 to 3; it is used as an index unchecked, here and in the tables below.
  return t[templ];
}

// The context that codes a row's typical flag. It lies in the same vector as the pixel contexts,
// so the flag and pixels with that neighbourhood adapt one another.
const uint16_t kTypical[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
// Must equal the number of entries TemplatePixels lists for the template, since one bit is made of
// each and the context vector has 2 to this power entries.
const int kBits[4] = {16, 13, 10, 10};

}  // namespace

// Pairs of x and y, four for template 0 and one for the others.
std::vector<int> Jbig2NominalAt(int templ) {
  if (templ == 0) return {3, -1, -3, -1, 2, -2, -2, -2};
  return {templ <= 1 ? 3 : 2, -1};
}

namespace {

// Codes one bitmap row by row. The encoder and contexts belong to the caller, so that several
// bitmaps, such as gray planes or symbols, can continue one stream with what was learned so far.
void EncodeGeneric(const Jbig2Image& img, const Jbig2GenericOptions& o, MqEncoder& enc,
                   std::vector<uint16_t>& contexts) {
  const std::vector<int> at = o.at.empty() ? Jbig2NominalAt(o.templ) : o.at;
  int ltp = 0;
  for (int y = 0; y < img.height; ++y) {
    if (o.tpgdon) {
      bool same = true;
      for (int x = 0; x < img.width && same; ++x) same = img.Get(x, y) == img.Get(x, y - 1);
      const int now = same ? 1 : 0;
      // What is coded is whether the flag changed since the row above: rows that are same, same,
      // different give flags 1, 1, 0 and coded bits 1, 0, 1.
      enc.Encode(now ^ ltp, contexts[kTypical[o.templ]]);
      ltp = now;
      // A row equal to the one above has no pixels coded; its flag is enough.
      if (ltp) continue;
    }
    for (int x = 0; x < img.width; ++x) {
      // A skipped pixel gets no bit of its own, yet later contexts still read its value, so the
      // caller must hold it at what the decoder assumes.
      if (o.skip != nullptr && o.skip->Get(x, y)) continue;
      unsigned cx = 0;
      const auto& pixels = TemplatePixels(o.templ);
      for (size_t k = 0; k < pixels.size(); ++k) {
        const Offset& p = pixels[k];
        // Adaptive pixel n takes its offset from entries 2n and 2n + 1, so number 1 reads at[2]
        // and at[3].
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
  // Starting from all ones leaves the padding bits at the end of each row white too.
  std::string rows(static_cast<size_t>(rowBytes) * img.height, '\xFF');
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.Get(x, y)) rows[static_cast<size_t>(y) * rowBytes + x / 8] &= static_cast<char>(~(0x80 >> (x % 8)));
  CodecBufferTD input;
  // The input buffer only borrows the memory of rows, which must outlive the call; the output
  // buffer is the only one to free, and only after its bytes are copied.
  input.data = reinterpret_cast<uint8_t*>(rows.data());
  input.capacity = input.length = static_cast<int32_t>(rows.size());
  CodecBufferTD output;
  InitCodecBuffer(&output);
  EncodeCcitt2D(&input, img.width, img.height, 0, &output);
  std::string out(reinterpret_cast<const char*>(output.data), static_cast<size_t>(output.length));
  FreeCodecBuffer(&output);
  return out;
}

// Takes at least one pattern, all the size of the first. They are coded as one wide bitmap,
// pattern i starting at column i * w. Width and height get one byte each, so neither may exceed
// 255.
std::string Jbig2PatternDictionary(const std::vector<Jbig2Image>& patterns, int templ, bool mmr) {
  const int w = patterns.front().width;
  const int h = patterns.front().height;
  Jbig2Image collective(w * static_cast<int>(patterns.size()), h);
  for (size_t i = 0; i < patterns.size(); ++i)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) collective.Set(static_cast<int>(i) * w + x, y, patterns[i].Get(x, y));
  Jbig2GenericOptions o;
  o.templ = templ;
  // The first adaptive pixel looks one pattern width to the left, at the same spot of the previous
  // pattern: with 8 wide patterns, column 20 looks at column 12. These positions follow from the
  // width, so none are written to the header.
  o.at = {-w, 0, -3, -1, 2, -2, -2, -2};
  if (templ != 0) o.at.resize(2);
  std::string out(1, static_cast<char>((templ << 1) | (mmr ? 1 : 0)));
  out += static_cast<char>(w);
  out += static_cast<char>(h);
  // The field holds the largest gray value, not the count: 16 patterns write 15.
  out += Jbig2Be32(static_cast<uint32_t>(patterns.size() - 1));
  return out + (mmr ? Jbig2MmrData(collective) : Jbig2GenericData(collective, o));
}

// Codes a grid of gray values, each choosing a pattern, as bit planes. gray holds gridWidth *
// gridHeight values row by row, each below patternCount.
std::string Jbig2HalftoneRegion(const std::vector<uint32_t>& gray, int patternCount, int patternWidth,
                                int patternHeight, int regionWidth, int regionHeight, const Jbig2HalftoneOptions& o) {
  std::string out(1, static_cast<char>((o.mmr ? 1 : 0) | (o.templ << 1) | (o.enableSkip ? 8 : 0) | (o.combop << 4) |
                                       (o.defPixel << 7)));
  out += Jbig2Be32(static_cast<uint32_t>(o.gridWidth)) + Jbig2Be32(static_cast<uint32_t>(o.gridHeight)) +
         Jbig2Be32(static_cast<uint32_t>(o.gx)) + Jbig2Be32(static_cast<uint32_t>(o.gy)) +
         Jbig2Be16(static_cast<uint16_t>(o.rx)) + Jbig2Be16(static_cast<uint16_t>(o.ry));
  // Smallest number of bits that tells the patterns apart: 5 patterns need 3. One pattern needs
  // none, and the region then ends after its header.
  int bpp = 0;
  while ((1 << bpp) < patternCount) ++bpp;
  if (bpp == 0) return out;
  Jbig2Image skip(o.gridWidth, o.gridHeight);
  for (int mg = 0; mg < o.gridHeight; ++mg)
    for (int ng = 0; ng < o.gridWidth; ++ng) {
      // The grid origin and steps are in 1/256 pixel, hence the shift: with gx and ry 0 and rx
      // 2048, cell 3 of a row lands at 6144 >> 8 = 24. The products are taken in 64 bits so that
      // large grids do not overflow.
      const int64_t x = (o.gx + static_cast<int64_t>(mg) * o.ry + static_cast<int64_t>(ng) * o.rx) >> 8;
      const int64_t y = (o.gy + static_cast<int64_t>(mg) * o.rx - static_cast<int64_t>(ng) * o.ry) >> 8;
      // A cell is skipped only when its pattern lies wholly outside the region; an 8 wide pattern
      // at x = -8 just misses it, at -7 it still shows one column.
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
      // Each plane holds its bit XOR the next higher one, so neighbouring values differ in a
      // single plane. The value 5, binary 101, gives 1 in all three planes.
      bits.pixels[static_cast<size_t>(i)] = skipped ? 0 : static_cast<uint8_t>(((v >> plane) ^ (v >> (plane + 1))) & 1);
    }
    if (o.mmr) {
      // Each MMR plane is complete data of its own, while the arithmetic planes share one stream
      // that is finished once, after the last.
      out += Jbig2MmrData(bits);
    } else {
      EncodeGeneric(bits, g, enc, contexts);
    }
  }
  return o.mmr ? out : out + enc.Finish();
}

std::string Jbig2GenericRegion(const Jbig2Image& image, const Jbig2GenericOptions& o) {
  std::string out(1, static_cast<char>((o.mmr ? 1 : 0) | (o.templ << 1) | (o.tpgdon ? 8 : 0)));
  // The MMR form uses no contexts, so its header has no adaptive positions.
  if (o.mmr) return out + Jbig2MmrData(image);
  // The same fallback as in EncodeGeneric, so the header names the positions the coder really
  // uses. Each is stored as a signed byte and must lie in -128 to 127.
  const std::vector<int> at = o.at.empty() ? Jbig2NominalAt(o.templ) : o.at;
  for (int v : at) out += static_cast<char>(static_cast<int8_t>(v));
  return out + Jbig2GenericData(image, o);
}

// ---- refinement regions ----

namespace {

// A neighbour read either from the bitmap being coded or from the reference. In template 0 the
// first adaptive pixel is on the coded bitmap and the second on the reference; template 1 has
// none.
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

// Returns the value shared by the 3 by 3 reference block around (rx, ry), or -1 when the block is
// mixed.
int Uniform(const Jbig2Image& r, int rx, int ry) {
  const int v = r.Get(rx - 1, ry - 1);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (r.Get(rx + dx, ry + dy) != v) return -1;
  return v;
}

}  // namespace

namespace {

// Codes img as a correction of ref, which is laid over it shifted by (dx, dy): with dx 2, pixel 5
// is compared with reference column 3. Contexts mix pixels of both bitmaps.
void EncodeRefinement(const Jbig2Image& img, const Jbig2Image& ref, const Jbig2RefinementOptions& o, MqEncoder& enc,
                      std::vector<uint16_t>& contexts) {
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
      // Unlike the generic case, a typical row is not dropped whole: only pixels over a uniform
      // block are left out, as their value follows from the reference, and the rest are coded as
      // usual.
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
}

// The exponents match the 13 and 10 pixels that RefinementPixels lists.
std::vector<uint16_t> RefinementContexts(int templ) { return std::vector<uint16_t>(size_t{1} << (templ == 0 ? 13 : 10), 0); }

}  // namespace

std::string Jbig2RefinementData(const Jbig2Image& img, const Jbig2Image& ref, const Jbig2RefinementOptions& o) {
  std::vector<uint16_t> contexts = RefinementContexts(o.templ);
  MqEncoder enc;
  EncodeRefinement(img, ref, o, enc, contexts);
  return enc.Finish();
}

std::string Jbig2RefinementRegion(const Jbig2Image& image, const Jbig2Image& reference,
                                  const Jbig2RefinementOptions& o) {
  std::string out(1, static_cast<char>((o.templ & 1) | (o.tpgron ? 2 : 0)));
  // Only template 0 has adaptive pixels, so only its header carries their positions.
  if (o.templ == 0)
    for (int v : o.at) out += static_cast<char>(static_cast<int8_t>(v));
  return out + Jbig2RefinementData(image, reference, o);
}

// ---- integer coders ----

void Jbig2IntEncoder::Put(MqEncoder& enc, int sign, uint32_t prefix, int prefixBits, uint64_t value, int valueBits) {
  // The bits sent so far, behind a leading 1, choose the next context. From 256 on only the last
  // eight bits are kept, with bit 8 held set, so the index stays below 512: 256 followed by a 1
  // gives 257.
  unsigned prev = 1;
  auto bit = [&](int b) {
    enc.Encode(b, contexts_[prev]);
    prev = prev < 256 ? ((prev << 1) | static_cast<unsigned>(b)) : ((((prev << 1) | static_cast<unsigned>(b)) & 511) | 256);
  };
  bit(sign);
  for (int i = prefixBits - 1; i >= 0; --i) bit(static_cast<int>((prefix >> i) & 1));
  for (int i = valueBits - 1; i >= 0; --i) bit(static_cast<int>((value >> i) & 1));
}

void Jbig2IntEncoder::Encode(MqEncoder& enc, int64_t value) {
  // Zero gets sign 0, which leaves sign 1 with magnitude 0 free for EncodeOob.
  const int sign = value < 0 ? 1 : 0;
  const uint64_t v = static_cast<uint64_t>(value < 0 ? -value : value);
  // The prefix names a range and the value bits count from its start: -25 becomes sign 1, prefix
  // 110 and 25 - 20 = 5 in six bits.
  if (v < 4) return Put(enc, sign, 0b0, 1, v, 2);
  if (v < 20) return Put(enc, sign, 0b10, 2, v - 4, 4);
  if (v < 84) return Put(enc, sign, 0b110, 3, v - 20, 6);
  if (v < 340) return Put(enc, sign, 0b1110, 4, v - 84, 8);
  if (v < 4436) return Put(enc, sign, 0b11110, 5, v - 340, 12);
  Put(enc, sign, 0b11111, 5, v - 4436, 32);
}

// Out-of-band is "minus zero".
void Jbig2IntEncoder::EncodeOob(MqEncoder& enc) { Put(enc, 1, 0, 1, 0, 2); }

// Each prefix of the ID has its own context: a 3-bit ID 5, binary 101, uses contexts 1, 3 and 6.
// With length 0 nothing is coded, since there is just one possible ID.
void Jbig2IdEncoder::Encode(MqEncoder& enc, uint32_t id) {
  uint64_t prev = 1;
  for (int i = length_ - 1; i >= 0; --i) {
    const int b = static_cast<int>((id >> i) & 1);
    enc.Encode(b, contexts_[static_cast<size_t>(prev & ((uint64_t{1} << length_) - 1))]);
    prev = (prev << 1) | static_cast<uint64_t>(b);
  }
}

// ---- Huffman coding with the standard tables ----

namespace {

// One table line: a prefix code, then rangeLength bits that count from low.
struct CodedLine {
  int prefixLength;
  uint32_t code;
  int rangeLength;
  int64_t low;
  int kind;  // 0 normal, 1 lower range, 2 upper range, 3 out-of-band
};

// The lines of B.n with their code words (T.88 B.3).
std::vector<CodedLine> CodedStandardTable(int n) {
  const jbig2::Jbig2TableSpecTD spec = jbig2::StandardTableSpec(n);
  const int count = static_cast<int>(spec.lines.size());
  const int oob = spec.HTOOB ? count - 1 : -1;
  const int lower = count - (spec.HTOOB ? 3 : 2);
  std::vector<CodedLine> lines;
  int maxLength = 0;
  std::vector<int> lengthCount(40, 0);
  for (int i = 0; i < count; ++i) {
    const auto& l = spec.lines[static_cast<size_t>(i)];
    const int kind = i == oob ? 3 : i == lower ? 1 : i == lower + 1 ? 2 : 0;
    lines.push_back({l.PREFLEN, 0, l.RANGELEN, l.RANGELOW, kind});
    // A prefix length of 0 marks a line without a code; it must not count, or it would shift the
    // codes of the others.
    if (l.PREFLEN > 0) ++lengthCount[static_cast<size_t>(l.PREFLEN)];
    maxLength = std::max(maxLength, l.PREFLEN);
  }
  uint32_t first = 0;
  for (int length = 1; length <= maxLength; ++length) {
    // Codes of one length are consecutive, and each longer length starts after the last shorter
    // code, doubled. Lengths 1, 2, 3, 3 give 0, 10, 110, 111.
    first = (first + static_cast<uint32_t>(length == 1 ? 0 : lengthCount[static_cast<size_t>(length - 1)])) << 1;
    uint32_t code = first;
    for (CodedLine& line : lines)
      if (line.prefixLength == length) line.code = code++;
  }
  return lines;
}

}  // namespace

// Appends the low count bits of value, highest first. A count of 0 writes nothing, which Value
// relies on for lines that hold a single number.
Jbig2HuffmanWriter& Jbig2HuffmanWriter::Bits(uint64_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    current_ = static_cast<uint8_t>((current_ << 1) | ((value >> i) & 1));
    if (++used_ == 8) {
      out_ += static_cast<char>(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  return *this;
}

// Tries the normal lines first and the open-ended ranges only after them. A value that no line
// holds throws, so a test cannot write a wrong code unnoticed.
Jbig2HuffmanWriter& Jbig2HuffmanWriter::Value(int table, int64_t value) {
  const std::vector<CodedLine> lines = CodedStandardTable(table);
  for (const CodedLine& l : lines) {
    if (l.kind != 0 || l.prefixLength == 0) continue;
    if (value >= l.low && value - l.low < (int64_t{1} << l.rangeLength)) {
      return Bits(l.code, l.prefixLength).Bits(static_cast<uint64_t>(value - l.low), l.rangeLength);
    }
  }
  for (const CodedLine& l : lines) {
    if (l.prefixLength == 0) continue;
    // The lower range counts downwards from its bound: with low -256, the value -300 is written as
    // 44.
    if (l.kind == 1 && value <= l.low) return Bits(l.code, l.prefixLength).Bits(static_cast<uint64_t>(l.low - value), 32);
    if (l.kind == 2 && value >= l.low) return Bits(l.code, l.prefixLength).Bits(static_cast<uint64_t>(value - l.low), 32);
  }
  throw std::invalid_argument("table B." + std::to_string(table) + " holds no code for " + std::to_string(value));
}

Jbig2HuffmanWriter& Jbig2HuffmanWriter::Oob(int table) {
  for (const CodedLine& l : CodedStandardTable(table))
    if (l.kind == 3) return Bits(l.code, l.prefixLength);
  throw std::invalid_argument("table B." + std::to_string(table) + " has no out-of-band code");
}

Jbig2HuffmanWriter& Jbig2HuffmanWriter::Align() {
  if (used_ != 0) Bits(0, 8 - used_);
  return *this;
}

Jbig2HuffmanWriter& Jbig2HuffmanWriter::Bytes(const std::string& bytes) {
  // Embedded data starts on a byte boundary, so a partly filled byte is padded with zeros first.
  Align();
  out_ += bytes;
  return *this;
}

std::string Jbig2HuffmanWriter::Data() const {
  // Pads a copy of the open byte and leaves the writer as it was: the three bits 101 come out as
  // 0xA0.
  return used_ == 0 ? out_ : out_ + static_cast<char>(current_ << (8 - used_));
}

// ---- symbol dictionaries ----

namespace {

// Bits needed to number count things: 5 need 3, while 1 or none need 0.
int CodeLength(size_t count) {
  int length = 0;
  while ((size_t{1} << length) < count) ++length;
  return length;
}

}  // namespace

// Symbols are numbered with the input ones first and the new ones after them, both in the export
// flags and in refersTo: with 3 input symbols, number 4 is the second new one.
std::string Jbig2SymbolDictionary(const std::vector<Jbig2Image>& inputSymbols,
                                  const std::vector<Jbig2NewSymbol>& newSymbols, const Jbig2SymbolDictOptions& o) {
  const size_t known = inputSymbols.size() + newSymbols.size();
  std::vector<bool> exported = o.exported;
  if (exported.empty()) {
    // By default the new symbols are exported and the input ones are not.
    exported.assign(known, false);
    for (size_t i = inputSymbols.size(); i < known; ++i) exported[i] = true;
  }
  if (exported.size() != known) throw std::invalid_argument("one export flag per known symbol");
  uint32_t exportCount = 0;
  for (bool e : exported) exportCount += e ? 1 : 0;

  uint16_t flags = static_cast<uint16_t>((o.huffman ? 1 : 0) | (o.refagg ? 2 : 0) | (o.templ << 10) | (o.rtempl << 12));
  std::string out = Jbig2Be16(flags);
  if (!o.huffman) {
    const std::vector<int> at = o.at.empty() ? Jbig2NominalAt(o.templ) : o.at;
    for (int v : at) out += static_cast<char>(static_cast<int8_t>(v));
  }
  if (o.refagg && o.rtempl == 0)
    for (int v : o.rat) out += static_cast<char>(static_cast<int8_t>(v));
  out += Jbig2Be32(exportCount) + Jbig2Be32(static_cast<uint32_t>(newSymbols.size()));

  // Every symbol known so far, for the references.
  std::vector<const Jbig2Image*> all;
  // These pointers reach into the caller's vectors, which do not change during the call.
  for (const Jbig2Image& s : inputSymbols) all.push_back(&s);
  for (const Jbig2NewSymbol& s : newSymbols) all.push_back(&s.image);
  const int idLength = CodeLength(known);

  MqEncoder enc;
  // Each kind of number has statistics of its own, but all of them write to the one encoder enc.
  Jbig2IntEncoder iadh, iadw, iaex, iaai, iardx, iardy;
  Jbig2IdEncoder iaid(idLength);
  std::vector<uint16_t> generic(size_t{1} << kBits[o.templ], 0);
  std::vector<uint16_t> refinement = RefinementContexts(o.rtempl);
  Jbig2GenericOptions g;
  g.templ = o.templ;
  g.at = o.at;
  Jbig2HuffmanWriter bits;

  Jbig2RefinementOptions r;
  r.templ = o.rtempl;
  r.at = o.rat;
  // Codes a symbol as the refinement of a single known one, hence the instance count 1 that comes
  // first.
  auto refine = [&](const Jbig2NewSymbol& s) {
    if (s.refersTo < 0 || static_cast<size_t>(s.refersTo) >= known) throw std::invalid_argument("no reference");
    r.dx = s.rdx;
    r.dy = s.rdy;
    const Jbig2Image& reference = *all[static_cast<size_t>(s.refersTo)];
    if (o.huffman) {
      bits.Value(1, 1).Bits(static_cast<uint64_t>(s.refersTo), idLength).Value(15, s.rdx).Value(15, s.rdy);
      // In Huffman form the refinement data is a finished stream of its own, because its byte
      // count must be written before it. The contexts still carry over from symbol to symbol.
      MqEncoder own;
      EncodeRefinement(s.image, reference, r, own, refinement);
      const std::string data = own.Finish();
      bits.Value(1, static_cast<int64_t>(data.size())).Bytes(data);
    } else {
      iaai.Encode(enc, 1);
      iaid.Encode(enc, static_cast<uint32_t>(s.refersTo));
      iardx.Encode(enc, s.rdx);
      iardy.Encode(enc, s.rdy);
      EncodeRefinement(s.image, reference, r, enc, refinement);
    }
  };

  int height = 0;
  // Consecutive symbols of equal height form a class, and only the height difference is written:
  // heights 8, 8, 10 give two classes with 8 and 2. The order of newSymbols is kept, so equal
  // heights apart from each other make separate classes.
  for (size_t first = 0; first < newSymbols.size();) {
    size_t end = first;
    const int classHeight = newSymbols[first].image.height;
    while (end < newSymbols.size() && newSymbols[end].image.height == classHeight) ++end;
    if (o.huffman) bits.Value(4, classHeight - height);
    else iadh.Encode(enc, classHeight - height);
    height = classHeight;
    // Widths are differences too, starting again from 0 in each class.
    int width = 0;
    int totalWidth = 0;
    for (size_t i = first; i < end; ++i) {
      const Jbig2NewSymbol& s = newSymbols[i];
      if (o.huffman) bits.Value(2, s.image.width - width);
      else iadw.Encode(enc, s.image.width - width);
      width = s.image.width;
      totalWidth += width;
      // Plain Huffman symbols get only their width here; their pixels follow together once the
      // class is closed.
      if (o.refagg) refine(s);
      else if (!o.huffman) EncodeGeneric(s.image, g, enc, generic);
    }
    // The number of symbols in a class is not written, so the out-of-band code has to end it.
    if (o.huffman) bits.Oob(2);
    else iadw.EncodeOob(enc);
    if (o.huffman && !o.refagg) {
      // The class's symbols side by side in one collective bitmap.
      Jbig2Image collective(totalWidth, classHeight);
      int x = 0;
      for (size_t i = first; i < end; ++i) {
        const Jbig2Image& img = newSymbols[i].image;
        for (int y = 0; y < img.height; ++y)
          for (int c = 0; c < img.width; ++c) collective.Set(x + c, y, img.Get(c, y));
        x += img.width;
      }
      if (o.uncompressed) {
        // A size of 0 says that the bitmap follows uncompressed.
        bits.Value(1, 0).Bytes(collective.Packed());
      } else {
        const std::string mmr = Jbig2MmrData(collective);
        bits.Value(1, static_cast<int64_t>(mmr.size())).Bytes(mmr);
      }
    }
    first = end;
  }

  // Export runs over every known symbol, alternating from "not exported".
  bool flag = false;
  // Two input symbols left out and three new ones exported give the runs 2 and 3. When the first
  // symbol is exported, the first run is 0.
  for (size_t i = 0; i < known; flag = !flag) {
    size_t run = 0;
    while (i + run < known && exported[i + run] == flag) ++run;
    if (o.huffman) bits.Value(1, static_cast<int64_t>(run));
    else iaex.Encode(enc, static_cast<int64_t>(run));
    i += run;
  }
  return out + (o.huffman ? bits.Data() : enc.Finish());
}

// ---- text regions ----

std::string Jbig2TextRegion(const std::vector<Jbig2Image>& symbols, const std::vector<Jbig2TextInstance>& instances,
                            const Jbig2TextOptions& o) {
  const int strips = 1 << o.logStrips;
  // dsOffset is kept as five bits in two's complement, so it must lie in -16 to 15; -2 is stored
  // as 30.
  uint16_t flags = static_cast<uint16_t>((o.huffman ? 1 : 0) | (o.refine ? 2 : 0) | (o.logStrips << 2) |
                                         (o.refCorner << 4) | (o.transposed ? 0x40 : 0) | (o.combop << 7) |
                                         (o.defPixel << 9) | ((o.dsOffset & 0x1F) << 10) | (o.rtempl << 15));
  std::string out = Jbig2Be16(flags);
  // FS B.6, DS B.8, DT B.11, RDW to RDY B.15 (choice 1), RSIZE B.1.
  if (o.huffman) out += Jbig2Be16(0x1540);
  if (o.refine && o.rtempl == 0)
    for (int v : o.rat) out += static_cast<char>(static_cast<int8_t>(v));
  out += Jbig2Be32(static_cast<uint32_t>(instances.size()));

  MqEncoder enc;
  Jbig2IntEncoder iadt, iafs, iads, iait, iari, iardw, iardh, iardx, iardy;
  const int idLength = CodeLength(symbols.size());
  Jbig2IdEncoder iaid(idLength);
  std::vector<uint16_t> refinement = RefinementContexts(o.rtempl);
  Jbig2HuffmanWriter bits;
  if (o.huffman) {
    // Symbol ID codes all of one length L: run code L gets "00", run
    // code 32 (repeat the previous length 3 to 6 times) "01".
    const int length = std::max(idLength, 1);
    // A lone symbol still gets a code of one bit here, and the instances below must use the same
    // minimum.
    for (int code = 0; code < 35; ++code) bits.Bits(code == length || code == 32 ? 2 : 0, 4);
    size_t done = 0;
    while (done < symbols.size()) {
      const size_t left = symbols.size() - done;
      // A repeat needs a length before it and covers at least three symbols. Ten symbols are
      // written as one single, a repeat of 6 and a repeat of 3.
      if (done > 0 && left >= 3) {
        const size_t repeat = std::min<size_t>(left, 6);
        bits.Bits(0b01, 2).Bits(repeat - 3, 2);
        done += repeat;
      } else {
        bits.Bits(0b00, 2);
        ++done;
      }
    }
    bits.Align();
  }
  // Sends a number to the arithmetic coder or to the Huffman table, so that the order of the
  // fields is written down once for both.
  auto value = [&](Jbig2IntEncoder& ia, int table, int64_t v) {
    if (o.huffman) bits.Value(table, v);
    else ia.Encode(enc, v);
  };

  // T rounds down to its strip; the first DT sets STRIPT to -DT x strips.
  auto stripOf = [&](int64_t t) { return (t >= 0 ? t / strips : -((-t + strips - 1) / strips)) * strips; };
  // Table B.11 has no code for 0, so the Huffman form starts one strip early: with strips of 4,
  // STRIPT begins at -4 and a first strip at 0 gives DT 1.
  const int64_t start = o.huffman ? 1 : 0;
  value(iadt, 11, start);
  int64_t stripT = -start * strips;
  int64_t firstS = 0;
  int64_t curS = 0;
  for (size_t i = 0; i < instances.size();) {
    // Rounding goes down for negative T as well: with strips of 4, T -3 belongs to strip -4 at
    // offset 1. Only neighbours in the list share a strip, so instances should come grouped by
    // strip.
    const int64_t strip = stripOf(instances[i].t);
    value(iadt, 11, (strip - stripT) / strips);
    stripT = strip;
    bool first = true;
    for (; i < instances.size() && stripOf(instances[i].t) == strip; ++i) {
      const Jbig2TextInstance& in = instances[i];
      if (first) {
        // The first instance of a strip is placed from the first one of the strip before, the
        // others from the cursor. After an 8 wide symbol at S 10 the cursor is 17, so one at 18
        // writes 1 less dsOffset.
        value(iafs, 6, in.s - firstS);
        firstS = in.s;
        first = false;
      } else {
        value(iads, 8, in.s - curS - o.dsOffset);
      }
      if (strips != 1) {
        if (o.huffman) bits.Bits(static_cast<uint64_t>(in.t - strip), o.logStrips);
        else iait.Encode(enc, in.t - strip);
      }
      if (o.huffman) bits.Bits(static_cast<uint64_t>(in.id), std::max(idLength, 1));
      else iaid.Encode(enc, static_cast<uint32_t>(in.id));
      // An ID beyond the symbols throws here.
      const Jbig2Image& symbol = symbols.at(static_cast<size_t>(in.id));
      const Jbig2Image* placed = &symbol;
      if (o.refine) {
        // The flag exists only in regions that allow refinement; without it, an instance's refined
        // bitmap is ignored and the plain symbol is placed.
        if (o.huffman) bits.Bits(in.refined != nullptr ? 1 : 0, 1);
        else iari.Encode(enc, in.refined != nullptr ? 1 : 0);
      }
      if (o.refine && in.refined != nullptr) {
        placed = in.refined;
        const int rdw = placed->width - symbol.width;
        const int rdh = placed->height - symbol.height;
        value(iardw, 15, rdw);
        value(iardh, 15, rdh);
        value(iardx, 15, in.rdx);
        value(iardy, 15, in.rdy);
        Jbig2RefinementOptions r;
        r.templ = o.rtempl;
        r.at = o.rat;
        // floor(RDW / 2) + RDX, and the same for the rows.
        r.dx = (rdw >> 1) + in.rdx;
        // The shift rounds down where a division would round towards zero: a height change of -3
        // gives -2, not -1.
        r.dy = (rdh >> 1) + in.rdy;
        if (o.huffman) {
          MqEncoder own;
          EncodeRefinement(*placed, symbol, r, own, refinement);
          const std::string data = own.Finish();
          bits.Value(1, static_cast<int64_t>(data.size())).Bytes(data);
        } else {
          EncodeRefinement(*placed, symbol, r, enc, refinement);
        }
      }
      // The cursor ends on the instance's far edge along S.
      curS = in.s + (o.transposed ? placed->height : placed->width) - 1;
    }
    // Ends the strip, as the number of its instances is not written.
    if (o.huffman) bits.Oob(8);
    else iads.EncodeOob(enc);
  }
  return out + (o.huffman ? bits.Data() : enc.Finish());
}

// ---- segments ----

std::string Jbig2Be32(uint32_t v) {
  // The most significant byte comes first; each cast keeps the low eight bits of its shift.
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Jbig2Be16(uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

std::string Jbig2Segment(uint32_t number, int type, const std::vector<uint32_t>& refs, uint32_t page,
                         const std::string& data, int64_t dataLength) {
  std::string out = Jbig2Be32(number);
  // A page number above 255 takes four bytes instead of one, and bit 0x40 of the type byte
  // announces that.
  const bool longPage = page > 255;
  out += static_cast<char>((type & 0x3F) | (longPage ? 0x40 : 0));
  if (refs.size() <= 4) {
    // Up to four references fit their count into the top three bits, so 3 gives 0x60. More of them
    // set those bits to 7 and put the count in the remaining 29.
    out += static_cast<char>(refs.size() << 5);
  } else {
    out += Jbig2Be32(0xE0000000u | static_cast<uint32_t>(refs.size()));
    // One bit for each reference and one for the segment itself, rounded up to bytes: 5 references
    // take 1 byte, 8 take 2.
    out += std::string((refs.size() + 1 + 7) / 8, '\0');  // retention flags
  }
  for (uint32_t r : refs) {
    // The segment's own number sets the width of its references, since they name lower numbers:
    // segment 256 refers to 255 at most, which fits one byte.
    if (number <= 256) out += static_cast<char>(r);
    else if (number <= 65536) out += Jbig2Be16(static_cast<uint16_t>(r));
    else out += Jbig2Be32(r);
  }
  out += longPage ? Jbig2Be32(page) : std::string(1, static_cast<char>(page));
  // A dataLength of 0 or more is written as given, even where it differs from the size of data; a
  // negative one means the real size.
  out += Jbig2Be32(dataLength >= 0 ? static_cast<uint32_t>(dataLength) : static_cast<uint32_t>(data.size()));
  return out + data;
}

std::string Jbig2PageInfo(uint32_t width, uint32_t height, uint8_t flags, uint16_t striping) {
  // The two zeros are the horizontal and vertical resolution, where 0 means unknown.
  return Jbig2Be32(width) + Jbig2Be32(height) + Jbig2Be32(0) + Jbig2Be32(0) + std::string(1, static_cast<char>(flags)) +
         Jbig2Be16(striping);
}

std::string Jbig2RegionInfo(uint32_t width, uint32_t height, int32_t x, int32_t y, uint8_t flags) {
  // Negative positions are stored in two's complement, so -1 becomes four 0xFF bytes.
  return Jbig2Be32(width) + Jbig2Be32(height) + Jbig2Be32(static_cast<uint32_t>(x)) +
         Jbig2Be32(static_cast<uint32_t>(y)) + std::string(1, static_cast<char>(flags));
}

}  // namespace testkit
