/*
 * Decodes a symbol dictionary segment into a list of shared, immutable bitmaps.
 * ReadSymbolDictionary parses the flags, tables, adaptive pixels and counts, then a
 * DictionaryDecoder made for that one segment reads the height classes and the export runs. Its
 * list known_ holds the input symbols followed by the new ones in decoding order, and both symbol
 * IDs and export indexes count into it. Fields come from one running Huffman or arithmetic stream,
 * so the order of the reads is the format itself and cannot be changed.
 */
#include "decode/jbig2/symbol_dictionary.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "decode/jbig2/generic_region.h"
#include "decode/jbig2/jbig2_result.h"
#include "decode/jbig2/refinement_region.h"
#include "decode/jbig2/work_budget.h"

namespace jbig2 {

namespace {

// What a symbol record costs besides its pixels.
constexpr int64_t kSymbolOverhead = 64;

// The segment's parsed fields. The table pointers are not owned and stay null in arithmetic mode,
// where Value does not look at them.
struct DictParamsTD {
  bool SDHUFF = false;
  bool SDREFAGG = false;
  int SDTEMPLATE = 0;
  int SDRTEMPLATE = 0;
  int SDAT[8] = {};
  int SDRAT[4] = {-1, -1, -1, -1};
  int64_t SDNUMEXSYMS = 0;
  int64_t SDNUMNEWSYMS = 0;
  const CJbig2HuffmanTable* SDHUFFDH = nullptr;
  const CJbig2HuffmanTable* SDHUFFDW = nullptr;
  const CJbig2HuffmanTable* SDHUFFBMSIZE = nullptr;
  const CJbig2HuffmanTable* SDHUFFAGGINST = nullptr;
};

// A positive entry of standard names a standard table, 0 marks a choice that is refused, and
// choice 3 or a negative entry takes the next custom table. *next carries over between calls, so
// they must follow the order DH, DW, BMSIZE, AGGINST: if only DH and BMSIZE are custom, they get
// custom[0] and custom[1].
const CJbig2HuffmanTable* Choose(unsigned choice, const int (&standard)[4],
                                 const std::vector<const CJbig2HuffmanTable*>& custom, size_t* next) {
  if (choice == 3 || standard[choice] < 0) {
    if (standard[choice] == 0 || *next >= custom.size()) Fail(JBIG2_ERR_DATA);
    return custom[(*next)++];
  }
  if (standard[choice] == 0) Fail(JBIG2_ERR_DATA);
  return &StandardTable(standard[choice]);
}

// State of one dictionary's decoding. Either reader_ or arith_ is set, never both, and that
// pointer selects the coding in later reads. The parameters and the view are held by reference and
// must outlive the object.
class DictionaryDecoder {
 public:
  DictionaryDecoder(const DictParamsTD& p, CJbig2DataView& data, const CJbig2SymbolList& input, int64_t budget)
      : p_(p), data_(data), budget_(budget), known_(input) {
    SDNUMINSYMS_ = static_cast<int64_t>(input.size());
    // The ID length is computed for the input symbols plus all the new ones, so it stays fixed
    // while known_ grows. An ID can therefore name a symbol not decoded yet, which is why IDs are
    // checked against known_.size().
    SBSYMCODELEN_ = SymbolCodeLength(static_cast<uint64_t>(SDNUMINSYMS_ + p.SDNUMNEWSYMS));
    if (p.SDHUFF) {
      // The reader works on its own position. data_ does not move until the end of Run, so
      // data_.Remaining() stays the size of the whole coded part and can serve as a bound
      // meanwhile.
      reader_ = std::make_unique<CJbig2BitReader>(data.Bytes() + data.Position(), data.Remaining());
    } else {
      arith_ = std::make_unique<CJbig2ArithDecoder>(data.Rest());
      if (p.SDREFAGG) iaid_ = std::make_unique<CJbig2IdDecoder>(SBSYMCODELEN_);
    }
  }

  CJbig2SymbolList Run();

 private:
  // Only one of table and ia is used: Huffman mode ignores ia, arithmetic mode ignores table, so
  // callers may pass a null table there. *oob reports an out-of-band value, which ends a height
  // class when read as a width.
  int64_t Value(const CJbig2HuffmanTable* table, CJbig2IntDecoder& ia, bool* oob) {
    int64_t v = 0;
    const bool got = reader_ ? DecodeHuffman(*reader_, *table, &v) : ia.Decode(*arith_, &v);
    *oob = !got;
    return v;
  }
  int64_t MustValue(const CJbig2HuffmanTable* table, CJbig2IntDecoder& ia) {
    bool oob = false;
    const int64_t v = Value(table, ia, &oob);
    if (oob) Fail(JBIG2_ERR_DATA);
    return v;
  }
  void Charge(const CJbig2Bitmap& b) {
    // The fixed overhead makes empty symbols cost something too: a budget of 6400 allows at most
    // 100 new symbols, whatever their size. Input symbols are not charged.
    budget_ -= static_cast<int64_t>(b.Bytes().size()) + kSymbolOverhead;
    if (budget_ < 0) Fail(JBIG2_ERR_MEMORY);
  }
  // Keeps known_.size() equal to SDNUMINSYMS_ + NSYMSDECODED_; new symbols must enter known_ only
  // through here.
  void Add(CJbig2Bitmap bitmap) {
    Charge(bitmap);
    known_.push_back(std::make_shared<const CJbig2Bitmap>(std::move(bitmap)));
    ++NSYMSDECODED_;
  }
  CJbig2Bitmap RefineOrAggregate(int64_t SYMWIDTH, int64_t HCHEIGHT);
  std::vector<MqContext>& RefinementContexts() {
    // Made on first use and then kept, so the statistics learned from one refined symbol carry
    // over to the next.
    if (refinementContexts_.empty()) refinementContexts_ = NewRefinementContexts(p_.SDRTEMPLATE);
    return refinementContexts_;
  }

  const DictParamsTD& p_;
  CJbig2DataView& data_;
  int64_t budget_;
  CJbig2SymbolList known_;
  int64_t SDNUMINSYMS_ = 0;
  int64_t NSYMSDECODED_ = 0;
  int SBSYMCODELEN_ = 0;
  std::unique_ptr<CJbig2BitReader> reader_;
  std::unique_ptr<CJbig2ArithDecoder> arith_;
  std::unique_ptr<CJbig2IdDecoder> iaid_;
  Jbig2TextIntDecodersTD ia_;
  CJbig2IntDecoder IADH_, IADW_, IAEX_, IAAI_;
  std::vector<MqContext> genericContexts_;
  std::vector<MqContext> refinementContexts_;
};

// Reads the instance count first: 1 has a short form with one ID and an offset, while a larger
// count is a small text region. The new symbol joins known_ only after this returns, so it cannot
// refer to itself.
CJbig2Bitmap DictionaryDecoder::RefineOrAggregate(int64_t SYMWIDTH, int64_t HCHEIGHT) {
  const int64_t REFAGGNINST = MustValue(p_.SDHUFFAGGINST, IAAI_);
  if (REFAGGNINST <= 0) Fail(JBIG2_ERR_DATA);
  if (REFAGGNINST == 1) {
    // One refined symbol (T.88 6.5.8.2.2).
    int64_t ID = 0;
    int64_t RDX = 0;
    int64_t RDY = 0;
    if (reader_) {
      ID = reader_->ReadBits(SBSYMCODELEN_);
      RDX = MustValue(&StandardTable(15), ia_.IARDX);
      RDY = MustValue(&StandardTable(15), ia_.IARDY);
    } else {
      ID = iaid_->Decode(*arith_);
      RDX = MustValue(nullptr, ia_.IARDX);
      RDY = MustValue(nullptr, ia_.IARDY);
    }
    if (ID < 0 || ID >= static_cast<int64_t>(known_.size())) Fail(JBIG2_ERR_DATA);
    Jbig2RefinementParamsTD r;
    r.GRW = SYMWIDTH;
    r.GRH = HCHEIGHT;
    r.GRTEMPLATE = p_.SDRTEMPLATE;
    r.GRREFERENCE = known_[static_cast<size_t>(ID)].get();
    r.GRREFERENCEDX = RDX;
    r.GRREFERENCEDY = RDY;
    r.TPGRON = false;
    std::copy(std::begin(p_.SDRAT), std::end(p_.SDRAT), std::begin(r.GRAT));
    if (!reader_) return DecodeRefinementBitmap(r, *arith_, RefinementContexts());
    // Huffman: BMSIZE bytes of arithmetic data from the next byte boundary.
    int64_t BMSIZE = 0;
    if (!DecodeHuffman(*reader_, StandardTable(1), &BMSIZE) || BMSIZE < 0) Fail(JBIG2_ERR_DATA);
    reader_->AlignToByte();
    const int64_t at = reader_->BytePosition();
    // Comparing with the bytes left, not with at + BMSIZE, avoids an overflow for a huge BMSIZE.
    if (at > reader_->Size() || BMSIZE > reader_->Size() - at) Fail(JBIG2_ERR_DATA);
    // Each refined symbol gets a new arithmetic decoder here, but the contexts are the shared
    // ones.
    CJbig2ArithDecoder decoder(CJbig2DataView(reader_->Bytes() + at, BMSIZE));
    CJbig2Bitmap refined = DecodeRefinementBitmap(r, decoder, RefinementContexts());
    // The reader advances by the coded size and not by what the decoder fetched, so the next field
    // starts where the stream places it.
    reader_->SkipBytes(BMSIZE);
    return refined;
  }
  // An aggregate: a text region of one strip over the symbols known so far (T.88 6.5.8.2.1).
  if (REFAGGNINST > data_.Remaining() * 8) Fail(JBIG2_ERR_DATA);
  Jbig2TextParamsTD t;
  t.SBHUFF = p_.SDHUFF;
  t.SBREFINE = true;
  t.SBW = SYMWIDTH;
  t.SBH = HCHEIGHT;
  t.SBNUMINSTANCES = REFAGGNINST;
  // DecodeTextRegion reads a strip up to its out-of-band mark, so it needs this limit besides the
  // instance count.
  t.maxInstances = data_.Remaining() * 8;
  t.SBSTRIPS = 1;
  t.LOGSBSTRIPS = 0;
  t.SBSYMS = &known_;
  t.SBSYMCODELEN = SBSYMCODELEN_;
  t.SBDEFPIXEL = 0;
  t.SBCOMBOP = COMBOP_OR;
  t.TRANSPOSED = false;
  t.REFCORNER = REFCORNER_TOPLEFT;
  t.SBDSOFFSET = 0;
  t.SBRTEMPLATE = p_.SDRTEMPLATE;
  std::copy(std::begin(p_.SDRAT), std::end(p_.SDRAT), std::begin(t.SBRAT));
  Jbig2TextDecodersTD d;
  // The vector may still be empty; RefineInstance fills it at the first refined instance, and
  // single refinements then share it.
  d.refinementContexts = &refinementContexts_;
  d.ints = &ia_;
  if (reader_) {
    t.SBHUFFFS = &StandardTable(6);
    t.SBHUFFDS = &StandardTable(8);
    t.SBHUFFDT = &StandardTable(11);
    t.SBHUFFRDW = t.SBHUFFRDH = t.SBHUFFRDX = t.SBHUFFRDY = &StandardTable(15);
    t.SBHUFFRSIZE = &StandardTable(1);
    d.reader = reader_.get();
  } else {
    d.decoder = arith_.get();
    d.IAID = iaid_.get();
  }
  return DecodeTextRegion(t, d);
}

// The outer loop takes one height class a turn, the inner one a width a turn until out-of-band.
// Heights and widths are coded as differences: height values 10 and 3 give classes of height 10
// and 13.
CJbig2SymbolList DictionaryDecoder::Run() {
  if (!p_.SDHUFF && !p_.SDREFAGG) genericContexts_ = NewGenericContexts(p_.SDTEMPLATE);
  int64_t HCHEIGHT = 0;
  int64_t emptyClasses = 0;
  while (NSYMSDECODED_ < p_.SDNUMNEWSYMS) {
    SpendWork(kFieldWork);
    HCHEIGHT += MustValue(p_.SDHUFFDH, IADH_);
    if (HCHEIGHT < 0 || HCHEIGHT > INT32_MAX) Fail(JBIG2_ERR_DATA);
    int64_t SYMWIDTH = 0;
    int64_t TOTWIDTH = 0;
    const int64_t HCFIRSTSYM = NSYMSDECODED_;
    std::vector<int64_t> widths;
    for (;;) {
      bool oob = false;
      const int64_t DW = Value(p_.SDHUFFDW, IADW_, &oob);
      if (oob) break;
      // In collective mode NSYMSDECODED_ stands still within a class while widths grows, so only
      // their sum tells how many symbols have been announced.
      if (NSYMSDECODED_ + static_cast<int64_t>(widths.size()) >= p_.SDNUMNEWSYMS) Fail(JBIG2_ERR_DATA);
      SpendWork(kFieldWork);
      // The width restarts at 0 in each class: differences 8, 2, -1 give widths 8, 10, 9 and a
      // TOTWIDTH of 27.
      SYMWIDTH += DW;
      TOTWIDTH += SYMWIDTH;
      if (SYMWIDTH < 0 || SYMWIDTH > INT32_MAX || TOTWIDTH > INT32_MAX) Fail(JBIG2_ERR_DATA);
      if (p_.SDHUFF && !p_.SDREFAGG) {
        widths.push_back(SYMWIDTH);  // cut from the collective bitmap below
        continue;
      }
      if (!p_.SDREFAGG) {
        Jbig2GenericParamsTD g;
        g.GBW = SYMWIDTH;
        g.GBH = HCHEIGHT;
        g.GBTEMPLATE = p_.SDTEMPLATE;
        std::copy(std::begin(p_.SDAT), std::end(p_.SDAT), std::begin(g.GBAT));
        Add(DecodeGenericBitmap(g, *arith_, genericContexts_));
      } else {
        Add(RefineOrAggregate(SYMWIDTH, HCHEIGHT));
      }
    }
    if (NSYMSDECODED_ == HCFIRSTSYM && widths.empty()) {
      // Height classes without symbols cost data; the data bound their number.
      if (++emptyClasses > data_.Remaining() * 8) Fail(JBIG2_ERR_DATA);
    }
    if (p_.SDHUFF && !p_.SDREFAGG && !widths.empty()) {
      // The collective bitmap of the class (T.88 6.5.9).
      bool oob = false;
      // IADH_ only fills the parameter: this branch is Huffman only, so the value comes from the
      // table.
      const int64_t BMSIZE = Value(p_.SDHUFFBMSIZE, IADH_, &oob);
      if (oob || BMSIZE < 0) Fail(JBIG2_ERR_DATA);
      reader_->AlignToByte();
      const int64_t at = reader_->BytePosition();
      if (at > reader_->Size()) Fail(JBIG2_ERR_DATA);
      const int64_t left = reader_->Size() - at;
      CJbig2Bitmap collective;
      // Size 0 means uncompressed rows padded to whole bytes: a TOTWIDTH of 27 takes 4 bytes a
      // row, so 10 rows take 40.
      if (BMSIZE == 0) {
        const int64_t rowBytes = (TOTWIDTH + 7) / 8;
        // Dividing the bytes left keeps the product of row size and height from being formed
        // unchecked; the test for height 0 guards the division.
        if (HCHEIGHT != 0 && rowBytes > left / HCHEIGHT) Fail(JBIG2_ERR_DATA);
        collective = CJbig2Bitmap(TOTWIDTH, HCHEIGHT, 0);
        const uint8_t* src = reader_->Bytes() + at;
        for (int32_t y = 0; y < collective.Height(); ++y) {
          std::copy(src + y * rowBytes, src + (y + 1) * rowBytes, collective.Row(y));
        }
        reader_->SkipBytes(rowBytes * HCHEIGHT);
      } else {
        if (BMSIZE > left) Fail(JBIG2_ERR_DATA);
        int64_t used = 0;
        collective = DecodeMmrGenericBitmap(TOTWIDTH, HCHEIGHT, CJbig2DataView(reader_->Bytes() + at, BMSIZE), &used);
        reader_->SkipBytes(BMSIZE);
      }
      int64_t x = 0;
      for (int64_t w : widths) {
        CJbig2Bitmap symbol(w, HCHEIGHT, 0);
        // Shifting the collective bitmap left by x brings the symbol's columns to 0: widths 8, 10,
        // 9 are cut at x 0, 8 and 18.
        symbol.Compose(-x, 0, collective, COMBOP_REPLACE);
        x += w;
        Add(std::move(symbol));
      }
    } else if (p_.SDHUFF && !p_.SDREFAGG) {
      // A class of no symbols still has its (empty) collective bitmap size.
      bool oob = false;
      const int64_t BMSIZE = Value(p_.SDHUFFBMSIZE, IADH_, &oob);
      if (oob || BMSIZE < 0) Fail(JBIG2_ERR_DATA);
      reader_->AlignToByte();
      reader_->SkipBytes(BMSIZE);
    }
  }

  // Exported symbols (T.88 6.5.10): runs of alternating flag, the first not exported.
  CJbig2SymbolList exported;
  const int64_t total = static_cast<int64_t>(known_.size());
  if (p_.SDNUMEXSYMS > total) Fail(JBIG2_ERR_DATA);
  exported.reserve(static_cast<size_t>(p_.SDNUMEXSYMS));
  int64_t EXINDEX = 0;
  bool CUREXFLAG = false;
  int64_t runs = 0;
  while (static_cast<int64_t>(exported.size()) < p_.SDNUMEXSYMS) {
    // A run may have length 0 and advance nothing, so the number of runs is capped to make the
    // loop end. With 4 known symbols the 11th run fails.
    if (++runs > 2 * total + 2) Fail(JBIG2_ERR_DATA);
    const int64_t EXRUNLENGTH = MustValue(reader_ ? &StandardTable(1) : nullptr, IAEX_);
    if (EXRUNLENGTH < 0 || EXRUNLENGTH > total - EXINDEX) Fail(JBIG2_ERR_DATA);
    if (CUREXFLAG) {
      if (static_cast<int64_t>(exported.size()) + EXRUNLENGTH > p_.SDNUMEXSYMS) Fail(JBIG2_ERR_DATA);
      // Exporting copies the shared pointer, not the pixels. With 5 known symbols and 3 to export,
      // runs 2 and 3 skip symbols 0 and 1 and export 2 to 4.
      for (int64_t i = 0; i < EXRUNLENGTH; ++i) exported.push_back(known_[static_cast<size_t>(EXINDEX + i)]);
    }
    EXINDEX += EXRUNLENGTH;
    CUREXFLAG = !CUREXFLAG;
  }
  if (reader_) {
    data_.Skip(std::min(reader_->BytePosition(), data_.Remaining()));
  } else {
    data_.Skip(std::min(arith_->BytesFetched(), data_.Remaining()));
  }
  return exported;
}

}  // namespace

CJbig2SymbolList ReadSymbolDictionary(CJbig2DataView& data, const CJbig2SymbolList& inputSymbols,
                                      const std::vector<const CJbig2HuffmanTable*>& customTables, int64_t budget) {
  // The least a header takes: 2 bytes of flags and two 4-byte counts. Adaptive pixel offsets come
  // on top.
  if (data.Remaining() < 10) Fail(JBIG2_ERR_DATA);
  const uint16_t flags = data.ReadUInt16();
  DictParamsTD p;
  p.SDHUFF = (flags & 1) != 0;
  p.SDREFAGG = (flags & 2) != 0;
  p.SDTEMPLATE = (flags >> 10) & 3;
  p.SDRTEMPLATE = (flags >> 12) & 1;
  // Contexts left by an earlier dictionary are not kept: decoding with fresh
  // ones would draw noise without a sign of it.
  if ((flags & 0x100) != 0) Fail(JBIG2_ERR_DATA);
  if (p.SDHUFF) {
    size_t next = 0;
    // Choice 0 is standard table 4, 1 is table 5, 2 is refused and 3 is custom; flags 0x000C would
    // pick a custom table.
    p.SDHUFFDH = Choose((flags >> 2) & 3, {4, 5, 0, -1}, customTables, &next);
    p.SDHUFFDW = Choose((flags >> 4) & 3, {2, 3, 0, -1}, customTables, &next);
    // One-bit choices are mapped to 0 or 3 to fit Choose: clear means standard table 1, set means
    // the next custom table.
    p.SDHUFFBMSIZE = Choose((flags >> 6) & 1 ? 3 : 0, {1, 0, 0, -1}, customTables, &next);
    p.SDHUFFAGGINST = Choose((flags >> 7) & 1 ? 3 : 0, {1, 0, 0, -1}, customTables, &next);
  } else {
    const int atBytes = p.SDTEMPLATE == 0 ? 8 : 2;
    for (int i = 0; i < atBytes; ++i) p.SDAT[i] = static_cast<int8_t>(data.ReadByte());
  }
  if (p.SDREFAGG && p.SDRTEMPLATE == 0) {
    for (int& at : p.SDRAT) at = static_cast<int8_t>(data.ReadByte());
  }
  p.SDNUMEXSYMS = data.ReadUInt32();
  p.SDNUMNEWSYMS = data.ReadUInt32();
  // Each new symbol costs at least one coded bit.
  if (p.SDNUMNEWSYMS > data.Remaining() * 8) Fail(JBIG2_ERR_DATA);
  DictionaryDecoder decoder(p, data, inputSymbols, budget);
  return decoder.Run();
}

}  // namespace jbig2
