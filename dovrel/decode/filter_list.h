#pragma once
// The filter chain of one stream: one entry per filter, each with its decode
// parameters. The codecs read an entry as the front of their request record.

#include <cstdint>
#include <vector>

// Filter codes. 0 marks a placeholder entry that the chain passes over.
enum FILTER_KIND : int32_t {
  FILTER_NONE = 0,
  FILTER_FLATE = 1,      // "FlateDecode", "Fl"
  FILTER_LZW = 2,        // "LZWDecode", "LZW"
  FILTER_ASCIIHEX = 3,   // "ASCIIHexDecode", "AHx"
  FILTER_ASCII85 = 4,    // "ASCII85Decode", "A85"
  FILTER_RUNLENGTH = 5,  // "RunLengthDecode", "RL"
  FILTER_CCITTFAX = 6,   // "CCITTFaxDecode", "CCF"
  FILTER_DCT = 7,        // "DCTDecode", "DCT"
  FILTER_JBIG2 = 8,      // "JBIG2Decode"
  FILTER_JPX = 9,        // "JPXDecode"
  FILTER_OTHER = 10,     // any other name
};

// Bit values of the flag words.
constexpr int32_t FILTER_BLACKIS1_BIT = 0x1;           // blackIs1
constexpr int32_t FILTER_ENCODEDBYTEALIGN_BIT = 0x1;   // encodedByteAlign
constexpr int32_t FILTER_ENDOFLINE_BIT = 0x4;          // flags
constexpr int32_t FILTER_ENDOFBLOCK_FALSE_BIT = 0x8;   // flags: /EndOfBlock false (0 keeps the default true)

// One filter with its decode parameters. Every entry starts zeroed; words a
// document cannot set stay 0. Field order is fixed: the codec request record
// embeds this record as its front.
struct FilterParamsTD {
  int32_t kind = 0;              // FILTER_KIND (any value may arrive here)
  int32_t columns = 0;           // /Columns
  int32_t rows = 0;              // /Rows; 0 = derive from the data length
  int32_t blackIs1 = 0;          // bit 0: /BlackIs1 true; encoders: quality 0..100 (DCT, JPX)
  int32_t colors = 0;            // /Colors
  int32_t k = 0;                 // /K, CCITT coding form
  int32_t encodedByteAlign = 0;  // bit 0: /EncodedByteAlign true
  int32_t predictor = 0;         // /Predictor
  int32_t bitsPerComponent = 0;  // /BitsPerComponent
  uint8_t* jbig2Globals = nullptr;  // /JBIG2Globals stream bytes, owned by the entry (malloc/calloc)
  int32_t jbig2GlobalsLength = 0;
  int32_t lzwForm = 0;           // non-zero selects the GIF form of LZW; never set from a document
  int32_t earlyChange = 0;       // /EarlyChange
  int32_t gifParam = 0;          // GIF-form LZW: minimum code size (0 = 8); never set from a document
  int32_t dctOption = 0;         // encoder: non-zero is the JPEG encoder's YCbCr flag
  int32_t jpxOption1 = 0;        // encoder options of JPEG 2000
  int32_t jpxOption2 = 0;
  int32_t jpxIndexed = 0;        // JPX decoder: samples are palette indices, kept unscaled
  int32_t flags = 0;             // FILTER_ENDOFLINE_BIT: /EndOfLine true; FILTER_ENDOFBLOCK_FALSE_BIT
  int32_t samplesUnwanted = 0;   // non-zero: the caller keeps sizes only (JPEG, JPX: blank samples)
  int32_t outputMost = 0;        // non-zero: the caller reads this many bytes at most; decoding may stop there
};

// The chain of one stream, in the order the filters are applied.
struct FilterListTD {
  int32_t cursor = 0;  // entry that the next filter name or parameter dictionary fills
  // Non-zero: only the first mostOutput decoded bytes are wanted; the last
  // step stops once they are out and the rest is never made.
  int32_t mostOutput = 0;
  std::vector<FilterParamsTD> entries;
};

// Frees the JBIG2Globals bytes of every JBIG2 entry and empties the list; the
// cursor keeps its value. A null list is ignored.
void ClearFilterList(FilterListTD* list);
