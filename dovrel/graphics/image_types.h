#pragma once
// The page's images (ImgTD, in <dovrel/pdf_content.h>) and their release.

#include <cstdint>

#include <dovrel/pdf_content.h>  // ImgTD
#include <dovrel/pdf_graphics.h>

#include "bytes/byte_buffer.h"

// Frees the image's data and clip keys (the record stays).
void FreeImageData(ImgTD* image);

// The image's data become the bytes of `bytes`; its old data leave with
// `bytes`.
void ReplaceImageData(ImgTD* image, OwnedByteBuffer* bytes);
