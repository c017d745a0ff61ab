#pragma once
// Reading stream bodies: length repair, decryption and the filter chain.

#include <cstdint>

struct DocContextTD;

// Corrects the context's stream-length slot when the stored /Length does not
// end at "endstream". The input stands at the first data byte.
int RepairStreamLength(DocContextTD* ctx, int32_t objectNumber, int32_t generation);
