#include "bytes/byte_store.h"

#include <utility>

void ByteStore::Adopt(ByteBufferTD* buffer) {
  if (buffer == nullptr || buffer->data == nullptr) return;
  ByteBufferTD copy = *buffer;  // the taking empties the copy, not the view
  OwnedByteBuffer taken(&copy);
  try {
    held_.push_back(std::move(taken));
  } catch (...) {
    // No room to keep it: the bytes go now (with `taken`), and the view
    // must not outlive them.
    *buffer = ByteBufferTD{};
    throw;
  }
}
