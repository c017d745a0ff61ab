#pragma once
// JPEG data through libjpeg, read from and written to memory streams (the
// untyped handles of memory_stream.h). Samples are rows top to bottom,
// components interleaved, one byte each, no padding.

#include <cstdint>

// libjpeg's colour-space codes.
enum JPEG_COLOR_SPACE_CODE : int {
  JPEG_CS_UNKNOWN = 0,
  JPEG_CS_GRAY = 1,
  JPEG_CS_RGB = 2,
  JPEG_CS_YCBCR = 3,
  JPEG_CS_CMYK = 4,
  JPEG_CS_YCCK = 5,
};

// Decodes the JPEG read from the stream's position. 0 with *block (calloc,
// the caller frees), *length, *colourSpace (the output's code, when not
// null) and *quality (left alone when the data have no table 0); 1 on
// failure with nothing allocated. A picture above the codec output limit
// fails before it is decoded.
int DecodeJpeg(void* stream, int* colourSpace, unsigned char** block, int* length, int* quality);
// The same answers from the header alone: *block holds blank samples of the
// size a decode gives. Data damaged past the header go unseen.
int DecodeJpegLayout(void* stream, int* colourSpace, unsigned char** block, int* length, int* quality);

// Writes a JPEG file into the stream. 0 or 1.
int EncodeJpeg(const unsigned char* samples, int width, int height, int components, int colourSpace, int quality,
               void* stream, int xDensity, int yDensity, int densityUnit, int ycbcrFlag, int progressiveFlag);
int EncodeJpegBasic(const unsigned char* samples, int width, int height, int components, int colourSpace,
                    int quality, void* stream, int progressiveFlag);

// The quality that a first quantisation value suggests (16 gives 52).
int EstimateJpegQuality(int firstQuantValue);
