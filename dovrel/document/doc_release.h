#pragma once
// Releasing what a document read (the back end of Pdf_FileEnd).

struct DocContextTD;

// Frees outlines, fonts, form fields, page lists, object streams, the font
// table, colour records, actions, name trees and embedded-file keys, empties
// the page maps and the cross-reference table, and wipes the password and
// file key. The context stays a valid object; the caller's stream is left
// alone. Running it again changes nothing.
void ReleaseDocumentData(DocContextTD* ctx);
// Frees the outline list (titles, children, actions) and empties it.
void ReleaseOutlines(DocContextTD* ctx);
