#pragma once
// Drawing one EMF picture through the picture writer Metaquill (unit
// CUtility): the request that the composer and the image element fill, and
// the call that renders it.

#include <string>
#include <vector>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_graphics.h>

#include "1_model/CGRDXMeta.h"
#include "metaquill/metaquill.h"

// One painted path of a picture with the clipping paths that apply to it.
struct CEmfGraphicEntry {
  GraphicGroupTD* graphic = nullptr;  // owned by whoever filled the request
  std::vector<std::shared_ptr<ClippingPathTD>> clips;
};

struct CEmfPictureRequest {
  std::string filePath;     // where the EMF file is written; empty: only measured
  std::string description;  // handed to the writer with the file
  // {0, 0, width, height} while drawing; the box of what was drawn after.
  RectTD rect{};
  std::vector<std::shared_ptr<CEmfGraphicEntry>> graphics;
  std::vector<std::shared_ptr<TxtTD>> texts;  // the converter's copies (absolute glyph ends)
};

// Draws the request's paths, then its texts, into an EMF file of the page's
// width and height, and sets the request's rectangle to the box of what was
// drawn. true only when the file was made, every drawing call succeeded and
// the file was closed whole; throws nothing of its own. Without a file path
// the picture is measured the same way and no file is made.
bool DrawEmfPicture(CEmfPictureRequest& request, float& width, float& height);
