#pragma once
// Positioning the current input stream at an indirect object's body and
// returning from it (objects in object streams are served from memory).

#include <cstdint>
#include <ios>

struct DocContextTD;

int SeekObject(DocContextTD* ctx, int32_t objectNumber, int32_t generation);
void LeaveObject(DocContextTD* ctx, std::streampos saved);
