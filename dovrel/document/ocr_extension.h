#pragma once
// Binding of the optional OCR module, Scanlet (libScanlet.so beside
// libdovrel.so). The module handle and its six entry points are
// process-wide; each document that asked for OCR keeps its own
// extension-loaded byte (DocContextTD::ocrLoaded) and calls in only while it
// is set. A missing module simply leaves OCR off.
//
// Calling order over a document:
//   Pdf_FileBegin with OPENOPT_OCR: ctx->doc.ocrLoaded = LoadOcrExtension();
//                                   when set, OcrInitialize().
//   Pdf_PageBegin, after the page is read and its boxes defaulted:
//                                   r = RunOcrPageStep(ctx, pagePointer, &ctx->doc.paperInfo);
//                                   a non-zero r is the page-begin result.
//   Pdf_PageEnd:  when ctx->doc.ocrLoaded, OcrImagePageAnalyzeEnd().
//   Pdf_FileEnd:  when ctx->doc.ocrLoaded, OcrImagePageAnalyzeEnd(), OcrFinish(),
//                 UnloadOcrExtension().

#include <cstdint>
#include <string>

#include <dovrel/pdf_page.h>
#include <dovrel/pdf_scanlet.h>

#include "bytes/status.h"
#include "scanlet/scanlet.h"

struct DocContextTD;

// Folder of the file that holds this code (libdovrel.so, or the program
// when the library is linked in statically), found with dladdr; empty when
// it cannot be told.
std::string OcrModuleFolder();

// Loads libScanlet.so from an absolute folder (never through the library
// search path) and binds the six entry points; false, silently, when the
// module is missing, cannot be loaded or lacks an entry point. While a
// module is loaded a further load only counts, and each unload undoes one.
bool LoadOcrExtensionFrom(const std::string& folder);
// LoadOcrExtensionFrom(OcrModuleFolder()).
bool LoadOcrExtension();
// Undoes one load; the last frees the module and forgets the entry points.
void UnloadOcrExtension();
bool IsOcrExtensionLoaded();

// Calls into the loaded module (nothing when none is loaded).
void OcrInitialize();
void OcrImagePageAnalyzeEnd();
void OcrFinish();

// The option block as the document hands it to SCX_GetOCROption.
void FillOcrOptionBlock(ScanletOcrOptionTD* option);

// The OCR step of page begin. Nothing (0) unless the document loaded the
// module and the module calls the open page an image page; then the page's
// geometry becomes the upright page box (0, 0, w, h), or (0, 0, h, w) when
// the module asks for the exchange or the rotation is 90 or 270 (the
// upright flag inverted), with rotation 0, and the module's text runs,
// images and paths replace the page's. The analysis's non-zero code as a
// status (the page untouched) or kNoMemory (items copied so far kept) is the
// result.
Status RunOcrPageStep(DocContextTD* ctx, int32_t* pageNumber, PaperInfoTD* paper);
