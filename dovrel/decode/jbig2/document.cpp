/*
 * Decodes a JBIG2 stream segment by segment into page bitmaps. ReadStream finds each segment's
 * header and data, and ProcessSegment picks the reader for its type. Dictionaries, tables and
 * intermediate regions go through Retain, where later segments find them by number; immediate
 * regions are drawn on the current page. Segments therefore have to arrive after those they refer
 * to, and a page information segment before the regions drawn on it.
 */
#include "decode/jbig2/document.h"

#include <new>

#include "decode/codec_buffer.h"
#include "decode/jbig2/extension_segment.h"
#include "decode/jbig2/halftone_region.h"
#include "decode/jbig2/huffman_table.h"
#include "decode/jbig2/region_reader.h"
#include "decode/jbig2/symbol_dictionary.h"
#include "decode/jbig2/text_region.h"
#include "decode/jbig2/work_budget.h"

namespace jbig2 {

namespace {

constexpr uint32_t kUnknownHeight = 0xFFFFFFFFu;

}  // namespace

// Searches in order of arrival, so if two kept segments share a number the earlier one is found.
// The pointer is into retained_ and does not survive a later Retain.
const CJbig2RetainedSegment* CJbig2Document::FindSegment(uint32_t number) const {
  for (const CJbig2RetainedSegment& segment : retained_) {
    if (segment.number == number) return &segment;
  }
  return nullptr;
}

JBIG2_RESULT CJbig2Document::ReadStream(const uint8_t* bytes, int64_t length) {
  const CJbig2WorkScope work;
  int64_t position = 0;
  // The shortest header takes 11 bytes: 4 for the number, 1 for flags, 1 for the reference count,
  // 1 for the page and 4 for the data length.
  for (;;) {
    // Too little left for a header, a header that does not fit, or a data
    // length beyond the input end the stream with what was drawn.
    if (length - position < 11) return JBIG2_OK;
    CJbig2DataView headerView(bytes + position, length - position);
    CJbig2SegmentHeader header;
    if (!ReadSegmentHeader(headerView, header)) return JBIG2_OK;
    // The unknown length 0xFFFFFFFF becomes -1 in this cast and passes, as does any other length
    // from 0x80000000 up; the next test sorts those out.
    if (static_cast<int32_t>(header.dataLength) > length) return JBIG2_OK;
    position += headerView.Position();
    // An empty data part (end of page, end of file) or a length that is
    // neither a size nor "unknown" ends the stream before the segment runs.
    if (header.dataLength == 0 || (header.dataLength >= 0x80000000u && header.dataLength != kUnknownDataLength)) {
      return JBIG2_OK;
    }
    if (header.type == 51) return JBIG2_OK;
    CJbig2DataView data(bytes + position, length - position);
    if (header.dataLength != kUnknownDataLength) {
      position += header.dataLength;
      // The length was compared with the whole input, so it can still exceed what is left after
      // this header. The clamp makes the next pass end the loop, while the segment is decoded from
      // the bytes there are.
      if (position > length) position = length;
    }
    try {
      ProcessSegment(data, header);
    } catch (const Jbig2Error& error) {
      // An error ends the stream, but pages_ keeps whatever earlier segments drew.
      return error.code;
    } catch (const std::bad_alloc&) {
      return JBIG2_ERR_MEMORY;
    }
    // The end of a segment of unknown length is known only after decoding, from how far its reader
    // moved the view.
    if (header.dataLength == kUnknownDataLength) position += data.Position();
  }
}

void CJbig2Document::ProcessSegment(CJbig2DataView& data, const CJbig2SegmentHeader& header) {
  // A segment's reads stay inside its own data part.
  CJbig2DataView own = header.dataLength == kUnknownDataLength || header.dataLength > data.Remaining()
                           ? data
                           : CJbig2DataView(data.Bytes(), header.dataLength);
  switch (header.type) {
    case 36:
    case 38:
    case 39:
      KeepOrCompose(header, ReadGenericRegion(own, header.dataLength == kUnknownDataLength));
      break;
    case 40:
    case 42:
    case 43:
      KeepOrCompose(header, ReadRefinementRegion(own, Reference(header),
                                                 pages_.empty() ? nullptr : &pages_[currentPage_]->bitmap));
      break;
    case 16: {
      auto patterns = std::make_shared<const std::vector<CJbig2Bitmap>>(ReadPatternDictionary(own));
      int64_t bytes = 0;
      // The extra 64 per bitmap makes even empty ones count: 1000 patterns without pixels are
      // charged 64000 bytes.
      for (const CJbig2Bitmap& b : *patterns) bytes += static_cast<int64_t>(b.Bytes().size()) + 64;
      CJbig2RetainedSegment kept;
      kept.number = header.number;
      kept.type = header.type;
      kept.patterns = std::move(patterns);
      Retain(std::move(kept), bytes);
      break;
    }
    case 0: {
      std::vector<std::shared_ptr<const CJbig2Bitmap>> input;
      std::vector<const CJbig2HuffmanTable*> tables;
      SymbolsAndTables(header, &input, &tables);
      // Taken before decoding, so the reader is given what the output limit still leaves for kept
      // data.
      const int64_t before = RetainBudget();
      auto symbols = std::make_shared<const std::vector<std::shared_ptr<const CJbig2Bitmap>>>(
          ReadSymbolDictionary(own, input, tables, before));
      int64_t bytes = 0;
      for (const auto& b : *symbols) bytes += static_cast<int64_t>(b->Bytes().size()) + 64;
      CJbig2RetainedSegment kept;
      kept.number = header.number;
      kept.type = header.type;
      kept.symbols = std::move(symbols);
      Retain(std::move(kept), bytes);
      break;
    }
    case 4:
    case 6:
    case 7: {
      std::vector<std::shared_ptr<const CJbig2Bitmap>> symbols;
      std::vector<const CJbig2HuffmanTable*> tables;
      SymbolsAndTables(header, &symbols, &tables);
      KeepOrCompose(header, ReadTextRegion(own, symbols, tables));
      break;
    }
    case 53: {
      auto table = std::make_shared<CJbig2HuffmanTable>();
      table->Build(ReadTableSpec(own.Bytes(), own.Size()));
      // ReadTableSpec gets the raw bytes and cannot move the view, so the data is marked as
      // consumed here.
      own.Skip(own.Remaining());
      CJbig2RetainedSegment kept;
      kept.number = header.number;
      kept.type = header.type;
      kept.table = std::move(table);
      // A table is charged a flat 1 MiB, whatever its real size.
      Retain(std::move(kept), int64_t{1} << 20);
      break;
    }
    case 20:
    case 22:
    case 23:
      KeepOrCompose(header, ReadHalftoneRegion(own, Patterns(header)));
      break;
    case 48:
      ReadPageInformation(own);
      break;
    case 49:
      if (pages_.empty()) Fail(JBIG2_ERR_DATA);
      break;
    case 50: {
      // End of stripe: a page of unknown height has at least the rows up to
      // the stripe's end row.
      const uint32_t endRow = own.ReadUInt32();
      if (!pages_.empty()) {
        CJbig2Page& page = *pages_[currentPage_];
        // Rows count from 0, so an end row of 99 asks for 100 rows. GrowTo ignores a stripe that
        // ends above rows already present.
        if (page.height == kUnknownHeight) page.bitmap.GrowTo(static_cast<int64_t>(endRow) + 1);
      }
      break;
    }
    case 62:
      ReadExtension(own);
      break;
    case 52:
    case -1:
      // Profiles and unknown types draw nothing.
      break;
    default:
      break;
  }
  // Passes the consumed count back to ReadStream, which needs it for a segment of unknown length.
  data.Skip(own.Position());
}

void CJbig2Document::KeepOrCompose(const CJbig2SegmentHeader& header, CJbig2Region region) {
  // Intermediate regions (types 4, 20, 36, 40) are kept for later segments;
  // immediate ones go onto the page.
  if ((header.type & 3) == 0) {
    // The low two bits tell the forms apart: 36 & 3 is 0 and is kept, while 38 and 39 give 2 and 3
    // and are drawn.
    CJbig2RetainedSegment kept;
    kept.number = header.number;
    kept.type = header.type;
    // The size must be read before the move on the next line empties the bitmap.
    const int64_t bytes = static_cast<int64_t>(region.bitmap.Bytes().size());
    kept.bitmap = std::make_shared<const CJbig2Bitmap>(std::move(region.bitmap));
    Retain(std::move(kept), bytes);
  } else {
    ComposeOnPage(region);
  }
}

const CJbig2Bitmap* CJbig2Document::Reference(const CJbig2SegmentHeader& header) const {
  if (header.refs.empty()) return nullptr;
  if (header.refs.size() > 1) Fail(JBIG2_ERR_REFERENCE_COUNT);
  const CJbig2RetainedSegment* segment = FindSegment(header.refs.front());
  if (segment == nullptr) Fail(JBIG2_ERR_DATA);
  // Intermediate text, halftone, generic and refinement regions.
  if ((segment->type != 4 && segment->type != 20 && segment->type != 36 && segment->type != 40) ||
      segment->bitmap == nullptr) {
    Fail(JBIG2_ERR_REFERENCE_TYPE);
  }
  // The retained segment still owns the bitmap; the caller only borrows it.
  return segment->bitmap.get();
}

const std::vector<CJbig2Bitmap>& CJbig2Document::Patterns(const CJbig2SegmentHeader& header) const {
  // Static, because the function returns a reference that must outlive the call.
  static const std::vector<CJbig2Bitmap> kNone;
  if (header.refs.size() > 1) Fail(JBIG2_ERR_REFERENCE_COUNT);
  // Without a dictionary there is nothing to render with.
  if (header.refs.empty()) return kNone;
  const CJbig2RetainedSegment* segment = FindSegment(header.refs.front());
  if (segment == nullptr) Fail(JBIG2_ERR_DATA);
  if (segment->type != 16 || segment->patterns == nullptr) Fail(JBIG2_ERR_REFERENCE_TYPE);
  return *segment->patterns;
}

void CJbig2Document::SymbolsAndTables(const CJbig2SegmentHeader& header,
                                      std::vector<std::shared_ptr<const CJbig2Bitmap>>* symbols,
                                      std::vector<const CJbig2HuffmanTable*>* tables) const {
  // Symbols are joined in the order of the references, and that order sets their indices.
  // Referred-to segments with neither symbols nor a table are passed over. Symbols are shared,
  // while table pointers are borrowed from retained_.
  for (uint32_t number : header.refs) {
    const CJbig2RetainedSegment* segment = FindSegment(number);
    if (segment == nullptr) Fail(JBIG2_ERR_DATA);
    if (segment->symbols != nullptr) {
      // Checked before the insert, so the joined list never passes 16777216 symbols, even when one
      // dictionary is referred to repeatedly.
      if (symbols->size() + segment->symbols->size() > (size_t{1} << 24)) Fail(JBIG2_ERR_DATA);
      symbols->insert(symbols->end(), segment->symbols->begin(), segment->symbols->end());
    } else if (segment->table != nullptr) {
      tables->push_back(segment->table.get());
    }
  }
}

int64_t CJbig2Document::RetainBudget() const { return GetCodecOutputLimit() - retainedBytes_; }

void CJbig2Document::Retain(CJbig2RetainedSegment segment, int64_t bytes) {
  retainedBytes_ += bytes;
  // A total equal to the limit is still accepted.
  if (retainedBytes_ > GetCodecOutputLimit()) Fail(JBIG2_ERR_MEMORY);
  retained_.push_back(std::move(segment));
}

void CJbig2Document::ReadPageInformation(CJbig2DataView& data) {
  auto page = std::make_unique<CJbig2Page>();
  page->width = data.ReadUInt32();
  page->height = data.ReadUInt32();
  data.ReadUInt32();  // X resolution
  data.ReadUInt32();  // Y resolution
  page->flags = data.ReadByte();
  const uint16_t striping = data.ReadUInt16();
  page->striped = (striping & 0x8000) != 0 || page->height == kUnknownHeight;
  // A page of unknown height starts with no rows and grows with its regions and stripes.
  const int64_t rows = page->height == kUnknownHeight ? 0 : page->height;
  // Bit 2 of the flags is the page's initial pixel: flags 0x04 start it black. If the bitmap
  // fails, the page is not added and the current page stays.
  page->bitmap = CJbig2Bitmap(page->width, rows, (page->flags >> 2) & 1);
  pages_.push_back(std::move(page));
  currentPage_ = pages_.size() - 1;
}

void CJbig2Document::ComposeOnPage(const CJbig2Region& region) {
  if (pages_.empty()) Fail(JBIG2_ERR_DATA);
  CJbig2Page& page = *pages_[currentPage_];
  // A striped page grows to hold the region even if its height was given: 100 rows and a region of
  // 20 rows at y = 90 make 110. On other pages Compose clips the excess.
  if (page.striped) {
    const int64_t bottom = region.y + region.bitmap.Height();
    if (bottom > page.bitmap.Height()) page.bitmap.GrowTo(bottom);
  }
  page.bitmap.Compose(region.x, region.y, region.bitmap, region.op);
}

}  // namespace jbig2
