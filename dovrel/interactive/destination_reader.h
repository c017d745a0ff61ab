#pragma once
// Destinations of outline items, actions and annotations: an explicit
// array, a string looked up among the named destinations, or an object
// holding either (an array, or a dictionary with /D). The page reference
// becomes a page number counted from 1.

#include <cstdint>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_navigation.h>

struct DocContextTD;
class PdfValue;
class ResolvedValue;

// A Dest or D value (direct, or by reference) into *dest. 0, or the code of
// a reference that cannot be reached. What is not given keeps its default.
int ReadDestValue(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, DestinationTD* dest);

// The destination held by object ref. 0 or the code of reaching it.
int ReadDestObject(DocContextTD* ctx, const ObjRefTD& ref, DestinationTD* dest);

// [page /Fit ...]: the page when the first element is a page reference the
// document knows, the fit type and its numbers (null or a non-number leaves
// the field). A first element that is no reference sets nothing.
int ReadExplicitDest(DocContextTD* ctx, const PdfValue& array, DestinationTD* dest);

// *page becomes the page number of page object ref when the page tree holds
// it. A page not yet mapped makes the page tree be walked, once per
// document. Always 0.
int ResolveDestPage(DocContextTD* ctx, int32_t* page, const ObjRefTD& ref);
