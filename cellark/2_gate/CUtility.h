#pragma once
// The converter's gate to the document library and its small shared routines.
//
// The twelve wrappers are the only place the converter calls the library.
// Each turns a failing result, or anything thrown by the call, into
// CErrException 2 (unit "CUtility"); the exceptions are noted per wrapper.

#include <cstddef>
#include <cstdint>
#include <string>

#include <dovrel/pdf_api.h>

#include "1_model/CGRDXMeta.h"

// Throws CErrException(code) naming the unit after the calling source file.
#define GRDX_THROW(code) ThrowErr((code), UnitOfSourceFile(__FILE__).c_str(), __LINE__)
std::string UnitOfSourceFile(const char* path);

// ---- Document library ----

// *passwordState is preset to 0 and written whatever the result. A
// restricted document (3100..3199) answers 0 with the result in *restriction.
// A failed open closes the handle the library left and throws 2.
int CallPdfFileOpen(DocContextTD** handle, std::istream* source, FileOpenOptionTD* options, int* restriction,
                    int* passwordState);
// The library's PASSWORD_CLASS, unchanged; nothing is caught.
int CallPdfSetSourcePassword(DocContextTD* handle, const char* password);
int CallPdfFileBegin(DocContextTD* handle, const char* password);
int CallPdfGetInfoDic(DocContextTD* handle, InfoDicTD* info);
int CallPdfGetPageCount(DocContextTD* handle, int* count);
// Why a page is cut at its begin, beside the library's PAGE_CUT_CAUSE: the
// library refused the page alone (damaged, or a value past its bounds).
inline constexpr int kPageCutRefused = 5;
// 0 begun; PAGE_CUT_MEMORY (4) for out of memory, when the caller stops
// reading the page after its first item; kPageCutRefused for any other
// refusal of the page, whose items read so far are still delivered. A
// refused handle or a throw fails the conversion.
int CallPdfPageBegin(DocContextTD* handle, int page, int flags);
int CallPdfGetContent(DocContextTD* handle, ContentItemTD* item, int* cursor);
// Whether the page begun last was cut short: its PAGE_CUT_CAUSE.
int CallPdfGetPageCut(DocContextTD* handle);
int CallPdfPageEnd(DocContextTD* handle);
int CallPdfMakeFontTblData(DocContextTD* handle, FontTblTD* table);
int CallPdfFileEnd(DocContextTD* handle);
int CallPdfFileClose(DocContextTD* handle);

// ---- Temporary files ----

// Creates a new empty file xlImageXXXXXX<extension> (mode 0600) in $TMPDIR
// when that names a directory, else in the system's temporary directory, and
// answers its path. The file is recorded for the converter whose call is
// running (CTempFileLog). Throws 2 when no file can be made.
std::string MakeTempFileName(const std::string& extension = "");
// The template MakeTempFileName fills in: as long as every name it makes.
std::string TempFileNamePattern(const std::string& extension);

// Opens a file that MakeTempFileName made for writing: truncates it and
// refuses to follow a symbolic link. A descriptor, or -1.
int OpenTempFileForWriting(const std::string& path);

// ---- Text ----

// An 8-bit string (UTF-8, else CP932, else Latin-1) as UTF-16.
std::u16string ToWideString(const std::string& s);
// Font names that match after dropping spaces and hyphens (b also drops
// U+3000), or of which one contains the other (longer than one unit).
bool LooseNameMatch(const std::u16string& a, const std::u16string& b);
// Removes from both ends every unit in 0..32 and 127..255.
void TrimControlChars(std::u16string& s);

// ---- Pictures and geometry ----

// Whether the JPEG file at path carries an APP0 "JFIF" segment.
bool IsJfifJpeg(const std::string& path);
// The same for the bytes of a JPEG file.
bool IsJfifJpeg(const uint8_t* data, size_t size);
// Rotates a point of a width x height page by 90, 180 or 270 degrees (either
// sign); any other angle gives (0, 0).
void RotatePoint(float& x, float& y, int angle, float width, float height);
// A deep copy of a path item that outlives Pdf_PageEnd: its own segment and
// clip-index arrays, no blend modes. Release it with FreeGraphicGroup.
GraphicGroupTD* CloneGraphicGroup(const GraphicGroupTD* group);
// Frees a copy made by CloneGraphicGroup (its arrays and the record).
void FreeGraphicGroup(GraphicGroupTD* group);
// FreeGraphicGroup as the deleter of a smart pointer.
struct GraphicGroupDeleter {
  void operator()(GraphicGroupTD* group) const { FreeGraphicGroup(group); }
};

// Raises CErrException 5 (unit "CUtility").
[[noreturn]] void ThrowInternalError();
