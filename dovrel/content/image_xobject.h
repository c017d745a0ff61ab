#pragma once
// Image XObjects drawn by Do: the dictionary and data read, decoded and made
// into one image record of the page (a BMP, JPEG or PNG file), the image
// cache for an XObject drawn again, and the Mask or SMask image combined
// with the image it masks.

#include <cstdint>

struct ContentContextTD;

// placement: the CTM at Do (a b c d e f). objectNumber 1 or more is used
// as is; otherwise the name is looked up in the XObject map. An image that
// cannot be read or decoded is dropped and costs nothing else.
void ReadImageXObject(ContentContextTD* ctx, const float* placement, const char* name, int32_t objectNumber);
