#pragma once
// A file whose header is gone but which reads as a PDF's body: an object
// header near its start and "startxref" near its end. Its offsets count from
// the start; the loader and the rebuild take it from there. Reads the
// file's layout, so it lives with the other layout readers.

#include <cstdint>
#include <iosfwd>

// Whether the stream from start reads so; the stream is left at start.
[[nodiscard]] bool ReadsAsHeaderlessPdf(std::istream* stream, int64_t start);
