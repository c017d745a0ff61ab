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
#include "interactive/interactive_bounds.h"
#include "object/graphics_stream_reader.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/tokenizer.h"

namespace {

// Longest piece of the file one description copies.
constexpr size_t kMaxPieceBytes = 1024;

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

const char* PrefixOf(const std::string& type) {
  for (const Prefix& p : kPrefixes) {
    if (type == p.type) return p.text;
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
    const std::string type = dict.GetName("S").value_or(std::string());
    const bool submission = type == "SubmitForm" || type == "Hide";  // these read Fields or T themselves
    // A submission's flags are its own, not the entry's.
    if (type != "SubmitForm") {
      if (const ResolvedValue flags = dict.Get("Flags"); flags->IsNumber()) scratch.flags = flags->AsInt32();
    }
    if (const char* prefix = PrefixOf(type)) {
      const std::optional<Status> typed = Typed(dict, type, prefix, &scratch);
      if (!typed.has_value()) return Status::kOk;
      if (!Ok(*typed)) return *typed;
    }
    if (!submission && dict.Has("Fields")) {
      // The fields a ResetForm names, as an entry of their own.
      std::string names;
      const Status r = ReadStringArrayText(dict.Get("Fields"), &names);
      if (!Ok(r)) return r;
      const Status appended = Append(scratch, Cut(std::move(names)));
      if (!Ok(appended)) return appended;
    }
    // As written: each action object of the chain is entered once.
    const PdfValue* next = dict.Has("Next") ? &dict.Written("Next") : nullptr;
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

  // The entry of one typed action. Nothing when the action ends without
  // an entry.
  std::optional<Status> Typed(const ResolvedValue& dict, const std::string& type, const char* prefix,
                              ActionDescriptionTD* scratch) {
    std::string text = prefix;
    Status r = Status::kOk;
    if (type == "Launch") {
      if (!dict.Has("F")) return std::nullopt;
      const ResolvedValue spec = dict.Get("F");
      if (spec->IsDict()) {
        if (spec.Has("Type") && !spec.Get("Type")->IsName("Filespec")) return Status::kSyntax;
        r = AppendString(spec.Get("F"), &text);
      }
    } else if (type == "SubmitForm") {
      if (dict.Has("F")) {
        const ResolvedValue url = dict.Get("F");
        if (const ResolvedValue fs = url.Get("FS"); fs->IsName() || fs->IsNumber()) {
          text += fs->IsName() ? fs->Text() : NumberText(*fs);
        }
        r = AppendString(url.Get("F"), &text);
      }
      if (const ResolvedValue fields = dict.Get("Fields"); Ok(r) && fields->IsArray()) r = AppendDelimited(*fields, &text);
    } else if (type == "JavaScript") {
      if (!dict.Has("JS")) return Status::kSyntax;
      std::string script;
      r = ScriptBytes(dict.Get("JS"), &script);
      if (!Ok(r)) return r;
      text += Cut(script.substr(0, script.find(';')));
    } else if (type == "Sound") {
      if (dict.Has("Volume")) {
        text += "Volume ";
        if (const ResolvedValue volume = dict.Get("Volume"); volume->IsNumber()) text += Cut(NumberText(*volume));
        if (dict.Has("Sound")) {
          std::string data;
          r = ScriptBytes(dict.Get("Sound"), &data);
          if (!Ok(r)) return r;
          text += data;
        }
      }
    } else if (type == "Named") {
      if (const ResolvedValue name = dict.Get("N"); name->IsName() || name->IsString()) text += Cut(name->Text());
    } else if (type == "Hide") {
      if (dict.Has("T")) r = AppendDelimited(*dict.Get("T"), &text);
      const ResolvedValue hide = dict.Get("H");
      const bool hidden = !(hide->kind() == ValueKind::kBool && !hide->AsBool());
      text += hidden ? " hide" : " show";
    } else if (type == "URI") {
      r = AppendString(dict.Get("URI"), &text);
    }
    if (!Ok(r)) return r;
    return Append(*scratch, text);
  }

  // A string value appended, cut to a piece.
  static Status AppendString(const ResolvedValue& s, std::string* text) {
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
  const Status r = ScriptBytes(action.Get("JS"), &script);
  if (!Ok(r)) return r;
  ReadScriptCall(script, out);
  return Status::kOk;
}
