#pragma once
// Scripted stand-in of the document library's twelve calls that the
// converter makes (Pdf_FileOpen, Pdf_SetSourcePassword, Pdf_FileBegin,
// Pdf_GetInfoDic, Pdf_GetPageCount, Pdf_PageBegin, Pdf_GetContent,
// Pdf_GetPageCut, Pdf_PageEnd, Pdf_MakeFontTblData, Pdf_FileEnd,
// Pdf_FileClose), with the
// signatures of dovrel/include. Test executables under tests/cellark/*_scripted
// link it in place of the library, so converter tests state exact content
// without parsing PDF files.
//
// The "PDF" is a script: Pdf_FileOpen reads the whole stream it is given as
// script text (so a test opens a stream holding a script, or a path to a
// script file). A stream that cannot be read answers 1002, a script that does
// not parse 1000; as the library does, the handle exists also after a failed
// open and only Pdf_FileClose takes it.
//
// ---- Script format ----
// One statement per line; '#' starts a comment line; blank lines are
// ignored. A statement is a keyword followed by key=value attributes
// (order free, all optional unless noted). Values hold no spaces, except
// quoted strings "..." (UTF-8, escapes \" \\ \n \t and \uXXXX for any UTF-16
// unit). Lists are comma-separated numbers.
//
// Document statements:
//   encrypt user=<pw> owner=<pw> P=<int>
//       Encrypted document. Passwords are quoted strings or bare words
//       ("" for empty). Pdf_FileOpen reports ENCRYPT_STATE 1 when the user
//       password is not empty, else 2, and answers 3100 + restriction mask
//       when P clears any of 0x4 0x8 0x10 0x20 (or only bits 0x100..0x800).
//       Pdf_SetSourcePassword classifies as the library does (2..7);
//       Pdf_FileBegin answers 5002 for a password that is neither.
//   info <Key> "<text>"
//       Key: Author Creator Producer Title Subject Keywords (UTF-16 fields),
//       CreationDate ModDate version pageSize (8-bit fields).
//   font flags=<int> base=<name> subtype=<name> [from_page=<n>]
//       One row of the font table, in font-index order (base cut to 31
//       bytes, subtype to 15). With from_page the row (and all after it) is
//       handed out by Pdf_MakeFontTblData only once page n has been begun.
//   fail call=<Pdf_Name> code=<int> [at=<n>]
//       The call answers code (on its n-th call in this document, counted
//       from 1; without at, on every call). Pdf_FileOpen fails after the
//       handle exists.
//   throw call=<Pdf_Name> [at=<n>]
//       The call throws std::runtime_error.
//   page box=<llx,lly,urx,ury> [rotate=<deg>] [cut=<cause>]
//       Starts a page; the box is delivered as written (default 0,0,612,792).
//       cut: the PAGE_CUT_CAUSE Pdf_GetPageCut answers while it is open.
//
// Page items, in delivery order, after their page statement:
//   clip key=<k> kind=<1|2> segs=<segments>
//       Kind 8: the clip part, and its key in the path part's clip-count word.
//   path segs=<segments> [paint=<code, default 9>] [width=] [cap=] [join=]
//        [miter=] [stroke=r,g,b] [fill=r,g,b[,family]] [dash=phase,l1,...]
//        [clips=k1,k2,...] [seq=<n>] [name=<word>]
//       Kind 6. A path with clip keys also carries its own segments in the
//       clip part (kind 2), as the library does.
//   text str="<text>" [x=] [y=] [size=12] [font=0] [lang=<name>] [style=<bits>]
//        [tc=] [tw=] [tz=100] [matrix=a,b,c,d,e,f] [vertical=0|1] [seq=]
//        [ends=e1,e2,...] [endcount=<n>] [bytes=<n>]
//       Kind 1. The text is held as UTF-16; glyph count = its units, space
//       count = its U+0020 units. Without ends, glyph ends come from a fixed
//       width table: 0.5 em for units below U+0080, 1 em for the others,
//       plus Tc (and Tw after a space), times Tz/100. endcount and bytes
//       override the counts delivered (the arrays are allocated for the
//       larger of both, zero-filled), to state damaged items.
//   image [state=<1..4>] [x=] [y=] [w=] [h=] [sx=] [sy=] [g3=] [g4=]
//         [res=<id>] [id=<n>] [clips=k1,...] [matrix=a,b,c,d,e,f] [name=<word>]
//         [file=<path>] [hex=<hex bytes>]
//       Kind 2. The bytes are copied into the item, which owns them until the
//       next Pdf_GetContent call.
//   none [endtext]
//       Kind 0 (nothing at this position).
//
// Segments: ';'-separated, each an operator and its numbers:
//   m,x,y  l,x,y  c,x1,y1,x2,y2,x3,y3  v,x2,y2,x3,y3  y,x1,y1,x3,y3
//   re,x1,y1,x2,y2 (two corners)  h
//
// Delivery as the library does it: the page part (rotation, box) is written
// with the first item of a page only; 1800 is added to the rotation word of
// the last path item and of the item that ends the text section (the last
// text item, or a "none endtext" item); the item parts are cleared for each
// item except the first path, fields an item does not use keep the values
// the buffer held; text, segment and clip-key pointers stay valid until
// Pdf_PageEnd (the page's storage is freed there); the items end with 254,
// or 255 on the last page, again on every further call.

#include <string>
#include <vector>

namespace standin {

// Every call made, oldest first: "<name>#<document>" with an argument
// where it matters ("Pdf_FileBegin#1 secret", "Pdf_PageBegin#2 3", with
// " flags=N" when the flags are not 0).
// Documents are numbered from 1 in the order opened.
std::vector<std::string> Calls();
void ClearCalls();
// Documents opened and not yet closed.
int OpenDocuments();

}  // namespace standin
