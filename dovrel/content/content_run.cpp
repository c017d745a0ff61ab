/*
 * Binds a run by reference to parts of its context, which must outlive it.
 */
#include "content/content_run.h"

#include "content/state_operators.h"
#include "state/graphics_state.h"
#include "content/content_context.h"

ContentRunTD::ContentRunTD(ContentContextTD* document)
    : doc(document),
      interp(document->interp),
      page(document->page),
      budget(document->doc.contentBudget),
      recording(IsRecordingMode(document) != 0) {}

// Looked up on each call, since q and Q change the current state.
GraphicsStateTD& ContentRunTD::State() { return *CurrentGraphicsState(interp.graphicsStack); }
