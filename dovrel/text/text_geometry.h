#pragma once
// Small numeric helpers of text placement. The matrix product, point
// transform and page-rotation mapping live with the graphics state
// (MultiplyMatrices, TransformPoint) and the content delivery
// (MapPointToPageRotation).

#include <dovrel/pdf_graphics.h>  // MatrixTD

// The octagonal length estimate used for every text scale and length:
// (3, 4) gives 6 and (1000, 1000) 1312; a part below 0.01 gives the other's
// absolute value exactly.
[[nodiscard]] float ApproxHypot(float x, float y);
[[nodiscard]] float MaxFloat(float a, float b);
// m becomes [1 0 0 1 tx ty] x m.
void TranslateMatrix(MatrixTD* m, float tx, float ty);
