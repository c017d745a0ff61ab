#pragma once
// Every limit of the page reader in one place: what each bounds and why.

#include <cstdint>

// Most items (text, image, path, clip) one page keeps; later ones are
// passed over, so a page of millions of items cannot grow the stores
// without bound. Far above any real page (see CGRDXReader.cpp).
constexpr int64_t kReaderPageItems = 1000000;
