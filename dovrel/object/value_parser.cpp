#include "object/value_parser.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "object/dict_scan.h"
#include "object/file_context.h"
#include "object/object_decryption.h"
#include "object/resolved_value.h"
#include "object/string_unescape.h"
#include "object/tokenizer.h"

namespace {

// A raw token stops at this many characters; a name is read on to at most
// kMaxNameLength.
constexpr size_t kRawTokenLimit = 255;
constexpr size_t kMaxNameLength = 65535;

// One open container. A dictionary holds at most one key waiting for its
// value, and one integer met where a key belongs, kept in case "R" follows
// (making the value before it a reference's number).
struct Frame {
  PdfValue value;
  std::string key;
  bool hasKey = false;
  bool pendingGeneration = false;
  int64_t generation = 0;
};

class Parser {
 public:
  Parser(FileContextTD* ctx, const ObjRefTD& identity, ParseNotesTD* notes)
      : ctx_(ctx), in_(ctx->reading.input), identity_(identity), notes_(notes) {}
  // Bytes of no object (content): strings are taken as written.
  Parser(std::istream* in, ParseNotesTD* notes) : ctx_(nullptr), in_(in), identity_{0, 0}, notes_(notes) {}

  Status Run(PdfValue* out);
  // Values kept so far (a reference or a dictionary entry is one).
  size_t elements() const { return elements_; }

 private:
  // How the body's top level ends.
  enum class End { kValue, kEndobj, kObj, kStream, kData };

  Status NextToken(std::string& token);
  End ReadTop(PdfValue* top, bool* any);
  // Takes one finished value into the open container (or the top level).
  // counted: whether it draws on the element budget (containers always fit,
  // so a cut keeps what was read).
  void Place(PdfValue value, bool counted = true);
  void CloseFrame();
  void CloseAll();
  void FoldReference();
  Status ReadString(bool hex, PdfValue* out);
  // Passes over a container that cannot be kept (too deep, or beyond the
  // element budget).
  Status SkipContainer();
  static PdfValue Number(const std::string& token);
  void ReadNameRest(std::string* name);

  FileContextTD* ctx_;
  std::istream* in_;
  ObjRefTD identity_;
  ParseNotesTD* notes_;
  std::vector<Frame> stack_;
  std::vector<PdfValue> top_;      // finished values at the top level
  size_t elements_ = 0;
  std::string token_;
};

void Parser::ReadNameRest(std::string* name) {
  char c = 0;
  while (name->size() < kMaxNameLength && Ok(ReadStreamChar(in_, &c))) {
    const bool ends = c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
                      std::strchr("()<>[]{}/%", c) != nullptr;
    if (ends) {
      (void)UnreadStreamChar(in_);
      return;
    }
    name->push_back(c);
  }
}

Status Parser::NextToken(std::string& token) {
  for (;;) {
    if (!Ok(ReadRawToken(in_, token))) return Status::kRead;
    if (!IsRawComment(token)) return Status::kOk;
    if (!Ok(SkipCommentRest(in_))) return Status::kRead;
  }
}

PdfValue Parser::Number(const std::string& token) {
  if (token.find('.') == std::string::npos) {
    // Digits with an optional '-': exact unless beyond 64 bits.
    const bool negative = token[0] == '-';
    uint64_t magnitude = 0;
    bool overflow = false;
    for (size_t i = negative ? 1 : 0; i < token.size(); ++i) {
      const uint64_t digit = static_cast<uint64_t>(token[i] - '0');
      if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
        overflow = true;
        break;
      }
      magnitude = magnitude * 10 + digit;
    }
    constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (!overflow && magnitude <= kMax) {
      const int64_t v = static_cast<int64_t>(magnitude);
      return PdfValue::Int(negative ? -v : v);
    }
  }
  return PdfValue::Real(ConvertTextToDouble(token.c_str()));
}

void Parser::Place(PdfValue value, bool counted) {
  if (counted) {
    if (elements_ >= kMaxValueElements) {
      if (notes_) notes_->elementsCut = true;
      return;
    }
    ++elements_;
  }
  if (stack_.empty()) {
    top_.push_back(std::move(value));
    return;
  }
  Frame& f = stack_.back();
  if (f.value.kind() == ValueKind::kArray) {
    f.value.Append(std::move(value));
    return;
  }
  if (f.hasKey) {
    f.value.Append(std::move(f.key), std::move(value));
    f.key.clear();
    f.hasKey = false;
    f.pendingGeneration = false;
    return;
  }
  if (value.IsName()) {
    // A key and its value are one entry, counted once.
    if (counted) --elements_;
    f.key = value.Text();
    f.hasKey = true;
    f.pendingGeneration = false;
    return;
  }
  // Not a name where a key belongs: passed over, but an integer right after
  // an integer value may be the generation of "N G R".
  const PdfValue* last = f.value.LastItem();
  if (value.kind() == ValueKind::kInt && !f.pendingGeneration && last != nullptr &&
      last->kind() == ValueKind::kInt) {
    f.pendingGeneration = true;
    f.generation = value.AsInt64();
  } else {
    f.pendingGeneration = false;
  }
  if (counted) --elements_;  // not kept
}

void Parser::FoldReference() {
  auto makeRef = [](int64_t number, int64_t generation) {
    ObjRefTD ref{};
    ref.objectNumber = static_cast<int32_t>(std::clamp<int64_t>(number, 0, std::numeric_limits<int32_t>::max()));
    ref.generation = static_cast<int32_t>(std::clamp<int64_t>(generation, 0, std::numeric_limits<int32_t>::max()));
    return PdfValue::Ref(ref);
  };
  auto isCount = [](const PdfValue& v) { return v.kind() == ValueKind::kInt && v.AsInt64() >= 0; };
  if (stack_.empty()) {
    if (top_.size() >= 2 && isCount(top_[top_.size() - 2]) && isCount(top_.back())) {
      const int64_t gen = top_.back().AsInt64();
      top_.pop_back();
      top_.back() = makeRef(top_.back().AsInt64(), gen);
      --elements_;  // two numbers became one reference
    }
    return;
  }
  Frame& f = stack_.back();
  if (f.value.kind() == ValueKind::kArray) {
    const std::vector<PdfValue>& items = f.value.Items();
    if (items.size() >= 2 && isCount(items[items.size() - 2]) && isCount(items.back())) {
      const int64_t gen = items.back().AsInt64();
      f.value.PopItem();
      *f.value.LastItem() = makeRef(f.value.LastItem()->AsInt64(), gen);
      --elements_;
    }
    return;
  }
  PdfValue* last = f.value.LastItem();
  if (f.pendingGeneration && !f.hasKey && last != nullptr && isCount(*last) && f.generation >= 0) {
    *last = makeRef(last->AsInt64(), f.generation);
  }
  f.pendingGeneration = false;
}

void Parser::CloseFrame() {
  Frame f = std::move(stack_.back());
  stack_.pop_back();
  // A key without its value keeps null, so that the key is seen.
  if (f.hasKey) f.value.Append(std::move(f.key), PdfValue());
  f.value.Compact();
  Place(std::move(f.value), false);
}

void Parser::CloseAll() {
  if (!stack_.empty() && notes_) notes_->cutShort = true;
  while (!stack_.empty()) CloseFrame();
}

Status Parser::ReadString(bool hex, PdfValue* out) {
  const bool encrypted = ctx_ != nullptr && StringsAreEncrypted(ctx_);
  const ObjRefTD id = identity_.objectNumber > 0 || ctx_ == nullptr ? identity_ : ctx_->file.infoRef;
  std::string body;
  int32_t n = 0;  // the readers' own limit: 65,534 characters
  const Status read = hex ? ReadLiteralStringBody(in_, '<', '>', body, &n)
                          : (encrypted ? ReadLiteralStringBodyEncrypted(in_, '(', ')', body, &n)
                                       : ReadLiteralStringBody(in_, '(', ')', body, &n));
  if (!Ok(read)) return Status::kRead;
  body.resize(static_cast<size_t>(std::clamp<int64_t>(n, 0, static_cast<int64_t>(body.size()))));
  if (encrypted && !body.empty()) {
    std::string sealed = (hex ? "<" : "(") + body + (hex ? ">" : ")");
    const Status r = DecryptStringToken(ctx_, ctx_->security.encryptInfo, id, sealed);
    if (r == Status::kSyntax) {
      if (notes_) notes_->decryptFailed = true;  // kept as read, delimiters and all
      *out = PdfValue::String(std::move(sealed), hex);
      return Status::kOk;
    }
    if (!Ok(r)) return r;
    body = std::move(sealed);  // decrypted; a hex string's digits decoded by the handler
    if (!hex) {
      int32_t count = static_cast<int32_t>(std::min<size_t>(body.size(), INT32_MAX));
      UnescapeLiteralBasic(&body, &count);
      body.resize(static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(body.size()))));
    }
    *out = PdfValue::String(std::move(body), hex);
    return Status::kOk;
  }
  std::string bytes;
  int32_t count = static_cast<int32_t>(std::min<size_t>(body.size(), INT32_MAX));
  if (hex) {
    DecodeHexStringBody(&bytes, body, &count);
  } else {
    bytes = std::move(body);
    UnescapeLiteralString(&bytes, &count);
    bytes.resize(static_cast<size_t>(std::clamp<int64_t>(count, 0, static_cast<int64_t>(bytes.size()))));
  }
  *out = PdfValue::String(std::move(bytes), hex);
  return Status::kOk;
}

// kOk when the container closed; kRead at the end of the data; the keywords
// that end an object leave token_ holding them and answer kSyntax.
Status Parser::SkipContainer() {
  int64_t depth = 1;
  while (depth > 0) {
    if (NextToken(token_) != Status::kOk) return Status::kRead;
    if (token_ == "<<" || token_ == "[") {
      ++depth;
    } else if (token_ == ">>" || token_ == "]") {
      --depth;
    } else if (token_ == "(") {
      if (!Ok(SkipLiteralString(in_))) return Status::kRead;
    } else if (token_ == "<") {
      std::string body;
      int32_t n = 0;
      if (!Ok(ReadLiteralStringBody(in_, '<', '>', body, &n))) return Status::kRead;
    } else if (token_ == "endobj" || token_ == "obj" || token_ == "stream") {
      return Status::kSyntax;
    }
  }
  return Status::kOk;
}

Parser::End Parser::ReadTop(PdfValue* top, bool* any) {
  *any = false;
  bool pendingKeyword = false;  // SkipContainer stopped at a keyword held in token_
  for (;;) {
    // The top level is done once it holds a value that cannot start "N G R".
    if (stack_.empty() && !top_.empty()) {
      auto isCount = [](const PdfValue& v) { return v.kind() == ValueKind::kInt && v.AsInt64() >= 0; };
      const bool mayBeReference =
          isCount(top_[0]) && (top_.size() == 1 || (top_.size() == 2 && isCount(top_[1])));
      if (!mayBeReference) break;
    }
    if (!pendingKeyword && NextToken(token_) != Status::kOk) {
      CloseAll();
      *any = *any || !top_.empty();
      if (!top_.empty()) *top = std::move(top_.front());
      return End::kData;
    }
    pendingKeyword = false;
    *any = true;
    const std::string& t = token_;
    if (t == "endobj" || t == "obj" || t == "stream") {
      if (t == "obj") {
        // "N G obj" of the next object: its number and generation are not ours.
        for (int k = 0; k < 2; ++k) {
          if (!stack_.empty()) {
            Frame& f = stack_.back();
            if (f.value.kind() == ValueKind::kArray && f.value.LastItem() != nullptr &&
                f.value.LastItem()->kind() == ValueKind::kInt) {
              f.value.PopItem();
            }
          } else if (!top_.empty() && top_.back().kind() == ValueKind::kInt) {
            top_.pop_back();
          }
        }
      }
      CloseAll();
      if (!top_.empty()) *top = std::move(top_.front());
      return t == "endobj" ? End::kEndobj : t == "obj" ? End::kObj : End::kStream;
    }
    if (t == "<<" || t == "[") {
      const bool tooDeep = static_cast<int32_t>(stack_.size()) >= kMaxValueDepth;
      const bool noRoom = elements_ >= kMaxValueElements;
      if (tooDeep || noRoom) {
        if (notes_) (tooDeep ? notes_->depthCut : notes_->elementsCut) = true;
        const Status s = SkipContainer();
        if (s == Status::kRead) continue;  // the next read fails too and ends the body
        if (s == Status::kSyntax) pendingKeyword = true;
        // The passed-over container takes its key's place as null.
        if (s == Status::kOk) Place(PdfValue());
        continue;
      }
      ++elements_;  // the container is counted when it opens
      Frame f;
      f.value = t == "<<" ? PdfValue::Dict() : PdfValue::Array();
      stack_.push_back(std::move(f));
      continue;
    }
    if (t == ">>" || t == "]") {
      const ValueKind want = t == ">>" ? ValueKind::kDict : ValueKind::kArray;
      auto open = std::find_if(stack_.rbegin(), stack_.rend(),
                               [want](const Frame& f) { return f.value.kind() == want; });
      if (open == stack_.rend()) continue;  // nothing of that kind is open: passed over
      const size_t keep = static_cast<size_t>(stack_.rend() - open) - 1;
      while (stack_.size() > keep) CloseFrame();
      continue;
    }
    if (t == "(" || t == "<") {
      PdfValue s;
      if (ReadString(t == "<", &s) != Status::kOk) {
        CloseAll();
        if (!top_.empty()) *top = std::move(top_.front());
        return End::kData;
      }
      Place(std::move(s));
      continue;
    }
    if (t == "R") {
      FoldReference();
      continue;
    }
    if (t[0] == '/') {
      std::string name = t.substr(1);
      // The raw token ends a long name at its limit; a name runs to its
      // delimiter, so the rest that follows at once is part of it.
      if (t.size() >= kRawTokenLimit) ReadNameRest(&name);
      Place(PdfValue::Name(std::move(name)));
      continue;
    }
    if (IsNumberToken(t)) {
      Place(Number(t));
      continue;
    }
    if (t == "true" || t == "false") {
      Place(PdfValue::Bool(t == "true"));
      continue;
    }
    if (t == ")" || t == ">" || t == "{" || t == "}") continue;
    // "null" and any other bare word: null (a key so written is still seen).
    Place(PdfValue());
  }
  *top = std::move(top_.front());
  return End::kValue;
}

Status Parser::Run(PdfValue* out) {
  *out = PdfValue();
  if (in_ == nullptr) return Status::kRead;
  bool any = false;
  PdfValue top;
  End end = ReadTop(&top, &any);
  if (!any) return Status::kRead;
  if (top.kind() == ValueKind::kDict) {
    if (end == End::kValue) {
      // A dictionary may be a stream's: its keyword comes next.
      const int64_t mark = TellStream(in_);
      if (NextToken(token_) == Status::kOk && token_ == "stream") {
        end = End::kStream;
      } else if (mark >= 0) {
        SeekStream(in_, mark, 0);
      }
    }
    if (end == End::kStream) {
      StreamPlaceTD place;
      place.object = identity_;
      place.keywordEnd = TellStream(in_);
      top.MakeStream(place);
    }
  }
  *out = std::move(top);
  return Status::kOk;
}

}  // namespace

Status ParseObjectBody(FileContextTD* ctx, const ObjRefTD& identity, PdfValue* out, ParseNotesTD* notes) {
  if (out == nullptr) return Status::kState;
  *out = PdfValue();
  if (ctx == nullptr) return Status::kRead;
  if (notes) *notes = ParseNotesTD{};
  Parser parser(ctx, identity, notes);
  const Status r = parser.Run(out);
  ctx->file.valuesParsed += parser.elements();
  return r;
}

Status ParseValueBytes(const uint8_t* bytes, size_t length, PdfValue* out) {
  if (out == nullptr) return Status::kState;
  *out = PdfValue();
  if (bytes == nullptr && length > 0) return Status::kRead;
  std::istringstream in(std::string(reinterpret_cast<const char*>(bytes), length));
  Parser parser(&in, nullptr);
  return parser.Run(out);
}
