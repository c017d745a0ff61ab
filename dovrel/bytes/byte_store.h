#pragma once
// Bytes of records the library hands out (form fields, annotations) that
// live until their holder ends: the records keep plain views, the store
// frees every block once, together.

#include <vector>

#include "bytes/byte_buffer.h"

class ByteStore {
 public:
  // The store takes the buffer's bytes; *buffer stays a view of them and
  // must not grow or be freed after. When the store cannot grow, the bytes
  // are freed, *buffer is emptied and std::bad_alloc goes on.
  void Adopt(ByteBufferTD* buffer);
  // Frees every block adopted; views handed out end here.
  void Clear() { held_.clear(); }

 private:
  std::vector<OwnedByteBuffer> held_;
};
