/*
 * Sheet building in the base composer only raises an internal error; a model needs an override.
 */
#include "compose/CGRDXCompose.h"

#include "frontend/CGRDXMeta.h"

CGRDXCompose::~CGRDXCompose() = default;

void CGRDXCompose::BuildSheet() { GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_INTERNAL, "CGRDXCompose"); }
