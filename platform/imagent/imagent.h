#pragma once
// Imagent, the image-file converter: everything the converter asks of it.

#include <cstddef>
#include <cstdint>

namespace imagent {

// Format codes of convert.
enum ImageFileCode : int {
  kFileBmp = 0,
  kFilePng = 2,
  kFileJpeg = 4,
};

// Answers of convert; 0 is success.
enum ConvertResult : int {
  kConvertOk = 0,
  kConvertUnsupported = 1,  // a pair of codes or a rotation we do not convert
  kConvertUnreadable = 2,   // the source cannot be read
  kConvertBadImage = 3,     // damaged, truncated or unsupported image data
  kConvertWriteFailed = 5,  // the destination cannot be written
};

// Converts the image file at source into a file at destination, turned
// clockwise by rotation degrees (0, 90, 180 or 270). The pairs converted:
// BMP to PNG, and JPEG to JPEG (re-encoded as an RGB JFIF file). The last
// argument is reserved and ignored.
int convert(const char* source, int sourceCode, const char* destination, int destinationCode, int rotation,
            int reserved);

// What convert would answer for a source file holding these bytes, short of
// encoding and writing the destination: for a caller that needs to know
// whether a picture converts but not the picture itself.
int check(const uint8_t* data, size_t size, int sourceCode, int destinationCode, int rotation);

// check judged from the picture's headers alone, for a caller that never
// shows the picture: a JPEG whose data is damaged past its headers passes
// here where check refuses it.
int checkHeaders(const uint8_t* data, size_t size, int sourceCode, int destinationCode, int rotation);

}  // namespace imagent
