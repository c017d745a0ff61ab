/*
 * Holds the fax code words and turns them into the tables a decoder indexes with the next bits of
 * its input. The same lists serve both directions: writing looks a code up by run length or mode,
 * while reading uses tables in which each code has been spread over the indexes that begin with
 * it. CcittDecodeTables builds those tables from the lists on its first call and then returns the
 * same object, so a change to a list alters writing and reading together.
 */
#include "decode/ccitt_codes.h"

namespace {

// A code word from its bits written out, most significant first.
constexpr CcittCodeTD B(const char* bits) {
  uint16_t code = 0;
  uint8_t n = 0;
  // Counting the characters keeps leading zeros significant: "00110101" gives code 53 with 8 bits,
  // whereas 53 alone would need only 6. The code has to fit 16 bits, as earlier bits are shifted
  // out beyond that.
  for (; bits[n] != '\0'; ++n) code = static_cast<uint16_t>((code << 1) | (bits[n] == '1' ? 1 : 0));
  return CcittCodeTD{code, n};
}

}  // namespace

// The position in the list is the run length, so the order must not change. Run 0 has a code of
// its own because colours alternate strictly: a row that starts black opens with a white run of 0.
const CcittCodeTD kCcittWhiteTerminating[64] = {
    B("00110101"), B("000111"), B("0111"), B("1000"),  // 0-3
    B("1011"), B("1100"), B("1110"), B("1111"),  // 4-7
    B("10011"), B("10100"), B("00111"), B("01000"),  // 8-11
    B("001000"), B("000011"), B("110100"), B("110101"),  // 12-15
    B("101010"), B("101011"), B("0100111"), B("0001100"),  // 16-19
    B("0001000"), B("0010111"), B("0000011"), B("0000100"),  // 20-23
    B("0101000"), B("0101011"), B("0010011"), B("0100100"),  // 24-27
    B("0011000"), B("00000010"), B("00000011"), B("00011010"),  // 28-31
    B("00011011"), B("00010010"), B("00010011"), B("00010100"),  // 32-35
    B("00010101"), B("00010110"), B("00010111"), B("00101000"),  // 36-39
    B("00101001"), B("00101010"), B("00101011"), B("00101100"),  // 40-43
    B("00101101"), B("00000100"), B("00000101"), B("00001010"),  // 44-47
    B("00001011"), B("01010010"), B("01010011"), B("01010100"),  // 48-51
    B("01010101"), B("00100100"), B("00100101"), B("01011000"),  // 52-55
    B("01011001"), B("01011010"), B("01011011"), B("01001010"),  // 56-59
    B("01001011"), B("00110010"), B("00110011"), B("00110100"),  // 60-63
};
const CcittCodeTD kCcittBlackTerminating[64] = {
    B("0000110111"), B("010"), B("11"), B("10"),  // 0-3
    B("011"), B("0011"), B("0010"), B("00011"),  // 4-7
    B("000101"), B("000100"), B("0000100"), B("0000101"),  // 8-11
    B("0000111"), B("00000100"), B("00000111"), B("000011000"),  // 12-15
    B("0000010111"), B("0000011000"), B("0000001000"), B("00001100111"),  // 16-19
    B("00001101000"), B("00001101100"), B("00000110111"), B("00000101000"),  // 20-23
    B("00000010111"), B("00000011000"), B("000011001010"), B("000011001011"),  // 24-27
    B("000011001100"), B("000011001101"), B("000001101000"), B("000001101001"),  // 28-31
    B("000001101010"), B("000001101011"), B("000011010010"), B("000011010011"),  // 32-35
    B("000011010100"), B("000011010101"), B("000011010110"), B("000011010111"),  // 36-39
    B("000001101100"), B("000001101101"), B("000011011010"), B("000011011011"),  // 40-43
    B("000001010100"), B("000001010101"), B("000001010110"), B("000001010111"),  // 44-47
    B("000001100100"), B("000001100101"), B("000001010010"), B("000001010011"),  // 48-51
    B("000000100100"), B("000000110111"), B("000000111000"), B("000000100111"),  // 52-55
    B("000000101000"), B("000001011000"), B("000001011001"), B("000000101011"),  // 56-59
    B("000000101100"), B("000001011010"), B("000001100110"), B("000001100111"),  // 60-63
};
const CcittCodeTD kCcittWhiteMakeUp[27] = {
    B("11011"), B("10010"), B("010111"), B("0110111"),  // 64-256
    B("00110110"), B("00110111"), B("01100100"), B("01100101"),  // 320-512
    B("01101000"), B("01100111"), B("011001100"), B("011001101"),  // 576-768
    B("011010010"), B("011010011"), B("011010100"), B("011010101"),  // 832-1024
    B("011010110"), B("011010111"), B("011011000"), B("011011001"),  // 1088-1280
    B("011011010"), B("011011011"), B("010011000"), B("010011001"),  // 1344-1536
    B("010011010"), B("011000"), B("010011011"),  // 1600-1728
};
// The longest codes here have 13 bits, which sets the lower bound for kCcittRunPeekBits; with
// fewer bits peeked, Spread would get a negative shift.
const CcittCodeTD kCcittBlackMakeUp[27] = {
    B("0000001111"), B("000011001000"), B("000011001001"), B("000001011011"),  // 64-256
    B("000000110011"), B("000000110100"), B("000000110101"), B("0000001101100"),  // 320-512
    B("0000001101101"), B("0000001001010"), B("0000001001011"), B("0000001001100"),  // 576-768
    B("0000001001101"), B("0000001110010"), B("0000001110011"), B("0000001110100"),  // 832-1024
    B("0000001110101"), B("0000001110110"), B("0000001110111"), B("0000001010010"),  // 1088-1280
    B("0000001010011"), B("0000001010100"), B("0000001010101"), B("0000001011010"),  // 1344-1536
    B("0000001011011"), B("0000001100100"), B("0000001100101"),  // 1600-1728
};
const CcittCodeTD kCcittExtendedMakeUp[13] = {
    B("00000001000"), B("00000001100"), B("00000001101"), B("000000010010"),  // 1792-1984
    B("000000010011"), B("000000010100"), B("000000010101"), B("000000010110"),  // 2048-2240
    B("000000010111"), B("000000011100"), B("000000011101"), B("000000011110"),  // 2304-2496
    B("000000011111"),  // 2560-2560
};

// The run must be a multiple of 64 from 64 to 2560; other values reach outside the lists or lose
// their remainder. 1728 gives index 27 and the last entry of a colour's list, 1792 gives index 28
// and the first shared entry, and 2560 gives index 40 and the last shared one.
CcittCodeTD CcittMakeUpCode(int32_t run, bool black) {
  const int32_t index = run / 64;
  if (index >= 28) return kCcittExtendedMakeUp[index - 28];
  return black ? kCcittBlackMakeUp[index - 1] : kCcittWhiteMakeUp[index - 1];
}

CcittCodeTD CcittModeCode(CCITT_MODE mode) {
  switch (mode) {
    case CCITT_MODE_PASS: return B("0001");
    case CCITT_MODE_HORIZONTAL: return B("001");
    case CCITT_MODE_V0: return B("1");
    case CCITT_MODE_VR1: return B("011");
    case CCITT_MODE_VR2: return B("000011");
    case CCITT_MODE_VR3: return B("0000011");
    case CCITT_MODE_VL1: return B("010");
    case CCITT_MODE_VL2: return B("000010");
    case CCITT_MODE_VL3: return B("0000010");
    // A length of 0 marks a mode without a code, and writing such a code puts out no bits.
    default: return CcittCodeTD{0, 0};
  }
}

// The decoder adds this to b1 to get a1: with b1 at 100, VL2 puts the change at 98. V0 shares the
// default of 0 with the modes that aren't vertical, so the result doesn't show whether a mode is
// vertical.
int32_t CcittVerticalOffset(CCITT_MODE mode) {
  switch (mode) {
    case CCITT_MODE_VR1: return 1;
    case CCITT_MODE_VR2: return 2;
    case CCITT_MODE_VR3: return 3;
    case CCITT_MODE_VL1: return -1;
    case CCITT_MODE_VL2: return -2;
    case CCITT_MODE_VL3: return -3;
    default: return 0;
  }
}

namespace {

// Every index whose first bits are the code gets the entry.
template <typename Entry>
void Spread(Entry* table, int peekBits, CcittCodeTD code, Entry entry) {
  // The bits left over after the code may have any value, so they number the slots to fill. An
  // 8-bit code in a 13-bit table leaves 5: code 53 starts at 53 * 32 = 1696 and fills the 32
  // entries up to 1727. The code can't be longer than peekBits.
  const int free = peekBits - code.bits;
  const uint32_t first = static_cast<uint32_t>(code.code) << free;
  for (uint32_t i = 0; i < (1u << free); ++i) table[first + i] = entry;
}

// Expects a zeroed table: slots that no code reaches keep bits 0, which the decoder takes as
// damage. No code word is the beginning of another, so the fills don't overlap and their order is
// free.
void FillRuns(CcittRunEntryTD* table, const CcittCodeTD* terminating, const CcittCodeTD* makeUp) {
  for (int16_t run = 0; run < 64; ++run)
    Spread(table, kCcittRunPeekBits, terminating[run], CcittRunEntryTD{run, terminating[run].bits});
  // Index 0 stands for 64 and index 26 for 1728.
  for (int16_t i = 0; i < 27; ++i)
    Spread(table, kCcittRunPeekBits, makeUp[i], CcittRunEntryTD{static_cast<int16_t>((i + 1) * 64), makeUp[i].bits});
  // The shared codes go into the table of either colour, continuing at 28 * 64 = 1792 and ending
  // at 40 * 64 = 2560.
  for (int16_t i = 0; i < 13; ++i) {
    const CcittCodeTD c = kCcittExtendedMakeUp[i];
    Spread(table, kCcittRunPeekBits, c, CcittRunEntryTD{static_cast<int16_t>((i + 28) * 64), c.bits});
  }
  // The 12-bit EOL fills slots 2 and 3. Its run is negative, so a reader must test for it before
  // adding the run to a sum.
  Spread(table, kCcittRunPeekBits, CcittCodeTD{kCcittEolCode, kCcittEolBits}, CcittRunEntryTD{kCcittRunEol, kCcittEolBits});
}

CcittDecodeTablesTD* BuildTables() {
  // Static storage keeps the returned pointer valid for the rest of the program, and the empty
  // braces give the zeroed entries FillRuns relies on.
  static CcittDecodeTablesTD tables{};
  FillRuns(tables.white, kCcittWhiteTerminating, kCcittWhiteMakeUp);
  FillRuns(tables.black, kCcittBlackTerminating, kCcittBlackMakeUp);
  // Relies on the enum values from PASS to VL3 being consecutive and each having a code.
  for (uint8_t m = CCITT_MODE_PASS; m <= CCITT_MODE_VL3; ++m) {
    const CcittCodeTD c = CcittModeCode(static_cast<CCITT_MODE>(m));
    Spread(tables.mode, kCcittModePeekBits, c, CcittModeEntryTD{m, c.bits});
  }
  // The mode codes above cover indexes 2 to 127, so these two assignments complete the table. The
  // extension's length of 10 exceeds the 7 bits peeked because its three further bits are to be
  // skipped as well.
  tables.mode[1] = CcittModeEntryTD{CCITT_MODE_EXTENSION, 10};  // 0000001 xxx
  tables.mode[0] = CcittModeEntryTD{CCITT_MODE_ZEROS, 7};
  return &tables;
}

}  // namespace

const CcittDecodeTablesTD& CcittDecodeTables() {
  // The language runs this initialiser once even when several threads make the first call
  // together; the tables are not written afterwards.
  static const CcittDecodeTablesTD* tables = BuildTables();
  return *tables;
}
