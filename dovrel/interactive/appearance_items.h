#pragma once
// The items of an appearance own copies of what the interpreter made for
// them: these take the copies and release them (all of a list at once:
// FreeAppearanceItems, exported with APInfoTD).

#include <dovrel/pdf_content.h>

// Replaces every pointer of the item that leads into the interpreter's
// lists by a copy of its own. On failure the item owns what was copied so
// far (and no pointer into the lists), so FreeAppearanceItem can release it.
bool OwnItemBuffers(ContentItemTD* item);
void FreeAppearanceItem(ContentItemTD* item);
