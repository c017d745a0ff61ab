#pragma once
// Actions of outline items, the catalog, pages and annotations, read into
// ActionTD records with their whole /Next tree. Actions are recorded, never
// performed.

#include <cstdint>

#include <dovrel/pdf_navigation.h>

#include "bytes/status.h"
#include "interactive/interactive_bounds.h"

class ByteStore;
struct InteractiveReadTD;
class PdfValue;
class ResolvedValue;

// An action dictionary (direct, or by reference) into *action, following
// /Next: each action object is read at most once per call, so loops end.
// kOk, or the first status of a reference that cannot be reached (what was
// read stays). A value that is no dictionary reads nothing.
Status ReadAction(const InteractiveReadTD* ctx, const PdfValue& value, const ResolvedValue& within, ActionTD* action);

// The type named after /S; other names leave it.
void SetActionType(const char* name, ActionTD* action);


// Hands the text and script bytes of the action and of every action of its
// /Next tree to the store, once the tree is read.
void KeepActionChainBytes(ActionTD* action, ByteStore* store);
