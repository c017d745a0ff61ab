#include "bytes/byte_store.h"

void ByteStore::Adopt(ByteBufferTD* buffer) {
  if (buffer == nullptr || buffer->data == nullptr) return;
  ByteBufferTD held = *buffer;  // the taking empties the copy, not the view
  held_.emplace_back(&held);
}
