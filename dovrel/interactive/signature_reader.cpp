#include "interactive/signature_reader.h"

#include <string>
#include <string_view>

#include <dovrel/pdf_result.h>

#include "interactive/interactive_reading.h"
#include "interactive/default_appearance.h"
#include "interactive/entry_reads.h"
#include "interactive/form_value_readers.h"
#include "interactive/interactive_types.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"
#include "object/value_text.h"
#include "text/text_tables.h"

namespace {

// Longest ByteRange text kept.
constexpr size_t kMaxByteRangeText = 1024;

std::string Bytes(const ByteBufferTD& b) {
  return b.data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.length));
}

// The font Contents is read with: the signature's DA font, else (when the
// form has DR fonts) the form's DA font; the first font of the list when
// the DA names none. -1: Contents is not read. kNoFont when a font is
// needed and the document has none.
Status ContentsFont(const InteractiveReadTD* ctx, const SignatureFieldTD& sig, int32_t* index) {
  const AcroFormTD& form = ctx->interactive.acroForm;
  DefaultAppearanceTD da;
  if (sig.widget.hasDefaultAppearance != 0) {
    da = sig.widget.defaultAppearance;
  } else if (form.firstDrFont < form.endDrFonts) {
    da = form.defaultAppearance;
  } else {
    *index = -1;
    return Status::kOk;
  }
  if (Ok(FindDAFont(ctx->text.fonts, &da)) && da.fontIndex >= 0) {
    *index = da.fontIndex;
    return Status::kOk;
  }
  if (ctx->text.fonts.empty()) return Status::kNoFont;
  *index = 0;
  return Status::kOk;
}

Status ReadContents(const InteractiveReadTD* ctx, const ResolvedValue& value, SignatureFieldTD* sig) {
  int32_t index = -1;
  Status r = ContentsFont(ctx, *sig, &index);
  if (!Ok(r) || index < 0 || static_cast<size_t>(index) >= ctx->text.fonts.size()) return r;
  OwnedByteBuffer raw;
  r = ReadFormString(value, raw.get(), ctx->text.fonts[static_cast<size_t>(index)]);
  if (!Ok(r)) return r;
  std::string text = Bytes(*raw.get());
  int32_t length = static_cast<int32_t>(text.size());
  ConvertFieldStringCMap(ctx, &text, &length, index);
  if (length < 0) length = 0;
  if (static_cast<size_t>(length) < text.size()) text.resize(static_cast<size_t>(length));
  // The text replaces what an earlier Contents gave, also when it is empty.
  OwnedByteBuffer converted;
  r = AppendByteBuffer(converted.get(), text.data(), static_cast<int32_t>(text.size()));
  HandOverByteBuffer(converted.get(), &sig->contents);
  return r;
}

// The date text of M: the string up to its first white space or delimiter.
std::string DateText(const std::string& text) {
  const size_t end = text.find_first_of(" \t\r\n\f()<>[]{}/%");
  return text.substr(0, end);
}

// A signature dictionary into sig: kOk, kNotApplicable for a ByteRange text
// over 1,024 characters, kSyntax for a Type other than Sig, kNoFont when
// Contents needs a font and the document has none, or a read failure.
Status ReadSignatureDict(const InteractiveReadTD* ctx, const ResolvedValue& dict, SignatureFieldTD* sig) {
  // A signature that cannot be reached is an absent one.
  if (!dict->IsDict()) return Status::kOk;
  EntryReads keys(dict, EntryReads::NotApplicable::kFails);
  // Each entry's value is reached first: one that cannot be ends the read.
  auto read = [&keys](std::string_view key, auto&& reader) {
    keys.OnFollowed(key, [&](const ResolvedValue& entry) {
      const Status r = entry.reach();
      return Ok(r) ? reader(entry) : r;
    });
  };
  read("Type", [](const ResolvedValue& v) { return v->IsName("Sig") ? Status::kOk : Status::kSyntax; });
  read("Name", [&](const ResolvedValue& v) { return ReadFormString(v, &sig->name, nullptr); });
  read("Location", [&](const ResolvedValue& v) { return ReadFormString(v, &sig->location, nullptr); });
  read("ContactInfo", [&](const ResolvedValue& v) { return ReadFormString(v, &sig->contactInfo, nullptr); });
  read("Contents", [&](const ResolvedValue& v) { return ReadContents(ctx, v, sig); });
  read("Reason", [&](const ResolvedValue& v) { return ReadDelimitedString(*v, &sig->reason, 1); });
  read("M", [&](const ResolvedValue& v) {
    if (v->IsString()) sig->signingTime = DateText(v->Text());
    return Status::kOk;
  });
  read("Filter", [&](const ResolvedValue& v) { return ReadNameString(*v, &sig->filter); });
  read("SubFilter", [&](const ResolvedValue& v) { return ReadNameString(*v, &sig->subFilter); });
  read("ByteRange", [&](const ResolvedValue& v) {
    if (!v->IsArray()) return Status::kOk;
    std::string text = ValueText(*v);
    text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
    if (text.size() > kMaxByteRangeText) return Status::kNotApplicable;
    sig->byteRange = text;
    return Status::kOk;
  });
  return keys.status();
}

}  // namespace

Status ReadSignatureField(const InteractiveReadTD* ctx, FormFieldTD* entry, const ResolvedValue& field) {
  entry->type = FIELD_SIGNATURE;
  AcroFormTD& form = ctx->interactive.acroForm;
  SignatureFieldTD* sig = form.NewRecord<SignatureFieldTD>();
  entry->signature = sig;
  // DA and DR come before V: the signature's Contents is read in their font.
  EntryReads keys(field, EntryReads::NotApplicable::kFails);
  keys.OnFollowed("FT", [](const ResolvedValue& value) { return value->IsName("Sig") ? Status::kOk : Status::kSyntax; })
      .OnFollowed("DA",
                  [&](const ResolvedValue& da) {
                    sig->widget.hasDefaultAppearance = 1;
                    const Status r = da.reach();
                    return Ok(r) ? ParseDefaultAppearance(ctx, *da, &sig->widget.defaultAppearance) : r;
                  })
      .On("DR", [&](const PdfValue& value) { return ReadDRResources(ctx, value); })
      // As written: P names the page object.
      .On("P",
          [&](const PdfValue& value) {
            sig->hasPage = 1;
            sig->ref = ReadObjectRefAt(value);
            return Status::kOk;
          })
      .OnFollowed("T", [&](const ResolvedValue& v) { return ReadFormString(v, &sig->widget.name, nullptr); })
      .OnFollowed("TU", [&](const ResolvedValue& v) { return ReadFormString(v, &sig->widget.alternateName, nullptr); })
      .OnFollowed("MK",
                  [&](const ResolvedValue& mk) {
                    Status r = mk.reach();
                    if (Ok(r)) r = ReadColorArray(mk.Get("BC"), sig->widget.borderColor);
                    if (Ok(r)) r = ReadColorArray(mk.Get("BG"), sig->widget.background);
                    return r;
                  })
      .OnFollowed("V", [&](const ResolvedValue& v) { return ReadSignatureDict(ctx, v, sig); });
  const Status r = keys.status();
  if (sig->hasPage == 0) sig->ref = entry->ref;
  form.Keep({&sig->widget.name, &sig->widget.alternateName, &sig->name, &sig->location, &sig->contactInfo,
             &sig->reason, &sig->contents});
  return r;
}
