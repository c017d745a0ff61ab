#pragma once
// JPEG 2000 data (JP2 files and raw code streams) through OpenJPEG, read from
// memory streams (the untyped handles of memory_stream.h).

#include <cstdint>

// 0 with *kind 0 for a JP2 signature box, 1 for a raw code stream; 1 for
// anything else. The stream's position is kept.
int ReadJp2SignatureBox(void* stream, int* kind);
// 0 not JPEG 2000 or damaged; 4 a raw code stream; for a JP2 file 5, lowered
// to 3 by a "jpx " brand, 2 by "jp2 ", 1 by "jpxb".
int ReadJp2FileType(void* stream);

// How decoded components become bytes.
struct Jp2SampleRulesTD {
  int32_t components = 0;  // components kept (0: all, a second one of two dropped)
  int32_t keepIndices = 0; // palette indices: low bits as they are, not scaled
  int32_t layoutOnly = 0;  // samples not wanted: see below
  int32_t sizeOnly = 0;    // with layoutOnly: no block made, *length alone answered
};

// Decodes the stream from its start into 8-bit interleaved samples (malloc;
// the caller frees). 0 with *colourMode a CODEC_COLOR_MODE, or -1.
// With rules.layoutOnly only the headers are read (when a JP2 header holds
// palette or channel boxes, the image's first sample of each component is
// decoded so that they apply as in a full decode); the block is then blank
// samples of the full size, so sizes, components and colour mode are what a
// full decode gives. Damage in the code stream past its main header goes
// unseen.
int DecodeJpeg2000(void* stream, int inputLength, unsigned char** block, int* length, int* colourMode);
int DecodeJpeg2000WithRules(void* stream, const Jp2SampleRulesTD& rules, unsigned char** block, int* length,
                            int* colourMode, int32_t* width, int32_t* height);

// Full decodes of JPEG 2000 samples made so far (layout-only reads not counted).
int64_t DecodedJpeg2000Count();

// Encodes samples as JPEG 2000 (a raw code stream when codeStreamFlag is
// non-zero); *block is malloc'd. 0 or -1. The two unread words and the two
// option words are kept for the caller's sake.
int EncodeJpeg2000(int width, int height, int bitsPerPixel, int bitsPerComponent, int colourMode,
                   const unsigned char* samples, int unused1, int unused2, unsigned char** block, int* length,
                   int codeStreamFlag, int quality, int option1, int option2);

// The fraction of the raw size kept at a quality (1.0: lossless).
float JpxRateForQuality(int quality);
