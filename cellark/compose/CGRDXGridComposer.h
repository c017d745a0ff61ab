#pragma once
// The composer that finds tables from ruling grids (the one composer mode).

#include "compose/CGRDXCompose.h"

class CGRDXGridComposer : public CGRDXCompose {
 public:
  CGRDXGridComposer() = default;
  ~CGRDXGridComposer() override;
};
