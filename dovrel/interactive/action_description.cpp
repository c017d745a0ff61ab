#include "interactive/action_description.h"

#include <algorithm>
#include <cstdint>
#include <climits>
#include <cstdlib>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "object/file_context.h"
#include "interactive/form_value_readers.h"
#include "object/graphics_stream_reader.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/tokenizer.h"

namespace {

// Longest piece of the file one description copies.
constexpr size_t kMaxPieceBytes = 1024;
// Direct Next dictionaries nested deeper than this are not described.
constexpr int32_t kMaxDirectNextDepth = 32;

struct Prefix {
  const char* type;  // S
  const char* text;
};
constexpr Prefix kPrefixes[] = {
    {"Launch", "open file:"},    {"ResetForm", "reset form:"}, {"SubmitForm", "submit form:"},
    {"JavaScript", "javascript:"}, {"Movie", "movie:"},        {"Sound", "sound:"},
    {"Named", "execute menu item:"}, {"Thread", "read article:"}, {"Hide", "show/hide:"},
    {"URI", "http://"},          {"ImportData", "import data:"},
};

const char* PrefixOf(const PdfValue& type) {
  if (!type.IsName()) return nullptr;
  for (const Prefix& p : kPrefixes) {
    if (type.Text() == p.type) return p.text;
  }
  return nullptr;
}

std::string Cut(std::string text) {
  if (text.size() > kMaxPieceBytes) text.resize(kMaxPieceBytes);
  return text;
}

// Text of a number as the file wrote it.
std::string NumberText(const PdfValue& value) {
  if (value.kind() == ValueKind::kInt) return std::to_string(value.AsInt64());
  std::string text = std::to_string(value.AsReal());
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// Bytes of a string, or of a stream's data (a stream a reference led to),
// that a resolved value holds. kOk, or the status of a stream that cannot
// be read.
Status ScriptBytes(const ResolvedValue& script, std::string* out) {
  out->clear();
  if (script->IsString()) {
    *out = script->Text();
    return Status::kOk;
  }
  if (!script->IsStream() || script.reference().objectNumber == 0) return Status::kOk;
  OwnedByteBuffer data;
  StreamBodyTD walk;
  const Status r = ReadStreamBody(script.context(), *script, data.get(), &walk);
  if (Ok(r) && Ok(walk.dataResult) && data->data != nullptr && data->length > 0) {
    out->assign(reinterpret_cast<const char*>(data->data), static_cast<size_t>(data->length));
  }
  return r;
}

// A dictionary's entries in file order, to be read by place.
std::vector<PdfValue::Entry> EntriesOf(const PdfValue& dict) {
  std::vector<PdfValue::Entry> entries;
  entries.reserve(dict.size());
  for (const auto& entry : dict.Entries()) entries.push_back(entry);
  return entries;
}

// The description of one action dictionary and the chain its Next values
// name. Each action object is described once per chain, so a Next naming
// an action of its own chain ends it.
class ActionDescriber {
 public:
  ActionDescriber(FileContextTD* ctx, std::vector<ActionDescriptionTD>* list) : ctx_(ctx), list_(list) {}

  Status Describe(const ResolvedValue& dict, int32_t directDepth) {
    if (!dict->IsDict()) return Status::kOk;
    ActionDescriptionTD scratch{};
    if (!list_->empty() && (list_->back().chained == 1 || Unfilled(list_->back()))) {
      scratch.trigger = list_->back().trigger;
    }
    const int64_t before = written_;
    const PdfValue* next = nullptr;
    // The description follows the entries as written: a typed action reads
    // the entries right after its S.
    const std::vector<PdfValue::Entry> d = EntriesOf(*dict);
    for (size_t i = 0; i < d.size(); ++i) {
      const std::string& key = d[i].key;
      const PdfValue& v = d[i].value;
      Status r = Status::kOk;
      if (key == "S") {
        const char* prefix = PrefixOf(v);
        if (prefix == nullptr) continue;
        const std::optional<Status> typed = Typed(dict, d, &i, &scratch, &next);
        if (!typed.has_value()) return Status::kOk;
        r = *typed;
      } else if (key == "Flags") {
        if (v.IsNumber()) scratch.flags = v.AsInt32();
      } else if (key == "Fields") {
        // The fields a ResetForm names, as an entry of their own.
        std::string names;
        r = ReadStringArrayText(dict.Follow(v), &names);
        if (Ok(r)) r = Append(scratch, Cut(std::move(names)));
      } else if (key == "Next") {
        if (next == nullptr) next = &v;
      }
      if (!Ok(r)) return r;
    }
    if (next == nullptr) return Status::kOk;
    // The entries of the Next actions take this action's trigger; the mark
    // stays only when a Next action was described.
    if (written_ == before) return DescribeNext(*next, dict, directDepth);
    const size_t last = list_->size() - 1;
    const int64_t own = written_;
    (*list_)[last].chained = 1;
    const Status r = DescribeNext(*next, dict, directDepth);
    if (written_ == own) (*list_)[last].chained = 0;
    return r;
  }

  // Enters an action object; false when it was described in this chain.
  bool Enter(const ObjRefTD& ref) {
    return ref.objectNumber > 0 && entered_.insert({ref.objectNumber, ref.generation}).second;
  }

 private:
  // An entry the caller appended to give the action's trigger.
  static bool Unfilled(const ActionDescriptionTD& entry) {
    return entry.text.length == 0 && entry.chained == 0 && entry.trigger != 0;
  }

  Status Append(const ActionDescriptionTD& scratch, const std::string& text) {
    ActionDescriptionTD* entry = nullptr;
    if (!list_->empty() && Unfilled(list_->back())) {
      entry = &list_->back();
    } else {
      list_->push_back(ActionDescriptionTD{});
      entry = &list_->back();
      entry->trigger = scratch.trigger;
    }
    ++written_;
    entry->flags = scratch.flags;
    entry->chained = 0;
    OwnedByteBuffer bytes;
    if (!text.empty() && !Ok(AppendByteBuffer(bytes.get(), text.data(), static_cast<int32_t>(text.size())))) {
      return Status::kNoMemory;
    }
    SwapByteBuffers(&entry->text, bytes.get());  // an unfilled entry's buffer, empty, goes with the guard
    return Status::kOk;
  }

  // The entries of one typed action; *i is the S entry and moves past the
  // entries the type reads. Nothing when the action ends without an entry.
  std::optional<Status> Typed(const ResolvedValue& dict, const std::vector<PdfValue::Entry>& d, size_t* i,
                              ActionDescriptionTD* scratch, const PdfValue** next) {
    const std::string type = d[*i].value.Text();
    std::string text = PrefixOf(d[*i].value);
    const bool hasNextKey = *i + 1 < d.size();
    const std::string nextKey = hasNextKey ? d[*i + 1].key : std::string();
    const PdfValue& nextValue = hasNextKey ? d[*i + 1].value : NullValue();
    Status r = Status::kOk;
    if (type == "Launch") {
      if (!hasNextKey) return std::nullopt;
      if (nextKey != "F") return Status::kSyntax;
      ++*i;
      if (!nextValue.IsString()) {
        const ResolvedValue spec = dict.Follow(nextValue);
        if (spec->IsDict()) {
          // Every F entry adds its text, in the order written.
          for (const auto& entry : spec->Entries()) {
            if (entry.key == "Type" && !entry.value.IsName("Filespec")) return Status::kSyntax;
            if (entry.key == "F") r = AppendString(spec, entry.value, &text);
            if (!Ok(r)) return r;
          }
        }
      }
    } else if (type == "SubmitForm") {
      if (nextKey == "F") {
        ++*i;
        const ResolvedValue url = dict.Follow(nextValue);
        // FS and F add their text in the order written.
        for (const auto& entry : url->Entries()) {
          const PdfValue& v = entry.value;
          if (entry.key == "FS" && (v.IsName() || v.IsNumber())) text += v.IsName() ? v.Text() : NumberText(v);
          if (entry.key == "F") r = AppendString(url, v, &text);
          if (!Ok(r)) return r;
        }
      }
      // The rest of the action belongs to the submission.
      for (++*i; *i < d.size(); ++*i) {
        if (d[*i].key == "Fields") {
          const ResolvedValue fields = dict.Follow(d[*i].value);
          if (fields->IsArray()) r = AppendDelimited(*fields, &text);
        } else if (d[*i].key == "Next" && *next == nullptr) {
          *next = &d[*i].value;
        }
        if (!Ok(r)) return r;
      }
    } else if (type == "JavaScript") {
      if (nextKey != "JS") return Status::kSyntax;
      ++*i;
      std::string script;
      r = ScriptBytes(dict.Follow(nextValue), &script);
      if (!Ok(r)) return r;
      text += Cut(script.substr(0, script.find(';')));
    } else if (type == "Sound") {
      if (nextKey == "Volume") {
        ++*i;
        text += "Volume ";
        if (nextValue.IsNumber()) text += Cut(NumberText(nextValue));
        if (*i + 1 < d.size() && d[*i + 1].key == "Sound") {
          ++*i;
          std::string data;
          r = ScriptBytes(dict.Follow(d[*i].value), &data);
          if (!Ok(r)) return r;
          text += data;
        }
      }
    } else if (type == "Named") {
      if (nextKey == "N") {
        ++*i;
        if (nextValue.IsName() || nextValue.IsString()) text += Cut(nextValue.Text());
      }
    } else if (type == "Hide") {
      bool hidden = true;
      for (++*i; *i < d.size(); ++*i) {
        const std::string& key = d[*i].key;
        const PdfValue& v = d[*i].value;
        if (key == "T") {
          r = AppendDelimited(*dict.Follow(v), &text);
        } else if (key == "H") {
          hidden = !(v.kind() == ValueKind::kBool && !v.AsBool());
        } else if (key == "Next" && *next == nullptr) {
          *next = &v;
        }
        if (!Ok(r)) return r;
      }
      text += hidden ? " hide" : " show";
    } else if (type == "URI") {
      if (nextKey == "URI") {
        ++*i;
        r = AppendString(dict, nextValue, &text);
        if (!Ok(r)) return r;
      }
    }
    return Append(*scratch, text);
  }

  // A string value (following a reference) appended, cut to a piece.
  Status AppendString(const ResolvedValue& within, const PdfValue& value, std::string* text) {
    const ResolvedValue s = within.Follow(value);
    if (s->IsString()) *text += Cut(s->Text());
    return Status::kOk;
  }

  // A string's bytes, or an array written back as its elements.
  Status AppendDelimited(const PdfValue& value, std::string* text) {
    OwnedByteBuffer body;
    const Status r = ReadDelimitedString(value, body.get(), 1);
    if (Ok(r) && body->data != nullptr) {
      *text += Cut(std::string(reinterpret_cast<const char*>(body->data), static_cast<size_t>(body->length)));
    }
    return r;
  }

  Status DescribeNext(const PdfValue& next, const ResolvedValue& within, int32_t directDepth) {
    if (next.IsRef()) {
      if (!Enter(next.AsRef())) return Status::kOk;
      const ResolvedValue target = ResolveReference(ctx_, next.AsRef());
      if (target->IsArray()) return DescribeArray(target, directDepth);
      return Describe(target, 0);
    }
    if (next.IsArray()) return DescribeArray(within.Follow(next), directDepth);
    if (next.IsDict() && directDepth < kMaxDirectNextDepth) {
      return Describe(within.Follow(next), directDepth + 1);
    }
    return Status::kOk;
  }

  Status DescribeArray(const ResolvedValue& array, int32_t directDepth) {
    for (const PdfValue& element : array->Items()) {
      if (element.IsArray()) continue;  // an array of actions holds actions
      const Status r = DescribeNext(element, array, directDepth);
      if (!Ok(r)) return r;
    }
    return Status::kOk;
  }

  FileContextTD* ctx_;
  std::vector<ActionDescriptionTD>* list_;
  std::set<std::pair<int32_t, int32_t>> entered_;
  int64_t written_ = 0;  // entries written by this description
};

// The format calls a script may start with.
enum class FormatCall { kNumber, kPercent, kDate, kTimeOrSpecial, kOther };

FormatCall CallOf(const std::string& word) {
  if (word == "AFNumber_Format") return FormatCall::kNumber;
  if (word == "AFPercent_Format") return FormatCall::kPercent;
  if (word == "AFDate_FormatEx") return FormatCall::kDate;
  if (word == "AFTime_Format" || word == "AFSpecial_Format") return FormatCall::kTimeOrSpecial;
  return FormatCall::kOther;
}

int32_t TokenInt(const std::string& token) {
  const double value = std::atof(token.c_str());
  if (!(value > -2147483648.0)) return INT32_MIN;
  if (!(value < 2147483647.0)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

void ReadScriptCall(const std::string& script, FormatScriptTD* out) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(script.data());
  const int32_t end = static_cast<int32_t>(std::min<size_t>(script.size(), INT32_MAX));
  int32_t position = 0;
  std::string word;
  ReadBufferToken(bytes, &position, end, word);
  const FormatCall call = CallOf(word);
  if (call == FormatCall::kOther) {
    if (!word.empty()) (void)AppendByteBuffer(&out->otherScript, word.data(), static_cast<int32_t>(word.size()));
    return;
  }
  std::string token;
  ReadBufferToken(bytes, &position, end, token);  // the opening parenthesis
  if (call == FormatCall::kDate) {
    while (position < end && (bytes[position] == ' ' || bytes[position] == '\t')) ++position;
    int32_t close = position;
    while (close < end && bytes[close] != ')') ++close;
    if (close > position) {
      (void)AppendByteBuffer(&out->dateFormat, bytes + position, close - position);
    }
    return;
  }
  // Arguments as number tokens, each into the slot of its place.
  int32_t* const slots[4] = {
      call == FormatCall::kTimeOrSpecial ? &out->timeOrSpecial : &out->numberFormat[0],
      call == FormatCall::kNumber ? &out->numberFormat[1] : nullptr,
      call == FormatCall::kNumber || call == FormatCall::kPercent ? &out->numberFormat[2] : nullptr,
      call == FormatCall::kNumber ? &out->numberFormat[3] : nullptr,
  };
  const int32_t count = call == FormatCall::kNumber ? 4 : call == FormatCall::kPercent ? 2 : 1;
  for (int32_t k = 0; k < count; ++k) {
    ReadBufferToken(bytes, &position, end, token);
    if (!IsNumberToken(token)) continue;
    // AFPercent_Format's two arguments go to the first and third slot.
    int32_t* slot = call == FormatCall::kPercent ? (k == 0 ? slots[0] : slots[2]) : slots[k];
    if (slot != nullptr) *slot = TokenInt(token);
  }
}

}  // namespace

Status DescribeAction(const PdfValue& value, const ResolvedValue& within, std::vector<ActionDescriptionTD>* list) {
  FileContextTD* ctx = within.context();
  if (ctx == nullptr || list == nullptr) return Status::kOk;
  ActionDescriber describer(ctx, list);
  if (value.IsRef()) {
    if (!describer.Enter(value.AsRef())) return Status::kOk;
    return describer.Describe(ResolveReference(ctx, value.AsRef()), 0);
  }
  if (!value.IsDict()) return Status::kOk;
  return describer.Describe(within.Follow(value), 0);
}

Status ReadFormatScript(const ResolvedValue& action, FormatScriptTD* out) {
  if (action.context() == nullptr || out == nullptr || !action.Has("JS")) return Status::kOk;
  std::string script;
  const Status r = ScriptBytes(action.Get("JS", Repeated::kFirst), &script);
  if (!Ok(r)) return r;
  ReadScriptCall(script, out);
  return Status::kOk;
}
