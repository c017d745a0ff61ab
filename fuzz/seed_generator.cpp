// Writes the seed inputs of the fuzz harnesses:
//   <out>/tokenizer/  syntax snippets and small documents
//   <out>/codec/      header + encoded data for every codec, plus the encoded
//                     streams of the real-world files (when a corpus is given)
//   <out>/document/   documents made with the test kit: every cross-reference
//                     form, object streams, updates, the usual damage, fonts of
//                     every kind, the text fixtures and pages of images
//   <out>/cmap/       ToUnicode and embedded CMap texts, small predefined CMaps
//   <out>/font/       the parts of simple, TrueType, Type3 and Type0 fonts
//   <out>/icc/        profiles made by Little CMS, with their choice byte
//   <out>/settings/   settings files of regions and header definitions
//   <out>/convert/    small table documents, alone and led by a settings file
//   <out>/objects/    (empty: run.sh hands that harness the document seeds)
// Usage: fuzz_seed_generator <out> [corpus folder]

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <lcms2.h>

#include "decode/codec_buffer.h"
#include "decode/codec_dispatch.h"
#include "decode/filter_list.h"
#include "decode/jpeg_glue.h"
#include "decode/jpx_glue.h"
#include "bytes/memory_stream.h"
#include "support/pdf_builder.h"
#include "support/pdf_damage.h"
#include "support/setting_file_writer.h"
#include "support/jbig2_writer.h"
#include "support/test_paths.h"
#include "targets/fuzz_targets.h"

namespace fs = std::filesystem;
using testkit::PdfBuilder;
using testkit::PdfFile;

namespace {

// Longer corpus streams are cut to this size, while JBIG2 fixtures above it are left out whole.
constexpr size_t kMaxCodecSeedData = 64 * 1024;
// Counted per first filter over the whole corpus, not per file, so common filters cannot crowd the
// seed folder.
constexpr int kMaxCodecSeedsPerKind = 40;

// The folder has to exist already, since opening a file does not create it; main makes the folders
// first. An older seed of the same name is replaced.
bool WriteSeed(const fs::path& dir, const std::string& name, const std::string& bytes) {
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// ---------------------------------------------------------------- tokenizer

void TokenizerSeeds(const fs::path& dir) {
  // Most entries hold a case where a scanner has to decide something: an unclosed string, an odd
  // count of hex digits, a name escape with one digit, numbers past 32 bits. They are passed on as
  // C strings, so a NUL byte inside one would end the seed there.
  static const char* const kSnippets[] = {
      "<< /Type /Page /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      "12 0 obj\n<< /Length 5 >>\nstream\r\nhello\nendstream\nendobj\n",
      "(a (nested) string with \\) escapes \\\\ and \\\r\n continuation)",
      "(unbalanced ( string",
      "<48656C6C6F> <4 8 6> <>",
      "/Name#20With#23Escapes /A#4 /Bold,Italic /X_Y",
      "[ 1 2.5 -3 .5 -.25 1e10 0x1F 4.5.6 -- ] null true false",
      "% a comment\n/Key % another/Value\n(text)",
      "1 0 R 2 0 R 3 0 obj 4 x R [5 0 R 6 0 R]",
      "xref\n0 3\n0000000000 65535 f \n0000000015 00000 n \ntrailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n9\n%%EOF",
      "BT /F1 12 Tf 72 720 Td (Hello \\(ET\\) world) Tj ET",
      "{ } { nested { } } <<>> >> << << >>",
      "99999999999999999999 -2147483649 1.7976931348623157e309 0.0000000000000000000001",
      "[/Rect [ 1 2 3 4 ] /Rect 5 0 R]",
      "stream\r\r\nabc",
      "\\\\\\(\\\\)",
  };
  int i = 0;
  // The position in the list makes the file name, so an entry inserted in the middle renames the
  // ones after it.
  for (const char* s : kSnippets) WriteSeed(dir, "snippet_" + std::to_string(i++), s);
  WriteSeed(dir, "minimal.pdf", testkit::MinimalPdf(1));
  WriteSeed(dir, "minimal_xrefstream.pdf", testkit::MinimalPdf(2, testkit::XrefStream));
}

// ---------------------------------------------------------------- codec

// Header of codec_target.cpp; values are clamped to what one byte holds.
struct CodecSeedParams {
  // One of the FILTER_ values. The seeds below use designated initializers, which must follow the
  // order of declaration, so moving a field breaks those calls.
  int kind = 0;
  int predictor = 0;
  int colors = 0;
  int bitsPerComponent = 0;
  int columns = 0;
  int rows = 0;
  int earlyChange = 0;
  int lzwForm = 0;
  int gifParam = 0;
  // Goes into bit 0 of header byte 15, which it shares with globals and secondKind.
  int roundTrip = 0;
  // The second filter of a chain; only the upper four bits of byte 15 are left for it, so values
  // above 15 lose their high bits.
  int secondKind = 0;
  // The only signed value of the header; it is kept from -8 to 0x77.
  int k = 0;
  int encodedByteAlign = 0;
  int flags = 0;
  int globals = 0;  // the body starts with a 2-byte globals length (JBIG2)
};

// Clamps instead of wrapping: -1 becomes 0 and 300 becomes 0xF7, where a bare cast would give 255
// and 44.
uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 0xF7)); }

// Lays the parameters out byte by byte in the order the harness reads them. Byte 11 is not set and
// stays zero, and the header size has to cover index 15. A change of layout here must be matched
// in the harness, or existing seeds change their meaning.
std::string CodecHeader(const CodecSeedParams& p) {
  std::string h(kCodecFuzzHeaderSize, '\0');
  h[0] = static_cast<char>(Byte(p.kind));
  h[1] = static_cast<char>(Byte(p.predictor));
  h[2] = static_cast<char>(Byte(p.colors));
  h[3] = static_cast<char>(Byte(p.bitsPerComponent));
  // Stored in two bytes, low byte first: 1728 is 0x06C0 and becomes C0 06. The upper limit keeps
  // the high byte within the same 0xF7 bound that Byte uses.
  const int columns = std::clamp(p.columns, 0, 0xF7FF);
  h[4] = static_cast<char>(columns & 0xFF);
  h[5] = static_cast<char>(columns >> 8);
  const int rows = std::clamp(p.rows, 0, 0xF7FF);
  h[6] = static_cast<char>(rows & 0xFF);
  h[7] = static_cast<char>(rows >> 8);
  h[8] = static_cast<char>(Byte(p.earlyChange));
  h[9] = static_cast<char>(Byte(p.lzwForm));
  h[10] = static_cast<char>(Byte(p.gifParam));
  // Does not go through Byte, which would turn a negative k into 0. As a signed byte, -1 is stored
  // as 0xFF and -8 as 0xF8.
  h[12] = static_cast<char>(static_cast<int8_t>(std::clamp(p.k, -8, 0x77)));
  h[13] = static_cast<char>(Byte(p.encodedByteAlign));
  h[14] = static_cast<char>(Byte(p.flags));
  // Three values share this byte: round trip in bit 0, globals in bit 1, the second filter in bits
  // 4 to 7. A round trip with second filter 3 gives 0x31, and globals alone give 0x02.
  h[15] = static_cast<char>((p.roundTrip & 1) | ((p.globals & 1) << 1) | ((p.secondKind & 0x0F) << 4));
  return h;
}

// Runs the library's encoder for one filter and gives back the result, or an empty string when it
// fails or produces nothing. The callers do not test for that, so such a seed consists of its
// header alone.
std::string Encode(int kind, const std::string& data) {
  CodecBufferTD in, out;
  InitCodecBuffer(&in);
  InitCodecBuffer(&out);
  AppendCodecData(&in, data.data(), static_cast<int32_t>(data.size()));
  FilterParamsTD params;
  params.kind = kind;
  std::string encoded;
  if (EncodeFilterData(&in, &out, &params, 2) == CODEC_OK && out.length > 0) {
    // The bytes are copied out before the buffers are released, because out.data belongs to the
    // buffer. Both releases below run on success and on failure.
    encoded.assign(reinterpret_cast<const char*>(out.data), static_cast<size_t>(out.length));
  }
  ReleaseCodecBuffer(&in);
  ReleaseCodecBuffer(&out);
  return encoded;
}

// PDF-form LZW, 9 to 12-bit codes, clear code first, early change 1.
std::string LzwEncode(const std::string& data) {
  std::string out;
  uint32_t bitBuffer = 0;
  int bitCount = 0;
  int width = 9;
  // Packs codes with the highest bit first and writes a byte as soon as 8 bits are there, so at
  // most 7 bits wait between calls. The first code, 256 in 9 bits, writes 0x80 and leaves one zero
  // bit. Old bits higher up in the buffer do no harm, as each output byte is masked.
  auto put = [&](int code) {
    bitBuffer = (bitBuffer << width) | static_cast<uint32_t>(code);
    bitCount += width;
    while (bitCount >= 8) {
      out.push_back(static_cast<char>((bitBuffer >> (bitCount - 8)) & 0xFF));
      bitCount -= 8;
    }
  };
  std::map<std::string, int> table;
  // The table starts with the 256 single bytes. Because these are present after each reset, a
  // one-byte string is found and w is not empty when its code is looked up.
  auto reset = [&] {
    table.clear();
    for (int c = 0; c < 256; ++c) table[std::string(1, static_cast<char>(c))] = c;
  };
  reset();
  // Codes 256 and 257 are taken by clear and end of data, so new strings are numbered from 258.
  int next = 258;
  put(256);
  std::string w;
  for (char c : data) {
    std::string wc = w + c;
    if (table.count(wc)) {
      w = wc;
      continue;
    }
    // The longest known string ends here: its code goes out, and the string plus the byte that
    // broke the match becomes a new entry.
    put(table[w]);
    table[wc] = next++;
    // With early change the width grows one code sooner than the numbers need. Once entry 511 is
    // stored, next is 512 and 512 + 1 > 512 switches to 10 bits; with next at 511 the test still
    // fails. The width stops at 12.
    if (next + 1 > (1 << width) && width < 12) ++width;
    // The table is restarted before 12 bits run out. The clear code has to be written before width
    // goes back to 9, since the decoder still reads it at the old width.
    if (next >= 4094) {
      put(256);
      reset();
      next = 258;
      width = 9;
    }
    // The byte that broke the match has not been written yet, so it opens the next string.
    w = std::string(1, c);
  }
  // Writes the string still being matched when the data ends. Empty input has none and gives only
  // the clear and end codes.
  if (!w.empty()) put(table[w]);
  put(257);
  // The waiting bits move to the top of a last byte with zeros below them; 3 waiting bits are
  // shifted left by 5.
  if (bitCount > 0) out.push_back(static_cast<char>((bitBuffer << (8 - bitCount)) & 0xFF));
  return out;
}

// Rows of `columns` bytes, each with a PNG tag byte cycling through 0..4.
std::string PngRows(int columns, int rows) {
  std::string out;
  for (int r = 0; r < rows; ++r) {
    // The tags 0 to 4 are the PNG row filters None, Sub, Up, Average and Paeth, so five rows in a
    // row use each of them once.
    out.push_back(static_cast<char>(r % 5));
    for (int c = 0; c < columns; ++c) out.push_back(static_cast<char>((r * 7 + c * 13) & 0xFF));
  }
  return out;
}

// A small picture with edges and gradients, so every coding step has work.
std::string Picture(int width, int height, int components) {
  // Samples are interleaved row by row, so 16 by 16 with 3 components gives 768 bytes. The edges
  // come from 4 by 4 blocks in a checkerboard with 0xA0 XORed in: at x = 4, y = 0, component 0 the
  // value 0x40 becomes 0xE0.
  std::string out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c)
        out.push_back(static_cast<char>(((x * 16 + y * 5 * (c + 1)) ^ ((x / 4 + y / 4) % 2 ? 0xA0 : 0)) & 0xFF));
  return out;
}

// JPEG file of the samples from the library's own encoder.
std::string JpegFile(const std::string& samples, int width, int height, int components, int space, int quality,
                     bool progressive) {
  // The encoder writes into a memory file that is read back as a string. Each failure gives an
  // empty string, and the stream is closed on each path after a successful open.
  void* stream = MemFileOpen();
  if (stream == nullptr) return std::string();
  std::string out;
  if (EncodeJpegBasic(reinterpret_cast<const unsigned char*>(samples.data()), width, height, components, space,
                      quality, stream, progressive ? 1 : 0) == 0) {
    // The encoder has been writing through this stream, so the position goes back to the start
    // before the whole content is read in one call. A short read empties the result, so a partly
    // filled string is not handed out.
    MemFileSeek(stream, 0, 0);
    out.resize(static_cast<size_t>(MemStreamSize(static_cast<CMemoryStream*>(stream))));
    if (MemFileRead(out.data(), 1, static_cast<int32_t>(out.size()), stream) != static_cast<int32_t>(out.size()))
      out.clear();
  }
  MemFileClose(stream);
  return out;
}

// JPEG 2000 data (a raw code stream or a JP2 file) from the library's encoder.
std::string JpxFile(const std::string& samples, int width, int height, int components, int mode, bool codeStream,
                    int quality) {
  // The encoder hands over a block that this function has to free. It starts as null, and free
  // accepts null, so one call below serves success and failure alike.
  unsigned char* block = nullptr;
  int length = 0;
  std::string out;
  if (EncodeJpeg2000(width, height, components * 8, 8, mode, reinterpret_cast<const unsigned char*>(samples.data()),
                     0, 0, &block, &length, codeStream ? 1 : 0, quality, 0, 0) == 0 &&
      block != nullptr && length > 0) {
    out.assign(reinterpret_cast<const char*>(block), static_cast<size_t>(length));
  }
  std::free(block);
  return out;
}

// Writes the seeds that are built in code, then those made from the JBIG2 and fax fixtures. They
// share one running number for their names, so adding a seed early in the function renames the
// ones that follow.
void BuiltCodecSeeds(const fs::path& dir) {
  const std::string text =
      "BT /F1 12 Tf 72 720 Td (Hello world, hello world, hello world) Tj ET\n"
      "0 0 1 rg 10 10 100 100 re f q 1 0 0 1 50 50 cm Q";
  std::string binary;
  // A byte pattern without the long runs and repeated words of the text above. It is also used
  // further down as plain input for predictors and as data that is no valid stream.
  for (int i = 0; i < 600; ++i) binary.push_back(static_cast<char>((i * 31) ^ (i >> 3)));
  int n = 0;
  // Captures n by reference so that the count carries on over the whole function. The n declared
  // in the JBIG2 loop below is a separate local variable.
  auto seed = [&](const CodecSeedParams& p, const std::string& data) {
    WriteSeed(dir, "built_" + std::to_string(n++), CodecHeader(p) + data);
  };
  // Three inputs for each filter that Encode is used for here: repetitive text, a byte pattern and
  // one long run of zeros. Only the first two set the round-trip bit.
  for (int kind : {FILTER_FLATE, FILTER_ASCIIHEX, FILTER_ASCII85, FILTER_RUNLENGTH}) {
    seed({.kind = kind, .roundTrip = 1}, Encode(kind, text));
    seed({.kind = kind, .roundTrip = 1}, Encode(kind, binary));
    seed({.kind = kind}, Encode(kind, std::string(5000, '\0')));
  }
  // White space between the digits and mixed upper and lower case are both allowed in ASCIIHex
  // data.
  seed({.kind = FILTER_ASCIIHEX}, "48 65 6c 6C 6f>");
  // An odd count of digits: the missing last digit counts as 0, so this stands for the bytes 48
  // 60.
  seed({.kind = FILTER_ASCIIHEX}, "486>");
  seed({.kind = FILTER_ASCII85}, "<~87cURD]i,\"Ebo80~>");
  // Each z is short for four zero bytes, and the group of three characters after them is a short
  // last group that yields two bytes.
  seed({.kind = FILTER_ASCII85}, "zz!!!~>");
  // Length 2 copies three bytes, 0xFE repeats the next byte 257 - 254 = 3 times and 0x80 ends the
  // data, so this decodes to abcxxx. The literal is split because a hex escape would otherwise
  // swallow the letters a, b and c.
  seed({.kind = FILTER_RUNLENGTH}, std::string("\x02" "abc" "\xfe" "x" "\x80", 7));
  seed({.kind = FILTER_LZW, .earlyChange = 1}, LzwEncode(text));
  // Three copies of the pattern let the encoder find strings it has already stored.
  seed({.kind = FILTER_LZW, .earlyChange = 1}, LzwEncode(binary + binary + binary));
  // The same encoded bytes as in the first LZW seed, but read with other form settings.
  seed({.kind = FILTER_LZW, .lzwForm = 1, .gifParam = 8}, LzwEncode(text));
  // Predictors over Flate data, and over raw data (kind 0 runs the predictor alone).
  const std::string rows = PngRows(12, 20);
  // The parameters have to agree with the rows made above: 4 columns of 3 colours at 8 bits are 12
  // bytes, and the tag byte makes 13 bytes a row. The tags cycle whatever predictor number the
  // header names.
  for (int predictor : {10, 11, 12, 13, 14, 15}) {
    seed({.kind = FILTER_FLATE, .predictor = predictor, .colors = 3, .bitsPerComponent = 8, .columns = 4},
         Encode(FILTER_FLATE, rows));
  }
  // One 16-bit colour in 6 columns is again 12 bytes a row, so the same rows fit.
  seed({.kind = FILTER_FLATE, .predictor = 12, .colors = 1, .bitsPerComponent = 16, .columns = 6},
       Encode(FILTER_FLATE, rows));
  // Predictor 2 is the TIFF one and has no tag bytes: the 600 bytes are taken as 50 rows of 12.
  seed({.kind = FILTER_FLATE, .predictor = 2, .colors = 3, .bitsPerComponent = 8, .columns = 4},
       Encode(FILTER_FLATE, binary));
  // 17 one-bit samples need 3 bytes a row, with 7 bits unused in the last one.
  seed({.kind = FILTER_FLATE, .predictor = 2, .colors = 1, .bitsPerComponent = 1, .columns = 17},
       Encode(FILTER_FLATE, binary));
  seed({.kind = FILTER_NONE, .predictor = 12, .colors = 1, .bitsPerComponent = 8, .columns = 12}, rows);
  // 9 columns of 4 colours at 4 bits are 144 bits, or 18 bytes a row, with two samples packed into
  // each byte.
  seed({.kind = FILTER_LZW, .predictor = 2, .colors = 4, .bitsPerComponent = 4, .columns = 9,
        .earlyChange = 1},
       LzwEncode(binary));
  // Chains: ASCII85 then Flate, ASCIIHex then RunLength.
  seed({.kind = FILTER_ASCII85, .secondKind = FILTER_FLATE}, Encode(FILTER_ASCII85, Encode(FILTER_FLATE, text)));
  // The inner Encode belongs to the second filter: decoding takes off the ASCIIHex layer first and
  // finds RunLength data below it.
  seed({.kind = FILTER_ASCIIHEX, .secondKind = FILTER_RUNLENGTH},
       Encode(FILTER_ASCIIHEX, Encode(FILTER_RUNLENGTH, binary)));
  // These filters get 64 bytes of the plain pattern instead of encoded data, which exercises their
  // error paths.
  for (int kind : {FILTER_CCITTFAX, FILTER_DCT, FILTER_JBIG2, FILTER_JPX, FILTER_OTHER}) {
    seed({.kind = kind, .columns = 16, .rows = 4}, binary.substr(0, 64));
  }
  // JBIG2: the test writer's regions, and the corpus streams with their
  // globals (cut out into the decoder's fixtures).
  {
    testkit::Jbig2Image picture = testkit::Jbig2Image::Random(64, 40, 7);
    // Segment type 48 is the JBIG2 page information. It comes first in each of the built streams
    // because a region needs a page to be drawn on.
    const std::string page = testkit::Jbig2Segment(0, 48, {}, 1, testkit::Jbig2PageInfo(64, 40));
    // One generic region for each of the four templates; typical prediction is switched on for
    // template 1 only.
    for (int templ = 0; templ < 4; ++templ) {
      testkit::Jbig2GenericOptions o;
      o.templ = templ;
      o.tpgdon = templ == 1;
      seed({.kind = FILTER_JBIG2},
           page + testkit::Jbig2Segment(1, 38, {}, 1,
                                        testkit::Jbig2RegionInfo(64, 40, 0, 0, 0) + testkit::Jbig2GenericRegion(picture, o)));
    }
    testkit::Jbig2GenericOptions mmr;
    // The same picture coded as MMR, the fax coding, in place of the arithmetic coder.
    mmr.mmr = true;
    seed({.kind = FILTER_JBIG2},
         page + testkit::Jbig2Segment(1, 38, {}, 1,
                                      testkit::Jbig2RegionInfo(64, 40, 0, 0, 0) + testkit::Jbig2GenericRegion(picture, mmr)));
    // Symbol dictionaries and refined text regions in four strips, arithmetic and Huffman coded.
    const std::vector<testkit::Jbig2Image> glyphs = {testkit::Jbig2Image::Random(5, 6, 1),
                                                     testkit::Jbig2Image::Random(8, 6, 2),
                                                     testkit::Jbig2Image::Random(4, 9, 3)};
    std::vector<testkit::Jbig2NewSymbol> news;
    // Each glyph becomes a new symbol of the dictionary, in the same order as in the list that the
    // text region is given.
    for (const auto& g : glyphs) news.push_back({g});
    const testkit::Jbig2Image refined = testkit::Jbig2Image::Random(6, 10, 4);
    for (const bool huffman : {false, true}) {
      testkit::Jbig2SymbolDictOptions dict;
      dict.huffman = huffman;
      // This name hides the string text of the outer function until the end of the loop body.
      testkit::Jbig2TextOptions text;
      text.huffman = huffman;
      text.refine = true;
      text.logStrips = 2;
      std::vector<testkit::Jbig2TextInstance> instances = {{0, 1, 1}, {1, 9, 2}, {2, 30, 12}, {0, 3, 20}};
      // Stores a pointer, so the refined image has to outlive the building of the region; it is
      // declared outside the loop for that reason too.
      instances[2].refined = &refined;
      // Segment 1 is the symbol dictionary (type 0) and segment 2 the text region (type 6). The
      // {1} in the second lists the segment it refers to, so the numbers have to change together.
      seed({.kind = FILTER_JBIG2},
           page + testkit::Jbig2Segment(1, 0, {}, 1, testkit::Jbig2SymbolDictionary({}, news, dict)) +
               testkit::Jbig2Segment(2, 6, {1}, 1,
                                     testkit::Jbig2RegionInfo(64, 40, 0, 0, 0) +
                                         testkit::Jbig2TextRegion(glyphs, instances, text)));
    }
    const std::string jbig2Dir = std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/decode/fixtures/jbig2/";
    std::ifstream jbig2List(jbig2Dir + "fixtures.txt");
    std::string entry;
    while (std::getline(jbig2List, entry)) {
      std::istringstream f(entry);
      std::string file, globals;
      // A line names a data file and its globals file. Empty lines, lines that start with # and
      // lines with fewer than two words are skipped; when the list cannot be opened, the loop does
      // not run at all.
      if (entry.empty() || entry[0] == '#' || !(f >> file >> globals)) continue;
      const std::string data = testkit::ReadFileBytes(jbig2Dir + file);
      if (data.empty() || data.size() > kMaxCodecSeedData) continue;
      // A dash in the second column means that the stream needs no globals.
      if (globals == "-") {
        seed({.kind = FILTER_JBIG2}, data);
      } else {
        const std::string g = testkit::ReadFileBytes(jbig2Dir + globals);
        // The length has to fit the two bytes in front of the body, so longer globals are cut to
        // 65535 bytes. The low byte goes first: 300 becomes 2C 01. The globals follow, and then
        // the page data.
        const size_t n = std::min<size_t>(g.size(), 0xFFFF);
        std::string body{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
        seed({.kind = FILTER_JBIG2, .globals = 1}, body + g.substr(0, n) + data);
      }
    }
  }
  // Fax strips of every form (libtiff's, the decoder's test fixtures).
  const std::string faxDir = std::string(TABULON_SOURCE_DIR) + "/tests/dovrel/decode/fixtures/ccitt/";
  std::ifstream faxList(faxDir + "fixtures.txt");
  std::string line;
  while (std::getline(faxList, line)) {
    std::istringstream f(line);
    std::string file;
    int k = 0, align = 0, eol = 0, columns = 0, rows = 0;
    // All six fields have to be readable, otherwise the line is skipped. Their order is file name,
    // k, byte alignment, end-of-line flag, columns and rows.
    if (line.empty() || line[0] == '#' || !(f >> file >> k >> align >> eol >> columns >> rows)) continue;
    seed({.kind = FILTER_CCITTFAX, .columns = columns, .rows = rows, .k = k, .encodedByteAlign = align,
          .flags = eol ? FILTER_ENDOFLINE_BIT : 0},
         testkit::ReadFileBytes(faxDir + file));
  }
  // Whole small JPEGs of every colour kind, baseline and progressive.
  seed({.kind = FILTER_DCT}, JpegFile(Picture(16, 16, 1), 16, 16, 1, JPEG_CS_GRAY, 75, false));
  seed({.kind = FILTER_DCT}, JpegFile(Picture(24, 16, 3), 24, 16, 3, JPEG_CS_RGB, 90, false));
  // The last argument selects progressive coding; size and component count stay the same as in the
  // baseline file above.
  seed({.kind = FILTER_DCT}, JpegFile(Picture(24, 16, 3), 24, 16, 3, JPEG_CS_RGB, 50, true));
  // Four components at 16 by 8 take 512 sample bytes. The size given to Picture and the one given
  // to JpegFile must agree, since the encoder gets only a bare pointer to the samples.
  seed({.kind = FILTER_DCT}, JpegFile(Picture(16, 8, 4), 16, 8, 4, JPEG_CS_CMYK, 80, false));
  seed({.kind = FILTER_DCT}, JpegFile(Picture(16, 8, 4), 16, 8, 4, JPEG_CS_CMYK, 80, true));
  // JPEG 2000: raw code streams and JP2 files, lossless and lossy.
  seed({.kind = FILTER_JPX}, JpxFile(Picture(16, 16, 1), 16, 16, 1, 1, true, 100));
  // The flag before the quality chooses the wrapping: true asks for a raw code stream, false for a
  // JP2 file.
  seed({.kind = FILTER_JPX}, JpxFile(Picture(16, 12, 3), 16, 12, 3, 3, false, 100));
  seed({.kind = FILTER_JPX, .colors = 3}, JpxFile(Picture(20, 12, 3), 20, 12, 3, 3, true, 40));
  seed({.kind = FILTER_JPX}, JpxFile(Picture(8, 8, 4), 8, 8, 4, 5, false, 80));
}

// ---- streams of the real-world files ----

int FilterKind(std::string_view name) {
  // Holds the full filter names and the short forms that inline images use. The keys are views of
  // string literals, which live as long as the program.
  static const std::map<std::string_view, int> kNames = {
      {"FlateDecode", FILTER_FLATE},   {"Fl", FILTER_FLATE},        {"LZWDecode", FILTER_LZW},
      {"LZW", FILTER_LZW},             {"ASCIIHexDecode", FILTER_ASCIIHEX}, {"AHx", FILTER_ASCIIHEX},
      {"ASCII85Decode", FILTER_ASCII85}, {"A85", FILTER_ASCII85},  {"RunLengthDecode", FILTER_RUNLENGTH},
      {"RL", FILTER_RUNLENGTH},        {"CCITTFaxDecode", FILTER_CCITTFAX}, {"CCF", FILTER_CCITTFAX},
      {"DCTDecode", FILTER_DCT},       {"DCT", FILTER_DCT},         {"JBIG2Decode", FILTER_JBIG2},
      {"JPXDecode", FILTER_JPX},
  };
  auto it = kNames.find(name);
  // An unknown name gives 0, which CorpusCodecSeeds takes as a reason to skip the stream.
  return it == kNames.end() ? 0 : it->second;
}

// Integer after "/Key" in the dictionary text; fallback when absent.
int DictInt(std::string_view dict, std::string_view key, int fallback) {
  // A plain text search that does not parse the dictionary, so it also works on damaged files. It
  // finds the first place where the key is followed by a space or a line end.
  const std::string wanted = "/" + std::string(key);
  size_t at = dict.find(wanted);
  while (at != std::string_view::npos) {
    const size_t after = at + wanted.size();
    // The key must end here, otherwise a longer key with the same beginning would match: "/K" must
    // not be found in "/Kids". The search then goes on behind the false hit.
    if (after < dict.size() && (dict[after] == ' ' || dict[after] == '\n' || dict[after] == '\r')) {
      size_t p = after;
      while (p < dict.size() && (dict[p] == ' ' || dict[p] == '\n' || dict[p] == '\r')) ++p;
      int value = 0;
      bool any = false;
      // Reading stops once the value reaches 100000, which rules out overflow: 1234567 comes back
      // as 123456.
      while (p < dict.size() && dict[p] >= '0' && dict[p] <= '9' && value < 100000) {
        value = value * 10 + (dict[p++] - '0');
        any = true;
      }
      // A value that does not start with a digit, such as -1, gives the fallback. For a reference
      // such as "12 0 R" the result is the object number 12.
      return any ? value : fallback;
    }
    at = dict.find(wanted, after);
  }
  return fallback;
}

// The first filter named in the dictionary text, or 0.
int FirstFilter(std::string_view dict) {
  // For "/Filter [/ASCII85Decode /FlateDecode]" the bracket is skipped and ASCII85 is returned;
  // later filters of the chain are not looked at. The 7 added below is the length of "/Filter".
  size_t at = dict.find("/Filter");
  if (at == std::string_view::npos) return 0;
  size_t p = at + 7;
  while (p < dict.size() && (dict[p] == ' ' || dict[p] == '[' || dict[p] == '\n' || dict[p] == '\r')) ++p;
  // Something other than a name, for example a reference to a filter object, counts as no filter.
  if (p >= dict.size() || dict[p] != '/') return 0;
  const size_t start = ++p;
  while (p < dict.size() && std::isalnum(static_cast<unsigned char>(dict[p]))) ++p;
  return FilterKind(dict.substr(start, p - start));
}

void CorpusCodecSeeds(const fs::path& dir, const fs::path& corpus) {
  // Counts the seeds of each filter kind over all files. The count also serves as the number in
  // the file name.
  std::map<int, int> perKind;
  std::vector<fs::path> files;
  std::error_code ec;
  // With the error code, a missing or unreadable folder ends the walk without an exception, and
  // the files found up to then are still used.
  for (auto it = fs::recursive_directory_iterator(corpus, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".pdf") files.push_back(it->path());
  }
  // The order of a directory walk is not specified. Sorting makes the same corpus give the same
  // seeds and names on each run, which matters because of the limit per kind.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string bytes = testkit::ReadFileBytes(file.string());
    size_t at = 0;
    // Streams are found by searching for the keyword, without the cross-reference data, so files
    // with broken tables give seeds as well.
    while ((at = bytes.find("stream", at)) != std::string::npos) {
      const size_t keyword = at;
      // Moves past this hit before the tests below, so that each continue resumes the search
      // behind it.
      at += 6;
      // The hit is the tail of "endstream", not the start of a stream.
      if (keyword >= 3 && bytes.compare(keyword - 3, 3, "end") == 0) continue;
      size_t data = at;
      if (data < bytes.size() && bytes[data] == '\r') ++data;
      if (data < bytes.size() && bytes[data] == '\n') ++data;
      // The keyword must be followed by CR, LF or both. If neither was skipped, the word merely
      // occurred in other text.
      if (data == at) continue;
      // The text from the nearest "obj" before the keyword is taken as the dictionary. A distance
      // above 4096 bytes suggests that the two do not belong together, so the stream is skipped.
      const size_t dictStart = bytes.rfind("obj", keyword);
      if (dictStart == std::string::npos || keyword - dictStart > 4096) continue;
      const std::string_view dict(bytes.data() + dictStart, keyword - dictStart);
      const int kind = FirstFilter(dict);
      // The limit is tested before anything is copied, and the count goes up only when a seed gets
      // its name below.
      if (kind == 0 || perKind[kind] >= kMaxCodecSeedsPerKind) continue;
      size_t end = bytes.find("endstream", data);
      // Without an "endstream" the data runs to the end of the file, and the size limit on the
      // next line cuts it.
      if (end == std::string::npos) end = bytes.size();
      const size_t length = std::min(end - data, kMaxCodecSeedData);
      CodecSeedParams p;
      p.kind = kind;
      p.predictor = DictInt(dict, "Predictor", 0);
      p.colors = DictInt(dict, "Colors", 0);
      p.bitsPerComponent = DictInt(dict, "BitsPerComponent", 0);
      p.columns = DictInt(dict, "Columns", 0);
      p.rows = DictInt(dict, "Rows", 0);
      // The PDF default for EarlyChange is 1, so an LZW stream that does not mention it has to get
      // 1 here.
      p.earlyChange = DictInt(dict, "EarlyChange", kind == FILTER_LZW ? 1 : 0);
      if (kind == FILTER_CCITTFAX) {
        // DictInt cannot read a minus sign, so negative values are recognised here. PDF treats
        // each negative K alike, as pure two-dimensional coding, and -1 can stand for them all.
        const size_t k = dict.find("/K ");
        const bool negative = k != std::string_view::npos && k + 3 < dict.size() && dict[k + 3] == '-';
        p.k = negative ? -1 : DictInt(dict, "K", 0);
        p.encodedByteAlign = dict.find("/EncodedByteAlign true") != std::string_view::npos ? 1 : 0;
        p.flags = dict.find("/EndOfBlock false") != std::string_view::npos ? FILTER_ENDOFBLOCK_FALSE_BIT : 0;
        // When the decode parameters give no column count, the width of the image is used in its
        // place.
        if (p.columns == 0) p.columns = DictInt(dict, "Width", 0);
        // The image height replaces the Rows value read above, even when the dictionary has both.
        p.rows = DictInt(dict, "Height", 0);
      }
      const std::string name = "corpus_" + std::to_string(kind) + "_" + std::to_string(perKind[kind]++);
      WriteSeed(dir, name, CodecHeader(p) + bytes.substr(data, length));
    }
  }
}

// ---------------------------------------------------------------- document

std::vector<testkit::PageSpec> Pages(int count) {
  // Each page shows its own number, counted from 1, and carries its font as a direct dictionary,
  // so the pages need no shared font object.
  std::vector<testkit::PageSpec> pages(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    pages[i].content = "BT /F1 12 Tf 72 700 Td (Page " + std::to_string(i + 1) + ") Tj ET 0 0 m 100 100 l S";
    pages[i].resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  }
  return pages;
}

// Returns the file object and not just its bytes, because the damage helpers in DocumentSeeds work
// on it.
PdfFile BuildDoc(int pageCount, testkit::XrefKind kind) {
  PdfBuilder b;
  testkit::AddDocument(b, Pages(pageCount));
  return b.BuildFile(kind);
}

void DocumentSeeds(const fs::path& dir) {
  using namespace testkit;
  // The first five seeds differ in page count and cross-reference form and share everything else;
  // the last has a page tree without pages.
  WriteSeed(dir, "table.pdf", MinimalPdf(2, XrefTable));
  WriteSeed(dir, "xrefstream.pdf", MinimalPdf(3, XrefStream));
  WriteSeed(dir, "hybrid.pdf", MinimalPdf(2, XrefHybrid));
  WriteSeed(dir, "noxref.pdf", MinimalPdf(1, NoXref));
  WriteSeed(dir, "nopages.pdf", MinimalPdf(0, XrefTable));

  {  // page boxes, rotation, inheritance, Flate content
    PdfBuilder b;
    auto pages = Pages(3);
    pages[0].rotate = 90;
    pages[0].cropBox = "[10 10 600 780]";
    // An empty box leaves this page to inherit the one that pagesExtra puts on the page tree root.
    pages[1].mediaBox = "";
    // A negative angle; -270 means the same turn as 90.
    pages[1].rotate = -270;
    pages[1].encoding = Flate;
    // The corners are given in reverse order, so a reader has to sort them to get a positive width
    // and height.
    pages[2].mediaBox = "[612 792 0 0]";
    pages[2].extra = "/BleedBox [0 0 1 1] /TrimBox [1 1 2 2] /ArtBox 9 0 R";
    AddDocument(b, pages, DocOpts{.pagesExtra = "/MediaBox [0 0 595 842] /Rotate 180"});
    WriteSeed(dir, "boxes.pdf", b.Build(XrefTable));
  }
  {  // nested page tree nodes
    PdfBuilder b;
    // The bodies contain fixed object numbers, so the order of these calls matters: catalog 1,
    // root 2, inner node 3, pages 4 to 6, content stream 7. A new object in between would shift
    // the references.
    auto catalog = b.Object("<< /Type /Catalog /Pages 2 0 R >>");
    b.Object("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 3 /MediaBox [0 0 200 200] >>");
    b.Object("<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>");
    b.Object("<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>");
    b.Object("<< /Type /Page /Parent 3 0 R >>");
    // The same content stream appears twice, so its operators run twice on this page.
    b.Object("<< /Type /Page /Parent 3 0 R /Contents [7 0 R 7 0 R] >>");
    b.Stream("<< >>", "0 0 m 10 10 l S", Flate);
    b.Root(catalog);
    WriteSeed(dir, "tree.pdf", b.Build(XrefTable));
    // The same builder is built a second time, so both files hold the same objects and differ only
    // in the cross-reference form.
    WriteSeed(dir, "tree_xrefstream.pdf", b.Build(XrefStream));
  }
  {  // object streams and an incremental update
    PdfBuilder b;
    // Numbers are given out in order: catalog 1, object stream 2, then 3, 4 and 5 as written in
    // the calls. The catalog gets its body later.
    auto catalog = b.Reserve();
    auto stm = b.ObjStm();
    b.Compressed(stm, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", 3);
    b.Object(4, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 300] /Contents 5 0 R >>");
    b.Stream("<< >>", "BT (objstm) Tj ET", StreamOpts{.encoding = Flate, .num = 5});
    b.Object(catalog.num, "<< /Type /Catalog /Pages 3 0 R >>");
    b.Root(catalog).Info("<< /Title (Seed) >>");
    // What follows belongs to a second revision. Object 4 is written again with a larger box and a
    // rotation, and a reader that follows the newest section must see 400 by 400, not 300 by 300.
    b.Update();
    b.Object(4, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 400 400] /Rotate 270 >>");
    b.Root(catalog);
    WriteSeed(dir, "objstm_update.pdf", b.Build(XrefStream));
    WriteSeed(dir, "objstm_update_hybrid.pdf", b.Build(XrefHybrid));
  }
  {  // damage
    // Each kind of damage gets a freshly built document, since the helpers change the file in
    // place and the effects would otherwise add up.
    PdfFile f = BuildDoc(3, XrefTable);
    ShiftXrefEntry(f, 3, 7);
    WriteSeed(dir, "damaged_shifted.pdf", f.bytes);
    PdfFile g = BuildDoc(2, XrefTable);
    // The offset lies far beyond the end of this small file, so the cross-reference section cannot
    // be reached through it.
    SetStartxref(g, 12345678);
    WriteSeed(dir, "damaged_startxref.pdf", g.bytes);
    PdfFile h = BuildDoc(2, XrefTable);
    MakePrevLoop(h);
    WriteSeed(dir, "damaged_prevloop.pdf", h.bytes);
    PdfFile k = BuildDoc(2, XrefStream);
    DropTail(k, 40);
    WriteSeed(dir, "damaged_truncated.pdf", k.bytes);
    PdfFile m = BuildDoc(2, XrefTable);
    DeleteXrefTable(m);
    WriteSeed(dir, "damaged_noxref.pdf", m.bytes);
  }
  {  // bad stream lengths, indirect length, junk before the header
    PdfBuilder b;
    b.Prefix("junk before the header\n");
    auto d = AddDocument(b, Pages(1));
    // The content is 15 bytes long, so a delta of 40 states a length of 55, which reaches past the
    // end of the stream.
    b.Stream("<< >>", "BT (long) Tj ET", StreamOpts{.lengthDelta = 40});
    // Here the stated length is 5 bytes too small, 11 for 16 bytes of content, and stands in an
    // object of its own.
    b.Stream("<< >>", "BT (short) Tj ET", StreamOpts{.indirectLength = true, .lengthDelta = -5});
    (void)d;
    WriteSeed(dir, "damaged_lengths.pdf", b.Build(XrefTable));
  }
  {  // info, base URI, embedded files, outlines; ends in CR, which turns on navigation
    PdfBuilder b;
    auto data = b.Stream("<< /Type /EmbeddedFile /Params << /Size 26 >> >>",
                         "abcdefghijklmnopqrstuvwxyz", Flate);
    auto spec = b.Object("<< /Type /Filespec /F (a.txt) /UF (a.txt) /EF << /F " + data.R() + " >> >>");
    // The outline and its item refer to each other, so the outline's number is reserved before the
    // item is written and its body follows afterwards.
    auto outline = b.Reserve();
    auto item = b.Object("<< /Title (Chapter) /Parent " + outline.R() + " /Dest [3 0 R /Fit] >>");
    b.Object(outline.num, "<< /Type /Outlines /First " + item.R() + " /Last " + item.R() + " /Count 1 >>");
    b.Info(b.Object("<< /Title (Seed title) /Author <FEFF00410042> /CreationDate (D:20240102030405+01'00') >>"));
    AddDocument(b, Pages(1),
                DocOpts{.catalogExtra = "/URI << /Base (http://example.invalid/) >> /Outlines " +
                                        outline.R() + " /Names << /EmbeddedFiles << /Names [(a.txt) " +
                                        spec.R() + " (b.txt) " + spec.R() + "] >> >>"});
    b.Xref(XrefOpts{.eof = "%%EOF\r"});
    WriteSeed(dir, "navigation.pdf", b.Build(XrefTable));
  }
  {  // outline with a Next loop, actions with Next chains; ends in CR (navigation)
    PdfBuilder b;
    auto outline = b.Reserve();
    auto first = b.Reserve();
    auto second = b.Reserve();
    auto hide = b.Object("<< /S /Hide /T (f1) /H false >>");
    auto chain = b.Reserve();
    // The Next array contains the action itself, so a reader that follows such chains needs a
    // limit or a list of visited objects.
    b.Object(chain.num, "<< /S /Named /N /NextPage /Next [" + hide.R() + " " + chain.R() +
                            "] /F << /F (/C/x.pdf) >> >>");
    b.Object(first.num, "<< /Title (One) /Parent " + outline.R() + " /Next " + second.R() +
                            " /Dest [3 0 R /FitR 1 2 3 4] /C [1 0 0] /Count 2 /A " + chain.R() + " >>");
    // Its Next leads back to the first item, which closes a loop of two. The action below adds a
    // nested Next that goes from a URI to another file.
    b.Object(second.num, "<< /Title <FEFF00540077006F> /Parent " + outline.R() + " /Prev " + first.R() +
                             " /Next " + first.R() + " /Dest (named) /A << /S /URI /URI (http://x.invalid/)"
                             " /Next << /S /GoToR /F (a.pdf) /D [0 /Fit] >> >> >>");
    b.Object(outline.num, "<< /Type /Outlines /First " + first.R() + " /Last " + second.R() + " /Count 2 >>");
    AddDocument(b, Pages(2),
                DocOpts{.catalogExtra = "/Outlines " + outline.R() +
                                        " /AA << /WC " + chain.R() + " /DS << /S /JavaScript /JS (1) >> >>"
                                        " /Names << /Dests << /Names [(named) [3 0 R /XYZ null 5 0]] >> >>"});
    b.Xref(XrefOpts{.eof = "%%EOF\r"});
    WriteSeed(dir, "navigation_actions.pdf", b.Build(XrefTable));
  }
  {  // annotations of most kinds: popup, DA, quadrilaterals, ink, an attached file, a Screen icon
    PdfBuilder b;
    auto data = b.Stream("<< /Type /EmbeddedFile >>", "attached bytes");
    auto spec = b.Object("<< /Type /Filespec /UF (a.txt) /EF << /F " + data.R() + " >> >>");
    // One appearance stream shared by the Underline and the Screen annotation below.
    auto look = b.Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 100 12] >>", "0 0 1 RG 0 1 m 100 1 l S");
    // Written before the list because the Text annotation needs its reference for /Popup. It is
    // not added to the page's /Annots array itself.
    auto popup = b.Object("<< /Type /Annot /Subtype /Popup /Rect [300 300 400 400] /Open false >>");
    const std::string annots[] = {
        "<< /Type /Annot /Subtype /Link /Rect [10 10 50 20] /H /P /QuadPoints [1 2 3 4 5 6 7 8] /A << /S /URI "
        "/URI (http://x.invalid/) >> >>",
        "<< /Type /Annot /Subtype /Text /Rect [60 60 80 80] /Contents <FEFF00480069> /Popup " + popup.R() +
            " /C [1 1 0] /DA (/Helv 0 Tf 1 0 0 rg 2.7 Tc) >>",
        "<< /Type /Annot /Subtype /Underline /Rect [100 700 200 712] /Contents (Hello) /QuadPoints [100 712 200 "
        "712 100 700 200 700] /AP << /N " + look.R() + " >> >>",
        "<< /Type /Annot /Subtype /Ink /Rect [0 0 9 9] /InkList [[1 2 3 4] [5 6]] /BS << /W 2 /D [3 1] >> >>",
        "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 9 9] /FS " + spec.R() + " >>",
        "<< /Type /Annot /Subtype /Screen /Rect [0 0 9 9] /MK << /I " + look.R() + " /TP 2 /CA (c) >> >>",
        "<< /Type /Annot /Subtype /PolyLine /Rect [0 0 9 9] /Vertices [1 2 3 4] /LE [/Butt /Slash] >>",
    };
    std::string list = "[";
    // Each body becomes an indirect object, and the list collects the references, as in "[ 5 0 R 6
    // 0 R"; the closing bracket is added where the page is described.
    for (const std::string& body : annots) list += " " + b.Object(body).R();
    AddDocument(b, {PageSpec{.content = "BT /F1 10 Tf 100 702 Td (Hello) Tj ET",
                             .resources = "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
                             .extra = "/Annots " + list + " ]"}});
    WriteSeed(dir, "annotations.pdf", b.Build(XrefTable));
  }
  {  // an interactive form with every field type, appearances, actions and a
     // signature; ends in CR (navigation) and its size picks the widget flag
    for (int pad = 0; pad < 16; ++pad) {
      // The document is built from scratch for each padding, as a finished file cannot simply
      // grow: its offsets depend on the padding.
      PdfBuilder b;
      // Page, form, group and widgets refer to one another, so all their numbers are reserved
      // before the first body is written.
      const Ref form = b.Reserve(), group = b.Reserve(), on = b.Reserve(), off = b.Reserve();
      const Ref text = b.Reserve(), choice = b.Reserve(), button = b.Reserve(), sig = b.Reserve();
      const std::string annots = on.R() + " " + off.R() + " " + text.R() + " " + choice.R() + " " + button.R() + " " + sig.R();
      std::vector<PageSpec> pages = Pages(1);
      pages[0].extra = "/Annots [" + annots + "]";
      const DocRefs d = AddDocument(b, pages, DocOpts{.catalogExtra = "/AcroForm " + form.R()});
      const std::string page = " /Subtype /Widget /P " + d.page[0].R();
      const Ref helv = AddStandardFont(b, "Helvetica", "WinAnsiEncoding");
      const Ref ap = b.Stream("<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /Font << /Helv " +
                                  helv.R() + " >> >> >>",
                              "0 0 1 rg 0 0 20 20 re f BT /Helv 10 Tf 2 5 Td (x) Tj ET");
      // Both states of the buttons use the same appearance, for the normal and the pressed look.
      // The two names, /A and /Off, are the values that /AS can select.
      const std::string states = " /AP << /N << /A " + ap.R() + " /Off " + ap.R() + " >> /D << /A " + ap.R() +
                                 " /Off " + ap.R() + " >> >> /MK << /CA (l) /BG [1] >>";
      b.Object(form.num, "<< /Fields [" + group.R() + " " + text.R() + " " + choice.R() + " " + button.R() + " " +
                             sig.R() + "] /DA (/Helv 0 Tf 0 g) /SigFlags 3 /DR << /Font << /Helv " + helv.R() +
                             " >> /Encoding << /PDFDocEncoding << /Type /Encoding /Differences [24 /breve /caron] >> >> >> >>");
      // The flags 49152 are 32768 + 16384: radio buttons of which one has to stay on. The first
      // button is listed twice among the kids, so a reader meets the same widget again.
      b.Object(group.num, "<< /FT /Btn /Ff 49152 /T (group) /V /A /Kids [" + on.R() + " " + off.R() + " " + on.R() + "] >>");
      b.Object(on.num, "<< /Parent " + group.R() + page + " /Rect [10 700 30 720] /AS /A" + states + " >>");
      b.Object(off.num, "<< /Parent " + group.R() + page + " /Rect [40 700 60 720] /AS /Off" + states + " >>");
      b.Object(text.num, "<< /FT /Tx /T (name) /TU (Name) /V (Gr\\374\\337e) /DA (/Helv 0 Tf 0 g) /Q 1 /MaxLen 20" + page +
                             " /Rect [10 600 200 620] /AP << /N " + ap.R() + " >> /BS << /W 2 /S /U >>"
                             " /AA << /F << /S /JavaScript /JS (AFNumber_Format\\(2 1 0 0\\);) >> >> >>");
      // Flag 131072 makes the field a combo box. There are two options, so the selected index 5
      // points past the end of the list.
      b.Object(choice.num, "<< /FT /Ch /Ff 131072 /T (pick) /Opt [(a) [(x) (y)]] /I [1 5] /V (y)" + page +
                               " /Rect [10 500 200 520] >>");
      // Flag 65536 makes this a push button, which keeps no value and only carries actions.
      b.Object(button.num, "<< /FT /Btn /Ff 65536 /T (go)" + page + " /Rect [10 400 60 420] /MK << /CA (Go) /BC [1 0 0] >>"
                               " /A << /S /Hide /T (name) /Next << /S /JavaScript /JS (app.alert\\(1\\);) >> >>"
                               " /AA << /D << /S /Named /N /NextPage >> /E << /S /URI /URI (http://x.invalid/) >> >> >>");
      b.Object(sig.num, "<< /FT /Sig /T (sign)" + page + " /Rect [10 300 200 320] /V << /Type /Sig /Filter /Adobe.PPKLite"
                            " /ByteRange [0 10 20 30] /Contents <0001> /Reason (ok) /M (D:20240102030405Z) >> >>");
      // A comment line of pad percent signs, which readers ignore. One step more makes the file
      // one byte longer: if pad 0 gives 4000 bytes, pad 3 gives 4003, and 4003 % 8 is 3.
      b.Raw(std::string(static_cast<size_t>(pad), '%') + "\n");
      b.Xref(XrefOpts{.eof = "%%EOF\r"});
      const std::string pdf = b.Build(XrefTable);
      // Only the first size with remainder 3 is written, after which the loop ends, so at most one
      // form seed results. The remainder has to agree with how the harness derives its flags from
      // the size.
      if (pdf.size() % 8 != 3) continue;  // PAGEOPT_WIDGETS in the harness's flag sets
      WriteSeed(dir, "form_fields.pdf", pdf);
      break;
    }
  }
  {  // an encryption dictionary the reader must refuse or handle
    PdfBuilder b;
    AddDocument(b, Pages(1));
    // /O and /U have the 32 bytes that revision 3 of the standard handler expects, but they hold a
    // repeated counting pattern.
    b.Encrypt("<< /Filter /Standard /V 2 /R 3 /Length 128 /P -4 /O <00112233445566778899aabbccddeeff"
              "00112233445566778899aabbccddeeff> /U <00112233445566778899aabbccddeeff00112233445566778899"
              "aabbccddeeff> >>");
    b.Id("0123456789abcdef", "0123456789abcdef");
    WriteSeed(dir, "encrypt_dict.pdf", b.Build(XrefTable));
  }
}


// Holds the different kinds of mapping: <0002> gives two letters, <0003> a surrogate pair that
// stands for U+1D400, and the second range takes its three targets from an array. It serves as a
// cmap seed and as the /ToUnicode stream of the font documents.
constexpr std::string_view kToUnicodeCMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CIDSystemInfo << /Registry (Adobe) "
    "/Ordering (UCS) /Supplement 0 >> def /CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "3 beginbfchar <0001> <0041> <0002> <00660069> <0003> <D835DC00> endbfchar\n"
    "2 beginbfrange <0020> <007E> <0020> <0100> <0102> [<00E9> <00E8> <00EA>] endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";
// Mixes one-byte codes up to 80 with two-byte codes from a1a1. Code 41 is mapped twice: to 34 by
// the single entry and to 1 + 0x41 = 66 by the range, so the result depends on which one the
// reader prefers.
constexpr std::string_view kEmbeddedCMap =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Custom-H def /CMapType 1 def "
    "/WMode 0 def\n2 begincodespacerange <00> <80> <a1a1> <fefe> endcodespacerange\n"
    "1 begincidchar <41> 34 endcidchar\n2 begincidrange <00> <80> 1 <a1a1> <a1fe> 633 endcidrange\n"
    "1 beginnotdefrange <0000> <001f> 1 endnotdefrange\nendcmap CMapName currentdict /CMap defineresource pop end end\n";

// One page showing text in each font of the resources.
std::string FontPage(PdfBuilder& b, std::string_view fonts, std::string_view content) {
  // Expects the font objects in the builder already and adds content, page, page tree and catalog
  // behind them. It also builds the file, so it has to be the last step for a builder.
  auto stream = b.Stream("<< >>", content);
  // Page and page tree name each other, so the page number is reserved before the tree is written.
  auto page = b.Reserve();
  auto pages = b.Object("<< /Type /Pages /Kids [" + page.R() + "] /Count 1 >>");
  b.Object(page.num, "<< /Type /Page /Parent " + pages.R() + " /MediaBox [0 0 612 792] /Resources << /Font << " +
                         std::string(fonts) + " >> >> /Contents " + stream.R() + " >>");
  b.Root(b.Object("<< /Type /Catalog /Pages " + pages.R() + " >>"));
  return b.Build(testkit::XrefTable);
}

void FontDocumentSeeds(const fs::path& dir) {
  const std::string toUnicode = std::string(kToUnicodeCMap);
  {  // Type1 with Differences and Widths, TrueType with Widths and a standard encoding
    PdfBuilder b;
    auto enc = b.Object("<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /B /C 200 /Euro /space] >>");
    auto tu = b.Stream("<< >>", toUnicode, testkit::Flate);
    // Widths and Differences are meant to meet in the text: 65 to 70 are the six codes with
    // widths, and \310 is octal for 200, the code that Differences sets to Euro.
    WriteSeed(dir, "fonts_simple.pdf",
              FontPage(b,
                       "/F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 70 "
                       "/Widths [500 600 700 800 900 1000] /Encoding " + enc.R() + " >> "
                       "/F2 << /Type /Font /Subtype /TrueType /BaseFont /Arial#20Bold /FirstChar 32 /LastChar 34 "
                       "/Widths [250 333 408] /Encoding /MacRomanEncoding /ToUnicode " + tu.R() + " >> "
                       "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
                       "BT /F1 12 Tf 10 700 Td (ABCDEF\\310) Tj /F2 10 Tf [( !\") -250 (\"!)] TJ "
                       "/F3 8 Tf 2 Tc 3 Tw 120 Tz (abc) ' ET"));
  }
  {  // Type0 with Identity-H, a CID font with W and DW, and ToUnicode
    PdfBuilder b;
    auto tu = b.Stream("<< >>", toUnicode);
    // In /W, CID 1 is 500 wide and CID 2 is 600, while 10 to 20 are 700 each; other CIDs use the
    // default of 1000. The text shows codes 1, 2, 3 and 0x41, so listed and default widths both
    // occur.
    auto cid = b.Object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /MSGothic /CIDSystemInfo << /Registry "
                        "(Adobe) /Ordering (Japan1) /Supplement 6 >> /DW 1000 /W [1 [500 600] 10 20 700] "
                        "/CIDToGIDMap /Identity >>");
    WriteSeed(dir, "fonts_type0_identity.pdf",
              FontPage(b,
                       "/F1 << /Type /Font /Subtype /Type0 /BaseFont /MSGothic /Encoding /Identity-H "
                       "/DescendantFonts [" + cid.R() + "] /ToUnicode " + tu.R() + " >>",
                       "BT /F1 12 Tf 10 700 Td <0001000200030041> Tj ET"));
  }
  {  // Type0 with a predefined CMap and with an embedded CMap stream
    PdfBuilder b;
    // The embedded CMap is a compressed stream, so the reader has to decode it before it can parse
    // it.
    auto cmap = b.Stream("<< /Type /CMap /CMapName /Custom-H /CIDSystemInfo << /Registry (Adobe) /Ordering "
                         "(Identity) /Supplement 0 >> >>", std::string(kEmbeddedCMap), testkit::Flate);
    auto cid = b.Object("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMin /CIDSystemInfo << /Registry "
                        "(Adobe) /Ordering (Japan1) /Supplement 2 >> /W [0 [1000] 1 99 500] /W2 [1 [1000 500 880]] >>");
    WriteSeed(dir, "fonts_type0_cmaps.pdf",
              FontPage(b,
                       "/F1 << /Type /Font /Subtype /Type0 /Encoding /90ms-RKSJ-H /DescendantFonts [" + cid.R() +
                           "] >> /F2 << /Type /Font /Subtype /Type0 /Encoding " + cmap.R() +
                           " /DescendantFonts [" + cid.R() + "] >> /F3 << /Type /Font /Subtype /Type0 "
                           "/Encoding /UniJIS-UCS2-V /DescendantFonts [" + cid.R() + "] >>",
                       "BT /F1 12 Tf (\\x82\\xa0\\x82\\xa2AB) Tj /F2 12 Tf <0102a1a2ff> Tj "
                       "/F3 9 Tf <30423044> Tj ET"));
  }
  {  // Type3 with CharProcs, a FontMatrix and Widths
    PdfBuilder b;
    // The d1 operator gives the advance and the bounding box, and the glyph is a filled rectangle
    // of that box. Codes 65 and 66 both lead to this procedure, so the text ABAB runs it four
    // times.
    auto glyph = b.Stream("<< >>", "500 0 0 0 400 700 d1 0 0 400 700 re f");
    WriteSeed(dir, "fonts_type3.pdf",
              FontPage(b,
                       "/F1 << /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 "
                       "0 0] /CharProcs << /square " + glyph.R() + " >> /Encoding << /Type /Encoding "
                       "/Differences [65 /square 66 /square] >> /FirstChar 65 /LastChar 66 /Widths [500 500] "
                       "/Resources << >> >>",
                       "BT /F1 24 Tf 10 600 Td (ABAB) Tj ET"));
  }
  // The text fixtures (LibreOffice output with its subset fonts).
  const fs::path fixtures = fs::path(TABULON_SOURCE_DIR) / "tests" / "dovrel" / "text" / "fixtures";
  std::error_code ec;
  // With the error code a missing fixture folder simply gives no seeds.
  for (const auto& entry : fs::directory_iterator(fixtures, ec)) {
    if (entry.path().extension() != ".pdf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    WriteSeed(dir, "fixture_" + entry.path().filename().string(), bytes.str());
  }
}

// ---- pages of images ----

// A one-page document whose resources name the images /Im0, /Im1, ... and
// whose content draws each once, then a path and a line of text.
std::string ImagePage(PdfBuilder& b, const std::vector<testkit::Ref>& images) {
  std::string xobjects, content;
  for (size_t i = 0; i < images.size(); ++i) {
    xobjects += "/Im" + std::to_string(i) + " " + images[i].R() + " ";
    // Each image is drawn inside q and Q so that its matrix does not affect the next one. For i =
    // 1 the line reads "q 50 0 0 30 20 400 cm /Im1 Do Q", so neighbouring images overlap.
    content += "q " + std::to_string(40 + 10 * i) + " 0 0 30 " + std::to_string(20 * i) + " 400 cm /Im" +
               std::to_string(i) + " Do Q ";
  }
  const auto font = testkit::AddStandardFont(b, "Helvetica");
  testkit::PageSpec page;
  page.resources = "<< /XObject << " + xobjects + ">> /Font << /F1 " + font.R() + " >> >>";
  // The path and the text after the images show whether reading goes on once an image has failed.
  page.content = "0 0 1 rg " + content + "10 10 50 50 re f BT /F1 10 Tf 72 72 Td (after the images) Tj ET";
  testkit::AddDocument(b, {page});
  return b.Build(testkit::XrefTable);
}

void ImageDocumentSeeds(const fs::path& dir) {
  testkit::StreamOpts flate;
  flate.encoding = testkit::Flate;
  const std::string gray = Picture(16, 16, 1);
  const std::string rgb = Picture(16, 16, 3);
  const std::string cmyk = Picture(16, 16, 4);
  const std::string jpegRgb = JpegFile(rgb, 16, 16, 3, JPEG_CS_RGB, 85, false);
  const std::string jpegCmyk = JpegFile(cmyk, 16, 16, 4, JPEG_CS_CMYK, 85, false);
  const std::string jpx = JpxFile(rgb, 16, 16, 3, 3, false, 100);
  const std::string jpxGray = JpxFile(gray, 16, 16, 1, 1, true, 100);
  std::string indices;
  // The values 0 to 4 are just the valid indexes of the five-colour palette below, whose highest
  // index is 4.
  for (int i = 0; i < 16 * 16; ++i) indices.push_back(static_cast<char>(i % 5));
  const std::string rgbDict = "/Width 16 /Height 16 /ColorSpace /DeviceRGB /BitsPerComponent 8";
  {  // Indexed over RGB with a string table, Flate samples
    PdfBuilder b;
    auto im = b.Stream("<< /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace [/Indexed "
                       "/DeviceRGB 4 <FF0000 00FF00 0000FF FFFF00 000000>] >>",
                       indices, flate);
    WriteSeed(dir, "image_indexed.pdf", ImagePage(b, {im}));
  }
  {  // Indexed with a lookup stream, 4-bit samples and Decode
    PdfBuilder b;
    // The length 9 is needed because the data starts with NUL bytes. It makes three RGB entries,
    // which agrees with the highest index 2.
    auto lookup = b.Stream("<< >>", std::string("\x00\x00\x00\xff\xff\xff\x80\x40\x20", 9), flate);
    // 16 by 16 samples of 4 bits are 128 bytes, which is why the picture is cut there. The Decode
    // array turns the range around: sample 0 becomes index 2 and sample 15 becomes index 0.
    auto im = b.Stream("<< /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 4 /Decode [2 0] /ColorSpace "
                       "[/Indexed /DeviceRGB 2 " + lookup.R() + "] >>",
                       gray.substr(0, 128));
    WriteSeed(dir, "image_indexed_stream.pdf", ImagePage(b, {im}));
  }
  {  // the document's JPEG (RGB, CMYK with Decode, drawn turned)
    PdfBuilder b;
    auto a = b.Stream("<< /Subtype /Image " + rgbDict + " /Filter /DCTDecode >>", jpegRgb);
    // Each pair in Decode is reversed, so the four inks come out inverted.
    auto c = b.Stream("<< /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceCMYK /BitsPerComponent 8 "
                      "/Decode [1 0 1 0 1 0 1 0] /Filter /DCTDecode >>",
                      jpegCmyk);
    WriteSeed(dir, "image_dct.pdf", ImagePage(b, {a, c}));
  }
  {  // an image with an SMask and one with a stencil Mask, a colour-key mask
    PdfBuilder b;
    auto soft = b.Stream("<< /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                         gray, flate);
    auto withSoft = b.Stream("<< /Subtype /Image " + rgbDict + " /SMask " + soft.R() + " >>", rgb, flate);
    // 8 by 8 pixels of one bit are exactly 8 bytes. The stencil is half the size of its image in
    // each direction, so it has to be scaled to fit.
    auto stencil = b.Stream("<< /Subtype /Image /Width 8 /Height 8 /ImageMask true /BitsPerComponent 1 >>",
                            gray.substr(0, 8));
    auto withMask = b.Stream("<< /Subtype /Image " + rgbDict + " /Filter /DCTDecode /Mask " + stencil.R() + " >>",
                             jpegRgb);
    // A colour key: pixels whose red, green and blue all lie between 0 and 40 are left out.
    auto keyed = b.Stream("<< /Subtype /Image " + rgbDict + " /Mask [0 40 0 40 0 40] >>", rgb);
    // The stencil is used a second time as an image of its own, where it is painted in the current
    // fill colour.
    WriteSeed(dir, "image_masks.pdf", ImagePage(b, {withSoft, withMask, keyed, stencil}));
  }
  {  // JPEG 2000: a JP2 file and a grey raw code stream with an SMaskInData
    PdfBuilder b;
    // Neither colour space nor depth is given, so both have to come from the JP2 data; the grey
    // image after it states them in its dictionary.
    auto a = b.Stream("<< /Subtype /Image /Width 16 /Height 16 /Filter /JPXDecode >>", jpx);
    auto g = b.Stream("<< /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                      "/SMaskInData 1 /Filter /JPXDecode >>",
                      jpxGray);
    WriteSeed(dir, "image_jpx.pdf", ImagePage(b, {a, g}));
  }
  {  // Separation with a sampled tint transform, CMYK Flate, 1-bit with Decode, 16-bit grey
    PdfBuilder b;
    // Two samples of four 8-bit outputs make 8 bytes, again with an explicit length because of the
    // NULs. Tint 0 gives no ink, and tint 1 gives 00 FF 80 10.
    auto tint = b.Stream("<< /FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1 0 1] /Size [2] "
                         "/BitsPerSample 8 >>",
                         std::string("\x00\x00\x00\x00\x00\xff\x80\x10", 8));
    auto sep = b.Stream("<< /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace [/Separation "
                        "/Spot /DeviceCMYK " + tint.R() + "] >>",
                        gray);
    auto c = b.Stream("<< /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceCMYK /BitsPerComponent 8 >>",
                      cmyk, flate);
    // One bit for each pixel needs 16 / 8 * 16 = 32 bytes.
    auto mono = b.Stream("<< /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                         "/Decode [1 0] >>",
                         gray.substr(0, 32));
    // Height 8 is chosen to suit the data: 16 * 8 samples of two bytes use up the 256 bytes of the
    // grey picture.
    auto wide = b.Stream("<< /Subtype /Image /Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 16 >>",
                         gray);
    WriteSeed(dir, "image_conversions.pdf", ImagePage(b, {sep, c, mono, wide}));
  }
  {  // thin JPEG strips stacked into one picture
    PdfBuilder b;
    std::vector<testkit::Ref> strips;
    std::string xobjects, content;
    for (int i = 0; i < 3; ++i) {
      const std::string strip = JpegFile(Picture(32, 4, 3), 32, 4, 3, JPEG_CS_RGB, 80, false);
      strips.push_back(b.Stream("<< /Subtype /Image /Width 32 /Height 4 /ColorSpace /DeviceRGB "
                                "/BitsPerComponent 8 /Filter /DCTDecode >>",
                                strip));
      xobjects += "/S" + std::to_string(i) + " " + strips.back().R() + " ";
      // The strips are 4 units high and placed at y = 500, 496 and 492, so they touch without a
      // gap and form one picture 12 units high.
      content += "q 32 0 0 4 100 " + std::to_string(500 - 4 * i) + " cm /S" + std::to_string(i) + " Do Q ";
    }
    testkit::PageSpec page;
    page.resources = "<< /XObject << " + xobjects + ">> >>";
    page.content = content;
    testkit::AddDocument(b, {page});
    WriteSeed(dir, "image_strips.pdf", b.Build(testkit::XrefTable));
  }
  {  // sizes whose products pass 32 and 64 bits, odd widths and depths, data far too short
    PdfBuilder b;
    // The only data behind each of the declared sizes below, so a reader that trusts the
    // dictionary runs out of input at once.
    const std::string eight(8, '\x5a');
    // The first entry needs about 2^68 bits, too many for 64-bit arithmetic. 65536 squared is
    // 2^32, which wraps to 0 in 32 bits, and 46341 is the smallest number whose square passes 2^31
    // - 1. Width 17 at 2 bits and 3 colours gives rows that do not end on a whole sample group.
    const char* const kDicts[] = {
        "/Width 2147483647 /Height 2147483647 /ColorSpace /DeviceCMYK /BitsPerComponent 16",
        "/Width 65536 /Height 65536 /ColorSpace /DeviceRGB /BitsPerComponent 8",
        "/Width 46341 /Height 46341 /ColorSpace /DeviceGray /BitsPerComponent 1",
        "/Width 1 /Height 2147483647 /ColorSpace /DeviceGray /BitsPerComponent 8",
        "/Width 2147483647 /Height 1 /ImageMask true",
        "/Width 17 /Height 3 /ColorSpace /DeviceRGB /BitsPerComponent 2",
        "/Width 4000 /Height 4000 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
        "/Width 2147483647 /Height 2147483647 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
    };
    std::vector<testkit::Ref> images;
    for (const char* dict : kDicts) images.push_back(b.Stream(std::string("<< /Subtype /Image ") + dict + " >>", eight));
    auto soft = b.Stream("<< /Subtype /Image /Width 2147483647 /Height 2147483647 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8 >>",
                         eight);
    // The image itself is complete, and only its soft mask is huge and short of data, so the size
    // check has to cover the mask as well.
    images.push_back(b.Stream("<< /Subtype /Image " + rgbDict + " /SMask " + soft.R() + " >>", rgb, flate));
    WriteSeed(dir, "image_sizes.pdf", ImagePage(b, images));
  }
  {  // an inline image of the same sizes
    PdfBuilder b;
    testkit::PageSpec page;
    // The first image claims far more data than stands before its EI. The second needs 17 * 4 = 68
    // bits a row, rounded up to 9 bytes, which is 27 bytes for three rows.
    page.content = "q 50 0 0 50 10 10 cm BI /W 2147483647 /H 2147483647 /CS /CMYK /BPC 16 ID ZZZZZZZZ EI Q "
                   "q 50 0 0 50 90 10 cm BI /W 17 /H 3 /CS /G /BPC 4 ID ZZZZZZZZZZZZZZZZZZZZZZZZZZZ EI Q";
    testkit::AddDocument(b, {page});
    WriteSeed(dir, "image_inline_sizes.pdf", b.Build(testkit::XrefTable));
  }
}

// ---------------------------------------------------------------- cmap

// ToUnicode and embedded CMap texts, the predefined CMaps of poppler-data
// (the small ones) and the streams of the text fixtures that hold CMaps.
void CMapSeeds(const fs::path& dir) {
  WriteSeed(dir, "tounicode.txt", std::string(kToUnicodeCMap));
  WriteSeed(dir, "embedded.txt", std::string(kEmbeddedCMap));
  // Short texts with one difficulty each: a range of 65536 codes with an array of only two
  // targets, a range that counts up from a surrogate pair, and a range over all 32-bit codes,
  // which is too long to expand entry by entry.
  const char* const kSnippets[] = {
      "1 begincodespacerange <00> <ff> endcodespacerange 1 beginbfchar <41> <00410042> endbfchar",
      "1 beginbfrange <0000> <ffff> [<0041> <0042>] endbfrange",
      "1 beginbfrange <00> <ff> <d83dde00> endbfrange",
      "2 begincidrange <8140> <817e> 633 <00000000> <ffffffff> 1 endcidrange",
      "/Identity-H usecmap 1 begincidchar <0001> 5 endcidchar /WMode 1 def",
      "1 beginnotdefrange <00> <1f> 1 endnotdefrange 1 begincodespacerange <0000> <ffff> endcodespacerange",
  };
  int i = 0;
  for (const char* s : kSnippets) WriteSeed(dir, "snippet_" + std::to_string(i++), s);
  // A fixed system folder. CMaps that are not installed are skipped, so the number of seeds can
  // differ between machines.
  const fs::path predefined = "/usr/share/poppler/cMap/Adobe-Japan1";
  for (const char* name : {"90ms-RKSJ-H", "H", "V", "Hankaku", "Add-H"}) {
    std::ifstream in(predefined / name, std::ios::binary);
    if (!in) continue;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Larger CMaps are left out whole rather than cut.
    if (bytes.str().size() <= 64 * 1024) WriteSeed(dir, std::string("predefined_") + name, bytes.str());
  }
}

// ---------------------------------------------------------------- font

void FontSeeds(const fs::path& dir) {
  // The seed format is a list of parts with a separator between them. Each seed below has six:
  // font dictionary, descriptor, widths, differences, font program and descendant font.
  const std::string sep = kFontPartSeparator;
  auto seed = [&](const std::string& name, std::initializer_list<std::string> parts) {
    std::string bytes;
    size_t index = 0;
    // The separator depends on the index and not on whether bytes is empty, so empty parts keep
    // their place and the later ones are not taken for something else.
    for (const std::string& part : parts) bytes += (index++ == 0 ? "" : sep) + part;
    WriteSeed(dir, name, bytes);
  };
  // The codes 32 to 40 need nine widths, and the third part has just that many.
  seed("type1", {"/Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 40",
                 "/FontName /Helvetica /Flags 32 /FontBBox [-166 -225 1000 931] /ItalicAngle 0 /Ascent 718 "
                 "/Descent -207 /CapHeight 718 /StemV 88 /MissingWidth 250",
                 "278 278 355 556 556 889 667 191 333", "32 /space 65 /A /B /C 128 /Euro /bullet",
                 "%!PS-AdobeFont-1.0: Test\n/Encoding 256 array\ndup 65 /A put\nreadonly def\n", ""});
  // The font program is given with an explicit length because it contains NUL bytes. Its header
  // announces four tables, but only one directory record follows, with zeros for checksum, offset
  // and length.
  seed("truetype", {"/Subtype /TrueType /BaseFont /Arial,Bold /FirstChar 0 /LastChar 3",
                    "/FontName /Arial /Flags 4 /FontBBox [0 -200 1000 900]", "500 600 700 800", "1 /a 2 /b",
                    std::string("\0\1\0\0\0\4\0\x80\0\3\0\x20", 12) + "cmap" + std::string(12, '\0'),
                    ""});
  seed("type3", {"/Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000] /FirstChar 65 "
                 "/LastChar 66 /CharProcs << /A 4 0 R /B 4 0 R >> /Resources << >>",
                 "/Flags 4", "1000 500", "65 /A /B", "", ""});
  // Widths, differences and program stay empty because a composite font takes its widths from the
  // descendant font in the last part.
  seed("type0", {"/Subtype /Type0 /BaseFont /MS-Mincho /Encoding /Identity-H",
                 "/FontName /MS-Mincho /Flags 6 /FontBBox [0 -141 1000 859] /Style << /Panose <010502020400000000000000> >>",
                 "", "", "",
                 "/Subtype /CIDFontType2 /BaseFont /MS-Mincho /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
                 "/Supplement 2 >> /DW 1000 /W [1 [500 600] 10 20 250 65 [1000]] /CIDToGIDMap /Identity"});
  // The vertical variant: /W2 and /DW2 give vertical metrics, and a single /W range covers each
  // CID from 0 to 65535.
  seed("type0_v", {"/Subtype /Type0 /BaseFont /Gothic /Encoding /UniJIS-UCS2-V", "/Flags 4", "", "", "",
                   "/Subtype /CIDFontType0 /W2 [1 [-1000 500 880]] /DW2 [880 -1000] /W [0 65535 500]"});
}

// ---------------------------------------------------------------- icc

std::string ProfileBytes(cmsHPROFILE profile) {
  // Takes over the profile and closes it, which is why callers can pass the result of a create
  // call directly. A null profile or a failed save gives an empty string.
  std::string bytes;
  cmsUInt32Number n = 0;
  // The first call has no buffer and only reports the size; the second one fills a string of that
  // size.
  if (profile != nullptr && cmsSaveProfileToMem(profile, nullptr, &n) && n > 0) {
    bytes.assign(n, '\0');
    if (!cmsSaveProfileToMem(profile, bytes.data(), &n)) bytes.clear();
  }
  if (profile != nullptr) cmsCloseProfile(profile);
  return bytes;
}

// The choice byte (see icc_target.cpp) in front of each profile.
void IccSeeds(const fs::path& dir) {
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  const std::string gray = ProfileBytes(cmsCreateGrayProfile(cmsD50_xyY(), gamma));
  // The curve is freed only after the profile has been made from it and saved.
  cmsFreeToneCurve(gamma);
  const std::string srgb = ProfileBytes(cmsCreate_sRGBProfile());
  const std::string lab = ProfileBytes(cmsCreateLab4Profile(nullptr));
  const std::string xyz = ProfileBytes(cmsCreateXYZProfile());
  // The count form of the constructor is needed for a zero byte, since a literal "\x00" would be
  // read as an empty C string.
  WriteSeed(dir, "gray", std::string(1, '\x00') + gray);
  WriteSeed(dir, "gray_user_gray_output", std::string(1, '\x18') + gray);
  WriteSeed(dir, "srgb", std::string(1, '\x01') + srgb);
  WriteSeed(dir, "srgb_user_rgb_output", std::string(1, '\x15') + srgb);
  WriteSeed(dir, "lab", std::string(1, '\x01') + lab);
  WriteSeed(dir, "xyz_wrong_n", std::string(1, '\x03') + xyz);
}

// ---------------------------------------------------------------- settings

// A region of page 1 and a header definition bound by two header strings.
std::string SettingsFile(bool withRegion, bool withHeader) {
  settings::Writer w;
  // The region comes before the other records and the header definition after them; each flag adds
  // or drops one of these two without changing the rest.
  if (withRegion) w.Region(1, 1440, 2000, 10000, 14000, 1);
  w.Other(7, 4, 4);  // a record of an unknown type, skipped
  if (withHeader) {
    settings::Writer::HeaderDef d;
    d.code = 12;
    d.name = u"Totals";
    d.area1 = {1, 0, 0, 12000, 3000};
    d.flagA = 1;
    d.valueA = 2;
    d.valueB = 1;
    d.area2 = {1, 0, 0, 12000, 3000};
    // Three column positions in ascending order, all within the width of 12000 that both areas
    // use.
    d.columns = {1440, 4000, 8000};
    d.continueTables = 1;
    d.options = 1;
    d.strings = {u"Name", u"Total"};
    w.Header(d);
  }
  return w.Bytes();
}

void SettingsSeeds(const fs::path& dir) {
  WriteSeed(dir, "head_only", std::string(272, '\0'));
  // The region and the header are written alone first and then together, so a parser gets each
  // kind with and without the other.
  WriteSeed(dir, "region", SettingsFile(true, false));
  WriteSeed(dir, "header", SettingsFile(false, true));
  WriteSeed(dir, "both", SettingsFile(true, true));
}

// ---------------------------------------------------------------- convert

// The small table documents of the corpus, and one of them led by a
// settings file (see convert_target.cpp).
void ConvertSeeds(const fs::path& dir, const fs::path& corpus) {
  // Keeps the first corpus file that could be opened; it later becomes the document behind the
  // settings.
  std::string first;
  for (const char* name : {"tables/camelot/table_region.pdf", "tables/camelot/column_span_2.pdf",
                           "tables/icdar2013/eu-002.pdf", "tables/camelot/twotables_2.pdf"}) {
    std::ifstream in(corpus / name, std::ios::binary);
    // Missing files are passed over. Without a corpus argument the folder is an empty path, so the
    // names are looked up relative to the working directory.
    if (!in) continue;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (first.empty()) first = bytes.str();
    WriteSeed(dir, fs::path(name).filename().string(), bytes.str());
  }
  // A built document takes the place of a missing corpus file, so the seed with settings is
  // written in either case.
  if (first.empty()) first = BuildDoc(2, testkit::XrefTable).bytes;
  const std::string settings = SettingsFile(true, true);
  // The layout is a four-character mark, the length of the settings, the settings themselves and
  // then the PDF.
  std::string led = "TBS1";
  // Writes the length as four bytes, lowest first: 300 becomes 2C 01 00 00. The harness needs it
  // to find where the PDF begins.
  for (int i = 0; i < 4; ++i) led.push_back(static_cast<char>((settings.size() >> (8 * i)) & 0xFF));
  WriteSeed(dir, "with_settings.pdf", led + settings + first);
}

// ---------------------------------------------------------------- calculator

// A count byte and that many input bytes, then the program.
void CalculatorSeeds(const fs::path& dir) {
  // In the first program the 01 announces one input, the byte 0x90, and the program starts at the
  // brace. The strings are passed on as C strings, so an input byte of zero would end the seed
  // early. Several steps are undefined on purpose of the test, such as 1 0 div and the logarithm
  // of -1.
  static const char* const kPrograms[] = {
      "\x01\x90{ dup 0.5 gt { 1 } { 0 } ifelse }",
      "\x02\x80\xa0{ 2 copy add 90 mul sin dup mul 3 1 roll 180 mul sin exch }",
      "\x01\x70{ dup 0 lt { neg sqrt } { dup 2 gt { ln } { 2 exp } ifelse } ifelse }",
      "\x03\x81\x82\x83{ 3 -1 roll 4 2 roll 2 index 1 copy exch pop 7 mod 1 bitshift not }",
      "\x08{ 1 0 div 0 0 atan -1 log true false xor { 1 } if 5 cvi 1.5 ceiling 3 idiv }",
  };
  int i = 0;
  for (const char* s : kPrograms) WriteSeed(dir, "program_" + std::to_string(i++), s);
}

}  // namespace

int main(int argc, char** argv) {
  // The output folder is required, while the corpus folder may be left out.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <seed folder> [corpus folder]\n", argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  // The folders are made before the first seed because WriteSeed only opens files. Folders that
  // exist already are accepted, so the program can run again over its own output.
  for (const char* harness :
       {"tokenizer", "codec", "document", "cmap", "font", "icc", "settings", "convert", "objects", "calculator"})
    fs::create_directories(out / harness);
  TokenizerSeeds(out / "tokenizer");
  BuiltCodecSeeds(out / "codec");
  // Corpus streams share the codec folder with the built seeds; the prefixes built_ and corpus_
  // keep their names apart.
  if (argc >= 3 && fs::is_directory(argv[2])) CorpusCodecSeeds(out / "codec", argv[2]);
  // Three functions write into the document folder. A new seed needs a name that none of them
  // uses, since a later file replaces an earlier one of the same name.
  DocumentSeeds(out / "document");
  FontDocumentSeeds(out / "document");
  ImageDocumentSeeds(out / "document");
  CMapSeeds(out / "cmap");
  FontSeeds(out / "font");
  IccSeeds(out / "icc");
  SettingsSeeds(out / "settings");
  ConvertSeeds(out / "convert", argc >= 3 ? fs::path(argv[2]) : fs::path());
  CalculatorSeeds(out / "calculator");
  return 0;
}
