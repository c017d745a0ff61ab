#include "object/graphics_stream_reader.h"

#include <cstdlib>
#include <string>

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
    for (const PdfValue& element : value.Items()) {
      const int32_t code = element.IsName() ? FilterCodeFromName(element.Text()) : FILTER_OTHER;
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
      // In file order, as the walk's cursor moves through the list.
      for (const auto& [key, item] : value.Entries()) {
        const Status s = Entry(key, item);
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

  // A number held by value or through a reference; null when there is none.
  ResolvedValue Number(const PdfValue& value) { return Resolve(ctx_, value); }

  Status Entry(const std::string& key, const PdfValue& value) {
    FilterParamsTD* entry = EntryAtCursor(list_);
    if (key == "Columns" || key == "Rows") {
      int32_t scratch = 0;
      int32_t* field = entry == nullptr ? &scratch : key == "Columns" ? &entry->columns : &entry->rows;
      const ResolvedValue number = Number(value);
      if (number.unreached()) return Status::kOk;  // counts as absent
      if (!number->IsNumber()) return Status::kRead;
      *field = number->AsInt32();
      return Status::kOk;
    }
    if (key == "JBIG2Globals") {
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
    const bool integerKey = key == "K" || key == "Colors" || key == "Predictor";
    const bool numberKey = key == "EarlyChange" || key == "BitsPerComponent";
    const bool flagKey = key == "BlackIs1" || key == "EncodedByteAlign" || key == "EndOfLine" || key == "EndOfBlock";
    if (!integerKey && !numberKey && !flagKey) return Walk(value);
    if (entry == nullptr) return Status::kOk;  // no entry to hold it: dropped
    if (integerKey || numberKey) {
      const ResolvedValue number = Number(value);
      if (numberKey && !number->IsNumber()) return Status::kOk;
      const int32_t v = number->AsInt32();
      if (key == "K") entry->k = v;
      else if (key == "Colors") entry->colors = v;
      else if (key == "Predictor") entry->predictor = v;
      else if (key == "EarlyChange") entry->earlyChange = v;
      else entry->bitsPerComponent = v;
      return Status::kOk;
    }
    const bool isTrue = value.kind() == ValueKind::kBool && value.AsBool();
    const bool isFalse = value.kind() == ValueKind::kBool && !value.AsBool();
    if (key == "EndOfBlock") {
      if (isFalse) entry->flags |= FILTER_ENDOFBLOCK_FALSE_BIT;
    } else if (isTrue) {
      if (key == "BlackIs1") entry->blackIs1 |= FILTER_BLACKIS1_BIT;
      else if (key == "EncodedByteAlign") entry->encodedByteAlign |= FILTER_ENCODEDBYTEALIGN_BIT;
      else entry->flags |= FILTER_ENDOFLINE_BIT;
    }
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
  // File order: repeated /Filter and /DecodeParms add up, and the first failing entry answers.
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

Status LoadStreamAt(FileContextTD* ctx, const PdfValue& value, ByteBufferTD* out, int32_t globalsDepth) {
  if (!value.IsRef()) return Status::kState;
  const ResolvedValue body = ResolveReference(ctx, value.AsRef());
  if (body.unreached()) return Status::kRead;
  if (!body->IsStream()) return Status::kState;
  ScopedFilterList list;
  const Status s = ReadEntriesAt(ctx, *body, list.get(), globalsDepth);
  if (!Ok(s)) return s;
  const ObjRefTD self = body.reference();
  OwnedByteBuffer data;
  if (!Ok(ReadStreamValueData(ctx, *body, data.get(), list.get(), &self))) data.Reset();  // reads as empty
  HandOverByteBuffer(data.get(), out);
  return Status::kOk;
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
                           const ObjRefTD* repairRef, CDecodedStreamCache* cache) {
  if (!stream.IsStream()) return Status::kState;
  const StreamPlaceTD& place = stream.StreamPlace();
  if (place.keywordEnd < 0) return Status::kRead;
  ObjectVisit visit(ctx);
  const Status r = visit.Enter(place.object);
  if (!Ok(r)) return r;
  // The body begins where the parse left the keyword.
  if (ctx->reading.input == nullptr) return Status::kRead;
  SeekStream(ctx->reading.input, place.keywordEnd, 0);
  return ReadStreamData(ctx, out, list, 0, repairRef, cache);
}

Status ReadStreamBody(FileContextTD* ctx, const PdfValue& object, ByteBufferTD* out, StreamBodyTD* info,
                      bool readData) {
  *info = StreamBodyTD{};
  LengthSlotGuard lengthSlot(ctx);
  ctx->reading.streamLength = 0;
  ScopedFilterList filters;
  const Status s = ReadEntriesAt(ctx, object, filters.get(), 0, info);
  info->length = ctx->reading.streamLength;
  if (!Ok(s)) return s;
  info->atData = object.IsStream();
  if (!info->atData || !readData || out == nullptr) return Status::kOk;
  info->dataResult = ReadStreamValueData(ctx, object, out, filters.get(), nullptr);
  return Status::kOk;
}

Status LoadStreamValue(FileContextTD* ctx, const PdfValue& value, ByteBufferTD* out) {
  return LoadStreamAt(ctx, value, out, 0);
}
