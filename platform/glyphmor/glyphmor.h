#pragma once
// Glyphmor: the character-set converter. Open a converter on a target
// encoding, select a source encoding, convert any number of inputs, close.
//
//   TextConverterTD block{};
//   if (Glyphmor_Open(&block, &target, "UTF-16") == 0) {
//     if (Glyphmor_SelectSource(&block, &source, "90MS-RKSJ-H") == 0) {
//       block.input = bytes; block.inputLength = n;
//       block.output = out; block.outputCapacity = capacity;
//       Glyphmor_Convert(&block);   // block.outputLength bytes written
//     }
//     Glyphmor_Close(&block);
//   }
//
// Only the names of a fixed table are accepted, as targets "UTF-16",
// "ISO-10646-UCS-2" and "Shift_JIS", as sources the converter names of the
// predefined CMaps, "WINDOWS31J", "ISO-8859-1", the UTF-16 names and the
// registry-ordering names of the Adobe collections ("ADOBE-JAPAN-1", ...),
// whose two-byte CIDs convert through poppler-data's cidToUnicode tables.
// Codes that cannot be converted become U+FFFD (a "?" in Shift_JIS).

#include <cstdint>

namespace glyphmor {
struct ConverterStateTD;
}

// The conversion block. Field order follows the 32-bit form (input pointer,
// input length, output pointer, output length, capacity); pointers are
// native, and the last word holds the converter's own state.
struct TextConverterTD {
  const void* input = nullptr;
  int32_t inputLength = 0;      // bytes
  int32_t reserved0 = 0;
  void* output = nullptr;
  int32_t outputLength = 0;     // bytes written by Glyphmor_Convert
  int32_t outputCapacity = 0;   // bytes
  glyphmor::ConverterStateTD* state = nullptr;  // owned by Glyphmor, null while closed
};

// The target record (288 bytes).
struct ConverterTargetTD {
  int32_t byteOrder = 0;        // UTF-16 output: 0 little-endian, 1 big-endian
  int32_t controlFlag = 0;
  int32_t one = 1;
  int16_t width16[2] = {32, 32};
  char language[260] = {};      // NUL-terminated
  int32_t word276 = 1;
  int32_t word280 = 1;
  int32_t word284 = 0;
};
static_assert(sizeof(ConverterTargetTD) == 288, "ConverterTargetTD layout");

// The source record (12 bytes).
struct ConverterSourceTD {
  int32_t byteOrder = 1;        // UTF-16 input: 1 big-endian, 0 little-endian
  int32_t byteOrderMark = 0;    // 1: the input may begin with a byte-order mark
  int32_t one = 1;
};
static_assert(sizeof(ConverterSourceTD) == 12, "ConverterSourceTD layout");

// 0 when the converter is open for that target; 1 an unknown target;
// 5001 a null argument. An open block is closed first.
[[nodiscard]] int Glyphmor_Open(TextConverterTD* block, const ConverterTargetTD* target, const char* targetName);
// 0 when the source is supported (and selected); 1 otherwise; 5001 for a
// block that is not open or a null argument.
[[nodiscard]] int Glyphmor_SelectSource(TextConverterTD* block, const ConverterSourceTD* source,
                                        const char* sourceName);
// Converts the input into the output within its capacity (whole units only)
// and sets the output length. 0; 1 no source selected, or an iconv
// converter the text needs cannot be made (those of Shift_JIS output and
// of CP932 sources are made on the first text beyond ASCII); 5001 a closed
// block or a bad pointer or length.
int Glyphmor_Convert(TextConverterTD* block);
// Converts text already decoded to UTF-16 units (count of them) into the
// output, as Glyphmor_Convert would the same units given as big-endian
// UTF-16 bytes; with byteOrderMark set a leading mark is dropped (a
// reversed one swaps the bytes of the rest). The selected source is not
// used. Results as Glyphmor_Convert's.
int Glyphmor_ConvertUnits(TextConverterTD* block, const uint16_t* units, int32_t count, int32_t byteOrderMark);
// Releases the converter's state; the block is closed afterwards. 0.
int Glyphmor_Close(TextConverterTD* block);
// The Unicode value of a CID of an Adobe collection ("Adobe-CNS1",
// "Adobe-GB1", "Adobe-Japan1", "Adobe-Korea1"); 0 when the collection's
// table cannot be read or gives the CID no value.
[[nodiscard]] uint32_t Glyphmor_CidToUnicode(const char* collection, uint32_t cid);
