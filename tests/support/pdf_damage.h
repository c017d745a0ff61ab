#pragma once
// Damage for built files (PdfFile of pdf_builder.h), applied after building.
//
//   testkit::PdfFile f = b.BuildFile(testkit::XrefTable);
//   testkit::ShiftXrefEntry(f, 4, 10);      // row of object 4 says 10 bytes too far
//   testkit::SetStartxref(f, 5);            // startxref followed by 5
//   testkit::DropTail(f, 30);               // the last 30 bytes are gone
//
// Byte edits keep the recorded positions describing the bytes as they are now:
// positions after an edit move with the bytes (so tests know where objects
// really are), while the offsets written inside the file (xref rows,
// startxref, /Prev) stay as they were, i.e. become wrong.
// section -1 means the newest section. Each function fails the current test
// (ADD_FAILURE) and changes nothing when it cannot do what it says.
// Damage that changes lengths in the middle of the file (bad /Length, wrong
// offsets in an xref stream, /Prev of an older section) is better made at
// build time: StreamOpts::length, XrefOpts::shift, XrefOpts::prev.

#include <cstdint>
#include <string_view>

#include "support/pdf_builder.h"

namespace testkit {

// ---- raw byte edits ----
// Replaces count bytes at pos by text; later positions move by the difference.
void Replace(PdfFile& f, int64_t pos, int64_t count, std::string_view text);
void Insert(PdfFile& f, int64_t pos, std::string_view text);
void Erase(PdfFile& f, int64_t pos, int64_t count);
void Overwrite(PdfFile& f, int64_t pos, std::string_view text);  // same length, nothing moves
void Append(PdfFile& f, std::string_view text);                  // e.g. garbage after %%EOF
// Cut-off files. Recorded positions beyond the new end are left as they were.
void Truncate(PdfFile& f, int64_t size);  // keep the first size bytes
void DropTail(PdfFile& f, int64_t n);     // remove the last n bytes

// ---- classic cross-reference rows (fixed width: nothing moves) ----
// Adds delta to the offset written in object num's row (section -1: the
// newest section that has a row for num).
void ShiftXrefEntry(PdfFile& f, int num, int64_t delta, int section = -1);
// Adds delta to every in-use ('n') row of the section.
void ShiftAllXrefEntries(PdfFile& f, int64_t delta, int section = -1);

// ---- startxref, tables, chains ----
void SetStartxref(PdfFile& f, int64_t value, int section = -1);  // rewrites its number
void RemoveStartxref(PdfFile& f, int section = -1);  // "startxref" and its number go; %%EOF stays
// Classic (and hybrid) sections: "xref" and all rows up to "trailer" are erased.
// Xref-stream sections: the xref stream object is erased.
void DeleteXrefTable(PdfFile& f, int section = -1);
// Rewrites the /Prev number of the section's trailer (or xref stream
// dictionary), or adds "/Prev value" when it has none. Bytes after it move,
// so for an older section the newer offsets become wrong; prefer XrefOpts::prev.
void SetPrev(PdfFile& f, int section, int64_t value);
// The newest section's /Prev names its own xref offset: a loop of one.
void MakePrevLoop(PdfFile& f);
// Rewrites the /Length number of stream num (in its length object when the
// length is indirect). Later bytes move when the width changes.
void SetLength(PdfFile& f, int num, int64_t value);

}  // namespace testkit
