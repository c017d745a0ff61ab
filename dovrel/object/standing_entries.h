#pragma once
// The entries of a dictionary that stand when its keys are walked in turn:
// a key written more than once counts at its last entry only, as a lookup
// takes it.

#include <vector>

#include "object/pdf_value.h"

// One flag per entry of dict (none for a value that is no dictionary):
// true where no later entry has the same key.
[[nodiscard]] std::vector<bool> StandingEntries(const PdfValue& dict);
