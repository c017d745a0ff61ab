#pragma once
// Scanlet, the optional OCR module, as the document library calls it. The
// module is a shared library named libScanlet.so that lives in the folder of
// libdovrel.so; the library binds the six entry points below by name at run
// time (dlopen/dlsym) and carries on without OCR when it is missing. There is
// no link-time dependency on it.
//
// A module implements the entry points with C linkage:
//   extern "C" void SCX_Initialize();  ... (see ScanletEntryPointsTD)

#include <cstddef>
#include <cstdint>

#include <dovrel/pdf_scanlet.h>

struct DocContextTD;

// Name of the module file, looked up beside libdovrel.so only.
constexpr char kScanletModuleName[] = "libScanlet.so";

// The option block handed to SCX_GetOCROption (which may change any of it)
// and then to SCX_IsImagePage. Offsets are part of the interface; what the
// values mean is the module's business, so the fields are named by offset.
// The document library sets the values listed in FillOcrOptionBlock and
// leaves everything else zero.
struct ScanletOcrOptionTD {
  int32_t int0;
  int32_t int4;
  uint8_t byte8;
  uint8_t reserved9[3];
  int32_t int12;
  uint8_t byte16;
  uint8_t byte17;
  uint8_t reserved18[2];
  int32_t int20;
  int32_t int24;
  uint8_t byte28;
  uint8_t byte29;
  uint8_t byte30;
  uint8_t byte31;
  int32_t int32;
  uint8_t byte36;
  uint8_t byte37;
  uint8_t reserved38[2];
  int32_t int40;
  uint8_t byte44;
  uint8_t byte45;
  uint8_t reserved46[2];
  int32_t int48;
  int32_t int52;
  int32_t int56;
  int32_t int60;
  int32_t int64;
  char16_t font68[256];   // zero-terminated UTF-16
  char16_t font580[256];  // zero-terminated UTF-16
  int32_t int1092;
  int32_t int1096;
  uint8_t byte1100;
  uint8_t byte1101;
  uint8_t reserved1102[2];
};
static_assert(offsetof(ScanletOcrOptionTD, int12) == 12, "OCR option layout");
static_assert(offsetof(ScanletOcrOptionTD, int32) == 32, "OCR option layout");
static_assert(offsetof(ScanletOcrOptionTD, int64) == 64, "OCR option layout");
static_assert(offsetof(ScanletOcrOptionTD, font68) == 68, "OCR option layout");
static_assert(offsetof(ScanletOcrOptionTD, font580) == 580, "OCR option layout");
static_assert(offsetof(ScanletOcrOptionTD, int1092) == 1092, "OCR option layout");
static_assert(offsetof(ScanletOcrOptionTD, byte1101) == 1101, "OCR option layout");
static_assert(sizeof(ScanletOcrOptionTD) == 1104, "OCR option layout");

// Entry points. document is the Pdf_ handle of the open document.
using SCX_InitializeFn = void (*)();
using SCX_FinishFn = void (*)();
using SCX_GetOCROptionFn = void (*)(ScanletOcrOptionTD* option);
// 1: the open page is an image page to analyse; any other value: no.
using SCX_IsImagePageFn = uint8_t (*)(DocContextTD* document, ScanletOcrOptionTD* option);
// The three list pointers are set to null by the caller first; the module
// sets those it delivers. *exchange non-zero: the page's width and height
// are to be exchanged. 0 success; any other value fails the page.
using SCX_ImagePageAnalyzeFn = int32_t (*)(int32_t* pageNumber, DocContextTD* document,
                                           ScanletTextListTD** texts, ScanletImageListTD** images,
                                           ScanletGraphicListTD** graphics, int32_t* exchange);
// Ends the lists of the last analysis (also called when there were none).
using SCX_ImagePageAnalyzeEndFn = void (*)();

struct ScanletEntryPointsTD {
  SCX_InitializeFn initialize = nullptr;                  // "SCX_Initialize"
  SCX_FinishFn finish = nullptr;                          // "SCX_Finish"
  SCX_GetOCROptionFn getOcrOption = nullptr;              // "SCX_GetOCROption"
  SCX_IsImagePageFn isImagePage = nullptr;                // "SCX_IsImagePage"
  SCX_ImagePageAnalyzeFn imagePageAnalyze = nullptr;      // "SCX_ImagePageAnalyze"
  SCX_ImagePageAnalyzeEndFn imagePageAnalyzeEnd = nullptr;  // "SCX_ImagePageAnalyzeEnd"
};
