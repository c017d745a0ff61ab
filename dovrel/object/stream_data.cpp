#include "object/stream_data.h"

#include "document/doc_context.h"

// Placeholder: the stored length is trusted until the repair is built.
int RepairStreamLength(DocContextTD* ctx, int32_t objectNumber, int32_t generation) {
  (void)ctx;
  (void)objectNumber;
  (void)generation;
  return 0;
}
