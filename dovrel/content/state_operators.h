#pragma once
// The graphics-state operators of a content run: q, Q, cm and the text
// state set outside text objects, recorded as items of their own in
// recording mode.

#include <cstdint>

#include "bytes/status.h"
#include "state/graphics_state.h"

struct ContentRunTD;
struct ContentContextTD;
struct OperandAreaTD;

GraphicsStateTD* CurrentGraphicsState(ContentContextTD* ctx);  // of the context's interpreter
// q on the run's stack. 0, 7000 (stack out of step) or 5000.
Status HandleSaveStateOperator(ContentRunTD& run);
// Q. 7000 when no state was saved (nothing is changed or recorded then).
Status HandleRestoreStateOperator(ContentRunTD& run);
// Whether any of the bits 0xF0000000 of the open options is set.
bool IsRecordingMode(const ContentContextTD* ctx);

// cm with its operands (the last six of count). 0 or 5000.
Status HandleConcatMatrixValues(ContentRunTD& run, MatrixTD* ctm, const float* values, int32_t count);

// Tc Tw TL Tf Tr Ts outside a text object; other T operators change nothing.
void ApplyTextStateOperator(ContentRunTD& run, GraphicsStateTD* state, const char* op, const OperandAreaTD& ops);
