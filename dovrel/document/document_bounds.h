#pragma once
// Every limit of the document layer in one place: what each bounds and why.
// A file past one of them is read as far as the bound allows.

#include <cstddef>
#include <cstdint>

// Bytes of a header offset: "%PDF-" must start within the first 1,025 bytes.
constexpr int64_t kMaxHeaderOffset = 1024;

// Deepest page tree followed.
constexpr int32_t kMaxPageTreeDepth = 128;

// Most /Kids entries taken from one node.
constexpr int32_t kMaxKidsPerNode = 1 << 20;

// Longest /Parent chain followed (a deeper one is damage, or a loop).
constexpr int32_t kMaxParentClimb = 256;

// Name-tree nodes read inside one another.
constexpr int32_t kMaxTreeDepth = 64;

// Name-tree nodes the walk reads (a bound for a tree of a million kids).
constexpr size_t kMaxTreeNodes = 1 << 20;
