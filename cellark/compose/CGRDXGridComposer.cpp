/*
 * Anchors the grid composer's destructor here; it adds no cleanup beyond the base's.
 */
#include "compose/CGRDXGridComposer.h"

CGRDXGridComposer::~CGRDXGridComposer() = default;
