#pragma once
// Shared helpers of the document readers: walking the top level of a
// dictionary with raw tokens, so that keys of nested dictionaries, arrays and
// strings are never taken for the object's own.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include <dovrel/pdf_basic_types.h>

struct FileContextTD;

// Walks one dictionary (or object body) from just after "obj".
struct DictScanTD {
  int64_t depth = 0;            // "<<" nesting; the object's own dictionary is 1
  int64_t arrayDepth = 0;       // "[" nesting inside it
  bool started = false;         // the opening "<<" was met
  bool reportArrays = false;    // also hand out "[" met at the top level
};

enum DICT_SCAN_RESULT : int {
  DICT_SCAN_TOKEN = 0,          // token holds a top-level key (or "[")
  DICT_SCAN_END = 1,            // ">>" closing the dictionary, "endobj", "obj", "stream" or a non-dictionary
};

// Next top-level key ("/Name", slash kept). DICT_SCAN_END at the end, or a
// read failure. A reported "[" must be consumed by the caller (SkipArray).
int NextDictKey(std::istream* in, DictScanTD* scan, std::string& token);

// Passes over the rest of an array whose "[" was read (nested arrays,
// dictionaries and strings included). 0, DICT_SCAN_END when the object ends
// first ("endobj" or "obj" met), or a read failure.
int SkipArray(std::istream* in);
// The same for a dictionary whose "<<" was read.
int SkipDictionary(std::istream* in);
// Passes over a literal string whose "(" was read. 0 or a read failure.
int SkipLiteralString(std::istream* in);

// A raw token that begins a '%' comment, and passing over the rest of its
// line (the tokenizer may have taken the line end already).
bool IsRawComment(const std::string& token);
int SkipCommentRest(std::istream* in);

// Reads references "N G R" until something else (then put back), at most
// maxCount of them; the rest of the array is then passed over to its "]".
// Entered just after the "[". As SkipArray.
int ReadReferenceArray(std::istream* in, std::vector<ObjRefTD>* refs, size_t maxCount);

// The first top-level /Parent reference of the dictionary the input stands
// in (from the current position); {0, 0} when there is none or it is no
// reference. 0 or a read failure.
int ReadParentReference(std::istream* in, ObjRefTD* parent);

// A ValueReaderArgFn: one integer token into the int32_t at arg. 0 when the
// value is an integer, 1 when it is not (the token is consumed), or a read
// failure.
int ReadIntegerCallback(FileContextTD* ctx, void* value);
