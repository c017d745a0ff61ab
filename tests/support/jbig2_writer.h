#pragma once
// Test kit: writes JBIG2 data (embedded organisation) for the decoder's
// tests: an MQ encoder after T.88 Annex E.2, generic regions coded with it
// or with MMR (T.6), symbol dictionaries and text regions (arithmetic or
// Huffman coded with the standard tables), segment headers, page
// information and region information fields.
//
//   testkit::Jbig2Image img(40, 20);  img.Set(3, 4);
//   std::string page = testkit::Jbig2PageInfo(40, 20);
//   std::string data = testkit::Jbig2Segment(0, 48, {}, 1, page)
//                    + testkit::Jbig2Segment(1, 38, {}, 1,
//                          testkit::Jbig2RegionInfo(40, 20, 0, 0, 0) + testkit::Jbig2GenericRegion(img, {}));

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// A plain 1-bit picture, one byte per pixel, 1 black.
struct Jbig2Image {
  Jbig2Image(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  int Get(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : pixels[static_cast<size_t>(y) * width + x];
  }
  // Ignored outside the picture, so expected pages can be drawn unclipped.
  void Set(int x, int y, int v = 1) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v);
  }
  // Packed rows as the decoder answers them (bit 7 leftmost).
  std::string Packed() const;
  // A pseudo-random picture with some repeated and white rows.
  static Jbig2Image Random(int w, int h, uint32_t seed);

  int width;
  int height;
  std::vector<uint8_t> pixels;
};

// The MQ encoder; Finish() flushes and ends the data with the marker 0xFF 0xAC.
class MqEncoder {
 public:
  void Encode(int bit, uint16_t& context);
  std::string Finish();

 private:
  void ByteOut();
  void RenormE();

  uint32_t A_ = 0x8000;
  uint32_t C_ = 0;
  int CT_ = 12;
  std::vector<uint8_t> out_{0};  // the byte before the data, dropped at the end
};

struct Jbig2GenericOptions {
  int templ = 0;        // GBTEMPLATE
  bool tpgdon = false;
  bool mmr = false;     // MMR coding: no adaptive pixels, templ and tpgdon only flag bits
  // Adaptive pixels; the nominal positions when not given.
  std::vector<int> at;
  const Jbig2Image* skip = nullptr;  // USESKIP with this bitmap
};

// The nominal adaptive pixels of a template (8 values for 0, 2 otherwise).
std::vector<int> Jbig2NominalAt(int templ);
// The coded data of a generic region: arithmetic only.
std::string Jbig2GenericData(const Jbig2Image& image, const Jbig2GenericOptions& options);
// The image as MMR data (T.6, black 1) closed by an EOFB.
std::string Jbig2MmrData(const Jbig2Image& image);
// Flags byte, adaptive pixels, coded data: a generic region segment's data after its region information.
std::string Jbig2GenericRegion(const Jbig2Image& image, const Jbig2GenericOptions& options);

// A pattern dictionary segment's data: patterns of one size, arithmetic or MMR coded.
std::string Jbig2PatternDictionary(const std::vector<Jbig2Image>& patterns, int templ, bool mmr = false);

struct Jbig2HalftoneOptions {
  int templ = 0;              // HTEMPLATE
  bool mmr = false;           // HMMR: each plane MMR coded after the one before
  bool enableSkip = false;    // HENABLESKIP
  int combop = 0;             // HCOMBOP
  int defPixel = 0;           // HDEFPIXEL
  int gridWidth = 0, gridHeight = 0;  // HGW, HGH
  int32_t gx = 0, gy = 0;     // HGX, HGY (1/256 pixel)
  int16_t rx = 256, ry = 0;   // HRX, HRY
};

// A halftone region segment's data after its region information: the grid
// of gray values (row after row) coded in ceil(log2(patternCount)) planes.
// regionWidth/Height and the pattern size decide the skipped cells.
std::string Jbig2HalftoneRegion(const std::vector<uint32_t>& gray, int patternCount, int patternWidth,
                                int patternHeight, int regionWidth, int regionHeight, const Jbig2HalftoneOptions& o);

struct Jbig2RefinementOptions {
  int templ = 0;                       // GRTEMPLATE
  bool tpgron = false;
  std::vector<int> at{-1, -1, -1, -1};  // GRAT1x, GRAT1y, GRAT2x, GRAT2y (template 0)
  int dx = 0;                          // GRREFERENCEDX, GRREFERENCEDY
  int dy = 0;
};

// The coded data of a refinement of reference into image.
std::string Jbig2RefinementData(const Jbig2Image& image, const Jbig2Image& reference, const Jbig2RefinementOptions& options);
// Flags byte, adaptive pixels (template 0), coded data.
std::string Jbig2RefinementRegion(const Jbig2Image& image, const Jbig2Image& reference,
                                  const Jbig2RefinementOptions& options);

// ---- symbol dictionaries and text regions ----

// The arithmetic integer coder (IAx) of one field, its states kept between values.
class Jbig2IntEncoder {
 public:
  void Encode(MqEncoder& enc, int64_t value);
  void EncodeOob(MqEncoder& enc);

 private:
  void Put(MqEncoder& enc, int sign, uint32_t prefix, int prefixBits, uint64_t value, int valueBits);
  std::vector<uint16_t> contexts_ = std::vector<uint16_t>(512, 0);
};

// Symbol IDs of codeLength bits (IAID).
class Jbig2IdEncoder {
 public:
  explicit Jbig2IdEncoder(int codeLength) : length_(codeLength), contexts_(size_t{1} << codeLength, 0) {}
  void Encode(MqEncoder& enc, uint32_t id);

 private:
  int length_;
  std::vector<uint16_t> contexts_;
};

// Bits most significant first, and values coded with a standard table B.n
// (its code words assigned from the prefix lengths as T.88 B.3 does). A value
// no line of the table covers throws std::invalid_argument.
class Jbig2HuffmanWriter {
 public:
  Jbig2HuffmanWriter& Bits(uint64_t value, int count);
  Jbig2HuffmanWriter& Value(int table, int64_t value);
  Jbig2HuffmanWriter& Oob(int table);
  Jbig2HuffmanWriter& Align();
  Jbig2HuffmanWriter& Bytes(const std::string& bytes);
  std::string Data() const;

 private:
  std::string out_;
  uint8_t current_ = 0;
  int used_ = 0;
};

// A new symbol of a dictionary. With refinement/aggregation coding each is
// a refinement of known symbol refersTo (input symbols first, then the new
// ones before it), its reference moved by (rdx, rdy).
struct Jbig2NewSymbol {
  Jbig2Image image;
  int refersTo = -1;
  int rdx = 0;
  int rdy = 0;
};

struct Jbig2SymbolDictOptions {
  bool huffman = false;       // SDHUFF: tables B.4 (DH), B.2 (DW), B.1 (BMSIZE, REFAGGNINST, export runs)
  bool refagg = false;        // SDREFAGG
  bool uncompressed = false;  // Huffman without refagg: collective bitmaps as raw rows (BMSIZE 0), else MMR
  int templ = 0;              // SDTEMPLATE
  std::vector<int> at;        // SDAT, the nominal ones when empty
  int rtempl = 0;             // SDRTEMPLATE
  std::vector<int> rat{-1, -1, -1, -1};  // SDRAT (template 0)
  // Which symbols (input then new) are exported; every new one when empty.
  std::vector<bool> exported;
};

// A symbol dictionary segment's data. Consecutive symbols of one height form
// a height class; with Huffman coding the heights may only grow from class to
// class and widths within a class (B.4 and B.2 hold no negative values).
std::string Jbig2SymbolDictionary(const std::vector<Jbig2Image>& inputSymbols,
                                  const std::vector<Jbig2NewSymbol>& newSymbols, const Jbig2SymbolDictOptions& options);

// One symbol instance of a text region: the symbol and the S and T the data
// give it (S before the reference corner moves the cursor; for TOPLEFT
// untransposed, the top-left pixel at (s, t)). A refined instance gives its
// refined picture and the reference offsets RDX and RDY.
struct Jbig2TextInstance {
  int id = 0;
  int64_t s = 0;
  int64_t t = 0;
  const Jbig2Image* refined = nullptr;
  int rdx = 0;
  int rdy = 0;
};

struct Jbig2TextOptions {
  bool huffman = false;   // SBHUFF: tables B.6 (FS), B.8 (DS), B.11 (DT), B.15 (RDW..RDY), B.1 (RSIZE)
  bool refine = false;    // SBREFINE
  int logStrips = 0;      // LOGSBSTRIPS
  int refCorner = 1;      // REFCORNER (1 TOPLEFT)
  bool transposed = false;
  int combop = 0;         // SBCOMBOP
  int defPixel = 0;       // SBDEFPIXEL
  int dsOffset = 0;       // SBDSOFFSET (-16 to 15)
  int rtempl = 0;         // SBRTEMPLATE
  std::vector<int> rat{-1, -1, -1, -1};  // SBRAT (template 0)
};

// A text region segment's data after its region information. Instances of
// one strip (T rounded down to a multiple of the strip size) come together.
std::string Jbig2TextRegion(const std::vector<Jbig2Image>& symbols, const std::vector<Jbig2TextInstance>& instances,
                            const Jbig2TextOptions& options);

std::string Jbig2Be32(uint32_t v);
std::string Jbig2Be16(uint16_t v);
// A segment: header (short or long referred-to form as the count asks) and data.
// dataLength overrides the length field when not -1.
std::string Jbig2Segment(uint32_t number, int type, const std::vector<uint32_t>& refs, uint32_t page,
                         const std::string& data, int64_t dataLength = -1);
// Page information: width, height, resolutions 0, flags, striping word.
std::string Jbig2PageInfo(uint32_t width, uint32_t height, uint8_t flags = 0, uint16_t striping = 0);
// Region information: width, height, x, y, flags (bits 0-2 the operator).
std::string Jbig2RegionInfo(uint32_t width, uint32_t height, int32_t x, int32_t y, uint8_t flags);

}  // namespace testkit
