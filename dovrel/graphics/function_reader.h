#pragma once
// PDF functions (sampled, exponential, stitching, PostScript calculator):
// reading a function dictionary or stream into the document's function list,
// evaluating it, and describing it for Pdf_GetFunction.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_colour.h>

#include "bytes/byte_buffer.h"
#include "graphics/graphics_bounds.h"
#include "graphics/postscript_calculator.h"
#include "bytes/status.h"

struct ColorTablesTD;
struct ColorReadTD;
class PdfValue;
struct FunctionTD;

// A function's type record and the arrays its pointers lead into.
struct FunctionBodyTD {
  SampledFunctionTD sampled;
  ExponentialFunctionTD exponential;
  StitchingFunctionTD stitching;
  PostScriptFunctionTD postScript;
  std::vector<float> domain, range, encode, decode, c0, c1, bounds;
  std::vector<int32_t> size;
  std::vector<ObjRefTD> functions;
  // The bytes sampled.samples or postScript.program view.
  OwnedByteBuffer bytes;
  // A calculator program parsed when read; empty when its text was refused.
  CalculatorProgram calculator;
  bool calculatorParsed = false;
};

// Reads the function at *reference (object number above 0) or, with {0, 0},
// the dictionary or stream at the current input position, written inside the
// object *containing. *key (may be null) receives the function's key: the
// reference, or for an in-place function {containing object, a running count
// unique within it}. kOk when read or present already; kNotApplicable when it is no function
// of type 0, 2, 3 or 4; a positioning or read failure.
[[nodiscard]] Status ReadFunction(const ColorReadTD& run, const ObjRefTD* reference, const ObjRefTD* containing,
                                  ObjRefTD* key);
// The same for a function given as a value: a reference, or a dictionary
// written inside the object *containing. Answers as ReadFunction.
[[nodiscard]] Status ReadFunctionFromValue(const ColorReadTD& run, const PdfValue& value, const ObjRefTD* containing,
                                           ObjRefTD* key);

// The function with both key words, or null.
FunctionTD* FindFunction(ColorTablesTD& colour, int32_t objectNumber, int32_t keyWord);
// The first function with that object number, or null.
FunctionTD* FindFunctionByNumber(ColorTablesTD& colour, int32_t objectNumber);

// Evaluates for the inputs (at most kMaxFunctionInputs are used). Appends
// nothing to outputs when the function cannot produce values; otherwise
// outputs holds the function's outputs.
void EvaluateFunction(ColorTablesTD& colour, const FunctionTD& function, const std::vector<float>& inputs,
                      std::vector<float>* outputs);

// kOk with *type and the type's region of *out written; kNotApplicable when
// no function has both key words or an output is null.
Status GetFunctionInfo(ColorTablesTD& colour, int32_t objectNumber, int32_t keyWord, int* type, FunctionInfoTD* out);
