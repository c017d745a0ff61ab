#pragma once
// One image of the page's image list. Placeholder of the image subsystem:
// the fields content delivery and page end use.

#include <cstdint>

#include <dovrel/pdf_graphics.h>

#include "object/byte_buffer.h"

struct ImgTD {
  int32_t id = 0;
  int32_t clipKeyCount = 0;
  int32_t* clipKeys = nullptr;        // indices of the clipping paths that apply; owned (malloc)
  int32_t objectNumber = 0;           // the image XObject's
  int32_t family = 0;                 // COLORSPACEFAMILY
  float x = 0.0f, y = 0.0f;
  float sampleWidth = 0.0f, sampleHeight = 0.0f;
  float scaleX = 0.0f, scaleY = 0.0f;
  int32_t words[2] = {};
  int32_t dataForm = 0;               // 1 BMP file, 2 encoded, 3 PNG file
  ByteBufferTD data{};
  char name[64] = {};
  MatrixTD matrix{};
  float strokeAlpha = 1.0f, fillAlpha = 1.0f;
  ColorValueTD fillColor{};
};

// Frees the image's data and clip keys (the record stays).
void FreeImageData(ImgTD* image);
