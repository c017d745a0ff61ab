/*
 * Fills the fields and lists of annotation records from resolved PDF values. The Status readers
 * share one shape: ReachCode settles whether the value was reached, a kind test then returns
 * success with the output untouched, and only after that is anything stored. Lists are appended to
 * what the caller's vector already holds and are capped by kMaxAnnotListValues. Outputs keep their
 * earlier contents where a key is absent, so the caller sets the defaults before calling.
 */
#include "interactive/annotation_values.h"

#include <cmath>
#include <cstring>
#include <string>

#include <dovrel/pdf_result.h>

#include "interactive/form_value_readers.h"
#include "interactive/interactive_bounds.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

namespace {

// Gives kOk for a reached value of whatever kind, so callers still have to test the kind
// themselves.
Status ReachCode(const ResolvedValue& value) { return value.unreached() ? value.reach() : Status::kOk; }

struct NamedCode {
  const char* name;
  int32_t code;
};

const NamedCode kLineEndings[] = {
    {"Butt", 1},        {"Square", 2},      {"Circle", 3},        {"Diamond", 4}, {"OpenArrow", 5},
    {"ClosedArrow", 6}, {"ROpenArrow", 7},  {"RClosedArrow", 8}, {"Slash", 9},
};

// Flattens nested arrays depth first into one list. The depth limit ends the recursion even when
// an array refers back to itself, and a full list stops the enclosing loops too, since they make
// the same size test.
void CollectNumbers(const ResolvedValue& array, int32_t depth, std::vector<float>* numbers) {
  for (size_t i = 0; i < array->size(); ++i) {
    if (numbers->size() >= kMaxAnnotListValues) return;
    const ResolvedValue element = array.At(i);
    if (element->IsNumber()) {
      numbers->push_back(FiniteFloat(*element));
    } else if (element->IsArray() && depth < kMaxPointListDepth) {
      CollectNumbers(element, depth + 1, numbers);
    }
  }
}

}  // namespace

// The range tests come before the cast because converting NaN or an out-of-range double to int is
// undefined in C++. For example 3e9 gives INT32_MAX and -2.7 gives -2.
int32_t SaturatingInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

Status ReadPopupDict(const ResolvedValue& value, AnnotPopupTD* popup) {
  const ResolvedValue& dict = value;
  Status r = ReachCode(dict);
  if (!Ok(r) || !dict->IsDict()) return r;
  // A Type or Subtype of another kind fails before anything is read.
  if (dict.Has("Type") && !dict.Get("Type")->IsName("Annot")) return Status::kSyntax;
  if (dict.Has("Subtype") && !dict.Get("Subtype")->IsName("Popup")) return Status::kSyntax;
  if (const std::optional<double> flags = dict.GetNumber("F")) popup->flags = dict.Get("F")->AsInt32();
  if (dict.Has("Open")) popup->open = dict.GetBool("Open") == false ? 0 : 1;
  // Rect is read last and its status becomes the result, so flags and open are already stored when
  // it fails.
  return ReadRectArray(dict.Get("Rect"), popup->rect);
}

Status ReadQuadPoints(const ResolvedValue& value, std::vector<QuadrilateralTD>* quads) {
  const ResolvedValue& array = value;
  const Status r = ReachCode(array);
  if (!Ok(r) || !array->IsArray()) return r;
  const size_t whole = array->size() / 8 * 8;
  // The cap is rounded down to a multiple of eight so that the loop never takes part of a
  // quadrilateral. An array of 19 numbers has whole = 16 and gives two quadrilaterals.
  const size_t taken = whole < kMaxAnnotListValues ? whole : kMaxAnnotListValues / 8 * 8;
  quads->reserve(quads->size() + taken / 8);
  for (size_t i = 0; i < taken; i += 8) {
    QuadrilateralTD quad;
    for (size_t k = 0; k < 8; ++k) quad.points[k] = FiniteFloat((*array)[i + k]);
    quads->push_back(quad);
  }
  return Status::kOk;
}

int32_t LineEndingCode(const PdfValue& name) {
  if (!name.IsName()) return 0;
  for (const NamedCode& row : kLineEndings) {
    if (name.Text() == row.name) return row.code;
  }
  return 0;
}

// Slots that receive no code keep what the caller put there. With two slots, [None Butt] leaves
// codes[0] alone and sets codes[1] to 1, while an unknown name followed by Slash sets codes[0] to
// 9.
Status ReadLineEndings(const ResolvedValue& value, int32_t* codes, int32_t slots) {
  const ResolvedValue& names = value;
  const Status r = ReachCode(names);
  if (!Ok(r)) return r;
  int32_t slot = 0;
  const auto take = [&](const PdfValue& name) {
    if (slot >= slots || !name.IsName()) return;
    // None has to be tested before the lookup, because LineEndingCode answers 0 for it just as for
    // an unknown name, and only None may use up a slot.
    if (name.Text() == "None") {
      ++slot;
      return;
    }
    const int32_t code = LineEndingCode(name);
    if (code != 0) codes[slot++] = code;
  };
  if (names->IsArray()) {
    for (size_t i = 0; i < names->size(); ++i) take(*names.At(i));
  } else {
    take(*names);
  }
  return Status::kOk;
}

Status ReadNumberList(const ResolvedValue& value, std::vector<float>* numbers) {
  const ResolvedValue& array = value;
  const Status r = ReachCode(array);
  if (!Ok(r) || !array->IsArray()) return r;
  for (size_t i = 0; i < array->size(); ++i) {
    // The cap counts the numbers already in the vector, not just those added by this call.
    if (numbers->size() >= kMaxAnnotListValues) break;
    if (const ResolvedValue element = array.At(i); element->IsNumber()) numbers->push_back(FiniteFloat(*element));
  }
  return Status::kOk;
}

Status ReadPointList(const ResolvedValue& value, std::vector<AnnotPointTD>* points) {
  const ResolvedValue& array = value;
  const Status r = ReachCode(array);
  if (!Ok(r) || !array->IsArray()) return r;
  std::vector<float> numbers;
  CollectNumbers(array, 0, &numbers);
  points->reserve(points->size() + numbers.size() / 2);
  // Pairs are formed after flattening, so they can span nested arrays: [[1 2 3] [4 5]] gives (1,2)
  // and (3,4), and the 5 is dropped.
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) points->push_back(AnnotPointTD{numbers[i], numbers[i + 1]});
  return Status::kOk;
}

Status ReadBorderEffect(const ResolvedValue& value, int32_t* cloudy) {
  const ResolvedValue& dict = value;
  const Status r = ReachCode(dict);
  if (!Ok(r) || !dict->IsDict()) return r;
  // Other styles leave *cloudy as it was; nothing here sets it back to 0.
  if (dict.GetName("S") == "C") *cloudy = 1;
  return Status::kOk;
}

Status ReadFixedPrint(const ResolvedValue& value, WatermarkAnnotTD* watermark) {
  const ResolvedValue& dict = value;
  Status r = ReachCode(dict);
  if (!Ok(r) || !dict->IsDict()) return r;
  if (const ResolvedValue h = dict.Get("H"); h->IsNumber()) watermark->fixedH = h->AsInt32();
  if (const ResolvedValue v = dict.Get("V"); v->IsNumber()) watermark->fixedV = v->AsInt32();
  // H and V stay stored even when reading the matrix fails.
  return ReadMatrixCallback(dict.Get("Matrix"), watermark->fixedMatrix);
}

Status ReadIconFit(const ResolvedValue& value, IconFitTD* fit) {
  const ResolvedValue& dict = value;
  const Status r = ReachCode(dict);
  if (!Ok(r) || !dict->IsDict()) return r;
  if (const std::optional<std::string> sw = dict.GetName("SW"); sw && !sw->empty()) {
    const char letter = (*sw)[0];
    const char* const letters = "ABSN";
    // The code is the letter's position in the string, so A, B, S and N give 0 to 3; only the
    // first character of the name counts. strchr also finds the terminating zero, hence the test
    // that keeps a zero character from giving 4.
    if (const char* at = std::strchr(letters, letter); at != nullptr && letter != '\0') {
      fit->scaleWhen = static_cast<int32_t>(at - letters);
    }
  }
  if (const std::optional<std::string> s = dict.GetName("S")) {
    if (*s == "A") fit->anamorphic = 1;
    if (*s == "P") fit->anamorphic = 0;
  }
  if (dict.Has("FB")) fit->fitBounds = dict.GetBool("FB") == false ? 0 : 1;
  const ResolvedValue pair = dict.Get("A");
  const Status reached = ReachCode(pair);
  if (!Ok(reached)) return reached;
  // A pair with one number sets only position[0]; entries past the second are ignored.
  for (size_t k = 0; k < 2 && pair->IsArray() && k < pair->size(); ++k) fit->position[k] = FiniteFloat((*pair)[k]);
  return Status::kOk;
}
