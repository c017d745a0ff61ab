#pragma once
// Image-file conversion through Imagent (unit CUtility).

#include <cstddef>
#include <cstdint>
#include <string>

// Converts the picture file at source into destination (format codes: 0 BMP,
// 2 PNG, 4 JPEG), turned clockwise by rotation degrees. A refusal or failure,
// or anything thrown below, raises CErrException 8.
void ConvertImageFile(const std::string& source, const std::string& destination, int rotation, int sourceCode,
                      int destinationCode);

// Whether a source file holding these bytes would convert as above, without
// making the destination: raises CErrException 8 where ConvertImageFile
// would.
void CheckImageConversion(const uint8_t* data, size_t size, int rotation, int sourceCode, int destinationCode);

// CheckImageConversion judged from the picture's headers, for a picture that
// is never shown: a JPEG damaged past its headers passes.
void CheckImageHeaders(const uint8_t* data, size_t size, int rotation, int sourceCode, int destinationCode);
