#include "interactive/interactive_types.h"

#include <cstdlib>


void FreeActionChain(ActionTD* action) {
  if (action == nullptr) return;
  // A work list rather than recursion: chains come from the file.
  std::vector<ActionTD*> pending{action};
  while (!pending.empty()) {
    ActionTD* a = pending.back();
    pending.pop_back();
    FreeByteBuffer(&a->text);
    FreeByteBuffer(&a->script);
    for (ActionTD& next : a->next) pending.push_back(&next);
  }
}
