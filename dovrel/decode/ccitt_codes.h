#pragma once
// The code words of fax coding (ITU-T T.4 and T.6): run lengths of either
// colour, the two-dimensional mode codes, and the lookup tables the decoder
// reads them through.

#include <cstdint>

// One code word: its bits right-aligned in `code`, `bits` long.
struct CcittCodeTD {
  uint16_t code;
  uint8_t bits;
};

constexpr int32_t kCcittMaxRunCode = 2560;  // the largest make-up code

// Terminating codes for runs 0 to 63.
extern const CcittCodeTD kCcittWhiteTerminating[64];
extern const CcittCodeTD kCcittBlackTerminating[64];
// Make-up codes for 64, 128, ... 1728 (index run / 64 - 1).
extern const CcittCodeTD kCcittWhiteMakeUp[27];
extern const CcittCodeTD kCcittBlackMakeUp[27];
// Make-up codes shared by both colours for 1792, 1856, ... 2560 (index run / 64 - 28).
extern const CcittCodeTD kCcittExtendedMakeUp[13];

// The code of a make-up run (a multiple of 64, 64 to 2560) of a colour.
CcittCodeTD CcittMakeUpCode(int32_t run, bool black);

enum CCITT_MODE : uint8_t {
  CCITT_MODE_INVALID = 0,
  CCITT_MODE_PASS,        // 0001
  CCITT_MODE_HORIZONTAL,  // 001
  CCITT_MODE_V0,          // 1
  CCITT_MODE_VR1,         // 011
  CCITT_MODE_VR2,         // 000011
  CCITT_MODE_VR3,         // 0000011
  CCITT_MODE_VL1,         // 010
  CCITT_MODE_VL2,         // 000010
  CCITT_MODE_VL3,         // 0000010
  CCITT_MODE_EXTENSION,   // 0000001 and three bits
  CCITT_MODE_ZEROS,       // 0000000: an EOL, fill or damage; the decoder looks further
};

// The mode codes for writing, by CCITT_MODE (invalid, extension and zeros
// have none).
CcittCodeTD CcittModeCode(CCITT_MODE mode);
// a1 - b1 of a vertical mode (-3 to 3).
int32_t CcittVerticalOffset(CCITT_MODE mode);

constexpr uint16_t kCcittEolCode = 1;  // 000000000001
constexpr uint8_t kCcittEolBits = 12;

// Decoding tables indexed by the next kCcittRunPeekBits bits of the data.
constexpr int kCcittRunPeekBits = 13;
constexpr int kCcittModePeekBits = 7;

// A run entry: bits 0 means no code starts with those bits.
struct CcittRunEntryTD {
  int16_t run;   // 0..2560; kCcittRunEol for the EOL
  uint8_t bits;  // code length, 0 for none
};
constexpr int16_t kCcittRunEol = -1;

struct CcittModeEntryTD {
  uint8_t mode;  // CCITT_MODE
  uint8_t bits;  // code length (extension: 10, zeros: 7)
};

struct CcittDecodeTablesTD {
  CcittRunEntryTD white[1 << kCcittRunPeekBits];
  CcittRunEntryTD black[1 << kCcittRunPeekBits];
  CcittModeEntryTD mode[1 << kCcittModePeekBits];
};

// Built once on first use from the code lists above.
const CcittDecodeTablesTD& CcittDecodeTables();
