#pragma once
// The exported function interface of the document library. The handle is the
// document context that Pdf_FileOpen makes; the caller only passes it on.
// Every function answers a PDF_RESULT (pdf_result.h). No exception leaves
// a function: running out of memory answers 5000, any other exception 1002,
// and a function that hands out a pointer answers null.
//
// A host includes this header only (it brings the others) and links
// libdovrel.so: Tabulon::dovrel of find_package(Tabulon), or
// `pkg-config --cflags --libs dovrel`.
//
// Order of use: Pdf_FileOpen (or Pdf_FileOpenFilename); Pdf_FileBegin with
// the password (empty when none is needed); pages and queries; Pdf_FileEnd;
// Pdf_FileClose. After a failed open, Pdf_FileClose alone.
//
// Threads: documents are independent. Calls on two different handles, each
// reading its own stream or file, may run at once on two threads. Calls on
// one handle must not overlap (they may move between threads), and the
// items and records a call hands out belong to that handle's thread until
// the next call on it. What the library shares between documents (the
// optional OCR module's binding, the codec libraries opened on first need,
// the CMap and character-collection caches) is guarded inside; every setter
// takes a handle and changes that document only. The OCR module, when
// present, is called from each document's own thread.

#include <cstdint>
#include <iosfwd>

#include <dovrel/export.h>
#include <dovrel/pdf_annotation.h>     // annotation records, APInfoTD
#include <dovrel/pdf_colour.h>         // Pdf_GetColorSpace, Pdf_GetFunction, the ICC profile setters
#include <dovrel/pdf_content.h>           // Pdf_PageBegin, Pdf_GetContent, Pdf_PageEnd, ...
#include <dovrel/pdf_document.h>
#include <dovrel/pdf_font.h>           // Pdf_MakeFontTblData
#include <dovrel/pdf_form.h>           // form fields and widgets
#include <dovrel/pdf_embedded_file.h>  // Pdf_GetEmbedFilesList, Pdf_GetEmbedFilePath, Pdf_GetEmbedFileStream
#include <dovrel/pdf_ext_gstate.h>     // Pdf_GetHalftone, Pdf_GetSoftMask
#include <dovrel/pdf_info.h>           // Pdf_GetInfoDic, Pdf_GetBaseURI
#include <dovrel/pdf_navigation.h>     // outlines, open and page actions
#include <dovrel/pdf_page.h>
#include <dovrel/pdf_result.h>

struct DocContextTD;

// ---- Life cycle ----

// source: seekable, raw bytes; stays the caller's and must outlive the
// document. 0, 3100 + RESTRICT_MASK (a success), or the failing step's code.
// *handle is stored as soon as the context exists, also when a later step
// fails. *encryptState is written only for an encrypted document. 5003: a
// standard security handler revision above 5, which no password opens.
DOVREL_API int Pdf_FileOpen(std::istream* source, DocContextTD** handle,
                            const FileOpenOptionTD* options, int* encryptState);
// Opens the file itself; the document owns that stream until Pdf_FileClose.
// A path that cannot be opened answers 1002 (with a handle to close).
DOVREL_API int Pdf_FileOpenFilename(const char* path, DocContextTD** handle,
                                    const FileOpenOptionTD* options, int* encryptState);
// Reads the catalog and the page tree root. password may be null (the one
// held is tried again). 5002 leaves the document ready for another try;
// 5003 as at open.
DOVREL_API int Pdf_FileBegin(DocContextTD* handle, const char* password);
// Releases what the document read; only Pdf_FileClose may follow.
DOVREL_API int Pdf_FileEnd(DocContextTD* handle);
// Destroys the document (and the stream Pdf_FileOpenFilename opened).
DOVREL_API int Pdf_FileClose(DocContextTD* handle);

// ---- Comment lines between the header and the first object ----

// Counts the comment's bytes into *length (0 first). 1002 when the file
// ends before the first object.
DOVREL_API int Pdf_CheckHeaderComment(DocContextTD* handle, int* length);
// Copies `length` bytes from the comment's first '%' into buffer (zeroed first).
DOVREL_API int Pdf_GetHeaderComment(DocContextTD* handle, uint8_t* buffer, int length);
// Writes the comment to out; 5001 when there is none.
DOVREL_API int Pdf_GetHeaderCommentStream(DocContextTD* handle, std::ostream* out);

// ---- Pages ----

// The /Count of the Pages root read at Pdf_FileBegin (0 when it had none).
DOVREL_API int Pdf_GetPageCount(DocContextTD* handle, int* count);
// As Pdf_GetPageCount, but reads /Count from the file when it is not known
// yet (also before Pdf_FileBegin).
DOVREL_API int Pdf_GetPagesNumber(DocContextTD* handle, int* count);
// Geometry of a page (1-based), boxes as left, top, right, bottom.
// 0xFFFF for a page out of range; 0 with out untouched for a page that the
// page tree does not hold.
DOVREL_API int Pdf_GetPaperInfo(DocContextTD* handle, int page, PaperInfoTD* out);

// ---- Permissions, source password and thumbnails ----

// *permissions receives the Encrypt dictionary's P (0 for a document that is
// not encrypted). 5001 for a null handle or pointer.
DOVREL_API int Pdf_CheckPermission(DocContextTD* handle, int* permissions);
// Classifies password (null: empty) against the document: a PASSWORD_CLASS
// (pdf_document.h); 1 for a null handle. Revisions 2 to 4 use its first 32
// bytes, revision 5 its first 127. A password of class 2, 3, 4 or 7 replaces
// the key the document decrypts with; the password itself is not kept.
DOVREL_API int Pdf_SetSourcePassword(DocContextTD* handle, const char* password);
// The document keeps no thumbnails: 0xFFFF (5001 for a null handle).
DOVREL_API int Pdf_GetThumbNailCount(DocContextTD* handle);
// Delivers nothing: 0 (5001 for a null handle).
DOVREL_API int Pdf_GetThumbNail(DocContextTD* handle);
