// Stand-in OCR module for the tests (built as libScanlet.so).
#include "support/scanlet_standin/scanlet_standin.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

ScanletStandinStateTD gState;

// The lists of the last analysis; they live until SCX_ImagePageAnalyzeEnd.
struct AnalysisTD {
  std::vector<TxtTD> runs;
  std::vector<TxtTD*> runPointers;
  std::vector<ImgTD> images;
  std::vector<GraphicGroupTD> graphics;
  std::vector<std::vector<PathSegmentTD>> segments;
  std::vector<std::vector<uint8_t>> bytes;
  float trailing[2] = {kStandinTrailingEnd, 0.0f};
  ScanletTextListTD textList;
  ScanletImageListTD imageList;
  ScanletGraphicListTD graphicList;
};
AnalysisTD* gAnalysis = nullptr;

ByteBufferTD Borrow(std::vector<uint8_t>& bytes) {
  ByteBufferTD b{};
  b.data = bytes.data();
  b.length = static_cast<int32_t>(bytes.size());
  b.capacity = b.length;
  b.position = b.length;
  return b;
}

void EndAnalysis() {
  delete gAnalysis;
  gAnalysis = nullptr;
}

}  // namespace

STANDIN_EXPORT ScanletStandinStateTD* ScanletStandin_State() { return &gState; }

STANDIN_EXPORT void SCX_Initialize() { ++gState.initializeCalls; }

STANDIN_EXPORT void SCX_Finish() { ++gState.finishCalls; }

STANDIN_EXPORT void SCX_GetOCROption(ScanletOcrOptionTD* option) {
  ++gState.getOptionCalls;
  option->int4 += kStandinOptionBump;
}

STANDIN_EXPORT uint8_t SCX_IsImagePage(DocContextTD* document, ScanletOcrOptionTD* option) {
  ++gState.isImagePageCalls;
  gState.lastDocument = document;
  gState.lastOption = *option;
  return gState.isImagePageAnswer;
}

STANDIN_EXPORT int32_t SCX_ImagePageAnalyze(int32_t* pageNumber, DocContextTD* document, ScanletTextListTD** texts,
                                            ScanletImageListTD** images, ScanletGraphicListTD** graphics,
                                            int32_t* exchange) {
  ++gState.analyzeCalls;
  gState.lastPage = *pageNumber;
  gState.lastDocument = document;
  if (gState.analyzeResult != 0) return gState.analyzeResult;
  EndAnalysis();
  gAnalysis = new AnalysisTD;
  AnalysisTD& a = *gAnalysis;
  int32_t sequence = kStandinFirstSequence;
  const size_t buffers = static_cast<size_t>(gState.textCount) * 2 + static_cast<size_t>(gState.imageCount);
  a.bytes.reserve(buffers);

  a.runs.resize(static_cast<size_t>(gState.textCount));
  for (int32_t i = 0; i < gState.textCount; ++i) {
    TxtTD& run = a.runs[static_cast<size_t>(i)];
    run.sequence = sequence++;
    run.words[0] = 9;
    run.words[2] = 9;
    run.item.fontSize = 10.0f + static_cast<float>(i);
    run.item.originX = 5.0f * static_cast<float>(i);
    a.bytes.push_back({'O', 0, 'C', 0, 'R', 0, static_cast<uint8_t>('0' + i), 0});
    run.text = Borrow(a.bytes.back());
    a.bytes.push_back({0xAB});
    run.other = Borrow(a.bytes.back());
    run.trailingWord = 5;
    run.trailingBlock = a.trailing;
  }
  for (TxtTD& run : a.runs) a.runPointers.push_back(&run);

  a.images.resize(static_cast<size_t>(gState.imageCount));
  for (int32_t i = 0; i < gState.imageCount; ++i) {
    ImgTD& image = a.images[static_cast<size_t>(i)];
    image.id = sequence++;
    image.objectNumber = 42;
    image.family = 3;
    image.x = 1.0f;
    image.y = 2.0f;
    image.sampleWidth = 30.0f;
    image.sampleHeight = 40.0f;
    image.scaleX = 0.5f;
    image.scaleY = 0.25f;
    image.dataForm = 3;
    image.strokeAlpha = 0.5f;
    a.bytes.push_back({1, 2, 3, 4, 5});
    image.data = Borrow(a.bytes.back());
  }

  a.graphics.resize(static_cast<size_t>(gState.graphicCount));
  a.segments.resize(static_cast<size_t>(gState.graphicCount));
  for (int32_t i = 0; i < gState.graphicCount; ++i) {
    GraphicGroupTD& g = a.graphics[static_cast<size_t>(i)];
    std::vector<PathSegmentTD>& segs = a.segments[static_cast<size_t>(i)];
    for (int32_t s = 0; s < gState.segmentsPerGraphic; ++s) {
      PathSegmentTD seg{};
      seg.type = s == 0 ? SEG_MOVETO : SEG_LINETO;
      seg.pointCount = 1;
      seg.x0 = static_cast<float>(s);
      seg.y0 = static_cast<float>(10 * s);
      segs.push_back(seg);
    }
    g.segments = segs.data();
    g.segmentCount = gState.segmentsPerGraphic;
    g.segmentCapacity = gState.segmentsPerGraphic;
    g.sequence = sequence++;
    g.paint.lineWidth = 2.0f;
    g.paintCode = PAINT_STROKE;
    g.clipCount = 3;
  }

  a.textList = ScanletTextListTD{static_cast<int64_t>(a.runPointers.size()), a.runPointers.data()};
  a.imageList = ScanletImageListTD{static_cast<int64_t>(a.images.size()), a.images.data()};
  a.graphicList = ScanletGraphicListTD{static_cast<int64_t>(a.graphics.size()), a.graphics.data()};
  if (gState.deliverTexts) *texts = &a.textList;
  if (gState.deliverImages) *images = &a.imageList;
  if (gState.deliverGraphics) *graphics = &a.graphicList;
  *exchange = gState.exchange;
  return 0;
}

STANDIN_EXPORT void SCX_ImagePageAnalyzeEnd() {
  ++gState.analyzeEndCalls;
  EndAnalysis();
}
