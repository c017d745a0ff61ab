#pragma once
// Text regions (T.88 7.4.3, 6.4): instances of symbols placed into a region
// bitmap, optionally refined, arithmetic or Huffman coded. The decoding
// procedure also serves the aggregate symbols of symbol dictionaries.

#include <cstdint>
#include <memory>
#include <vector>

#include "decode/jbig2/arith_decoder.h"
#include "decode/jbig2/bitmap.h"
#include "decode/jbig2/data_view.h"
#include "decode/jbig2/document.h"
#include "decode/jbig2/huffman_table.h"
#include "decode/jbig2/int_decoder.h"

namespace jbig2 {

using CJbig2SymbolList = std::vector<std::shared_ptr<const CJbig2Bitmap>>;

enum REFCORNER_VALUE : int { REFCORNER_BOTTOMLEFT = 0, REFCORNER_TOPLEFT = 1, REFCORNER_BOTTOMRIGHT = 2, REFCORNER_TOPRIGHT = 3 };

struct Jbig2TextParamsTD {
  bool SBHUFF = false;
  bool SBREFINE = false;
  int64_t SBW = 0;
  int64_t SBH = 0;
  int64_t SBNUMINSTANCES = 0;
  int64_t maxInstances = 0;  // what the data can hold (8 per byte): beyond it the data are bad
  int LOGSBSTRIPS = 0;
  int SBSTRIPS = 1;
  const CJbig2SymbolList* SBSYMS = nullptr;  // not owned
  int SBSYMCODELEN = 0;
  int SBDEFPIXEL = 0;
  COMBINATION_OPERATOR SBCOMBOP = COMBOP_OR;
  bool TRANSPOSED = false;
  int REFCORNER = REFCORNER_TOPLEFT;
  int SBDSOFFSET = 0;
  int SBRTEMPLATE = 0;
  int SBRAT[4] = {-1, -1, -1, -1};
  // Huffman tables, not owned; SBSYMCODES null: IDs are SBSYMCODELEN-bit numbers.
  const CJbig2HuffmanTable* SBHUFFFS = nullptr;
  const CJbig2HuffmanTable* SBHUFFDS = nullptr;
  const CJbig2HuffmanTable* SBHUFFDT = nullptr;
  const CJbig2HuffmanTable* SBHUFFRDW = nullptr;
  const CJbig2HuffmanTable* SBHUFFRDH = nullptr;
  const CJbig2HuffmanTable* SBHUFFRDX = nullptr;
  const CJbig2HuffmanTable* SBHUFFRDY = nullptr;
  const CJbig2HuffmanTable* SBHUFFRSIZE = nullptr;
  const CJbig2HuffmanTable* SBSYMCODES = nullptr;
};

// The arithmetic integer decoders of one text region (or of one symbol dictionary's aggregates).
struct Jbig2TextIntDecodersTD {
  CJbig2IntDecoder IADT, IAFS, IADS, IAIT, IARI, IARDW, IARDH, IARDX, IARDY;
};

// The entropy decoders a decoding runs on: the arithmetic decoder with its
// integer decoders and IAID, or the Huffman bit reader. Not owned.
struct Jbig2TextDecodersTD {
  CJbig2ArithDecoder* decoder = nullptr;
  Jbig2TextIntDecodersTD* ints = nullptr;
  CJbig2IdDecoder* IAID = nullptr;
  CJbig2BitReader* reader = nullptr;
  std::vector<MqContext>* refinementContexts = nullptr;  // lent, allocated at the first refinement
};

// T.88 6.4.5: the SBW x SBH region bitmap.
CJbig2Bitmap DecodeTextRegion(const Jbig2TextParamsTD& params, Jbig2TextDecodersTD& decoders);

// The top-left corner of an instance of size w x h whose reference corner
// lies at (s, t) of the strip coordinates (T.88 6.4.5 step 3 c viii).
void PlaceInstance(int REFCORNER, bool TRANSPOSED, int64_t s, int64_t t, int64_t w, int64_t h, int64_t* x, int64_t* y);

// A text region segment's region (T.88 7.4.3): symbols are the exported
// symbols of the referred dictionaries in order, customTables the referred
// tables segments' tables.
CJbig2Region ReadTextRegion(CJbig2DataView& data, const CJbig2SymbolList& symbols,
                            const std::vector<const CJbig2HuffmanTable*>& customTables);

}  // namespace jbig2
