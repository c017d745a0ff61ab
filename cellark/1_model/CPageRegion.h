#pragma once
// One user table region of the page being read, with the paths and the text
// copies that lie inside it.

#include <vector>

#include <dovrel/pdf_content.h>

#include "1_model/CGRDXTableRegion.h"
#include "1_model/CPathShape.h"

struct CPageRegion {
  CPageRegion() = default;
  CPageRegion(const CPageRegion&) = delete;
  CPageRegion& operator=(const CPageRegion&) = delete;
  // Frees the text and glyph-end buffers of every text copy.
  ~CPageRegion();

  std::shared_ptr<CGRDXTableRegion> region;
  std::vector<std::shared_ptr<CRegionPath>> paths;
  // The reader's own copies of text items: no pointer into the document
  // library's page lists survives in them.
  std::vector<std::shared_ptr<TxtTD>> texts;
};

using CPageRegionPtr = std::shared_ptr<CPageRegion>;
