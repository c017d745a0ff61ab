/*
 * Decodes text regions: symbol bitmaps drawn one after another onto a region bitmap, in strips.
 * ReadTextRegion parses the segment, prepares a Huffman reader with its symbol ID codes or an
 * arithmetic decoder, and calls DecodeTextRegion, which symbol dictionaries also use for
 * aggregates. There each instance goes from an ID to a symbol, through RefineInstance if flagged,
 * then through PlaceInstance into the region. A null d.reader selects arithmetic decoding
 * throughout, and as the fields share one stream, they must be read in exactly this order.
 */
#include "decode/jbig2/text_region.h"

#include <algorithm>
#include <utility>

#include "decode/jbig2/jbig2_result.h"
#include "decode/jbig2/refinement_region.h"
#include "decode/jbig2/region_reader.h"
#include "decode/jbig2/work_budget.h"

namespace jbig2 {

namespace {

// One integer field: a Huffman value or an IAx value; out-of-band answers false.
bool DecodeField(Jbig2TextDecodersTD& d, const CJbig2HuffmanTable* table, CJbig2IntDecoder& ia, int64_t* value) {
  if (d.reader != nullptr) {
    // The table counts only in Huffman mode; arithmetic callers may pass null, as those for IAIT
    // and IARI do.
    if (table == nullptr) Fail(JBIG2_ERR_DATA);
    return DecodeHuffman(*d.reader, *table, value);
  }
  return ia.Decode(*d.decoder, value);
}

// A field that may not be out-of-band.
int64_t DecodeValue(Jbig2TextDecodersTD& d, const CJbig2HuffmanTable* table, CJbig2IntDecoder& ia) {
  int64_t value = 0;
  if (!DecodeField(d, table, ia, &value)) Fail(JBIG2_ERR_DATA);
  return value;
}

// T.88 6.4.11: the refined instance bitmap.
CJbig2Bitmap RefineInstance(const Jbig2TextParamsTD& p, Jbig2TextDecodersTD& d, const CJbig2Bitmap& symbol) {
  Jbig2TextIntDecodersTD& ia = *d.ints;
  const int64_t RDW = DecodeValue(d, p.SBHUFFRDW, ia.IARDW);
  const int64_t RDH = DecodeValue(d, p.SBHUFFRDH, ia.IARDH);
  const int64_t RDX = DecodeValue(d, p.SBHUFFRDX, ia.IARDX);
  const int64_t RDY = DecodeValue(d, p.SBHUFFRDY, ia.IARDY);
  Jbig2RefinementParamsTD r;
  // The coded values are differences from the symbol's own size, so a negative one shrinks it; a
  // result below 0 is refused.
  r.GRW = symbol.Width() + RDW;
  r.GRH = symbol.Height() + RDH;
  if (r.GRW < 0 || r.GRH < 0) Fail(JBIG2_ERR_DATA);
  r.GRTEMPLATE = p.SBRTEMPLATE;
  r.GRREFERENCE = &symbol;
  // floor(RDW / 2): an arithmetic shift rounds toward minus infinity.
  r.GRREFERENCEDX = (RDW >> 1) + RDX;
  // An RDH of -3 shifts to -2, where -3 / 2 would give -1; with an RDY of 1 the offset becomes -1.
  r.GRREFERENCEDY = (RDH >> 1) + RDY;
  r.TPGRON = false;
  std::copy(std::begin(p.SBRAT), std::end(p.SBRAT), std::begin(r.GRAT));
  // The contexts belong to the caller and are made only when an instance is really refined. Later
  // instances go on with the same statistics, in Huffman mode too, where the arithmetic decoder
  // itself is new each time.
  if (d.refinementContexts->empty()) *d.refinementContexts = NewRefinementContexts(p.SBRTEMPLATE);
  if (d.reader == nullptr) return DecodeRefinementBitmap(r, *d.decoder, *d.refinementContexts);
  // Huffman: RSIZE bytes of arithmetic data from the next byte boundary.
  int64_t RSIZE = 0;
  if (!DecodeHuffman(*d.reader, *p.SBHUFFRSIZE, &RSIZE) || RSIZE < 0) Fail(JBIG2_ERR_DATA);
  d.reader->AlignToByte();
  const int64_t at = d.reader->BytePosition();
  if (at > d.reader->Size() || RSIZE > d.reader->Size() - at) Fail(JBIG2_ERR_DATA);
  CJbig2ArithDecoder decoder(CJbig2DataView(d.reader->Bytes() + at, RSIZE));
  CJbig2Bitmap refined = DecodeRefinementBitmap(r, decoder, *d.refinementContexts);
  // Moves by the coded RSIZE, whatever the decoder fetched, so that the next Huffman field is
  // found at its place.
  d.reader->SkipBytes(RSIZE);
  return refined;
}

}  // namespace

// Turns the reference corner's position into the top left one that Compose takes. The corner is a
// pixel of the bitmap, hence the + 1: bottom left at s 10, t 20 with w 8, h 5 gives x 10, y 16.
void PlaceInstance(int REFCORNER, bool TRANSPOSED, int64_t s, int64_t t, int64_t w, int64_t h, int64_t* x,
                   int64_t* y) {
  const bool right = REFCORNER == REFCORNER_TOPRIGHT || REFCORNER == REFCORNER_BOTTOMRIGHT;
  const bool bottom = REFCORNER == REFCORNER_BOTTOMLEFT || REFCORNER == REFCORNER_BOTTOMRIGHT;
  // The reference corner pixel lies at (s, t), or at (t, s) when transposed.
  const int64_t cx = TRANSPOSED ? t : s;
  const int64_t cy = TRANSPOSED ? s : t;
  *x = right ? cx - w + 1 : cx;
  *y = bottom ? cy - h + 1 : cy;
}

CJbig2Bitmap DecodeTextRegion(const Jbig2TextParamsTD& p, Jbig2TextDecodersTD& d) {
  if (p.SBSYMS == nullptr) Fail(JBIG2_ERR_DATA);
  const CJbig2SymbolList& symbols = *p.SBSYMS;
  CJbig2Bitmap region(p.SBW, p.SBH, p.SBDEFPIXEL);
  Jbig2TextIntDecodersTD& ia = *d.ints;
  const bool huffman = d.reader != nullptr;

  // The first value is negated and the first strip then adds its own: with SBSTRIPS 4, values 2
  // and 3 give -8 + 12 = 4.
  int64_t STRIPT = -DecodeValue(d, p.SBHUFFDT, ia.IADT) * p.SBSTRIPS;
  int64_t FIRSTS = 0;
  int64_t NINSTANCES = 0;
  while (NINSTANCES < p.SBNUMINSTANCES) {
    STRIPT += DecodeValue(d, p.SBHUFFDT, ia.IADT) * p.SBSTRIPS;
    bool first = true;
    int64_t CURS = 0;
    // The strip ends at an out-of-band IDS (read even after the last
    // instance: the arithmetic decoder's state depends on it). Each instance
    // costs coded bits, so the data bound how many a strip may hold.
    for (;;) {
      if (first) {
        // FIRSTS runs on from strip to strip while CURS starts from it anew: values 5 and -2 start
        // two strips at 5 and 3.
        FIRSTS += DecodeValue(d, p.SBHUFFFS, ia.IAFS);
        CURS = FIRSTS;
        first = false;
      } else {
        int64_t IDS = 0;
        if (!DecodeField(d, p.SBHUFFDS, ia.IADS, &IDS)) break;
        CURS += IDS + p.SBDSOFFSET;
      }
      if (NINSTANCES >= p.maxInstances) Fail(JBIG2_ERR_DATA);
      SpendWork(kFieldWork);
      int64_t CURT = 0;
      // The offset within the strip. Strips of height 1 have no such field, so reading one would
      // put the stream out of step.
      if (p.SBSTRIPS != 1) CURT = huffman ? d.reader->ReadBits(p.LOGSBSTRIPS) : DecodeValue(d, nullptr, ia.IAIT);
      const int64_t T = STRIPT + CURT;

      int64_t ID = 0;
      if (huffman) {
        if (p.SBSYMCODES != nullptr) {
          if (!DecodeHuffman(*d.reader, *p.SBSYMCODES, &ID)) Fail(JBIG2_ERR_DATA);
        } else {
          ID = d.reader->ReadBits(p.SBSYMCODELEN);
        }
      } else {
        // A code length of 0 reads nothing from the stream and takes symbol 0.
        ID = p.SBSYMCODELEN == 0 ? 0 : d.IAID->Decode(*d.decoder);
      }
      if (ID < 0 || ID >= static_cast<int64_t>(symbols.size()) || symbols[static_cast<size_t>(ID)] == nullptr) {
        Fail(JBIG2_ERR_DATA);
      }
      const CJbig2Bitmap* instance = symbols[static_cast<size_t>(ID)].get();
      // Declared outside the refinement branch because instance may point to it until Compose is
      // done.
      CJbig2Bitmap refined;
      if (p.SBREFINE) {
        const int64_t RI = huffman ? d.reader->ReadBits(1) : DecodeValue(d, nullptr, ia.IARI);
        if (RI != 0) {
          refined = RefineInstance(p, d, *instance);
          instance = &refined;
        }
      }
      const int64_t W = instance->Width();
      const int64_t H = instance->Height();
      // For a corner on the far side, CURS must reach that side before placing. With top right,
      // CURS 10 and W 8, it becomes 17 and PlaceInstance gives x 10 again.
      if (!p.TRANSPOSED && (p.REFCORNER == REFCORNER_TOPRIGHT || p.REFCORNER == REFCORNER_BOTTOMRIGHT)) {
        CURS += W - 1;
      } else if (p.TRANSPOSED && (p.REFCORNER == REFCORNER_BOTTOMLEFT || p.REFCORNER == REFCORNER_BOTTOMRIGHT)) {
        CURS += H - 1;
      }
      int64_t x = 0;
      int64_t y = 0;
      PlaceInstance(p.REFCORNER, p.TRANSPOSED, CURS, T, W, H, &x, &y);
      region.Compose(x, y, *instance, p.SBCOMBOP);
      // For a corner on the near side, CURS moves after placing. With top left, CURS 10 and W 8,
      // it also ends at 17, so an IDS of 2 with SBDSOFFSET 0 puts the next instance at 19 either
      // way.
      if (!p.TRANSPOSED && (p.REFCORNER == REFCORNER_TOPLEFT || p.REFCORNER == REFCORNER_BOTTOMLEFT)) {
        CURS += W - 1;
      } else if (p.TRANSPOSED && (p.REFCORNER == REFCORNER_TOPLEFT || p.REFCORNER == REFCORNER_TOPRIGHT)) {
        CURS += H - 1;
      }
      ++NINSTANCES;
    }
  }
  return region;
}

namespace {

// Table choices of the Huffman flags: standard table numbers for 0 to 2
// (0 where T.88 permits no such choice), 3 the next custom table.
const CJbig2HuffmanTable* ChooseTable(unsigned choice, const int (&standard)[3],
                                      const std::vector<const CJbig2HuffmanTable*>& custom, size_t* nextCustom) {
  // Custom tables are used up in call order through *nextCustom, so the calls must follow the
  // order of the flag fields.
  if (choice == 3) {
    if (*nextCustom >= custom.size()) Fail(JBIG2_ERR_DATA);
    return custom[(*nextCustom)++];
  }
  if (standard[choice] == 0) Fail(JBIG2_ERR_DATA);
  return &StandardTable(standard[choice]);
}

}  // namespace

CJbig2Region ReadTextRegion(CJbig2DataView& data, const CJbig2SymbolList& symbols,
                            const std::vector<const CJbig2HuffmanTable*>& customTables) {
  // The region information alone takes 17 bytes: four 32-bit numbers and a flags byte.
  if (data.Remaining() < 17) Fail(JBIG2_ERR_DATA);
  const CJbig2RegionInfo info = ReadRegionInfo(data);
  const uint16_t flags = data.ReadUInt16();
  Jbig2TextParamsTD p;
  p.SBHUFF = (flags & 1) != 0;
  p.SBREFINE = (flags & 2) != 0;
  p.LOGSBSTRIPS = (flags >> 2) & 3;
  p.SBSTRIPS = 1 << p.LOGSBSTRIPS;
  p.REFCORNER = (flags >> 4) & 3;
  p.TRANSPOSED = (flags & 0x40) != 0;
  p.SBCOMBOP = CombinationOperatorFromCode((flags >> 7) & 3);
  p.SBDEFPIXEL = (flags >> 9) & 1;
  p.SBDSOFFSET = (flags >> 10) & 0x1F;
  // The five bits are a signed number: 31 means -1 and 16 means -16.
  if (p.SBDSOFFSET > 15) p.SBDSOFFSET -= 32;
  p.SBRTEMPLATE = (flags >> 15) & 1;
  p.SBW = info.width;
  p.SBH = info.height;
  p.SBSYMS = &symbols;

  if (p.SBHUFF) {
    const uint16_t huff = data.ReadUInt16();
    size_t next = 0;
    // With huff 0x0033, FS takes the first custom table, DS standard table 8 and DT the second
    // custom table.
    p.SBHUFFFS = ChooseTable(huff & 3, {6, 7, 0}, customTables, &next);
    p.SBHUFFDS = ChooseTable((huff >> 2) & 3, {8, 9, 10}, customTables, &next);
    p.SBHUFFDT = ChooseTable((huff >> 4) & 3, {11, 12, 13}, customTables, &next);
    p.SBHUFFRDW = ChooseTable((huff >> 6) & 3, {14, 15, 0}, customTables, &next);
    p.SBHUFFRDH = ChooseTable((huff >> 8) & 3, {14, 15, 0}, customTables, &next);
    p.SBHUFFRDX = ChooseTable((huff >> 10) & 3, {14, 15, 0}, customTables, &next);
    p.SBHUFFRDY = ChooseTable((huff >> 12) & 3, {14, 15, 0}, customTables, &next);
    p.SBHUFFRSIZE = ChooseTable((huff >> 14) & 1 ? 3 : 0, {1, 0, 0}, customTables, &next);
  }
  if (p.SBREFINE && p.SBRTEMPLATE == 0) {
    for (int& at : p.SBRAT) at = static_cast<int8_t>(data.ReadByte());
  }
  p.SBNUMINSTANCES = data.ReadUInt32();
  // Each instance costs at least one coded bit.
  p.maxInstances = data.Remaining() * 8;
  if (p.SBNUMINSTANCES > p.maxInstances) Fail(JBIG2_ERR_DATA);

  // Lives for this one region and starts empty; RefineInstance sizes it when needed.
  std::vector<MqContext> refinementContexts;
  Jbig2TextDecodersTD d;
  d.refinementContexts = &refinementContexts;
  auto ints = std::make_unique<Jbig2TextIntDecodersTD>();
  d.ints = ints.get();
  CJbig2Bitmap bitmap;
  if (p.SBHUFF) {
    CJbig2BitReader reader(data.Bytes() + data.Position(), data.Remaining());
    // The symbol ID code table (T.88 7.4.3.1.7): 35 run-code lengths of 4 bits.
    Jbig2TableSpecTD runSpec;
    runSpec.rangeLines = false;
    // Line i stands for run code i, so the position of a length in the data decides its meaning.
    for (int i = 0; i < 35; ++i) runSpec.lines.push_back({static_cast<int>(reader.ReadBits(4)), 0, i});
    CJbig2HuffmanTable runCodes;
    runCodes.Build(runSpec);
    Jbig2TableSpecTD idSpec;
    idSpec.rangeLines = false;
    const size_t count = symbols.size();
    idSpec.lines.reserve(count);
    // Run codes 0 to 31 are code lengths themselves. 32 repeats the previous length 3 to 6 times,
    // 33 gives 3 to 10 zeros and 34 gives 11 to 138. Codes 4 and 32 with extra bits 1 give length
    // 4 to five symbols.
    while (idSpec.lines.size() < count) {
      int64_t code = 0;
      if (!DecodeHuffman(reader, runCodes, &code) || code < 0 || code > 34) Fail(JBIG2_ERR_DATA);
      int64_t length = code;
      int64_t repeat = 1;
      if (code == 32) {
        // A repeat needs a length before it, and back() on an empty vector is undefined.
        if (idSpec.lines.empty()) Fail(JBIG2_ERR_DATA);
        length = idSpec.lines.back().PREFLEN;
        repeat = reader.ReadBits(2) + 3;
      } else if (code == 33) {
        length = 0;
        repeat = reader.ReadBits(3) + 3;
      } else if (code == 34) {
        length = 0;
        repeat = reader.ReadBits(7) + 11;
      }
      // A run longer than the symbols left is cut off, so there is exactly one line per symbol.
      for (int64_t k = 0; k < repeat && idSpec.lines.size() < count; ++k) {
        idSpec.lines.push_back({static_cast<int>(length), 0, static_cast<int64_t>(idSpec.lines.size())});
      }
    }
    reader.AlignToByte();
    CJbig2HuffmanTable idCodes;
    idCodes.Build(idSpec);
    // p and d now point to locals of this block, so the decoding has to happen inside it.
    p.SBSYMCODES = &idCodes;
    d.reader = &reader;
    bitmap = DecodeTextRegion(p, d);
    data.Skip(std::min(reader.BytePosition(), data.Remaining()));
  } else {
    // Without an ID code table the length follows from the number of symbols, and the IAID decoder
    // must be made with the same length that DecodeTextRegion tests.
    p.SBSYMCODELEN = SymbolCodeLength(symbols.size());
    CJbig2ArithDecoder decoder(data.Rest());
    CJbig2IdDecoder iaid(p.SBSYMCODELEN);
    d.decoder = &decoder;
    d.IAID = &iaid;
    bitmap = DecodeTextRegion(p, d);
    data.Skip(std::min(decoder.BytesFetched(), data.Remaining()));
  }
  return PlacedRegion(std::move(bitmap), info);
}

}  // namespace jbig2
