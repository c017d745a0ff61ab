#include "object/graphics_stream_reader.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "decode/filter_list.h"
#include "object/file_context.h"
#include "object/filter_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_visit.h"
#include "object/stream_data.h"
#include "object/tokenizer.h"

Status AddFilterValue(FileContextTD* ctx, const PdfValue& value, FilterListTD* list) {
  if (value.IsRef()) {
    const ResolvedValue body = ResolveReference(ctx, value.AsRef());
    if (body.unreached()) return Status::kRead;
    return AddFilterValue(ctx, *body, list);  // never a reference: chains are followed
  }
  if (value.IsNull()) return Status::kOk;  // as no Filter: the data are unfiltered
  if (value.IsArray()) {
    // Defaults, not zeros: a kept EarlyChange is one that parameters set.
    AppendDefaultEntry(list);
    for (const PdfValue& written : value.Items()) {
      const ResolvedValue element = Resolve(ctx, written);  // a name may be given by reference
      const int32_t code = element->IsName() ? FilterCodeFromName(element->Text()) : FILTER_OTHER;
      if (!IsKnownFilterCode(code)) return Status::kFilter;
      // Parameters read earlier may already have set EarlyChange here.
      const FilterParamsTD* existing = EntryAtCursor(list);
      const int32_t earlyChange = existing != nullptr ? existing->earlyChange : 0;
      PlaceFilterAtCursor(list, code, existing != nullptr ? &earlyChange : nullptr);
    }
    list->cursor = 0;
    return Status::kOk;
  }
  int32_t earlyChange = 1;
  if (FilterParamsTD* entry = EntryAtCursor(list)) {
    earlyChange = entry->earlyChange;
  } else {
    list->entries.emplace_back();
  }
  const int32_t code = value.IsName() ? FilterCodeFromName(value.Text()) : FILTER_OTHER;
  if (!IsKnownFilterCode(code)) return Status::kFilter;
  PlaceFilterAtCursor(list, code, &earlyChange);
  list->cursor = 0;
  return Status::kOk;
}

namespace {

// JBIG2Globals name a stream whose own parameters could name another.
constexpr int32_t kMaxGlobalsDepth = 4;

// How a parameter's value lands in its field.
enum class ParamKind : uint8_t {
  kCount,     // a number, by reference too; anything else fails the read
  kInteger,   // as a number (what is none counts 0)
  kNumber,    // a number, else the field stays
  kTrue,      // true written in place sets bit
  kFalse,     // false written in place sets bit
};

struct ParamKey {
  const char* key;
  ParamKind kind;
  int32_t FilterParamsTD::*field;
  int32_t bit;
};

constexpr ParamKey kParamKeys[] = {
    {"Columns", ParamKind::kCount, &FilterParamsTD::columns, 0},
    {"Rows", ParamKind::kCount, &FilterParamsTD::rows, 0},
    {"K", ParamKind::kInteger, &FilterParamsTD::k, 0},
    {"Colors", ParamKind::kInteger, &FilterParamsTD::colors, 0},
    {"Predictor", ParamKind::kInteger, &FilterParamsTD::predictor, 0},
    {"EarlyChange", ParamKind::kNumber, &FilterParamsTD::earlyChange, 0},
    {"BitsPerComponent", ParamKind::kNumber, &FilterParamsTD::bitsPerComponent, 0},
    {"BlackIs1", ParamKind::kTrue, &FilterParamsTD::blackIs1, FILTER_BLACKIS1_BIT},
    {"EncodedByteAlign", ParamKind::kTrue, &FilterParamsTD::encodedByteAlign, FILTER_ENCODEDBYTEALIGN_BIT},
    {"EndOfLine", ParamKind::kTrue, &FilterParamsTD::flags, FILTER_ENDOFLINE_BIT},
    {"EndOfBlock", ParamKind::kFalse, &FilterParamsTD::flags, FILTER_ENDOFBLOCK_FALSE_BIT},
};

constexpr std::string_view kGlobalsKey = "JBIG2Globals";

bool IsParamKey(std::string_view key) {
  if (key == kGlobalsKey) return true;
  for (const ParamKey& p : kParamKeys) {
    if (key == p.key) return true;
  }
  return false;
}

// The parameter walk: a dictionary fills the entry at the cursor and moves
// it on, a null in an array stands for a filter without parameters, and
// the first array closed ends it.
class ParmsWalk {
 public:
  ParmsWalk(FileContextTD* ctx, FilterListTD* list, int32_t globalsDepth)
      : ctx_(ctx), list_(list), globalsDepth_(globalsDepth) {}

  Status Run(const PdfValue& top) {
    if (top.IsArray() || top.IsDict()) {
      const Status s = Walk(top);
      if (!Ok(s)) return s;
    }
    list_->cursor = 0;  // a lone null, or anything else, is the whole value
    return Status::kOk;
  }

 private:
  void Prepare() {
    if (FilterParamsTD* entry = EntryAtCursor(list_)) {
      SetFilterDefaults(entry);
    } else {
      AppendDefaultEntry(list_);
    }
  }

  Status Walk(const PdfValue& value) {
    if (value.IsArray()) {
      inArray_ = true;
      for (const PdfValue& element : value.Items()) {
        const Status s = Walk(element);
        if (!Ok(s) || done_) return s;
      }
      done_ = true;  // the closing "]"
      return Status::kOk;
    }
    if (value.IsDict()) {
      ++depth_;
      Prepare();
      Status s = ReadParams(value);
      if (!Ok(s)) return s;
      // Ordered walk: each nested dictionary or null moves the cursor on as it is met.
      for (const auto& [key, item] : value.Entries()) {
        if (IsParamKey(key)) continue;
        s = Walk(item);
        if (!Ok(s) || done_) return s;
      }
      --depth_;
      ++list_->cursor;
      if (depth_ <= 0 && !inArray_) {
        done_ = true;
        return Status::kOk;
      }
      if (static_cast<size_t>(list_->cursor) > list_->entries.size()) {
        while (static_cast<size_t>(list_->cursor) >= list_->entries.size()) AppendDefaultEntry(list_);
      }
      return Status::kOk;
    }
    if (value.IsNull()) {
      ++depth_;
      AppendDefaultEntry(list_);  // the array position is passed over
      ++list_->cursor;
      Prepare();
    }
    return Status::kOk;  // names, numbers, references: nothing
  }

  // The parameters of one dictionary, for the entry at the cursor. A
  // repeated key: the last stands.
  Status ReadParams(const PdfValue& dict) {
    // As written: Param and Globals follow a reference by their own rules.
    const ResolvedValue params(nullptr, &dict, ObjRefTD{}, ctx_);
    for (const ParamKey& p : kParamKeys) {
      if (!params.Has(p.key)) continue;
      const Status s = Param(p, params.Written(p.key));
      if (!Ok(s)) return s;
    }
    return params.Has(kGlobalsKey) ? Globals(params.Written(kGlobalsKey)) : Status::kOk;
  }

  Status Param(const ParamKey& p, const PdfValue& value) {
    FilterParamsTD* entry = EntryAtCursor(list_);
    if (p.kind == ParamKind::kCount) {
      // Checked even without an entry to hold it.
      const ResolvedValue number = Resolve(ctx_, value);
      if (number.unreached()) return Status::kOk;  // counts as absent
      if (!number->IsNumber()) return Status::kRead;
      if (entry != nullptr) entry->*p.field = number->AsInt32();
      return Status::kOk;
    }
    if (entry == nullptr) return Status::kOk;  // no entry to hold it: dropped
    const bool flag = value.kind() == ValueKind::kBool;
    switch (p.kind) {
      case ParamKind::kInteger:
        entry->*p.field = Resolve(ctx_, value)->AsInt32();
        break;
      case ParamKind::kNumber: {
        const ResolvedValue number = Resolve(ctx_, value);
        if (number->IsNumber()) entry->*p.field = number->AsInt32();
        break;
      }
      case ParamKind::kTrue:
        if (flag && value.AsBool()) entry->*p.field |= p.bit;
        break;
      case ParamKind::kFalse:
        if (flag && !value.AsBool()) entry->*p.field |= p.bit;
        break;
      case ParamKind::kCount:
        break;
    }
    return Status::kOk;
  }

  Status Globals(const PdfValue& value) {
    if (globalsDepth_ >= kMaxGlobalsDepth) return Status::kRead;
    OwnedByteBuffer globals;
    Status s;
    {
      LengthSlotGuard lengthSlot(ctx_);
      s = LoadGlobals(value, globals.get());
    }
    if (!Ok(s)) return s;
    FilterParamsTD* target = EntryAtCursor(list_);
    if (target == nullptr) return Status::kOk;
    std::free(target->jbig2Globals);
    const ByteBufferTD held = globals.Release();  // the entry owns the block from now on
    target->jbig2Globals = held.data;
    target->jbig2GlobalsLength = held.length;
    return Status::kOk;
  }

  Status LoadGlobals(const PdfValue& value, ByteBufferTD* out);

  FileContextTD* ctx_;
  FilterListTD* list_;
  int32_t globalsDepth_;
  int32_t depth_ = 0;
  bool inArray_ = false;
  bool done_ = false;
};

Status AddDecodeParmsAt(FileContextTD* ctx, const PdfValue& value, FilterListTD* list, int32_t globalsDepth) {
  const ResolvedValue parms = Resolve(ctx, value);
  if (parms.unreached()) return Status::kRead;
  ParmsWalk walk(ctx, list, globalsDepth);
  return walk.Run(*parms);
}

// info (may be null) learns which stream entries were read, a failing one
// included.
Status ReadEntriesAt(FileContextTD* ctx, const PdfValue& dict, FilterListTD* list, int32_t globalsDepth,
                     StreamBodyTD* info = nullptr) {
  // Ordered walk: Filter and DecodeParms build the chain as they meet (repeated ones add up), and the first
  // failing entry leaves those after it unread.
  for (const auto& [key, value] : dict.Entries()) {
    Status s = Status::kOk;
    if (key == "Length") {
      s = ReadLengthEntry(ctx, value);
      if (info != nullptr) info->lengthSeen = true;
    } else if (key == "Filter") {
      (void)AddFilterValue(ctx, value, list);  // an unsupported name leaves the chain as built
    } else if (key == "DecodeParms") {
      s = AddDecodeParmsAt(ctx, value, list, globalsDepth);
    } else {
      continue;
    }
    if (info != nullptr) info->streamKey = true;
    if (!Ok(s)) return s;
  }
  return Status::kOk;
}

Status LoadStreamAt(FileContextTD* ctx, const PdfValue& value, ByteBufferTD* out, int32_t globalsDepth,
                    int32_t mostBytes = 0) {
  if (!value.IsRef()) return Status::kState;
  const ResolvedValue body = ResolveReference(ctx, value.AsRef());
  if (body.unreached()) return Status::kRead;
  if (!body->IsStream()) return Status::kState;
  ScopedFilterList list;
  const Status s = ReadEntriesAt(ctx, *body, list.get(), globalsDepth);
  if (!Ok(s)) return s;
  const ObjRefTD self = body.reference();
  list->mostOutput = std::max(mostBytes, 0);
  OwnedByteBuffer data;
  // A body that cannot be read or decoded reads as empty; memory that ran
  // out is told, or the stream's reader would take a cut for a whole.
  const Status r = ReadStreamValueData(ctx, *body, data.get(), list.get(), &self);
  if (!Ok(r)) data.Reset();
  HandOverByteBuffer(data.get(), out);
  return r == Status::kNoMemory ? r : Status::kOk;
}

Status ParmsWalk::LoadGlobals(const PdfValue& value, ByteBufferTD* out) {
  return LoadStreamAt(ctx_, value, out, globalsDepth_ + 1);
}

}  // namespace

Status AddDecodeParmsValue(FileContextTD* ctx, const PdfValue& value, FilterListTD* list) {
  return AddDecodeParmsAt(ctx, value, list, 0);
}

Status ReadLengthEntry(FileContextTD* ctx, const PdfValue& value) {
  const ResolvedValue length = Resolve(ctx, value);
  if (length.unreached()) return Status::kOk;  // counts as absent
  if (!length->IsNumber()) return Status::kRead;
  ctx->reading.streamLength = length->AsInt32();
  return Status::kOk;
}

Status ReadStreamDictEntries(FileContextTD* ctx, const PdfValue& dict, FilterListTD* list) {
  return ReadEntriesAt(ctx, dict, list, 0);
}

Status ReadStreamValueData(FileContextTD* ctx, const PdfValue& stream, ByteBufferTD* out, FilterListTD* list,
                           const ObjRefTD* repairRef, CDecodedStreamCache* cache,
                           std::shared_ptr<const std::vector<uint8_t>>* shared) {
  if (!stream.IsStream()) return Status::kState;
  const StreamPlaceTD& place = stream.StreamPlace();
  if (place.keywordEnd < 0) return Status::kRead;
  ObjectVisit visit(ctx);
  const Status r = visit.Enter(place.object);
  if (!Ok(r)) return r;
  // The body begins where the parse left the keyword.
  if (ctx->reading.input == nullptr) return Status::kRead;
  SeekStream(ctx->reading.input, place.keywordEnd, 0);
  return ReadStreamData(ctx, out, list, 0, repairRef, cache, shared);
}

Status ReadStreamBody(FileContextTD* ctx, const PdfValue& object, ByteBufferTD* out, StreamBodyTD* info,
                      bool readData, int32_t mostBytes) {
  *info = StreamBodyTD{};
  LengthSlotGuard lengthSlot(ctx);
  ctx->reading.streamLength = 0;
  ScopedFilterList filters;
  const Status s = ReadEntriesAt(ctx, object, filters.get(), 0, info);
  info->length = ctx->reading.streamLength;
  if (!Ok(s)) return s;
  info->atData = object.IsStream();
  if (!info->atData || !readData || out == nullptr) return Status::kOk;
  filters->mostOutput = std::max(mostBytes, 0);
  info->dataResult = ReadStreamValueData(ctx, object, out, filters.get(), nullptr);
  return Status::kOk;
}

Status LoadStreamValue(FileContextTD* ctx, const PdfValue& value, ByteBufferTD* out, int32_t mostBytes) {
  return LoadStreamAt(ctx, value, out, 0, mostBytes);
}
