#pragma once
// What the page-tree readers hand to the resource readers of the content
// interpreter. Placeholders until those readers exist.

#include <cstdint>

struct DocContextTD;

// Reads the /Resources value at the current position (a reference or a
// dictionary) into the resource lists unless that resource object was
// registered already; leaves the position after the value. For now the
// value is only passed over. 0 or a read failure.
int ReadResourcesDictOnce(DocContextTD* ctx, int32_t mode);

// Empties the registry of resource objects read so far, so that pages read
// inherited resources for themselves. Nothing is registered yet.
void ClearResourceRegistry(DocContextTD* ctx);
