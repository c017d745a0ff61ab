#pragma once
// How the text analysis reads the page's vertical rulings: position (x),
// y range and index number 1..n, in the composer's list order.

#include <vector>

#include "3_analysis/CGRDXGraphic.h"
#include "3_analysis/CGRDXLine.h"
#include "3_analysis/CGRDXLineGroup.h"
#include "3_analysis/text_tolerance.h"


using CRulingList = std::vector<CGRDXLinePtr>;

inline float RulingX(const CGRDXLine& line) { return Val(line.GetPosition()); }
inline float RulingStart(const CGRDXLine& line) { return Val(line.GetStart()); }
inline float RulingEnd(const CGRDXLine& line) { return Val(line.GetEnd()); }
inline int RulingIndex(const CGRDXLine& line) { return line.index; }

