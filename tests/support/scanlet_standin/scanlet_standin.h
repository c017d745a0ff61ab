#pragma once
// A stand-in for the OCR module: a tiny libScanlet.so that answers each
// entry point from a state block the tests set and read (reached with
// dlsym(module, "ScanletStandin_State")). It delivers made-up text runs,
// images and graphics with the layouts the document library reads.

#include <cstdint>

#include "graphics/image_types.h"
#include "scanlet/scanlet.h"
#include "text/font_types.h"

struct ScanletStandinStateTD {
  // What the tests choose.
  uint8_t isImagePageAnswer = 2;  // SCX_IsImagePage's answer; 2 leaves pages alone
  int32_t analyzeResult = 0;      // SCX_ImagePageAnalyze's answer
  int32_t exchange = 0;           // written through its exchange pointer
  bool deliverTexts = true;       // which lists are handed out (null otherwise)
  bool deliverImages = true;
  bool deliverGraphics = true;
  int32_t textCount = 2;
  int32_t imageCount = 1;
  int32_t graphicCount = 1;
  int32_t segmentsPerGraphic = 5;
  // What the module saw.
  int32_t initializeCalls = 0;
  int32_t finishCalls = 0;
  int32_t getOptionCalls = 0;
  int32_t isImagePageCalls = 0;
  int32_t analyzeCalls = 0;
  int32_t analyzeEndCalls = 0;
  int32_t lastPage = 0;
  const DocContextTD* lastDocument = nullptr;
  ScanletOcrOptionTD lastOption{};  // as SCX_IsImagePage received it
};

// SCX_GetOCROption adds this to the block's int4, so tests see that the
// block it changed is the one passed on.
constexpr int32_t kStandinOptionBump = 1;
// Contents of the delivered items.
constexpr int32_t kStandinFirstSequence = 100;
constexpr float kStandinTrailingEnd = 77.5f;

using ScanletStandinStateFn = ScanletStandinStateTD* (*)();
