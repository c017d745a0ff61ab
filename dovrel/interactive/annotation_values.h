#pragma once
// The small readers of annotation values that are not shared with forms:
// popups, quadrilaterals, line endings, number and point lists, border
// effects, FixedPrint and icon fits. Each takes the value resolved (one
// whose reference led nowhere answers its code); a value of another kind
// changes nothing. Their flags and names are taken as written, a reference
// there counting as another kind. Results are PDF_RESULT codes.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_annotation.h>

#include "bytes/status.h"
#include "interactive/interactive_bounds.h"

class PdfValue;
class ResolvedValue;

// A float truncated toward zero into an int, saturating; NaN gives 0.
int32_t SaturatingInt(double value);

// A Popup dictionary: Rect, F, Open. kSyntax when its Type is not Annot or its
// Subtype not Popup (what was read before stays).
Status ReadPopupDict(const ResolvedValue& value, AnnotPopupTD* popup);

// Eight numbers per quadrilateral appended; a quadrilateral the array cuts
// short is dropped. A non-number counts as 0.
Status ReadQuadPoints(const ResolvedValue& value, std::vector<QuadrilateralTD>* quads);

// LE: one name or an array of names into at most `slots` codes; None
// passes to the next slot, names not known are skipped.
Status ReadLineEndings(const ResolvedValue& value, int32_t* codes, int32_t slots);
// The line-ending code of a name; 0 for None and names not known.
int32_t LineEndingCode(const PdfValue& name);

// CL: the numbers of the array, appended.
Status ReadNumberList(const ResolvedValue& value, std::vector<float>* numbers);
// InkList, Vertices: every number of the array and its nested arrays, in
// pairs, as points of one list (an odd number left at the end is dropped).
Status ReadPointList(const ResolvedValue& value, std::vector<AnnotPointTD>* points);

// BE: S C sets *cloudy to 1.
Status ReadBorderEffect(const ResolvedValue& value, int32_t* cloudy);
// FixedPrint: Matrix, H and V.
Status ReadFixedPrint(const ResolvedValue& value, WatermarkAnnotTD* watermark);
// IF of an MK dictionary: SW, S, A, FB.
Status ReadIconFit(const ResolvedValue& value, IconFitTD* fit);
