#include "graphics/colour_space_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <dovrel/pdf_result.h>

#include "decode/filter_list.h"
#include "document/doc_context.h"
#include "graphics/colour_space_list.h"
#include "graphics/function_reader.h"
#include "graphics/indexed_space.h"
#include "object/dict_scan.h"
#include "object/filter_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_visit.h"
#include "object/resolved_value.h"
#include "object/stream_data.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"

namespace {

ColorSpaceTD& Last(DocContextTD* ctx) { return ctx->colour.colorSpaces.back(); }

// A number above every object of the file and every id handed out so far.
int32_t NextSyntheticId(const DocContextTD* ctx) {
  int64_t next = std::max<int64_t>(ctx->doc.firstFreeObjectNumber, 1);
  next = std::max<int64_t>(next, static_cast<int64_t>(ctx->reading.objectNumber) + 1);
  for (const ColorSpaceTD& space : ctx->colour.colorSpaces) {
    next = std::max<int64_t>(next, static_cast<int64_t>(space.id.objectNumber) + 1);
  }
  return static_cast<int32_t>(std::min<int64_t>(next, INT32_MAX));
}

int ReadColorSpace(DocContextTD* ctx, int32_t objectNumber, int32_t generation);

// Passes over one value, nested arrays and dictionaries included.
int SkipValue(DocContextTD* ctx) {
  std::istream* in = ctx->reading.input;
  ObjRefTD ref{};
  if (ReadObjectRef(in, &ref) == 0) return PDF_OK;
  std::string token;
  const int r = ReadRawToken(in, token);
  if (r != PDF_OK) return r;
  int skipped = PDF_OK;
  if (token == "[") skipped = SkipArray(in);
  if (token == "<<") skipped = SkipDictionary(in);
  if (token == "(") skipped = SkipLiteralString(in);
  return skipped == DICT_SCAN_END ? PDF_OK : skipped;
}

// Reads `count` numbers (a possibly indirect array) into values.
void ReadFloats(DocContextTD* ctx, float* values, int32_t count) { (void)ReadFloatArray(ctx, values, count); }

// CalGray, CalRGB and Lab dictionaries: the keys of each family.
int ReadCieDict(DocContextTD* ctx, int32_t family) {
  ColorSpaceTD& space = Last(ctx);
  space.family = family;
  float* whitePoint = nullptr;
  float* blackPoint = nullptr;
  switch (family) {
    case CS_CALGRAY:
      space.familyName = "CalGray";
      if (!space.calGray) space.calGray = std::make_unique<CalGrayTD>();
      whitePoint = space.calGray->whitePoint;
      blackPoint = space.calGray->blackPoint;
      break;
    case CS_CALRGB:
      if (!space.calRgb) space.calRgb = std::make_unique<CalRGBTD>();
      whitePoint = space.calRgb->whitePoint;
      blackPoint = space.calRgb->blackPoint;
      break;
    default:
      if (!space.lab) space.lab = std::make_unique<LabTD>();
      whitePoint = space.lab->whitePoint;
      blackPoint = space.lab->blackPoint;
      break;
  }
  bool sawWhitePoint = false;
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(ctx->reading.input, &scan, key);
    if (r == DICT_SCAN_END) break;
    if (r != PDF_OK) return r;
    // Blocks do not move while the record is the last one.
    ColorSpaceTD& target = Last(ctx);
    if (key == "/WhitePoint") {
      ReadFloats(ctx, whitePoint, 3);
      sawWhitePoint = true;
    } else if (key == "/BlackPoint") {
      ReadFloats(ctx, blackPoint, 3);
    } else if (key == "/Gamma" && family == CS_CALGRAY) {
      ReadFloats(ctx, &target.calGray->gamma, 1);
    } else if (key == "/Gamma" && family == CS_CALRGB) {
      ReadFloats(ctx, target.calRgb->gamma, 3);
    } else if (key == "/Matrix" && family == CS_CALRGB) {
      ReadFloats(ctx, target.calRgb->matrix, 9);
    } else if (key == "/Range" && family == CS_LAB) {
      ReadFloats(ctx, target.lab->range, 4);
    } else {
      r = SkipDirectValue(ctx);
      if (r != PDF_OK) return r;
    }
  }
  // WhitePoint is required but missing in the wild: D65 keeps greys grey.
  if (!sawWhitePoint && family != CS_LAB) {
    whitePoint[0] = 0.9505f;
    whitePoint[1] = 1.0f;
    whitePoint[2] = 1.089f;
  }
  return PDF_OK;
}

int ReadCalGrayDict(DocContextTD* ctx) { return ReadCieDict(ctx, CS_CALGRAY); }
int ReadCalRgbDict(DocContextTD* ctx) { return ReadCieDict(ctx, CS_CALRGB); }
int ReadLabDict(DocContextTD* ctx) { return ReadCieDict(ctx, CS_LAB); }

}  // namespace

int ReadIccBasedStream(DocContextTD* ctx) {
  ColorSpaceTD& space = Last(ctx);
  space.family = CS_ICCBASED;
  if (!space.iccBased) space.iccBased = std::make_unique<IccBasedBlockTD>();
  space.icc.cache = &ctx->colour.iccTransforms;
  IccBasedTD& info = space.iccBased->info;
  ScopedFilterList filters;
  std::istream* in = ctx->reading.input;
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(in, &scan, key);
    if (r == DICT_SCAN_END) break;
    if (r != PDF_OK) return r;
    const std::string name = key.substr(1);
    if (name == "Length" || name == "Filter" || name == "DecodeParms") {
      r = HandleStreamDictKey(ctx, filters.get(), name);
      if (r != PDF_OK) return r;
    } else if (name == "N") {
      int32_t n = 0;
      if (ReadIntegerValue(in, &n) != 0) return PDF_ERR_READ;
      info.n = n;
    } else if (name == "Alternate") {
      const int64_t value = TellStream(in);
      std::string token;
      r = ReadStreamToken(in, token);
      if (r != PDF_OK) return r;
      if (token == "[") {
        SeekStream(in, value, 0);
        r = SkipDirectValue(ctx);
      } else {
        GetColorSpaceFamily(&info.alternateFamily, token);
      }
      if (r != PDF_OK) return r;
    } else if (name == "Range" && info.n > 0) {
      ReadFloats(ctx, info.range, std::min(2 * info.n, 8));
      if (in->fail()) return PDF_ERR_READ;
    } else {
      r = SkipDirectValue(ctx);
      if (r != PDF_OK) return r;
    }
  }
  const int64_t after = TellStream(in);
  std::string token;
  if (ReadStreamToken(in, token) != PDF_OK || token != "stream") {
    SeekStream(in, after, 0);
    return PDF_OK;
  }
  OwnedByteBuffer data;
  int r = ReadStreamData(ctx, data.get(), filters.get(), 0, nullptr);
  if (r == PDF_OK) {
    ByteBufferTD& profile = Last(ctx).iccBased->info.profile;
    r = ResetByteBuffer(&profile, 0);
    if (r == PDF_OK) r = AppendByteBuffer(&profile, data->data, data->length);
  }
  return r;
}

namespace {

int ReadSeparationSpace(DocContextTD* ctx) {
  std::istream* in = ctx->reading.input;
  const size_t target = ctx->colour.colorSpaces.size() - 1;
  const auto separation = [ctx, target]() -> SeparationTD& { return *ctx->colour.colorSpaces[target].separation; };
  std::string token;
  int r = ReadStreamToken(in, token);
  if (r != PDF_OK) return r;
  if (separation().info.colorantName[0] == '\0') {
    DecodeNameEscapes(token);
    const size_t n = std::min(token.size(), sizeof(separation().info.colorantName) - 1);
    std::memcpy(separation().info.colorantName, token.data(), n);
    separation().info.colorantName[n] = '\0';
  }

  // The alternate space.
  ObjRefTD ref{};
  if (ReadObjectRef(in, &ref) == 0 && ref.objectNumber > 0) {
    separation().info.alternateId = ref.objectNumber;
    int32_t index = FindColorSpaceIndex(ctx, ref.objectNumber, ref.generation);
    if (index < 0) {
      (void)ReadNamedColorSpace(ctx, "", ref.objectNumber, ref.generation);
      index = static_cast<int32_t>(ctx->colour.colorSpaces.size()) - 1;
    }
    separation().info.alternateFamily = ctx->colour.colorSpaces[static_cast<size_t>(index)].family;
  } else {
    const int64_t before = TellStream(in);
    r = ReadStreamToken(in, token);
    if (r != PDF_OK) return r;
    if (token == "[") {
      SeekStream(in, before, 0);
      (void)ReadNamedColorSpace(ctx, "", 0, 0);
      const ColorSpaceTD& alternate = ctx->colour.colorSpaces.back();
      separation().info.alternateFamily = alternate.family;
      separation().info.alternateId = alternate.id.objectNumber;
    } else {
      separation().alternateName = token;
    }
  }

  // The tint transform.
  ObjRefTD function{};
  if (ReadObjectRef(in, &function) == 0 && function.objectNumber > 0) {
    const int64_t after = TellStream(in);
    ObjRefTD key{};
    (void)ReadFunction(ctx, &function, &function, &key);
    SeekStream(in, after, 0);
    separation().info.tintTransform = function;
    return PDF_OK;
  }
  const int64_t before = TellStream(in);
  r = ReadStreamToken(in, token);
  if (r != PDF_OK) return r;
  if (token == "<<") {
    SeekStream(in, before, 0);
    const ObjRefTD containing{ctx->reading.objectNumber, ctx->reading.objectGeneration};
    const ObjRefTD none{};
    ObjRefTD key{};
    (void)ReadFunction(ctx, &none, &containing, &key);
    separation().info.tintTransform = key;
  } else {
    separation().tintName = token;
  }
  return PDF_OK;
}

int ReadPatternSpace(DocContextTD* ctx) {
  std::istream* in = ctx->reading.input;
  Last(ctx).family = CS_PATTERN;
  ObjRefTD ref{};
  if (ReadObjectRef(in, &ref) == 0 && ref.objectNumber > 0) {
    Last(ctx).pattern->head.id = ref.objectNumber;
    if (FindColorSpaceIndex(ctx, ref.objectNumber, ref.generation) < 0) {
      (void)ReadNamedColorSpace(ctx, "", ref.objectNumber, ref.generation);
    }
  }
  // The rest of the array (an underlying space by name) is passed over; the
  // walk meets the closing "]".
  std::string token;
  for (;;) {
    const int64_t before = TellStream(in);
    const int r = ReadStreamToken(in, token);
    if (r != PDF_OK) return r;
    if (token == "]" || token == "endobj") {
      SeekStream(in, before, 0);
      return PDF_OK;
    }
  }
}

// Families read elsewhere (Indexed, DeviceN, NChannel): the family stands,
// the rest of the value is passed over.
int PassOverArrays(DocContextTD* ctx, int32_t arrayDepth) {
  for (int32_t i = 0; i < arrayDepth; ++i) {
    const int r = SkipArray(ctx->reading.input);
    if (r != PDF_OK) return r == DICT_SCAN_END ? PDF_OK : r;
  }
  return PDF_OK;
}

int ReadColorSpace(DocContextTD* ctx, int32_t objectNumber, int32_t generation) {
  ObjectVisit visit(ctx);
  const bool atObject = objectNumber > 0;
  if (atObject) {
    const int r = visit.Enter(ObjRefTD{objectNumber, generation});
    if (r != PDF_OK) return r;
  }

  std::istream* in = ctx->reading.input;
  int32_t arrayDepth = 0;
  int32_t dictDepth = 0;
  std::string token;
  int r = ReadStreamToken(in, token);
  if (r != PDF_OK) return r;
  for (;;) {
    bool end = false;
    if (token == "<<" && arrayDepth == 0 && atObject) arrayDepth = 1;
    if (token == "[") {
      ++arrayDepth;
    } else if (token == "]") {
      if (--arrayDepth <= 0) end = true;
    } else if (token == "obj" || token == "endobj") {
      end = true;
    } else if (token == "<<") {
      ++dictDepth;
    } else if (token == ">>") {
      if (--dictDepth <= 0) end = true;
    } else {
      int32_t family = CS_NONE;
      GetColorSpaceFamily(&family, token);
      if (family != CS_NONE) {
        ColorSpaceTD& space = Last(ctx);
        space.familyName = token;
        switch (family) {
          case CS_DEVICEGRAY:
          case CS_DEVICERGB:
          case CS_DEVICECMYK:
            space.family = family;
            space.deviceBlock = true;
            return PDF_OK;
          case CS_CALGRAY:
            (void)ReadResolvedValue(ctx, DocumentReader<ReadCalGrayDict>);
            break;
          case CS_CALRGB:
            (void)ReadResolvedValue(ctx, DocumentReader<ReadCalRgbDict>);
            break;
          case CS_LAB:
            (void)ReadResolvedValue(ctx, DocumentReader<ReadLabDict>);
            break;
          case CS_ICCBASED:
            (void)ReadResolvedValue(ctx, DocumentReader<ReadIccBasedStream>);
            break;
          case CS_SEPARATION:
            space.family = CS_SEPARATION;
            if (!space.separation) space.separation = std::make_unique<SeparationTD>();
            (void)ReadSeparationSpace(ctx);
            break;
          case CS_PATTERN:
            if (!space.pattern) space.pattern = std::make_unique<PatternSpaceTD>();
            (void)ReadPatternSpace(ctx);
            break;
          case CS_INDEXED:
            return ReadIndexedSpace(ctx, arrayDepth);
          default:  // DeviceN, NChannel
            space.family = family;
            return PassOverArrays(ctx, arrayDepth);
        }
      }
    }
    // A value that is neither an array nor a dictionary is one token.
    if (end || (arrayDepth <= 0 && dictDepth <= 0)) return PDF_OK;
    r = ReadStreamToken(in, token);
    if (r != PDF_OK) return r;
    if (token == "endobj" || token == "obj") return PDF_OK;
  }
}

int ReadColorSpaceEntries(DocContextTD* ctx) {
  std::istream* in = ctx->reading.input;
  DictScanTD scan;
  std::string key;
  for (;;) {
    int r = NextDictKey(in, &scan, key);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    const std::string name = key.substr(1);
    ObjRefTD ref{};
    const int64_t value = TellStream(in);
    if (ReadObjectRef(in, &ref) == 0 && ref.objectNumber > 0) {
      if (FindColorSpaceByRef(ctx, ref, name) < 0) {
        const int64_t after = TellStream(in);
        (void)ReadNamedColorSpace(ctx, name, ref.objectNumber, ref.generation);
        SeekStream(in, after, 0);
      }
      continue;
    }
    SeekStream(in, value, 0);
    r = ReadNamedColorSpace(ctx, name, 0, 0);
    if (r != PDF_OK) return r;
  }
}

}  // namespace

int ReadNamedColorSpace(DocContextTD* ctx, const std::string& name, int32_t objectNumber, int32_t generation) {
  const ObjRefTD origin{ctx->reading.objectNumber, ctx->reading.objectGeneration};
  if (objectNumber <= 0 && !name.empty()) {
    // The same in-place space met again (another page, the walk repeated).
    for (ColorSpaceTD& space : ctx->colour.colorSpaces) {
      if (space.id.objectNumber > 0 && space.origin.objectNumber == origin.objectNumber &&
          space.origin.generation == origin.generation && space.originName == name) {
        RegisterColorSpaceName(&space, name, ctx->doc.currentPage);
        return SkipValue(ctx);
      }
    }
  }
  ColorSpaceTD space;
  space.id = objectNumber > 0 ? ObjRefTD{objectNumber, generation} : ObjRefTD{NextSyntheticId(ctx), 0};
  space.origin = origin;
  space.originName = name;
  RegisterColorSpaceName(&space, name, ctx->doc.currentPage);
  ctx->colour.colorSpaces.push_back(std::move(space));
  LengthSlotGuard length(ctx);
  return ReadColorSpace(ctx, objectNumber, generation);
}

int ReadColorSpaceByRef(DocContextTD* ctx, ObjRefTD ref, bool atCurrentPosition, int32_t* index) {
  int32_t found = FindColorSpaceIndex(ctx, ref.objectNumber, ref.generation);
  if (found < 0 && ref.objectNumber > 0) {
    ColorSpaceTD space;
    space.id = ref;
    ctx->colour.colorSpaces.push_back(std::move(space));
    LengthSlotGuard length(ctx);
    const int r = ReadColorSpace(ctx, atCurrentPosition ? 0 : ref.objectNumber, ref.generation);
    if (r != PDF_OK) return r;
    found = static_cast<int32_t>(ctx->colour.colorSpaces.size()) - 1;
  }
  if (index != nullptr) *index = found;
  return PDF_OK;
}

int ReadColorSpaceResources(DocContextTD* ctx) { return ReadColorSpaceEntries(ctx); }

int CountImageColorComponents(DocContextTD* ctx, int32_t* count) {
  *count = 1;
  std::istream* in = ctx->reading.input;
  int32_t depth = 0;
  std::string token;
  for (;;) {
    int r = ReadStreamToken(in, token);
    if (r != PDF_OK) return r;
    if (token == "[") {
      ++depth;
    } else if (token == "]") {
      if (--depth <= 0) return PDF_OK;
    } else if (token == "obj" || token == "endobj") {
      return PDF_OK;
    } else if (token == "DeviceGray") {
      if (depth == 0) return PDF_OK;
    } else if (token == "DeviceRGB" || token == "CalRGB" || token == "Lab") {
      *count = 3;
      return PDF_OK;
    } else if (token == "DeviceCMYK") {
      *count = 4;
      return PDF_OK;
    } else if (token == "DeviceN" || token == "CalGray" || token == "Separation" || token == "Indexed") {
      return PDF_OK;
    } else if (token == "ICCBased") {
      struct Reader {
        static int N(FileContextTD* file, void* arg) {
          std::istream* s = file->reading.input;
          DictScanTD scan;
          std::string key;
          for (;;) {
            int res = NextDictKey(s, &scan, key);
            if (res == DICT_SCAN_END) return PDF_OK;
            if (res != PDF_OK) return res;
            if (key == "/N") {
              int32_t n = 0;
              if (ReadIntegerValue(s, &n) != 0) return PDF_ERR_READ;
              *static_cast<int32_t*>(arg) = n;
              return PDF_OK;
            }
            res = SkipDirectValue(file);
            if (res != PDF_OK) return res;
          }
        }
      };
      return ReadResolvedValueWith(ctx, count, Reader::N);
    }
  }
}
