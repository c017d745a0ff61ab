/*
 * Reads halftone dictionaries into the document's halftone list and looks them up again by object
 * number. ReadHalftoneValue starts a recursive read: the value is resolved, looked up by object
 * number and generation, and, if new, entered in the list before its keys are read. A type block
 * is then filled from the dictionary, and the colorants of a type 5 halftone go through the same
 * read one level deeper. A failed entry stays listed but marked unreadable, so later reads give id
 * -1 and FindHalftone passes over it.
 */
#include "content/halftone.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string>

#include "content/content_context.h"
#include "content/content_records.h"
#include "graphics/function_reader.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/standing_entries.h"

namespace {

struct SpotNameTD {
  const char* name;
  int32_t code;
};

constexpr SpotNameTD kSpotFunctions[] = {
    {"SimpleDot", SPOT_SIMPLE_DOT},
    {"InvertedSimpleDot", SPOT_INVERTED_SIMPLE_DOT},
    {"DoubleDot", SPOT_DOUBLE_DOT},
    {"InvertedDoubleDot", SPOT_INVERTED_DOUBLE_DOT},
    {"CosineDot", SPOT_COSINE_DOT},
    {"Double", SPOT_DOUBLE},
    {"InvertedDouble", SPOT_INVERTED_DOUBLE},
    {"Line", SPOT_LINE},
    {"LineX", SPOT_LINE_X},
    {"LineY", SPOT_LINE_Y},
    {"Round", SPOT_ROUND},
    {"Ellipse", SPOT_ELLIPSE},
    {"EllipseA", SPOT_ELLIPSE_A},
    {"InvertedEllipseA", SPOT_INVERTED_ELLIPSE_A},
    {"EllipseB", SPOT_ELLIPSE_B},
    {"EllipseC", SPOT_ELLIPSE_C},
    {"InvertedEllipseC", SPOT_INVERTED_ELLIPSE_C},
    {"Square", SPOT_SQUARE},
    {"Cross", SPOT_CROSS},
    {"Rhomboid", SPOT_RHOMBOID},
    {"Diamond", SPOT_DIAMOND},
};

// Bytes into a name field, cut to kHalftoneNameBytes and NUL-terminated.
void CopyName(char* field, const std::string& text) {
  // The field must hold kHalftoneNameBytes + 1 bytes. All of it is cleared first and at most
  // kHalftoneNameBytes are copied, so the last byte stays zero even for a cut name.
  const size_t n = std::min(text.size(), static_cast<size_t>(kHalftoneNameBytes));
  std::memset(field, 0, kHalftoneNameBytes + 1);
  std::memcpy(field, text.data(), n);
}

// A value of another kind counts as 0 and does not fail the halftone.
float FloatOf(const PdfValue& v) { return v.IsNumber() ? v.AsFloat() : 0.0f; }
int32_t IntOf(const PdfValue& v) { return v.IsNumber() ? v.AsInt32() : 0; }

// A TransferFunction by reference is named and read; other forms are passed
// over. Whether the function reads does not matter to the halftone.
void ReadTransfer(ContentContextTD* ctx, const PdfValue& v, const ObjRefTD& identity, int32_t* field) {
  // The field keeps its initial value when there is no usable reference.
  if (!v.IsRef() || v.AsRef().objectNumber <= 0) return;
  ObjRefTD ref = v.AsRef();
  *field = ref.objectNumber;
  ObjRefTD key{};
  (void)ReadFunction(ColorReadOf(ctx), &ref, &identity, &key);
}

// The keys every type shares; the others are the type's own.
constexpr const char* kCommonKeys[] = {"Type", "HalftoneType", "HalftoneName"};

bool IsCommonKey(const std::string& key) {
  return std::any_of(std::begin(kCommonKeys), std::end(kCommonKeys), [&](const char* k) { return key == k; });
}

float FloatEntry(const ResolvedValue& dict, const char* key) { return FloatOf(*dict.Get(key)); }
int32_t IntEntry(const ResolvedValue& dict, const char* key) { return IntOf(*dict.Get(key)); }

// The shared keys, then readOwn for the type's own: kDictType, and nothing
// read, for a Type other than Halftone.
template <typename Block, typename OwnFn>
Status ReadBlock(const ResolvedValue& dict, Block* block, OwnFn readOwn) {
  // A missing Type is accepted. The check comes before any key is stored, so a refused dictionary
  // leaves just the type number in its block.
  if (dict.Has("Type") && !dict.Get("Type")->IsName("Halftone")) return Status::kDictType;
  const ResolvedValue name = dict.Get("HalftoneName");
  if (name->IsString()) CopyName(block->name, name->Text());
  // The callback returns nothing: a wrong entry of the type's own cannot fail the block, only Type
  // can.
  readOwn();
  return Status::kOk;
}

// The type's block from the dictionary's keys. A stream halftone's samples
// stay unread.
Status ReadTypeBlock(ContentContextTD* ctx, HalftoneTD* entry, const ResolvedValue& dict,
                  std::vector<const PdfValue*>* colorantValues) {
  const ObjRefTD identity = entry->identity;
  // As written: the function is named by its object.
  auto transfer = [&](int32_t* field) { ReadTransfer(ctx, dict.Written("TransferFunction"), identity, field); };
  switch (entry->type) {
    case 1: {
      HalftoneType1TD& b = entry->block.emplace<HalftoneType1TD>();
      b.type = 1;
      return ReadBlock(dict, &b, [&] {
        b.frequency = FloatEntry(dict, "Frequency");
        b.angle = FloatEntry(dict, "Angle");
        if (const std::optional<std::string> spot = dict.GetName("SpotFunction")) {
          // A name outside the table stores SPOT_NONE; the halftone is still read.
          b.spotFunction = SpotFunctionCode(*spot);
        }
        if (dict.GetBool("AccurateScreens").value_or(false)) b.accurateScreens = 1;
        transfer(&b.transferFunction);
      });
    }
    case 6: {
      HalftoneType6TD& b = entry->block.emplace<HalftoneType6TD>();
      b.type = 6;
      return ReadBlock(dict, &b, [&] {
        b.width = IntEntry(dict, "Width");
        b.height = IntEntry(dict, "Height");
        transfer(&b.transferFunction);
      });
    }
    case 10: {
      HalftoneType10TD& b = entry->block.emplace<HalftoneType10TD>();
      b.type = 10;
      return ReadBlock(dict, &b, [&] {
        b.xSquare = IntEntry(dict, "Xsquare");
        b.ySquare = IntEntry(dict, "Ysquare");
        transfer(&b.transferFunction);
      });
    }
    case 16: {
      HalftoneType16TD& b = entry->block.emplace<HalftoneType16TD>();
      b.type = 16;
      return ReadBlock(dict, &b, [&] {
        b.width = IntEntry(dict, "Width");
        b.height = IntEntry(dict, "Height");
        b.width2 = IntEntry(dict, "Width2");
        b.height2 = IntEntry(dict, "Height2");
        transfer(&b.transferFunction);
      });
    }
    case 5: {
      HalftoneType5TD& b = entry->block.emplace<HalftoneType5TD>();
      b.type = 5;
      // Every other key is a colorant, listed in file order: a halftone by
      // reference or written here; other values are no colorant. A colorant
      // written twice counts once, at its last entry.
      const Status r = ReadBlock(dict, &b, [&] {
        const std::vector<bool> standing = StandingEntries(*dict);
        size_t index = 0;
        for (const auto& [key, v] : dict->Entries()) {
          // The index must advance for every entry, skipped ones included, to stay in step with
          // Entries(); that is why the standing test comes first in the condition.
          if (!standing[index++] || IsCommonKey(key)) continue;
          const bool byReference = v.IsRef() && v.AsRef().objectNumber > 0;
          if (!byReference && v.kind() != ValueKind::kDict) continue;
          HalftoneColorantTD colorant;
          CopyName(colorant.name, key);
          // 0 marks a colorant written in place.
          colorant.objectNumber = byReference ? v.AsRef().objectNumber : 0;
          entry->colorants.push_back(colorant);
          // Points into the dictionary's own entries, so the caller has to keep dict alive until
          // it has read the colorants.
          colorantValues->push_back(&v);
        }
        const PdfValue& fallback = dict.Written("Default");  // as written: the halftone named by its object
        // Default is not a common key, so the loop above lists it as a colorant too, and that is
        // how the halftone it refers to gets read.
        if (fallback.IsRef() && fallback.AsRef().objectNumber > 0) b.defaultObject = fallback.AsRef().objectNumber;
      });
      // Taken only after the last push_back, which could otherwise move the array and leave the
      // block's pointer dangling. The vector must not grow after this.
      b.colorantCount = static_cast<int32_t>(entry->colorants.size());
      b.colorants = entry->colorants.empty() ? nullptr : entry->colorants.data();
      return r;
    }
    default:
      return Status::kOk;
  }
}

bool KnownType(const PdfValue& v, int32_t* type) {
  // Only an integer passes: a real 1.0 is refused. The comparison is made in 64 bits, since
  // 4294967297 would turn into 1 if narrowed first.
  if (v.kind() != ValueKind::kInt) return false;
  const int64_t t = v.AsInt64();
  if (t != 1 && t != 5 && t != 6 && t != 10 && t != 16) return false;
  *type = static_cast<int32_t>(t);
  return true;
}

// One level of the read: depth is 0 for the HT value and one more for each colorant level. *id
// stays -1 on every path that does not end with a readable halftone.
Status ReadHalftone(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& containing, int32_t depth, int32_t* id) {
  *id = -1;
  if (value.IsName()) return Status::kOk;  // Default: the device's own
  // A halftone written in place lies in `containing`.
  const ResolvedValue dict = Resolve(ctx, value, ResolvedValue(nullptr, &value, containing, ctx));
  if (!dict->IsDict()) return Status::kOk;
  const ObjRefTD identity = dict.object();

  HalftoneListTD& list = ctx->resources.halftones;
  const std::pair<int32_t, int32_t> key{identity.objectNumber, identity.generation};
  const auto known = list.byIdentity.find(key);
  if (known != list.byIdentity.end()) {
    // A halftone that failed before gives kOk with id -1 here; its failure status is returned only
    // by the read that met it.
    if (!known->second->unreadable) *id = identity.objectNumber;
    return Status::kOk;
  }
  // Tested after the lookup, so a halftone already listed is found at any depth. A new one too
  // deep is left out without failing its parent.
  if (depth >= kMaxHalftoneNesting) return Status::kOk;

  list.entries.push_back(std::make_unique<HalftoneTD>());
  HalftoneTD* entry = list.entries.back().get();
  entry->identity = identity;
  // Entered before its colorants are read: a type 5 halftone that refers back to itself finds this
  // entry, and the recursion ends.
  list.byIdentity.emplace(key, entry);
  auto fail = [entry](Status r) {
    entry->unreadable = true;
    return r;
  };

  if (!dict.Has("HalftoneType")) {
    *id = identity.objectNumber;  // described as type 0
    return Status::kOk;
  }
  if (!KnownType(*dict.Get("HalftoneType"), &entry->type)) return fail(Status::kState);

  std::vector<const PdfValue*> colorantValues;
  Status r = ReadTypeBlock(ctx, entry, dict, &colorantValues);
  if (!Ok(r)) return fail(r);
  // Colorants by reference get entries of their own; those written in
  // place share this halftone's identity and are found as read.
  for (const PdfValue* colorant : colorantValues) {
    int32_t colorantId = -1;
    r = ReadHalftone(ctx, *colorant, identity, depth + 1, &colorantId);
    // A colorant's failure makes the whole halftone unreadable, and so each one above it up to the
    // HT value. Entries already made for earlier colorants stay in the list.
    if (!Ok(r)) return fail(r);
  }
  *id = identity.objectNumber;
  return Status::kOk;
}

}  // namespace

Status ReadHalftoneValue(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& containing, int32_t* id) {
  return ReadHalftone(ctx, value, containing, 0, id);
}

const HalftoneTD* FindHalftone(const HalftoneListTD& list, int32_t id) {
  const auto& index = list.byIdentity;
  // Keys sort by object number, then generation, so the search starts at the lowest generation of
  // id. With (12, 0) unreadable and (12, 1) readable, id 12 gives the second.
  for (auto it = index.lower_bound({id, INT32_MIN}); it != index.end() && it->first.first == id; ++it) {
    if (!it->second->unreadable) return it->second;
  }
  return nullptr;
}

int32_t SpotFunctionCode(const std::string& name) {
  for (const SpotNameTD& spot : kSpotFunctions) {
    // The match is exact, case included: "Round" gives SPOT_ROUND, "round" gives SPOT_NONE.
    if (name == spot.name) return spot.code;
  }
  return SPOT_NONE;
}
