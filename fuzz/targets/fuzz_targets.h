#pragma once
// Per-input entry points of the fuzz harnesses. The libFuzzer mains in fuzz/
// and the regression replay in tests/dovrel/fuzz/ call the same functions, so
// a saved input replays exactly what the fuzzer ran.
//
// Each answers 0, or a non-zero code when the library broke one of its own
// documented promises on that input (the harness then aborts so the fuzzer
// keeps the input). Crashes, leaks and undefined behaviour are left to the
// sanitizers.

#include <cstddef>
#include <cstdint>

#include "decode/codec_buffer.h"

// Inputs above this size are skipped: every harness stays fast per input.
constexpr size_t kFuzzMaxInputSize = 1024 * 1024;
// Decompression bound while a harness runs (the codecs' output limit): low
// enough that a timeout is a hang, not a large picture decoded slowly.
constexpr int32_t kFuzzCodecOutputLimit = 16 * 1024 * 1024;

// Holds the lower limit while one input runs and puts the old one back.
struct FuzzOutputLimit {
  int32_t saved;
  FuzzOutputLimit() : saved(SetCodecOutputLimit(kFuzzCodecOutputLimit)) {}
  ~FuzzOutputLimit() { SetCodecOutputLimit(saved); }
  FuzzOutputLimit(const FuzzOutputLimit&) = delete;
  FuzzOutputLimit& operator=(const FuzzOutputLimit&) = delete;
};

// Tokenizers, block readers, value readers and number helpers over the bytes,
// read through a std::istringstream or a CMemoryStream and through the
// buffer tokenizers.
int FuzzTokenizerOne(const uint8_t* data, size_t size);

// One decoding step through the codec dispatch. The first kCodecFuzzHeaderSize
// bytes choose the filter and its parameters (see codec_target.cpp); the rest
// is the encoded data.
constexpr size_t kCodecFuzzHeaderSize = 16;
int FuzzCodecOne(const uint8_t* data, size_t size);

// A whole document from memory: open, begin (empty password, then a few
// common ones when a password is asked for), the page queries, end, close.
// Bounded per input: a few pages, a bounded number of items per page.
int FuzzDocumentOne(const uint8_t* data, size_t size);

// The font readers: the parts of one font (its dictionary, descriptor,
// /Widths, /Differences, program and descendant CIDFont, separated by
// kFontPartSeparator) in a well-formed document whose page shows text in it.
constexpr const char* kFontPartSeparator = "%%%";
int FuzzFontOne(const uint8_t* data, size_t size);

// An ICC profile through the colour layer: an ICCBased space of a page's
// paths and image, and the caller's input and output profiles.
int FuzzIccOne(const uint8_t* data, size_t size);

// The converter's settings-file reader and the header matching over what it
// read (converter side: fuzz/targets/settings_target.cpp).
int FuzzSettingsOne(const uint8_t* data, size_t size);

// A whole conversion through the exported converter into a workbook in a
// private temporary folder, settings file included (convert_target.cpp).
int FuzzConvertOne(const uint8_t* data, size_t size);

// CMap text: the ToUnicode parser and the CMap parser (alone and as an
// embedded /Encoding stream), then codes taken from the input mapped through
// what they built.
int FuzzCMapOne(const uint8_t* data, size_t size);

// The object parser over bodies found in the bytes, and the resolver over the
// bytes opened as a document (its objects and what they refer to, through a
// small object cache).
int FuzzObjectsOne(const uint8_t* data, size_t size);

// A type 4 function's program: the first byte gives how many input bytes
// (up to 7) follow; the rest is the program text, parsed and run.
int FuzzCalculatorOne(const uint8_t* data, size_t size);
