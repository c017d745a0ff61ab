#pragma once
// The decoding of one JBIG2 stream in the embedded organisation: the
// segment loop, the pages, the retained segments and the placement of
// immediate regions on the current page.

#include <cstdint>
#include <memory>
#include <vector>

#include "decode/jbig2/bitmap.h"
#include "decode/jbig2/data_view.h"
#include "decode/jbig2/jbig2_result.h"
#include "decode/jbig2/segment_header.h"

namespace jbig2 {

struct CJbig2Page {
  uint32_t width = 0;
  uint32_t height = 0;  // 0xFFFFFFFF: settled by the stripes
  uint8_t flags = 0;
  bool striped = false;
  CJbig2Bitmap bitmap;
};

// A segment kept for later segments to refer to.
class CJbig2HuffmanTable;

struct CJbig2RetainedSegment {
  uint32_t number = 0;
  int type = -1;
  std::shared_ptr<const CJbig2Bitmap> bitmap;  // intermediate regions
  std::shared_ptr<const std::vector<CJbig2Bitmap>> patterns;  // pattern dictionaries
  std::shared_ptr<const std::vector<std::shared_ptr<const CJbig2Bitmap>>> symbols;  // exported symbols
  std::shared_ptr<const CJbig2HuffmanTable> table;  // tables segments
};

// A decoded region on its way to the page or the retained segments.
struct CJbig2Region {
  CJbig2Bitmap bitmap;
  int64_t x = 0;
  int64_t y = 0;
  COMBINATION_OPERATOR op = COMBOP_OR;
};

class CJbig2Document {
 public:
  // Runs every segment of bytes; 0, or the JBIG2_RESULT that ended it.
  JBIG2_RESULT ReadStream(const uint8_t* bytes, int64_t length);

  const std::vector<std::unique_ptr<CJbig2Page>>& Pages() const { return pages_; }
  const CJbig2RetainedSegment* FindSegment(uint32_t number) const;

 private:
  void ProcessSegment(CJbig2DataView& data, const CJbig2SegmentHeader& header);
  void ReadPageInformation(CJbig2DataView& data);
  void ComposeOnPage(const CJbig2Region& region);
  void KeepOrCompose(const CJbig2SegmentHeader& header, CJbig2Region region);
  // The bitmap a refinement region refines: its one referred-to region's,
  // or null (the page) when it refers to none.
  const CJbig2Bitmap* Reference(const CJbig2SegmentHeader& header) const;
  // The patterns of a halftone region's one referred-to pattern dictionary.
  const std::vector<CJbig2Bitmap>& Patterns(const CJbig2SegmentHeader& header) const;
  // The symbols and custom tables of the segments a dictionary or text region refers to.
  void SymbolsAndTables(const CJbig2SegmentHeader& header, std::vector<std::shared_ptr<const CJbig2Bitmap>>* symbols,
                        std::vector<const CJbig2HuffmanTable*>* tables) const;
  // Counts bytes kept for later segments against the output limit.
  void Retain(CJbig2RetainedSegment segment, int64_t bytes);
  int64_t RetainBudget() const;

  std::vector<std::unique_ptr<CJbig2Page>> pages_;
  std::vector<CJbig2RetainedSegment> retained_;
  size_t currentPage_ = 0;
  int64_t retainedBytes_ = 0;
};

}  // namespace jbig2
